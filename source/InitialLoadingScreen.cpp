#include "InitialLoadingScreen.h"

#include "Tovrash/WinBase.h"
#include "Tovrash/WinGDI.h"

Tovrash::HBITMAP g_initialLoadingScreenBitmap = nullptr;

namespace game {

InitialLoadingScreen::InitialLoadingScreen()
    : vorn::VoTask("Initial loading screen", nullptr), m_thread("Initial loading screen", kStackSize) {
    // A missing logo stays null: the game window then has nothing to draw.
    g_initialLoadingScreenBitmap = static_cast<Tovrash::HBITMAP>(
        Tovrash::LoadImageA(nullptr, "logo\\logo.bmp", Tovrash::IMAGE_BITMAP, 0, 0, Tovrash::LR_LOADFROMFILE));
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
