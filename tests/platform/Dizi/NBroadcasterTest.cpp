#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "Dizi/NBroadcaster.h"
#include "Dizi/NListener.h"
#include "Dizi/NSemaphore.h"

namespace {

struct Recorder : NListener {
    ~Recorder() override { StopListening(); }
    std::vector<std::pair<NBroadcastMsg, const void*>> received;
    std::function<void(NBroadcastMsg)> onMessage;
    void DoMessage(NBroadcastMsg message, const void* data) override {
        received.emplace_back(message, data);
        if (onMessage) onMessage(message);
    }
};

}  // namespace

TEST(NBroadcasterTest, FourCharacterCodes) {
    EXPECT_EQ(NFourCharCode("FOSt"), 0x464F5374u);
    EXPECT_EQ(NFourCharCode("htst"), 0x68747374u);
    EXPECT_EQ(NFourCharCode("gpce"), 0x67706365u);
}

TEST(NBroadcasterTest, DeliversToEveryListenerOnceInOrder) {
    NBroadcaster broadcaster;
    Recorder a, b;
    broadcaster.AddListener(&a);
    broadcaster.AddListener(&b);
    broadcaster.AddListener(&a);  // once only
    broadcaster.AddListener(nullptr);
    int payload = 7;
    broadcaster.BroadcastMessage(NFourCharCode("FOSt"), &payload);
    broadcaster.BroadcastMessage(0x4F4E0000);
    ASSERT_EQ(a.received.size(), 2u);
    EXPECT_EQ(a.received[0].first, 0x464F5374u);
    EXPECT_EQ(a.received[0].second, &payload);
    EXPECT_EQ(a.received[1].second, nullptr);
    EXPECT_EQ(b.received.size(), 2u);
    EXPECT_TRUE(a.IsListeningTo(&broadcaster));

    broadcaster.RemoveListener(&a);
    broadcaster.SetBroadcasting(false);
    broadcaster.BroadcastMessage(1);
    broadcaster.SetBroadcasting(true);
    broadcaster.BroadcastMessage(2);
    EXPECT_EQ(a.received.size(), 2u);
    EXPECT_EQ(b.received.size(), 3u);
    EXPECT_FALSE(a.IsListeningTo(&broadcaster));
}

TEST(NBroadcasterTest, EitherSideGoingAwayDropsTheLink) {
    Recorder listener;
    {
        NBroadcaster broadcaster;
        broadcaster.AddListener(&listener);
        EXPECT_TRUE(broadcaster.HasListeners());
    }
    EXPECT_FALSE(listener.IsListeningTo(nullptr));
    NBroadcaster broadcaster;
    {
        Recorder shortLived;
        broadcaster.AddListener(&shortLived);
    }
    EXPECT_FALSE(broadcaster.HasListeners());
    broadcaster.BroadcastMessage(1);  // nobody to call, nothing dangling
    // A copied broadcaster starts without listeners.
    broadcaster.AddListener(&listener);
    NBroadcaster copy(broadcaster);
    EXPECT_FALSE(copy.HasListeners());
    EXPECT_TRUE(broadcaster.HasListener(&listener));
}

TEST(NBroadcasterTest, ChangesDuringABroadcastTakeEffectAtOnce) {
    NBroadcaster broadcaster;
    Recorder first, second, third;
    auto* selfDeleting = new Recorder();
    broadcaster.AddListener(&first);
    broadcaster.AddListener(selfDeleting);
    broadcaster.AddListener(&second);
    broadcaster.AddListener(&third);
    selfDeleting->onMessage = [&](NBroadcastMsg) { delete selfDeleting; };
    first.onMessage = [&](NBroadcastMsg) { broadcaster.RemoveListener(&second); };
    broadcaster.BroadcastMessage(5);
    EXPECT_EQ(first.received.size(), 1u);
    EXPECT_TRUE(second.received.empty());
    EXPECT_EQ(third.received.size(), 1u);
    EXPECT_FALSE(broadcaster.HasListener(&second));

    // A listener may destroy the broadcaster that calls it.
    auto* owned = new NBroadcaster();
    Recorder killer, after;
    owned->AddListener(&killer);
    owned->AddListener(&after);
    killer.onMessage = [&](NBroadcastMsg) { delete owned; };
    owned->BroadcastMessage(9);
    EXPECT_EQ(killer.received.size(), 1u);
    EXPECT_TRUE(after.received.empty());
    EXPECT_FALSE(after.IsListeningTo(nullptr));
}

TEST(NBroadcasterTest, ListenerDestructorWaitsForACallOnAnotherThread) {
    NBroadcaster broadcaster;
    NSemaphore entered, release;
    std::atomic<bool> callFinished{false};
    std::atomic<bool> destroyed{false};
    auto* listener = new Recorder();
    listener->onMessage = [&](NBroadcastMsg) {
        entered.Signal();
        release.Wait();
        callFinished = true;
    };
    broadcaster.AddListener(listener);
    std::thread sender([&] { broadcaster.BroadcastMessage(1); });
    entered.Wait();
    std::thread destroyer([&] {
        delete listener;
        destroyed = true;
        EXPECT_TRUE(callFinished.load());
    });
    // The destructor cannot finish while DoMessage runs.
    EXPECT_FALSE(destroyed.load());
    release.Signal();
    sender.join();
    destroyer.join();
    EXPECT_TRUE(destroyed.load());
    EXPECT_FALSE(broadcaster.HasListeners());
}

TEST(NBroadcasterTest, ConcurrentBroadcastsAndListenerChurn) {
    NBroadcaster broadcaster;
    std::atomic<int> calls{0};
    struct Counter : NListener {
        ~Counter() override { StopListening(); }
        std::atomic<int>* calls;
        void DoMessage(NBroadcastMsg, const void*) override { ++*calls; }
    };
    Counter stable;
    stable.calls = &calls;
    broadcaster.AddListener(&stable);
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop) {
            Counter temporary;
            temporary.calls = &calls;
            broadcaster.AddListener(&temporary);
        }
    });
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 500; ++i) broadcaster.BroadcastMessage(NFourCharCode("tick"));
        });
    for (auto& s : senders) s.join();
    stop = true;
    churn.join();
    EXPECT_GE(calls.load(), 1500);
}
