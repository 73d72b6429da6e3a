// The battery manager over a stand-in power status (a machine with a
// battery whose lead the test pulls) and over this machine's own status.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "BatteryManager.h"
#include "PowerInfo.h"
#include "TestSupport/Tools.h"

using voRacing::BatteryManager;

namespace {

// The stand-in machine; the polling threads read it while the test changes it.
struct FakePower {
    std::atomic<int> acLine{1};
    std::atomic<int> flag{1};
    std::atomic<int> percent{80};
    std::atomic<unsigned> seconds{3600};
    std::atomic<bool> fail{false};
    std::atomic<int> reads{0};
};
FakePower g_power;

BOOL fakeStatus(SYSTEM_POWER_STATUS* status) {
    g_power.reads.fetch_add(1);
    if (g_power.fail.load()) return FALSE;
    status->ACLineStatus = static_cast<BYTE>(g_power.acLine.load());
    status->BatteryFlag = static_cast<BYTE>(g_power.flag.load());
    status->BatteryLifePercent = static_cast<BYTE>(g_power.percent.load());
    status->SystemStatusFlag = 0;
    status->BatteryLifeTime = g_power.seconds.load();
    status->BatteryFullLifeTime = 0xFFFFFFFFu;
    return TRUE;
}

class BatteryManagerTest : public testing::Test {
protected:
    void SetUp() override {
        g_power.acLine = 1;
        g_power.flag = 1;
        g_power.percent = 80;
        g_power.seconds = 3600;
        g_power.fail = false;
        g_power.reads = 0;
        PowerInfo::setStatusReader(&fakeStatus);
    }
    void TearDown() override { PowerInfo::setStatusReader(nullptr); }

    template <class Condition>
    static bool Within(std::chrono::milliseconds limit, Condition condition) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
};

TEST_F(BatteryManagerTest, PullingTheLeadReachesTheCacheWithinAnInterval) {
    BatteryManager manager(nullptr);
    EXPECT_EQ(manager.getPowerSourceStatus(false), BatteryManager::kMains);
    EXPECT_TRUE(manager.isBatteryPresent());
    EXPECT_EQ(manager.getPercentBatteryLife(false), 80);
    // Both threads have taken their first look (three reads were the constructor's).
    ASSERT_TRUE(Within(std::chrono::milliseconds(2000), [] { return g_power.reads.load() >= 7; }));

    g_power.acLine = 0;
    g_power.percent = 79;
    EXPECT_TRUE(Within(std::chrono::milliseconds(2600), [&] {
        return manager.getPowerSourceStatus(false) == BatteryManager::kBattery &&
               manager.getPercentBatteryLife(false) == 79;
    }));
    // Any other line status is unknown.
    g_power.acLine = 255;
    EXPECT_EQ(manager.getPowerSourceStatus(true), BatteryManager::kUnknown);
}

TEST_F(BatteryManagerTest, StatusThatCannotBeReadOrHasNoBattery) {
    g_power.flag = 128;
    g_power.percent = 255;
    {
        BatteryManager manager(nullptr);
        EXPECT_FALSE(manager.isBatteryPresent());
        EXPECT_EQ(manager.getPercentBatteryLife(false), 255);
    }
    g_power.flag = 1;
    g_power.percent = 80;
    g_power.fail = true;
    BatteryManager manager(nullptr);
    EXPECT_FALSE(manager.isBatteryPresent());
    EXPECT_EQ(manager.getPowerSourceStatus(false), BatteryManager::kUnknown);
    EXPECT_EQ(manager.getPercentBatteryLife(false), -1);
    g_power.fail = false;
    EXPECT_EQ(manager.getPercentBatteryLife(true), 80);
    EXPECT_EQ(manager.getPowerSourceStatus(true), BatteryManager::kMains);
}

TEST_F(BatteryManagerTest, UnknownRemainingTimeKeepsTheLastValidOne) {
    BatteryManager manager(nullptr);
    EXPECT_EQ(manager.getSecBatteryLifeTimeRemaining(), 3600u);
    struct Case {
        unsigned reported;
        bool fail;
        unsigned expected;
    };
    const Case cases[] = {{0xFFFFFFFFu, false, 3600}, {90000, false, 3600}, {89999, false, 89999},
                          {120, true, 89999},         {0, false, 0}};
    for (const Case& c : cases) {
        g_power.seconds = c.reported;
        g_power.fail = c.fail;
        EXPECT_EQ(manager.getSecBatteryLifeTimeRemaining(), c.expected) << c.reported;
    }
}

TEST_F(BatteryManagerTest, DestructionWaitsForBothThreadsWithinOneInterval) {
    auto* manager = new BatteryManager(nullptr);
    // Both threads have polled at least once.
    ASSERT_TRUE(Within(std::chrono::milliseconds(2000), [] { return g_power.reads.load() >= 5; }));
    const auto start = std::chrono::steady_clock::now();
    delete manager;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(BatteryManager::kPollIntervalMs));
    const int reads = g_power.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(g_power.reads.load(), reads) << "a polling thread outlived the manager";
}

// The game reads the cached values while both polling threads write them.
TEST_F(BatteryManagerTest, GameReadsWhilePollingThreadsWrite) {
    BatteryManager manager(nullptr);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        for (int i = 0; !stop.load(); ++i) {
            g_power.acLine = i & 1;
            g_power.percent = 50 + (i % 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    long sum = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2300);
    while (std::chrono::steady_clock::now() < end) {
        sum += manager.getPowerSourceStatus(false) + manager.getPercentBatteryLife(false) + manager.isBatteryPresent();
    }
    stop = true;
    flipper.join();
    EXPECT_GT(sum, 0);
    const int percent = manager.getPercentBatteryLife(false);
    EXPECT_TRUE(percent == 80 || (percent >= 50 && percent < 60)) << percent;
}

struct Recorder : Notifiable {
    void notify(int type, int value) override {
        if (type == PowerInfo::kLowBattery) low.store(value);
        calls.fetch_add(1);
    }
    std::atomic<int> low{-1};
    std::atomic<int> calls{0};
};

TEST_F(BatteryManagerTest, LowBatteryMonitorReportsTheThresholdUntilStopped) {
    Recorder recorder;
    {
        PowerInfo info;
        info.Start(7, &recorder, 20, 10);
        info.Start(-1, &recorder, 20, 10);
        g_power.percent = 30;
        info.Start(PowerInfo::kLowBattery, &recorder, 20, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.calls.load(), 0) << "above the threshold";
        g_power.percent = 20;
        EXPECT_TRUE(Within(std::chrono::milliseconds(1000), [&] { return recorder.low.load() == 20; }));
        info.Stop(PowerInfo::kLowBattery);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const int calls = recorder.calls.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(recorder.calls.load(), calls) << "stopped";
        // A second start enables the same thread again.
        info.Start(PowerInfo::kLowBattery, &recorder, 25, 10);
        EXPECT_TRUE(Within(std::chrono::milliseconds(1000), [&] { return recorder.low.load() == 25; }));
    }
}

TEST(BatteryManagerSystem, ThisMachineWithoutBattery) {
    const std::string batteries =
        testsupport::RunCommand("grep -lsx -e Battery -e UPS /sys/class/power_supply/*/type");
    if (!batteries.empty()) GTEST_SKIP() << "this machine has a battery";
    BatteryManager manager(nullptr);
    EXPECT_FALSE(manager.isBatteryPresent());
    EXPECT_EQ(manager.getPercentBatteryLife(true), 255);
}

}  // namespace
