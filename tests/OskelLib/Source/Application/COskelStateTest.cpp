#include <gtest/gtest.h>

#include "Application/COskelState.h"

// States come and go independently; pauses nest and an unmatched end is
// ignored; a state beyond the set's range is never present.
TEST(COskelState, StatesAndNestedPauses) {
    COskelState& state = COskelState::Get();
    state.AddAppState(kAppStatePaused);
    state.AddAppState(kAppStateAlertShowing);
    state.RemoveAppState(kAppStatePaused);
    EXPECT_FALSE(state.HaveAppState(kAppStatePaused));
    EXPECT_TRUE(state.HaveAppState(kAppStateAlertShowing));
    EXPECT_FALSE(state.HaveAppState(kAppStateLiveResize));
    state.RemoveAppState(kAppStateAlertShowing);
    state.AddAppState(200);
    EXPECT_FALSE(state.HaveAppState(200));

    const int before = state.GetPauseCount();
    state.StartPause();
    state.StartPause();
    state.EndPause();
    EXPECT_EQ(state.GetPauseCount(), before + 1);
    state.EndPause();
    state.EndPause();
    EXPECT_EQ(state.GetPauseCount(), before > 0 ? before - 1 : 0);
}
