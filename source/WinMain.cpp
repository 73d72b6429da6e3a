// STAND-IN: the game's entry until the application object is built. It says
// so, then pumps its thread's messages until WM_QUIT and answers 1, as the
// real entry does when the game quits.

#include <cstdio>

#include "TovrashWindows.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::printf("WinMain: the game's entry is not built yet; pumping messages until WM_QUIT\n");
    // Stand-in only: shows the arguments the hand-off gives the game.
    std::printf("WinMain: __argc %d\n", __argc);
    for (int i = 0; i < __argc; ++i) {
        char wide[4096] = {};
        WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(__wargv[i]), -1, wide, sizeof wide, nullptr,
                            nullptr);
        std::printf("WinMain: __argv[%d] [%s] __wargv [%s]\n", i, __argv[i], wide);
    }
    std::fflush(stdout);
    MSG message{};
    for (;;) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                std::printf("WinMain: WM_QUIT\n");
                std::fflush(stdout);
                return 1;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);  // the queue is empty: let the other threads run
    }
}
