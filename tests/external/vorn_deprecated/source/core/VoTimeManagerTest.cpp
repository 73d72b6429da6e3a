#include "core/VoTimeManager.h"

#include <gtest/gtest.h>

#include <cstdint>

using vorn::VoTimeManager;

namespace {

// A counter of 600 ticks a second (so 1/30 and 1/60 s are whole ticks)
// that only the test moves.
std::int64_t g_fakeTicks = 0;
std::int64_t fakeCounter() { return g_fakeTicks; }

class VoTimeManagerTest : public ::testing::Test {
protected:
    void SetUp() override { g_fakeTicks = 5'000'000; }
    static VoTimeManager::Clock clock() { return {&fakeCounter, 600}; }
    // Lets `seconds` pass, then updates.
    static void frame(VoTimeManager& tm, double seconds) {
        g_fakeTicks += static_cast<std::int64_t>(seconds * 600 + 0.5);
        tm.update();
    }
};

TEST_F(VoTimeManagerTest, ElapsedModeMeasuresEachFrame) {
    VoTimeManager tm(VoTimeManager::MODE_ELAPSED, clock());
    EXPECT_EQ(tm.getTimeStep(), 0.0);
    frame(tm, 0.02);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.02);
    frame(tm, 0.25);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.25);
    tm.setMultiplier(2.0);
    frame(tm, 0.01);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.01);  // multiplier still off
    tm.setMultiplierOnOff(true);
    frame(tm, 0.01);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.02);
}

TEST_F(VoTimeManagerTest, FixedModeIgnoresTheClock) {
    VoTimeManager tm(VoTimeManager::MODE_FIXED, clock());
    frame(tm, 3.0);
    EXPECT_EQ(tm.getTimeStep(), 1.0 / 60);
    frame(tm, 0.0);
    EXPECT_EQ(tm.getTimeStep(), 1.0 / 60);
    tm.setMultiplier(0.5);
    tm.setMultiplierOnOff(true);
    frame(tm, 1.0);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 1.0 / 120);
}

TEST_F(VoTimeManagerTest, AveragedModeFillsItsSevenSlots) {
    VoTimeManager tm(VoTimeManager::MODE_AVERAGED, clock());
    const double seventh = 0.1428571492433548;
    for (int i = 1; i <= 9; ++i) {
        frame(tm, 1.0 / 30);
        const int filled = i < 7 ? i : 7;
        EXPECT_NEAR(tm.getTimeStep(), filled * (1.0 / 30) * seventh, 1e-12) << i;
    }
    EXPECT_NEAR(tm.getTimeStep(), 1.0 / 30, 1e-8);
    // A long frame counts for a seventh, and leaves after seven frames.
    frame(tm, 0.7);
    EXPECT_NEAR(tm.getTimeStep(), (6.0 / 30 + 0.7) * seventh, 1e-12);
    // Switching away and back keeps the ring.
    tm.setMode(VoTimeManager::MODE_ELAPSED);
    frame(tm, 0.5);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.5);
    tm.setMode(VoTimeManager::MODE_AVERAGED);
    frame(tm, 1.0 / 30);
    EXPECT_NEAR(tm.getTimeStep(), (6.0 / 30 + 0.7) * seventh, 1e-12);
}

TEST_F(VoTimeManagerTest, SmoothedModeMovesATenthOfTheWay) {
    VoTimeManager tm(VoTimeManager::MODE_SMOOTHED, clock());
    frame(tm, 1.0 / 30);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 1.0 / 30);  // first frame unsmoothed
    const double k = 0.10000000149011612;
    double expected = 1.0 / 30;
    for (int i = 0; i < 20; ++i) {
        frame(tm, 1.0 / 60);
        expected += (1.0 / 60 - expected) * k;
        EXPECT_NEAR(tm.getTimeStep(), expected, 1e-12);
    }
    // After reset the next measurement is taken as it is; the time before
    // the reset is not counted.
    g_fakeTicks += 240;
    tm.reset();
    frame(tm, 0.05);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.05);
    // Entering the smoothed mode from another mode does the same.
    tm.setMode(VoTimeManager::MODE_FIXED);
    frame(tm, 0.2);
    EXPECT_EQ(tm.setMode(VoTimeManager::MODE_SMOOTHED), VoTimeManager::MODE_FIXED);
    frame(tm, 0.1);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.1);
    // Setting the smoothed mode again changes nothing.
    tm.setMode(VoTimeManager::MODE_SMOOTHED);
    frame(tm, 0.2);
    EXPECT_NEAR(tm.getTimeStep(), 0.1 + 0.1 * k, 1e-12);
}

TEST_F(VoTimeManagerTest, CapAndUnknownModes) {
    VoTimeManager tm(VoTimeManager::MODE_ELAPSED, clock());
    frame(tm, 2.0);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 2.0);  // cap off
    tm.setTimeStepCapOnOff(true);
    frame(tm, 2.0);
    EXPECT_EQ(tm.getTimeStep(), 0.5);  // the default cap
    tm.setTimeStepCap(0.08);
    frame(tm, 0.05);
    EXPECT_DOUBLE_EQ(tm.getTimeStep(), 0.05);
    frame(tm, 0.3);
    EXPECT_EQ(tm.getTimeStep(), 0.08);

    for (const int mode : {0, 5, -1}) {
        tm.setMode(static_cast<VoTimeManager::Mode>(mode));
        frame(tm, 0.04);
        EXPECT_EQ(tm.getTimeStep(), 0.0) << mode;
    }
}

// The real performance counter: time only moves forward.
TEST(VoTimeManager, RealClockGivesNonNegativeSteps) {
    VoTimeManager tm(VoTimeManager::MODE_ELAPSED);
    tm.update();
    EXPECT_GE(tm.getTimeStep(), 0.0);
    EXPECT_GT(VoTimeManager::performanceCounter().frequencyHz, 0);
}

}  // namespace
