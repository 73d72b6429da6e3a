#include "update/VoUpdateManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

struct Event {
    std::string kind;
    int id;
    double value;
};

// Logs every callback of the manager into a shared list.
class Recorder : public VoUpdateable {
public:
    Recorder(std::vector<Event>& log, int id) : m_log(log), m_id(id) {}

    void update(const double& timeStep) override {
        m_log.push_back({"update", m_id, timeStep});
        steps.push_back(timeStep);
        if (onUpdate) onUpdate();
    }
    void postUpdate() override { m_log.push_back({"post", m_id, 0}); }
    void lastTimeUpdateThisFrame(bool isLast, float) override { m_log.push_back({"last", m_id, isLast ? 1.0 : 0.0}); }
    void setNumTimesToUpdate(VoUpdateManager&, unsigned int count) override {
        m_log.push_back({"count", m_id, static_cast<double>(count)});
        lastCount = count;
    }
    void setSkippingCurrentFrame(bool skipping) override {
        if (!skipping) ++clearedSkips;
        VoUpdateable::setSkippingCurrentFrame(skipping);
    }

    std::vector<double> steps;
    unsigned int lastCount = 0;
    int clearedSkips = 0;
    std::function<void()> onUpdate;

private:
    std::vector<Event>& m_log;
    int m_id;
};

std::vector<int> updateOrder(const std::vector<Event>& log) {
    std::vector<int> ids;
    for (const Event& e : log)
        if (e.kind == "update") ids.push_back(e.id);
    return ids;
}

class UpdateManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager.setUpdateFlags1(1);
        manager.setUpdateFlags2(1);
    }
    // Accumulating-mode item with the given fixed step, minimum and bound.
    void registerAccumulating(Recorder& r, double fixedStep, double minStep, int maxSteps) {
        manager.registerUpdateable(r, 0, fixedStep, minStep, maxSteps, "acc", -1, -1, true);
    }
    std::vector<Event> log;
    VoUpdateManager manager;
};

}  // namespace

