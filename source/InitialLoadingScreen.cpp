#include "InitialLoadingScreen.h"

#include "Tovrash/WinBase.h"

Tovrash::HBITMAP g_initialLoadingScreenBitmap = nullptr;

namespace game {

InitialLoadingScreen::InitialLoadingScreen()
    : vorn::VoTask("Initial loading screen", nullptr), m_thread("Initial loading screen", kStackSize) {
    // waits for LoadImageA: until the emulation loads bitmaps from files the
    // logo stays null, which the game window treats as nothing to draw.
    if (m_thread.start(&vorn::VoTask::threadFunction, static_cast<vorn::VoTask*>(this)) == vorn::VO_EOK)
        m_started = true;
}

InitialLoadingScreen::~InitialLoadingScreen() {
    if (m_started) {
        getInitialisedSignal().wait(0xFFFFFFFFu);
        stop();
        getStoppedSignal().wait(0xFFFFFFFFu);
        m_started = false;
    }
}

void InitialLoadingScreen::update() { Tovrash::Sleep(20); }

}  // namespace game
