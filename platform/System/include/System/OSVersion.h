#pragma once

namespace platform::system {

// The Mac-shaped operating-system version that version queries report. Code
// written for the Mac branches on it, so it is configured rather than read
// from Linux: the environment variable TZK4_MACOS_VERSION ("major.minor.patch")
// overrides the default.
struct OSVersion {
    int major;
    int minor;
    int patch;
};

inline constexpr OSVersion kDefaultOSVersion{10, 15, 7};

OSVersion GetConfiguredOSVersion();

// Parses "major[.minor[.patch]]"; false on anything else.
bool ParseOSVersion(const char* text, OSVersion& out);

}  // namespace platform::system