TEST_F(UpdateManagerTest, PrioritiesAscendTiesInRegistrationOrder) {
    Recorder a(log, 0), b(log, 1), c(log, 2), d(log, 3);
    manager.registerUpdateable(a, 5, "a", -1, -1);
    manager.registerUpdateable(b, 1, "b", -1, -1);
    manager.registerUpdateable(c, 5, "c", -1, -1);
    manager.registerUpdateable(d, 3, "d", -1, -1);
    manager.update(0.016);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{1, 3, 0, 2}));
    // The post pass follows, in the same order.
    std::vector<int> posts;
    for (const Event& e : log)
        if (e.kind == "post") posts.push_back(e.id);
    EXPECT_EQ(posts, (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(log[4].kind, "post");
}

TEST_F(UpdateManagerTest, FlagMasks) {
    // Frame loop flags: 1 front end, 2 race, 4 paused; 32 is tested by stage masks.
    struct Case {
        int flags1, flags2, mask1, mask2;
        bool runs;
    } cases[] = {
        {0, 0, -1, -1, false},  {1, 1, -1, -1, true},  {2, 1, 1, -1, false}, {2, 1, 2 | 4, -1, true},
        {1 | 2, 1, 4, -1, false}, {4, 1, 4 | 32, 1, true}, {1, 0, -1, -1, false}, {1, 8, -1, 16, false},
        {1, 16 | 64, 1, 64, true},
    };
    for (const Case& c : cases) {
        std::vector<Event> local;
        VoUpdateManager m;
        Recorder r(local, 0);
        m.registerUpdateable(r, 0, "r", c.mask1, c.mask2);
        m.setUpdateFlags1(c.flags1);
        m.setUpdateFlags2(c.flags2);
        m.update(0.01);
        EXPECT_EQ(local.size(), c.runs ? 2u : 0u) << c.flags1 << "/" << c.flags2 << " " << c.mask1 << "/" << c.mask2;
        // Every item, run or not, has its skip flag cleared.
        EXPECT_EQ(r.clearedSkips, 1);
    }
}

TEST_F(UpdateManagerTest, PostPassUsesFlagsAsChangedDuringTheFrame) {
    Recorder a(log, 0), b(log, 1);
    manager.registerUpdateable(a, 0, "a", 1 | 2, -1);
    manager.registerUpdateable(b, -1, "b", 2, -1);
    a.onUpdate = [&] { manager.setUpdateFlags1(2); };
    manager.update(0.01);
    // b was inactive when the first pass reached it; a changed the flags, so
    // the second pass post-updates b all the same.
    std::vector<std::string> kinds;
    for (const Event& e : log) kinds.push_back(e.kind + std::to_string(e.id));
    EXPECT_EQ(kinds, (std::vector<std::string>{"update0", "post1", "post0"}));
}

TEST_F(UpdateManagerTest, ForceDeactivatedItemIsNotSteppedButSkipCleared) {
    Recorder a(log, 0);
    manager.registerUpdateable(a, 0, "a", -1, -1);
    manager.update(0.01);
    manager.setForceDeactivated(a, true);
    log.clear();
    manager.update(0.01);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.clearedSkips, 2);
    manager.setForceDeactivated(a, false);
    manager.update(0.01);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(UpdateManagerTest, PlainAndSplitModes) {
    Recorder plain(log, 0), split(log, 1), splitZero(log, 2);
    manager.registerUpdateable(plain, 0, "plain", -1, -1);
    manager.registerUpdateable(split, 1, 0.025, 0.0, 1, "split", -1, -1, false);
    manager.registerUpdateable(splitZero, 2, 0.025, 0.0, 1, "split", -1, -1, false);

    manager.update(0.0);
    EXPECT_EQ(plain.steps, (std::vector<double>{0.0}));  // plain mode steps on a zero frame
    EXPECT_TRUE(split.steps.empty());

    plain.steps.clear();
    manager.update(0.06);
    ASSERT_EQ(split.steps.size(), 3u);
    EXPECT_DOUBLE_EQ(split.steps[0], 0.025);
    EXPECT_DOUBLE_EQ(split.steps[1], 0.025);
    EXPECT_NEAR(split.steps[2], 0.01, 1e-7);
    EXPECT_EQ(split.lastCount, 0u);  // split mode does not announce counts

    // A long stall: about 400 whole steps and the rounding remainder; no bound applies.
    split.steps.clear();
    plain.steps.clear();
    manager.update(10.0);
    EXPECT_EQ(plain.steps, (std::vector<double>{10.0}));
    ASSERT_GE(split.steps.size(), 400u);
    ASSERT_LE(split.steps.size(), 401u);
    for (std::size_t i = 0; i + 1 < split.steps.size(); ++i) ASSERT_DOUBLE_EQ(split.steps[i], 0.025);
    EXPECT_LE(split.steps.back(), 0.025);
}

// The text lets a split-mode item with a minimum but no fixed step loop for
// ever; such an item has no whole steps and gets the frame as its remainder.
TEST_F(UpdateManagerTest, SplitModeWithoutFixedStepDoesNotHang) {
    Recorder r(log, 0);
    manager.registerUpdateable(r, 0, 0.0, 0.1, 1, "min only", -1, -1, false);
    manager.update(0.03);
    manager.update(0.0);
    EXPECT_EQ(r.steps, (std::vector<double>{0.03}));
}

TEST_F(UpdateManagerTest, AccumulatingWorkedFigures) {
    struct Case {
        double dt;
        unsigned count;
        double step;
    } cases[] = {
        {1.0 / 60, 1, 1.0 / 60}, {1.0 / 30, 2, 1.0 / 60}, {0.05, 2, 0.025},
        {0.1, 4, 0.025},         {0.2, 5, 0.04},          {0.5, 5, 0.1},
        {10.0, 5, 2.0},  // a long stall with the bound
    };
    for (const Case& c : cases) {
        std::vector<Event> local;
        VoUpdateManager m;
        m.setUpdateFlags1(1);
        m.setUpdateFlags2(1);
        Recorder r(local, 0);
        m.registerUpdateable(r, 0, 0.025, 0.0, 5, "acc", -1, -1, true);
        m.update(c.dt);
        ASSERT_EQ(r.steps.size(), c.count) << c.dt;
        for (double s : r.steps) EXPECT_NEAR(s, c.step, 1e-6) << c.dt;
        EXPECT_EQ(r.lastCount, c.count) << "the final count, after the bound";
        EXPECT_EQ(r.getAccumulatedTimeStep(), 0.0f);
        // count, last(false), then last(true) just before the final update, then post.
        std::vector<std::string> kinds;
        for (const Event& e : local) kinds.push_back(e.kind + (e.kind == "last" ? std::to_string(int(e.value)) : ""));
        std::vector<std::string> expected{"count", "last0"};
        for (unsigned i = 0; i < c.count; ++i) {
            if (i + 1 == c.count) expected.push_back("last1");
            expected.push_back("update");
        }
        expected.push_back("post");
        EXPECT_EQ(kinds, expected) << c.dt;
    }
}

TEST_F(UpdateManagerTest, AccumulatingMinimumTimeStep) {
    Recorder r(log, 0);
    registerAccumulating(r, 0.0, 0.1, 5);
    for (int frame = 1; frame <= 3; ++frame) {
        manager.update(0.03);
        EXPECT_TRUE(r.steps.empty()) << frame;
        EXPECT_TRUE(r.getSkippingCurrentFrame()) << frame;
        EXPECT_NEAR(r.getAccumulatedTimeStep(), 0.03 * frame, 1e-6);
    }
    manager.update(0.03);
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_NEAR(r.steps[0], 0.12, 1e-6);
    EXPECT_EQ(r.getAccumulatedTimeStep(), 0.0f);
    EXPECT_FALSE(r.getSkippingCurrentFrame());

    // With the manager's switch off every frame steps.
    r.steps.clear();
    manager.setMinTimeStepEnabled(false);
    manager.update(0.03);
    manager.update(0.03);
    ASSERT_EQ(r.steps.size(), 2u);
    EXPECT_NEAR(r.steps[1], 0.03, 1e-6);
}

TEST_F(UpdateManagerTest, AccumulatingZeroFrameKeepsAccumulatedTime) {
    class ZeroFriendly : public Recorder {
    public:
        using Recorder::Recorder;
        bool allowUpdateOnZeroTimestep() const override { return true; }
    } r(log, 0);
    registerAccumulating(r, 0.0, 0.1, 5);
    manager.update(0.03);
    EXPECT_TRUE(r.steps.empty());
    manager.update(0.0);
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_NEAR(r.steps[0], 0.03, 1e-6);  // the total, accumulated time untouched
    EXPECT_NEAR(r.getAccumulatedTimeStep(), 0.03, 1e-6);
}

// A burst beyond the fixed pending list used to drop the 101st registration.
TEST_F(UpdateManagerTest, RegistrationsBeyondTheListAreKept) {
    std::vector<std::unique_ptr<Recorder>> items;
    for (int i = 0; i < 150; ++i) {
        items.push_back(std::make_unique<Recorder>(log, i));
        manager.registerUpdateable(*items.back(), 0, "burst", -1, -1);
    }
    EXPECT_EQ(manager.getPendingCount(), 150u);
    // A pending registration withdrawn from a full list pulls the spill up.
    manager.deregisterUpdateable(*items[10]);
    manager.deregisterUpdateable(*items[120]);
    EXPECT_EQ(manager.getPendingCount(), 148u);
    manager.update(0.01);
    EXPECT_EQ(manager.getPendingCount(), 0u);
    std::vector<int> expected;
    for (int i = 0; i < 150; ++i)
        if (i != 10 && i != 120) expected.push_back(i);
    EXPECT_EQ(updateOrder(log), expected);  // registration order kept across the spill
}

TEST_F(UpdateManagerTest, RegisterListAndDeregistration) {
    Recorder a(log, 0), b(log, 1);
    EXPECT_FALSE(manager.processRegisterList());
    // An object that registers and goes away within one frame is never called.
    {
        auto gone = std::make_unique<Recorder>(log, 9);
        manager.registerUpdateable(*gone, 0, "gone", -1, -1);
        manager.registerUpdateable(b, 1, "b", -1, -1);
        manager.deregisterUpdateable(*gone);
        EXPECT_EQ(manager.getPendingCount(), 1u);
    }
    manager.registerUpdateable(a, 0, "a", -1, -1);
    manager.update(0.01);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{0, 1}));
    manager.deregisterUpdateable(b);

    // Twice registered is two items; each deregistration removes one, the last in order.
    manager.registerUpdateable(a, 7, "a again", -1, -1);
    manager.registerUpdateable(b, 3, "b", -1, -1);
    EXPECT_TRUE(manager.processRegisterList());
    EXPECT_EQ(manager.getActiveCount(), 3u);
    manager.deregisterUpdateable(a);
    EXPECT_EQ(manager.getActiveCount(), 2u);
    log.clear();
    manager.update(0.01);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{0, 1}));  // a at 0 stayed, a at 7 went
    manager.deregisterUpdateable(a);
    manager.deregisterUpdateable(a);  // none left: nothing happens
    EXPECT_EQ(manager.getActiveCount(), 1u);
}

