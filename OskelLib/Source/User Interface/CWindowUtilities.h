#pragma once
// Window-wide switches of the application shell.

#include <atomic>

class CWindowUtilities {
public:
    // Whether full screen uses the system's full-screen mode (a space of its
    // own) rather than a borderless window over the display.
    static inline std::atomic<bool> mUseSystemFullscreen{true};
};
