#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Application/COskelApplication.h"
#include "Application/COskelNSApplication.h"
#include "Dispatch/Dispatch.h"
#include "Dizi/NSemaphore.h"
#include "Dizi/NThread.h"

namespace {

struct Handler : COskelEventHandler {
    explicit Handler(std::int32_t answer) : answer(answer) {}
    std::int32_t answer;
    std::vector<FEventKind> paused;
    std::int32_t DoEventAppDidPause(COskelEvent& event) override {
        paused.push_back(event.GetKind());
        return answer;
    }
};

struct Standard {
    std::vector<COskelNSEvent> seen;
    Standard() {
        COskelNSApplication::SetStandardHandler([this](const COskelNSEvent& e) { seen.push_back(e); });
    }
    ~Standard() { COskelNSApplication::SetStandardHandler(nullptr); }
};

COskelNSEvent AppDefined(std::uint16_t subtype, std::intptr_t data1 = 0, std::intptr_t data2 = 0) {
    COskelNSEvent event;
    event.type = kOskelNSEventTypeApplicationDefined;
    event.subtype = static_cast<std::int16_t>(subtype);
    event.data1 = data1;
    event.data2 = data2;
    return event;
}

}  // namespace

TEST(COskelApplicationTest, OneInstanceReachedThroughGet) {
    EXPECT_EQ(COskelApplication::Get(), nullptr);
    {
        COskelApplication application;
        EXPECT_EQ(COskelApplication::Get(), &application);
        // Its own handler is registered first; it takes nothing by default.
        COskelEvent pause(kEventClassApplication, kEventAppDidPause);
        EXPECT_EQ(application.DispatchEvent(pause), kEventNotHandledErr);
    }
    EXPECT_EQ(COskelApplication::Get(), nullptr);
}

TEST(COskelApplicationTest, DispatchAsksTheNewestHandlerFirst) {
    COskelApplication application;
    Handler older(0), newer(kEventNotHandledErr), filter(kEventNotHandledErr);
    application.AddEventHandler(&older);
    application.AddEventHandler(&newer);
    COskelEventSource::SetEventFilter(&filter);
    COskelEvent pause(kEventClassApplication, kEventAppDidPause);
    EXPECT_EQ(application.DispatchEvent(pause), 0);
    EXPECT_EQ(newer.paused.size(), 1u);  // asked first, declined
    EXPECT_EQ(older.paused.size(), 1u);
    EXPECT_EQ(filter.paused.size(), 1u);

    filter.answer = 7;  // a filter that answers takes the event
    EXPECT_EQ(application.DispatchEvent(pause), 7);
    EXPECT_EQ(older.paused.size(), 1u);
    COskelEventSource::SetEventFilter(nullptr);

    older.SetAcceptsEvents(false);
    EXPECT_EQ(application.DispatchEvent(pause), kEventNotHandledErr);
    application.RemoveEventHandler(&newer);
    application.RemoveEventHandler(&older);
    COskelEvent resume(kEventClassApplication, kEventAppDidResume);
    EXPECT_EQ(application.DispatchEvent(resume), kEventNotHandledErr);
}

TEST(COskelNSApplicationTest, SendEventRoutesBySubtype) {
    Standard standard;
    int ran = 0;
    std::function<void()> function = [&] { ++ran; };
    NSemaphore done(0);

    COskelNSApplication::SendEvent(AppDefined(kOskelEventSubtypeRunSync, reinterpret_cast<std::intptr_t>(&function),
                                              reinterpret_cast<std::intptr_t>(&done)));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(done.Wait(kNTimeNone));
    auto* copy = new std::function<void()>(function);
    COskelNSApplication::SendEvent(AppDefined(kOskelEventSubtypeRunAsync, reinterpret_cast<std::intptr_t>(copy)));
    EXPECT_EQ(ran, 2);  // and the copy is freed (the leak checker would tell)

    COskelNSApplication::SendEvent(AppDefined(0));
    COskelNSApplication::SendEvent(AppDefined(5, reinterpret_cast<std::intptr_t>(&function)));
    COskelNSEvent other;
    other.type = 1;
    COskelNSApplication::SendEvent(other);
    EXPECT_EQ(ran, 2);  // subtype 5 is dropped
    ASSERT_EQ(standard.seen.size(), 2u);  // subtype 0 and the other type
    EXPECT_EQ(standard.seen[0].subtype, 0);
    EXPECT_EQ(standard.seen[1].type, 1);
}

TEST(COskelNSApplicationTest, ThrowingOrEmptyFunctionsStillReleaseTheWaiter) {
    std::function<void()> empty;
    NSemaphore done(0);
    EXPECT_THROW(COskelNSApplication::SendEvent(AppDefined(kOskelEventSubtypeRunSync,
                                                           reinterpret_cast<std::intptr_t>(&empty),
                                                           reinterpret_cast<std::intptr_t>(&done))),
                 std::bad_function_call);
    EXPECT_TRUE(done.Wait(kNTimeNone));
    auto* throwing = new std::function<void()>([] { throw std::runtime_error("x"); });
    EXPECT_THROW(
        COskelNSApplication::SendEvent(AppDefined(kOskelEventSubtypeRunAsync, reinterpret_cast<std::intptr_t>(throwing))),
        std::runtime_error);
}

