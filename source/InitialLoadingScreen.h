#pragma once
// Keeps a task thread alive while the application object builds its
// services, and loads the start-up logo that the game window draws until
// the first real frame. Lives only as long as the application's constructor.

#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"

// Read by the game window; null when the logo could not be loaded.
extern Tovrash::HBITMAP g_initialLoadingScreenBitmap;

namespace game {

class InitialLoadingScreen : private vorn::VoTask {
public:
    static constexpr std::uint64_t kStackSize = 0x40000;

    // Loads "logo\logo.bmp" and starts the thread "Initial loading screen".
    InitialLoadingScreen();
    // Waits until the task has started, stops it and waits for its end.
    ~InitialLoadingScreen() override;
    InitialLoadingScreen(const InitialLoadingScreen&) = delete;
    InitialLoadingScreen& operator=(const InitialLoadingScreen&) = delete;

    bool initialise() override { return true; }
    // Sleeps 20 ms.
    void update() override;
    void cleanup() override {}

    bool isStarted() const { return m_started; }
    const vorn::VoThread& getThread() const { return m_thread; }

private:
    vorn::VoThread m_thread;
    bool m_started = false;
    std::uint32_t m_unused = 0;
};

}  // namespace game
