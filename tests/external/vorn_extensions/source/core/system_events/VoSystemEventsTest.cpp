#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "API/GlimAPI.h"
#include "Fake/Common/CFakeCallbacks.h"
#include "Fake/Stubs/IStubUser.h"
#include "Linker/GlimLinker.h"
#include "Tovrash/WinUser.h"
#include "core/message_dialog/VoMessageDialog.h"
#include "core/system_events/VoSystemEvent.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "core/system_events/VoSystemEventRetrieverSteam.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

namespace vorn {
namespace {

// ---- the event classes on their own ----

struct EventCase {
    const char* name;
    std::function<std::unique_ptr<VoISystemEvent>()> make;
    std::uint32_t type;
    bool fires;                                           // what updateStateSteam answers
    std::function<int(const VoISystemEvent&)> state;      // null: no state to look at
    int stateAfterUpdate;
};

int byteState(const VoISystemEvent& event) {
    switch (event.getType()) {
        case VO_SYSTEM_EVENT_STORAGE_DEVICE: return static_cast<const VoStorageDeviceEvent&>(event).getState();
        case VO_SYSTEM_EVENT_CONTENT_INSTALLED: return static_cast<const VoContentInstalledEvent&>(event).getState();
        default: return static_cast<const VoContentChangedEvent&>(event).getState();
    }
}

TEST(SystemEvents, KindsFiringAndResetFollowTheTable) {
    const std::vector<EventCase> cases = {
        {"ui", [] { return std::make_unique<VoUIEvent>(); }, 0, false, nullptr, 0},
        {"storage", [] { return std::make_unique<VoStorageDeviceEvent>(); }, 3, false, byteState, 1},
        {"invite", [] { return std::make_unique<VoOnlineInviteEvent>(); }, 5, true, nullptr, 0},
        {"exit", [] { return std::make_unique<VoExitEvent>(); }, 8, true, nullptr, 0},
        {"installed", [] { return std::make_unique<VoContentInstalledEvent>(); }, 11, false, byteState, 1},
        {"changed", [] { return std::make_unique<VoContentChangedEvent>(); }, 13, true, byteState, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto event = c.make();
        EXPECT_EQ(event->getType(), c.type);
        EXPECT_EQ(event->getTime(), 0.0);
        EXPECT_EQ(event->updateStateSteam(), c.fires);
        EXPECT_EQ(event->updateStateSteam(), c.fires);  // the same on every update
        if (!c.state) continue;
        EXPECT_EQ(c.state(*event), c.stateAfterUpdate);
        if (c.type == VO_SYSTEM_EVENT_CONTENT_CHANGED) static_cast<VoContentChangedEvent&>(*event).setState(1);
        event->reset();
        EXPECT_EQ(c.state(*event), 0);
    }
}

TEST(SystemEvents, InviteIsReportedOnceAndMovesWithAssignment) {
    VoOnlineInviteEvent source;
    int pad = 7;
    EXPECT_FALSE(source.getPlayerAcceptedInvite(pad));
    source.setAcceptedInvite(0x0186000012345678ull);
    source.setTime(2.5);

    VoOnlineInviteEvent target;
    target = source;  // takes the acceptance over
    EXPECT_EQ(target.getLobbyId(), 0x0186000012345678ull);
    EXPECT_EQ(target.getTime(), 2.5);
    EXPECT_FALSE(source.getPlayerAcceptedInvite(pad));
    EXPECT_TRUE(target.getPlayerAcceptedInvite(pad));
    EXPECT_FALSE(target.getPlayerAcceptedInvite(pad));
    EXPECT_EQ(pad, 7);  // never written
}

TEST(SystemEvents, ExitAssignmentCopiesOnlyTheRequest) {
    VoExitEvent fired;
    fired.setExitRequested(true);
    fired.setTime(9.0);
    VoExitEvent held;
    held.setTime(1.0);
    held = fired;
    EXPECT_TRUE(held.isExitRequested());
    EXPECT_EQ(held.getTime(), 1.0);
}

TEST(SystemEvents, UIAssignmentCopiesFlagsAndTime) {
    VoUIEvent source;
    source.setFlags(VoUIEvent::kOverlayActive | VoUIEvent::kMessageDialogShown);
    source.clearFlags(VoUIEvent::kOverlayActive);
    source.setTime(4.0);
    VoUIEvent target;
    target = source;
    EXPECT_EQ(target.getFlags(), VoUIEvent::kMessageDialogShown);
    EXPECT_EQ(target.getTime(), 4.0);
    EXPECT_EQ(VoUIEvent(source).getFlags(), VoUIEvent::kMessageDialogShown);
}

// ---- the retriever over the Steam-shaped callback path ----

class LoggedOnUser : public IStubUser {
public:
    bool BLoggedOn() override { return loggedOn; }
    bool loggedOn = false;
};

// Routes the flat entry points to the callback registry, with a user whose
// logged-on state the test sets.
class TestLinker : public GlimLinkerStubs {
public:
    GlimLinkage_t GetLinkageType() override { return 2; }
    void SteamAPI_RunCallbacks() override { CFakeCallbacks::Get()->RunCallbacks(); }
    void SteamAPI_RegisterCallback(CCallbackBase* callback, int id) override {
        CFakeCallbacks::Get()->RegisterCallback(callback, id);
    }
    void SteamAPI_UnregisterCallback(CCallbackBase* callback) override {
        CFakeCallbacks::Get()->UnregisterCallback(callback);
    }
    ISteamUser* SteamUser() override { return &user; }
    LoggedOnUser user;
};

void drainCallbacks() {
    CFakeCallbacks::Get()->RunCallbacks();
    CFakeCallbacks::Get()->RunCallbacks();
}

class Retriever : public testing::Test {
protected:
    void SetUp() override {
        GlimLinker::SetCurrent(&linker);
        drainCallbacks();
        retriever = std::make_unique<VoSystemEventRetrieverSteam>();
    }
    void TearDown() override {
        retriever.reset();
        drainCallbacks();
        GlimLinker::SetCurrent(nullptr);
    }
    template <class E>
    E& event(std::uint32_t type) {
        VoISystemEvent* found = retriever->findEvent(type);
        EXPECT_NE(found, nullptr) << type;
        return *static_cast<E*>(found);
    }

    TestLinker linker;
    test::FailingPool pool;
    std::unique_ptr<VoSystemEventRetrieverSteam> retriever;
};

TEST_F(Retriever, DoesNothingUntilInitialised) {
    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    retriever->update(1.0);
    EXPECT_EQ(retriever->getEventCount(), 0u);
    EXPECT_EQ(retriever->getClock(), VoSystemEventRetrieverSteam::kClockStart);
    EXPECT_EQ(CFakeCallbacks::Get()->QueuedCount(), 1u);  // not run either
}

TEST_F(Retriever, InitialiseMakesTheEventsOnceInOrder) {
    ASSERT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    const std::uint32_t kinds[] = {0, 1, 5, 8, 13, 11};
    ASSERT_EQ(retriever->getEventCount(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(retriever->getEvent(i)->getType(), kinds[i]);
    EXPECT_EQ(retriever->getEvent(6), nullptr);
    const int made = pool.allocations();
    EXPECT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    EXPECT_EQ(pool.allocations(), made);
    EXPECT_EQ(retriever->getEventCount(), 6u);
}

TEST_F(Retriever, StampsFollowTheClock) {
    linker.user.loggedOn = true;
    ASSERT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    auto& signin = event<VoSigninEvent>(VO_SYSTEM_EVENT_SIGNIN);
    EXPECT_EQ(signin.getState(), VoSigninEvent::kSignedIn);  // read at initialise

    retriever->update(0.5);
    retriever->update(0.25);
    const double clock = VoSystemEventRetrieverSteam::kClockStart + 0.5 + 0.25;
    EXPECT_DOUBLE_EQ(retriever->getClock(), clock);
    for (std::uint32_t type : {VO_SYSTEM_EVENT_ONLINE_INVITE, VO_SYSTEM_EVENT_EXIT, VO_SYSTEM_EVENT_CONTENT_CHANGED})
        EXPECT_DOUBLE_EQ(retriever->findEvent(type)->getTime(), clock) << type;
    for (std::uint32_t type : {VO_SYSTEM_EVENT_UI, VO_SYSTEM_EVENT_SIGNIN, VO_SYSTEM_EVENT_CONTENT_INSTALLED})
        EXPECT_EQ(retriever->findEvent(type)->getTime(), 0.0) << type;

    linker.user.loggedOn = false;
    retriever->update(1.0);
    EXPECT_EQ(signin.getState(), VoSigninEvent::kSignedOut);
    EXPECT_DOUBLE_EQ(signin.getTime(), clock + 1.0);
    retriever->update(1.0);  // no change: keeps the stamp of the change
    EXPECT_DOUBLE_EQ(signin.getTime(), clock + 1.0);

    std::uint32_t id = 0;
    EXPECT_TRUE(signin.getCurrentUserID(0, id));
    EXPECT_EQ(id, 0xFFFFFFFFu);
    id = 5;
    EXPECT_FALSE(signin.getCurrentUserID(1, id));
    EXPECT_EQ(id, 5u);
}

TEST_F(Retriever, ServiceShutdownRequestsExit) {
    ASSERT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    auto& exitEvent = event<VoExitEvent>(VO_SYSTEM_EVENT_EXIT);
    retriever->update(0.5);
    EXPECT_FALSE(exitEvent.isExitRequested());

    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    EXPECT_FALSE(exitEvent.isExitRequested());  // only inside an update
    retriever->update(0.5);
    EXPECT_TRUE(exitEvent.isExitRequested());
    EXPECT_DOUBLE_EQ(exitEvent.getTime(), VoSystemEventRetrieverSteam::kClockStart + 1.0);
}

TEST_F(Retriever, ShutdownWithoutAnExitEventPostsTheQuitMessage) {
    Tovrash::MSG message{};
    while (Tovrash::PeekMessageW(&message, nullptr, 0, 0, Tovrash::PM_REMOVE)) {}  // makes the queue, empties it
    pool.failAfter(3);  // UI, sign-in and invite events only
    EXPECT_EQ(retriever->initialise(pool, nullptr, 0), VO_ENOMEM);
    ASSERT_EQ(retriever->getEventCount(), 3u);
    EXPECT_EQ(retriever->findEvent(VO_SYSTEM_EVENT_EXIT), nullptr);
    pool.neverFail();

    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    retriever->update(0.5);
    ASSERT_TRUE(Tovrash::PeekMessageW(&message, nullptr, 0, 0, Tovrash::PM_REMOVE));
    EXPECT_EQ(message.message, Tovrash::WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(Retriever, OverlayLobbyAndContentCallbacks) {
    ASSERT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    auto& ui = event<VoUIEvent>(VO_SYSTEM_EVENT_UI);
    auto& invite = event<VoOnlineInviteEvent>(VO_SYSTEM_EVENT_ONLINE_INVITE);
    auto& installed = event<VoContentInstalledEvent>(VO_SYSTEM_EVENT_CONTENT_INSTALLED);
    retriever->update(1.0);
    installed.reset();

    const CSteamID lobby(77, 0, k_EUniversePublic, k_EAccountTypeChat);
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{1});
    CFakeCallbacks::Get()->QueueCallback(GameLobbyJoinRequested_t{lobby, CSteamID()});
    CFakeCallbacks::Get()->QueueCallback(DlcInstalled_t{1234});
    retriever->update(1.0);
    const double before = VoSystemEventRetrieverSteam::kClockStart + 1.0;  // callbacks run before the step
    EXPECT_EQ(ui.getFlags(), VoUIEvent::kOverlayActive);
    EXPECT_DOUBLE_EQ(ui.getTime(), before);
    EXPECT_DOUBLE_EQ(installed.getTime(), before);
    EXPECT_EQ(installed.getState(), 1);
    EXPECT_EQ(invite.getLobbyId(), lobby.ConvertToUint64());
    int pad = 0;
    EXPECT_TRUE(invite.getPlayerAcceptedInvite(pad));

    // Dialog over the overlay gives 3; hiding it leaves the overlay bit.
    voMessageDialogGetShowEvent().notify(true);
    EXPECT_EQ(ui.getFlags(), VoUIEvent::kOverlayActive | VoUIEvent::kMessageDialogShown);
    voMessageDialogGetShowEvent().notify(false);
    EXPECT_EQ(ui.getFlags(), VoUIEvent::kOverlayActive);
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{0});
    retriever->update(1.0);
    EXPECT_EQ(ui.getFlags(), 0u);
}

TEST_F(Retriever, LobbyOnTheCommandLineIsAnAcceptedInvite) {
    struct Case {
        CSteamID id;
        bool accepted;
    };
    const Case cases[] = {
        {CSteamID(77, 0, k_EUniversePublic, k_EAccountTypeChat), true},
        {CSteamID(5, 1, k_EUniversePublic, k_EAccountTypeIndividual), true},
        {CSteamID(), false},
        {CSteamID(0, 1, k_EUniversePublic, k_EAccountTypeIndividual), false},  // no account number
        {CSteamID(5, 5, k_EUniversePublic, k_EAccountTypeIndividual), false},  // instance above 4
        {CSteamID(5, 1, k_EUniversePublic, k_EAccountTypeClan), false},        // clan with an instance
        {CSteamID(5, 0, EUniverse(5), k_EAccountTypeChat), false},             // no such universe
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.ConvertToUint64());
        VoSystemEventRetrieverSteam fresh;
        fresh.initialise(pool, nullptr, c.id.ConvertToUint64());
        auto* invite = static_cast<VoOnlineInviteEvent*>(fresh.findEvent(VO_SYSTEM_EVENT_ONLINE_INVITE));
        ASSERT_NE(invite, nullptr);
        int pad = 0;
        EXPECT_EQ(invite->getPlayerAcceptedInvite(pad), c.accepted);
        EXPECT_FALSE(invite->getPlayerAcceptedInvite(pad));
        if (c.accepted) {
            EXPECT_EQ(invite->getLobbyId(), c.id.ConvertToUint64());
        }
    }
}

TEST_F(Retriever, EndingLeavesTheDialogListenersAndCallbacksClean) {
    auto& show = voMessageDialogGetShowEvent();
    const int before = show.count;
    {
        VoSystemEventRetrieverSteam second;  // beside the fixture's one
        EXPECT_EQ(show.count, before + 1);
        second.initialise(pool, nullptr, 0);
    }
    EXPECT_EQ(show.count, before);
    // Its callbacks are gone: a shutdown now reaches only the fixture's retriever.
    retriever->initialise(pool, nullptr, 0);
    CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
    retriever->update(0.1);
    EXPECT_TRUE(event<VoExitEvent>(VO_SYSTEM_EVENT_EXIT).isExitRequested());
    show.notify(true);  // reaches no ended retriever
    show.notify(false);
}

TEST_F(Retriever, FullDialogEventLeavesTheOthersInPlace) {
    auto& show = voMessageDialogGetShowEvent();
    static int calls = 0;
    struct Other {
        void onShown(bool) { ++calls; }
    } others[4];
    int added = 0;
    for (Other& other : others)
        if (show.addListener(VoMessageDialogListener(&other, &Other::onShown))) ++added;
    ASSERT_EQ(show.count, VoMessageDialogShowEvent::kMaxListeners);
    {
        VoSystemEventRetrieverSteam late;
        late.initialise(pool, nullptr, 0);
        EXPECT_EQ(show.count, VoMessageDialogShowEvent::kMaxListeners);
    }
    EXPECT_EQ(show.count, VoMessageDialogShowEvent::kMaxListeners);  // ending removed nothing of theirs
    calls = 0;
    show.notify(true);
    EXPECT_EQ(calls, added);
    for (Other& other : others) show.removeListener(VoMessageDialogListener(&other, &Other::onShown));
}

// The dialog bit is flipped by the thread that shows a dialog while the
// game keeps updating and reading the flags.
TEST_F(Retriever, DialogThreadAndGameShareTheUIFlags) {
    ASSERT_EQ(retriever->initialise(pool, nullptr, 0), VO_EOK);
    auto& ui = event<VoUIEvent>(VO_SYSTEM_EVENT_UI);
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{1});
    retriever->update(0.001);
    std::atomic<bool> stop{false};
    std::thread dialogs([&] {
        for (int i = 0; i < 2000; ++i) {
            voMessageDialogGetShowEvent().notify(true);
            voMessageDialogGetShowEvent().notify(false);
        }
        stop = true;
    });
    bool sawOverlayLost = false;
    while (!stop) {
        CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{1});
        retriever->update(0.001);
        const std::uint32_t flags = ui.getFlags();
        sawOverlayLost |= (flags & VoUIEvent::kOverlayActive) == 0;
        (void)ui.getTime();
    }
    dialogs.join();
    EXPECT_FALSE(sawOverlayLost);  // the dialog thread never clears the overlay bit
    EXPECT_EQ(ui.getFlags(), VoUIEvent::kOverlayActive);
}

// ---- the monitor ----

TEST_F(Retriever, MonitorStepsByTheRealFrameTime) {
    VoSystemEventMonitor monitor;
    EXPECT_EQ(monitor.getEventCount(), 0u);
    monitor.setContentManager(nullptr);
    ASSERT_EQ(monitor.initialise(pool, nullptr, 0), VO_EOK);
    monitor.m_realTimeStep = 0.25f;
    monitor.update(10.0);  // the given step is not used
    EXPECT_DOUBLE_EQ(monitor.getRetriever().getClock(), VoSystemEventRetrieverSteam::kClockStart + 0.25);
    EXPECT_DOUBLE_EQ(monitor.findEvent(VO_SYSTEM_EVENT_EXIT)->getTime(), VoSystemEventRetrieverSteam::kClockStart + 0.25);
    EXPECT_EQ(monitor.getEvent(0)->getType(), VO_SYSTEM_EVENT_UI);
}

// The quit path of the porting layer: the shell queues callback 704 on the
// registry, the game's per-frame SteamAPI_RunCallbacks delivers it through
// the maker's linkage, and the monitor singleton shows the exit event.
TEST(SystemEventMonitor, ServiceShutdownThroughTheGamesLinkageBecomesTheExitEvent) {
    glim_init();
    ASSERT_EQ(glim_set_linkage(1), 1);
    drainCallbacks();
    {
        test::FailingPool pool;  // outlives the events it holds
        VoSystemEventMonitor monitor;
        ASSERT_EQ(monitor.initialise(pool, nullptr, 0), VO_EOK);
        monitor.m_realTimeStep = 1.0f / 60.0f;
        monitor.update(0.0);
        auto* exitEvent = static_cast<VoExitEvent*>(monitor.findEvent(VO_SYSTEM_EVENT_EXIT));
        ASSERT_NE(exitEvent, nullptr);

        // What a reader such as the exit stage keeps: a later stamp with the request set.
        VoExitEvent seen;
        EXPECT_FALSE(exitEvent->isExitRequested());
        CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
        monitor.update(0.0);
        ASSERT_GT(exitEvent->getTime(), seen.getTime());
        seen = *exitEvent;
        EXPECT_TRUE(seen.isExitRequested());
    }
    drainCallbacks();
    EXPECT_EQ(glim_shutdown(), 0);
}

TEST(SystemEventMonitor, SingletonIsMadeOnFirstUse) {
    VoSystemEventMonitor& monitor = VoSingleton<VoSystemEventMonitor>::it();
    EXPECT_EQ(&monitor, &VoSingleton<VoSystemEventMonitor>::it());
    EXPECT_EQ(monitor.m_realTimeStep, 0.0f);
}

}  // namespace
}  // namespace vorn