TEST(COskelApplicationTest, EventLoopReturnsOnlyAfterAQuietPeriod) {
    // Events every 20 ms for about 0.2 s keep a 0.1 s loop running until they stop.
    std::atomic<int> sent{0};
    int handled = 0;
    std::thread poster([&] {
        for (int i = 0; i < 10; ++i) {
            NThread::Sleep(0.02);
            auto* function = new std::function<void()>([&] { ++handled; });
            COskelNSApplication::PostEvent(AppDefined(kOskelEventSubtypeRunAsync, reinterpret_cast<std::intptr_t>(function)));
            ++sent;
        }
    });
    COskelApplication::RunEventLoopUntilTimeout(0.1);
    poster.join();
    EXPECT_EQ(sent.load(), 10);
    EXPECT_EQ(handled, 10);
}

TEST(COskelApplicationTest, EventLoopAlsoRunsMainQueueWork) {
    int ran = 0;
    dispatch_async(dispatch_get_main_queue(), [&] { ++ran; });
    COskelApplication::RunEventLoopUntilTimeout(0);
    EXPECT_EQ(ran, 1);
    std::thread([&] { COskelApplication::RunEventLoopUntilTimeout(0); }).join();  // not the main thread: nothing
}

TEST(COskelApplicationTest, LeaveEventLoopFromAnotherThread) {
    int ran = 0;
    std::thread worker([&] {
        auto* function = new std::function<void()>([&] { ++ran; });
        COskelNSApplication::PostEvent(AppDefined(kOskelEventSubtypeRunAsync, reinterpret_cast<std::intptr_t>(function)));
        NThread::Sleep(0.01);
        COskelApplication::LeaveEventLoop();
    });
    COskelApplication::EnterEventLoop();
    worker.join();
    EXPECT_EQ(ran, 1);
    // The empty wake-up event went to the standard handling.
    EXPECT_EQ(COskelNSApplication::GetQueuedEventCount(), 0u);
}

// ---- the application class and its delegate role ----

namespace {

std::atomic<int> sRunProcCalls{0};
void CountingRunProc(void*, const char* selector, void*) {
    EXPECT_STREQ(selector, "runApp:");
    ++sRunProcCalls;
    COskelNSApplication::sharedInstance()->stop();
}

struct Recorder : COskelEventHandler {
    std::vector<std::pair<FEventClass, FEventKind>> events;
    std::vector<std::int32_t> commands;
    std::int32_t DoEvent(COskelEvent& event) override {
        events.emplace_back(event.GetClass(), event.GetKind());
        if (event.GetClass() == kEventClassCommand) commands.push_back(event.GetCommandID());
        return 0;
    }
};

}  // namespace

// NSApplicationMain calls the run procedure once, from inside the run loop
// shortly after launching; a later runApp: finds it gone.
TEST(COskelNSApplicationTest, RunProcedureRunsOnceAfterLaunching) {
    sRunProcCalls = 0;
    COskelNSApplication::sharedInstance()->runApp(nullptr);  // none installed: nothing
    COskelNSApplication::setRunProc(&CountingRunProc);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NSApplicationMain(0, nullptr), 0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(sRunProcCalls.load(), 1);
    EXPECT_GE(took, 0.009);
    COskelNSApplication::sharedInstance()->runApp(nullptr);
    EXPECT_EQ(sRunProcCalls.load(), 1);
}

// The quit Apple event reaches the application's source as an activation,
// then the Quit command (id 3); with no source every dispatch answers -12.
TEST(COskelNSApplicationTest, QuitAppleEventActivatesThenSendsTheQuitCommand) {
    COskelNSApplication* app = COskelNSApplication::sharedInstance();
    {
        COskelApplication application;
        Recorder recorder;
        application.AddEventHandler(&recorder);
        NSAppleEventDescriptor quit;
        quit.eventClass = kCoreEventClass;
        quit.eventID = kAEQuitApplication;
        quit.signal = 15;
        app->handleAEQuitApplication(quit);
        using Event = std::pair<FEventClass, FEventKind>;
        EXPECT_EQ(recorder.events, (std::vector<Event>{{kEventClassApplication, kEventAppDidActivate},
                                                       {kEventClassCommand, kEventCommandProcess}}));
        EXPECT_EQ(recorder.commands, (std::vector<std::int32_t>{kOskelCommandQuit}));
        EXPECT_EQ(app->applicationShouldTerminate(), 1);
        EXPECT_EQ(recorder.events.back(), Event(kEventClassApplication, kEventAppShouldQuit));
        application.RemoveEventHandler(&recorder);
    }
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(app->dispatchEvent(&event), kEventNotHandledErr);
}

TEST(COskelNSApplicationTest, MenuValidationAndFallbackActions) {
    COskelNSApplication* app = COskelNSApplication::sharedInstance();
    EXPECT_TRUE(app->validateMenuItem(77, true));  // menu-bar titles
    EXPECT_TRUE(app->validateMenuItem(0, false));   // the platform's own item
    EXPECT_FALSE(app->validateMenuItem(20, false));
    EXPECT_STREQ(COskelNSApplication::actionSelectorForFCommandID(11), "copy:");
    EXPECT_STREQ(COskelNSApplication::actionSelectorForFCommandID(2), "hide:");
    EXPECT_EQ(COskelNSApplication::actionSelectorForFCommandID(3), nullptr);
}
