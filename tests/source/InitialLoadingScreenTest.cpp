// The start-up task thread lives exactly as long as its object.

#include "InitialLoadingScreen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(InitialLoadingScreen, ThreadStartsWithTheObjectAndEndsWithIt) {
    {
        game::InitialLoadingScreen screen;
        EXPECT_TRUE(screen.isStarted());
        EXPECT_STREQ(screen.getThread().getThreadName(), "Initial loading screen");
        EXPECT_EQ(screen.getThread().getStackSize(), 0x40000u);
        EXPECT_EQ(screen.getThread().getState(), vorn::VoThread::State::running);
    }
    // Destroyed at once after construction, before the thread may even have
    // run: the destructor waits for the start, then for the end.
    for (int i = 0; i < 20; ++i) {
        game::InitialLoadingScreen screen;
    }
    // Without "logo\logo.bmp" there is nothing for the window to draw.
    EXPECT_EQ(g_initialLoadingScreenBitmap, nullptr);
}

}  // namespace