// Removal from inside a callback is deferred: the removed item is neither
// stepped nor touched again, and it leaves when the walk ends.
TEST_F(UpdateManagerTest, RemovalDuringUpdateIsDeferred) {
    Recorder a(log, 0), c(log, 2);
    auto b = std::make_unique<Recorder>(log, 1);
    manager.registerUpdateable(a, 0, "a", -1, -1);
    manager.registerUpdateable(*b, 1, "b", -1, -1);
    manager.registerUpdateable(c, 2, 0.01, 0.0, 0, "c", -1, -1, false);
    a.onUpdate = [&] {
        manager.deregisterUpdateable(*b);
        b.reset();  // gone at once: the manager must not call it again
    };
    int cSteps = 0;
    c.onUpdate = [&] {
        if (++cSteps == 2) manager.deregisterUpdateable(c);  // itself, between its own steps
    };
    manager.update(0.05);
    EXPECT_EQ(cSteps, 2);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{0, 2, 2}));
    EXPECT_EQ(manager.getActiveCount(), 1u);
    // c was removed mid-frame, so only a is post-updated.
    std::vector<int> posts;
    for (const Event& e : log)
        if (e.kind == "post") posts.push_back(e.id);
    EXPECT_EQ(posts, (std::vector<int>{0}));

    // Registration from a callback joins next frame; an explicit processing
    // call inside the walk leaves it pending rather than racing the walk.
    Recorder d(log, 3);
    a.onUpdate = [&] {
        manager.registerUpdateable(d, -1, "d", -1, -1);
        EXPECT_FALSE(manager.processRegisterList());
    };
    log.clear();
    manager.update(0.01);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{0}));
    a.onUpdate = nullptr;
    log.clear();
    manager.update(0.01);
    EXPECT_EQ(updateOrder(log), (std::vector<int>{3, 0}));
}

