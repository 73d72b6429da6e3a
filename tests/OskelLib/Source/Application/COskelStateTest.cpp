#include "Application/COskelState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> sPauses{0};
std::atomic<int> sResumes{0};

struct CountingHooks {
    CountingHooks() {
        sPauses = 0;
        sResumes = 0;
        COskelState::SetPauseHooks([] { ++sPauses; }, [] { ++sResumes; });
    }
    ~CountingHooks() { COskelState::SetPauseHooks(nullptr, nullptr); }
};

}  // namespace

TEST(COskelState, FlagsAreMasks) {
    COskelState& state = COskelState::Get();
    state.RemoveAppState(0xFFFFFFFFu);
    EXPECT_TRUE(state.HaveAppState(0));  // nothing set
    state.AddAppState(kOskelAppStateAlert);
    EXPECT_FALSE(state.HaveAppState(0));
    EXPECT_TRUE(state.HaveAppState(5));   // paused or alert
    EXPECT_TRUE(state.HaveAppState(7));
    EXPECT_FALSE(state.HaveAppState(kOskelAppStatePaused | kOskelAppStateResizing));
    state.AddAppState(kOskelAppStateInactive);
    EXPECT_FALSE(state.HaveAppState(kOskelAppStateOverlay));
    state.RemoveAppState(kOskelAppStateAlert | kOskelAppStateInactive);
    EXPECT_TRUE(state.HaveAppState(0));
}

TEST(COskelState, PauseStartsAndEndsAtTheOuterTransitionsOnly) {
    CountingHooks hooks;
    COskelState& state = COskelState::Get();
    ASSERT_EQ(state.GetPausedCount(), 0u);
    state.StartPause();
    state.StartPause();
    state.EndPause();
    EXPECT_EQ(state.GetPausedCount(), 1u);
    EXPECT_EQ(sPauses.load(), 1);
    EXPECT_EQ(sResumes.load(), 0);
    state.EndPause();
    state.EndPause();  // no pause under way: nothing
    EXPECT_EQ(state.GetPausedCount(), 0u);
    EXPECT_EQ(sPauses.load(), 1);
    EXPECT_EQ(sResumes.load(), 1);
}

// Threads pausing and resuming at once lose no update: every start is matched
// by an end, and the process-wide pause starts as often as it ends.
TEST(COskelState, ConcurrentPausesAndFlagsLoseNoUpdate) {
    CountingHooks hooks;
    COskelState& state = COskelState::Get();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&state, t] {
            const FAppState bit = t % 2 ? kOskelAppStateOverlay : kOskelAppStateResizing;
            for (int i = 0; i < 20000; ++i) {
                state.StartPause();
                state.AddAppState(bit);
                state.EndPause();
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(state.GetPausedCount(), 0u);
    EXPECT_EQ(sPauses.load(), sResumes.load());
    EXPECT_GE(sPauses.load(), 1);
    EXPECT_TRUE(state.HaveAppState(kOskelAppStateOverlay));
    EXPECT_TRUE(state.HaveAppState(kOskelAppStateResizing));
    state.RemoveAppState(0xFFFFFFFFu);
}

namespace {
std::atomic<bool> sPausedNow{false};
std::atomic<int> sPauseHookEntered{0};
}  // namespace

// A pause that ends while its start is still pausing the process must leave
// the process running: the end's resume comes after the start's pause.
TEST(COskelState, AnEndDuringTheStartsPauseResumesAfterIt) {
    sPausedNow = false;
    sPauseHookEntered = 0;
    COskelState::SetPauseHooks(
        [] {
            ++sPauseHookEntered;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a slow pause
            sPausedNow = true;
        },
        [] { sPausedNow = false; });
    COskelState& state = COskelState::Get();
    ASSERT_EQ(state.GetPausedCount(), 0u);
    std::thread starter([&state] { state.StartPause(); });
    while (state.GetPausedCount() == 0) std::this_thread::yield();
    state.EndPause();
    starter.join();
    EXPECT_EQ(sPauseHookEntered.load(), 1);
    EXPECT_EQ(state.GetPausedCount(), 0u);
    EXPECT_FALSE(sPausedNow.load()) << "the process stays paused with no pause under way";
    COskelState::SetPauseHooks(nullptr, nullptr);
}