TEST_F(UpdateManagerTest, ManagersNest) {
    VoUpdateManager physics;
    physics.setUpdateFlags1(1);
    physics.setUpdateFlags2(1);
    Recorder stage(log, 0);
    physics.registerUpdateable(stage, 0, "stage", -1, -1);
    manager.registerUpdateable(physics, 0, 0.025, 0.0, 5, "Physics", -1, -1, true);
    manager.update(0.1);
    EXPECT_EQ(stage.steps.size(), 4u);
    // A manager updating itself from inside its own walk does nothing.
    Recorder self(log, 1);
    manager.registerUpdateable(self, 1, "self", -1, -1);
    self.onUpdate = [&] { manager.update(0.01); };
    manager.update(0.01);
    EXPECT_EQ(self.steps.size(), 1u);
}

TEST_F(UpdateManagerTest, AccumulatingCountBeyond32BitsSkipsTheFrame) {
    Recorder r(log, 0);
    registerAccumulating(r, 1e-9, 0.0, 0);  // no bound: 10 s would be 10^10 steps
    r.setAccumulatedTimeStep(0.5f);
    manager.update(10.0);
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(r.getSkippingCurrentFrame());
    EXPECT_EQ(r.getAccumulatedTimeStep(), 0.0f);  // the stall is dropped, not carried
}

TEST_F(UpdateManagerTest, SelfRemovalBetweenAccumulatedSteps) {
    Recorder r(log, 0);
    registerAccumulating(r, 0.025, 0.0, 5);
    r.onUpdate = [&] { manager.deregisterUpdateable(r); };
    manager.update(0.1);  // four steps due
    EXPECT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(manager.getActiveCount(), 0u);
}

// Another thread registers and removes its own items while frames run; most
// frames start without taking the lock, so the two sides must still agree on
// when the set may change. Every registration is stepped, every removal lands.
TEST(UpdateManagerThreads, RegistrationAndRemovalBesideRunningFrames) {
    class Counter : public VoUpdateable {
    public:
        void update(const double&) override { steps.fetch_add(1, std::memory_order_relaxed); }
        std::atomic<int> steps{0};
    };
    VoUpdateManager manager;
    manager.setUpdateFlags1(1);
    manager.setUpdateFlags2(1);
    Counter resident;
    manager.registerUpdateable(resident, 0, "resident", -1, -1);
    constexpr int kRounds = 300;
    Counter guests[kRounds];
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (Counter& guest : guests) {
            manager.registerUpdateable(guest, 1, "guest", -1, -1);
            while (guest.steps.load(std::memory_order_relaxed) == 0) std::this_thread::yield();
            manager.deregisterUpdateable(guest);
        }
        done.store(true);
    });
    int frames = 0;
    while (!done.load()) {
        manager.update(0.01);
        ++frames;
    }
    other.join();
    manager.update(0.01);  // a removal that raced the last walk's end leaves now
    EXPECT_EQ(manager.getActiveCount(), 1u);
    EXPECT_EQ(manager.getPendingCount(), 0u);
    EXPECT_EQ(resident.steps.load(), frames + 1);
}
