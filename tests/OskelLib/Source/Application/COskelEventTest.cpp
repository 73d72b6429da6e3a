#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Application/COskelEvent.h"
#include "User Interface/COskelWindow.h"

namespace {

TEST(COskelEventTest, AbsentOrWronglyTypedAttributesReadAsTheirDefaults) {
    COskelEvent key(kEventClassKeyboard, kEventKeyModifiersChanged);
    EXPECT_EQ(key.GetKeyCode(), kKeyCodeNone);  // 125: no key
    COskelEvent command(kEventClassCommand, kEventCommandProcess);
    EXPECT_EQ(command.GetCommandID(), 0);
    EXPECT_EQ(command.GetGestureStatus(), kGestureEnded);
    EXPECT_EQ(command.GetText(), "");
    EXPECT_EQ(command.GetWindow(), nullptr);

    // The value type is strict: another type under the key reads as default.
    COskelEvent wrong(kEventClassMouse, kEventMouseDown);
    wrong.SetValue(kFEventKeyCodeKey, std::int32_t(5));
    wrong.SetValue(kFEventMouseClicksKey, std::int32_t(2));  // clicks are 64-bit
    wrong.SetValue(kFEventCommandIDKey, std::uint32_t(9));
    wrong.SetValue(kFEventMouseLocationKey, NSize{3, 4});
    EXPECT_EQ(wrong.GetKeyCode(), kKeyCodeNone);
    EXPECT_EQ(wrong.GetMouseClicks(), 0);
    EXPECT_EQ(wrong.GetCommandID(), 0);
    EXPECT_EQ(wrong.GetMouseLocation(), (NPoint{0, 0}));

    wrong.SetMouseClicks(3);
    EXPECT_EQ(wrong.GetMouseClicks(), 3);
    EXPECT_TRUE(wrong.IsValid());
    EXPECT_FALSE(COskelEvent().IsValid());
    EXPECT_FALSE(COskelEvent(kEventClassMouse, 0).IsValid());
}

TEST(COskelEventTest, CopiesShareAttributesUntilOneChanges) {
    COskelEvent original(kEventClassText, kEventTextInput);
    original.SetText("first");
    COskelEvent copy = original;
    original.SetText("second");
    original.SetKind(kEventTextCompositionChanged);
    EXPECT_EQ(copy.GetText(), "first");
    EXPECT_EQ(copy.GetKind(), kEventTextInput);
    copy.SetKeyModifiers(kKeyModifierShift);
    EXPECT_EQ(original.GetKeyModifiers(), 0u);
    EXPECT_EQ(original.GetText(), "second");
}

TEST(COskelEventTest, TimeIsSecondsSinceBoot) {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const COskelEvent event(kEventClassApplication, kEventAppDidActivate);
    EXPECT_NEAR(event.GetTime(), static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9, 0.5);
}

TEST(COskelEventTest, PlatformModifiersAndButtons) {
    struct Case {
        std::uint64_t flags;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0x0, 0},
        {0x10, 0},                   // a device bit alone: no independent flag set
        {0x100000 | 0x10, 0x100},    // right command only
        {0x100000 | 0x08, 0x008},    // left command
        {0x100000 | 0x18, 0x100},    // both command keys: the right bit alone
        {0x20000 | 0x4, 0x020},      // right shift
        {0x20000 | 0x2, 0x001},      // left shift
        {0x80000 | 0x40, 0x040},     // right option
        {0x40000 | 0x2000, 0x080},   // right control
        {0x40000, 0x004},
        {0x10000, 0x010},            // caps lock
        {0x800000, 0x200},           // fn
    };
    for (const Case& c : cases)
        EXPECT_EQ(COskelEvent::ModifiersFromPlatformFlags(c.flags), c.bits) << std::hex << c.flags;
    const std::uint32_t buttons[] = {1, 2, 4, 8, 16, 0, 0};
    for (int number = 0; number < 7; ++number)
        EXPECT_EQ(COskelEvent::ButtonFromPlatformNumber(number), buttons[number]);
}

TEST(COskelEventTest, MouseLocationRelativeToAWindow) {
    COskelWindow window(NRectangle(100, 50, 300, 200), 508);
    COskelEvent event(kEventClassMouse, kEventMouseMoved);
    event.SetMouseLocation(NPoint{100, 50});
    EXPECT_EQ(event.GetMouseLocation(&window), (NPoint{0, 0}));
    EXPECT_EQ(event.GetMouseLocation(), (NPoint{100, 50}));
    event.SetMouseLocation(NPoint{110.5f, 40});
    EXPECT_EQ(event.GetMouseLocation(&window), (NPoint{10.5f, -10}));
}

// ---- Handlers and sources ----------------------------------------------------

struct Recorder : COskelEventHandler {
    explicit Recorder(std::vector<std::string>* log, const char* name, std::int32_t answer = kEventNotHandledErr)
        : log(log), name(name), answer(answer) {}
    std::vector<std::string>* log;
    std::string name;
    std::int32_t answer;
    std::function<void()> during;
    std::int32_t DoEvent(COskelEvent&) override {
        log->push_back(name + ".DoEvent");
        if (during) during();
        return answer;
    }
    std::int32_t DoEventWindow(COskelEvent&) override {
        log->push_back(name + ".DoEventWindow");
        return kEventNotHandledErr;
    }
    std::int32_t DoEventKeyRepeat(COskelEvent&) override {
        log->push_back(name + ".DoEventKeyRepeat");
        return kEventNotHandledErr;
    }
    std::int32_t DoEventKeyboard(COskelEvent&) override {
        log->push_back(name + ".DoEventKeyboard");
        return kEventNotHandledErr;
    }
};

TEST(COskelEventHandlerTest, RoutesByKindOnlyWithinTheEventsClass) {
    std::vector<std::string> log;
    Recorder handler(&log, "h");
    COskelEvent mismatched(kEventClassWindow, kEventKeyRepeat);
    EXPECT_EQ(handler.ProcessEvent(mismatched), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"h.DoEventWindow", "h.DoEvent"}));

    log.clear();
    COskelEvent repeat(kEventClassKeyboard, kEventKeyRepeat);
    handler.ProcessEvent(repeat);
    EXPECT_EQ(log, (std::vector<std::string>{"h.DoEventKeyRepeat", "h.DoEventKeyboard", "h.DoEvent"}));

    log.clear();
    COskelEvent unknown(42, 7);
    handler.ProcessEvent(unknown);
    EXPECT_EQ(log, (std::vector<std::string>{"h.DoEvent"}));

    log.clear();
    handler.SetAcceptsEvents(false);
    EXPECT_EQ(handler.ProcessEvent(repeat), kEventNotHandledErr);
    EXPECT_TRUE(log.empty());
}

struct CountingSource : COskelEventSource {
    int registered = 0;
    int unregistered = 0;
    void RegisterSource() override { ++registered; }
    void UnregisterSource() override { ++unregistered; }
};

TEST(COskelEventSourceTest, NewestFirstUntilOneAnswers) {
    std::vector<std::string> log;
    CountingSource source;
    Recorder older(&log, "older", 0), newer(&log, "newer");
    source.AddEventHandler(&older);
    source.AddEventHandler(&newer);
    EXPECT_EQ(source.registered, 1);
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(source.DispatchEvent(event), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"newer.DoEvent", "older.DoEvent"}));

    log.clear();
    newer.answer = 5;
    EXPECT_EQ(source.DispatchEvent(event), 5);
    EXPECT_EQ(log, (std::vector<std::string>{"newer.DoEvent"}));

    // Twice added: asked twice; one removal takes both entries.
    log.clear();
    newer.answer = kEventNotHandledErr;
    older.answer = kEventNotHandledErr;
    source.AddEventHandler(&newer);
    EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
    EXPECT_EQ(log.size(), 3u);
    source.RemoveEventHandler(&newer);
    EXPECT_EQ(source.GetHandlerCount(), 1u);
    EXPECT_TRUE(newer.GetSources().empty());
    source.RemoveEventHandler(&older);
    EXPECT_EQ(source.unregistered, 1);
    // Removing a stranger unbinds the (empty) source again.
    source.RemoveEventHandler(&older);
    EXPECT_EQ(source.unregistered, 2);
    EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
}

TEST(COskelEventSourceTest, GlobalFilterLooksFirst) {
    std::vector<std::string> log;
    COskelEventSource source;
    Recorder handler(&log, "h", 0);
    source.AddEventHandler(&handler);
    int filtered = 0;
    std::int32_t filterAnswer = kEventNotHandledErr;
    COskelEventSource::SetGlobalFilter([&](COskelEvent&) {
        ++filtered;
        return filterAnswer;
    });
    COskelEvent event(kEventClassApplication, kEventAppDidShow);
    EXPECT_EQ(source.DispatchEvent(event), 0);
    filterAnswer = 1;
    EXPECT_EQ(source.DispatchEvent(event), 1);
    EXPECT_EQ(filtered, 2);
    EXPECT_EQ(log.size(), 1u);
    COskelEventSource::SetGlobalFilter({});
    EXPECT_EQ(source.DispatchEvent(event), 0);
    EXPECT_EQ(filtered, 2);
}

TEST(COskelEventSourceTest, HandlerRemovedDuringDispatchIsNotAsked) {
    std::vector<std::string> log;
    COskelEventSource source;
    Recorder older(&log, "older", 0), newer(&log, "newer");
    source.AddEventHandler(&older);
    source.AddEventHandler(&newer);
    newer.during = [&] { source.RemoveEventHandler(&older); };
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"newer.DoEvent"}));
}

TEST(COskelEventSourceTest, SourceDestroyedByItsHandlerEndsTheDispatch) {
    std::vector<std::string> log;
    auto* source = new COskelEventSource;
    Recorder older(&log, "older", 0), newer(&log, "newer");
    source->AddEventHandler(&older);
    source->AddEventHandler(&newer);
    newer.during = [&] { delete source; };
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(source->DispatchEvent(event), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"newer.DoEvent"}));
    EXPECT_TRUE(older.GetSources().empty());  // the source let go of both
    EXPECT_TRUE(newer.GetSources().empty());
}

// Two threads dispatch on one source at once and the first one finishes
// while the second still walks its handlers: the second must not read
// bookkeeping that lived in the first one's frame.
TEST(COskelEventSourceTest, OverlappingDispatchesOnTwoThreadsOutliveEachOther) {
    std::vector<std::string> log;  // only the spares write it, one thread at a time
    COskelEventSource source;
    Recorder spare1(&log, "spare1"), spare2(&log, "spare2");
    struct Gate : COskelEventHandler {
        std::function<void()> during;
        std::int32_t DoEvent(COskelEvent&) override {
            during();
            return kEventNotHandledErr;
        }
    } gate;
    source.AddEventHandler(&spare1);
    source.AddEventHandler(&spare2);
    source.AddEventHandler(&gate);
    std::atomic<bool> firstIn{false}, secondIn{false}, firstDone{false};
    const std::thread::id firstThread = std::this_thread::get_id();
    gate.during = [&] {
        if (std::this_thread::get_id() == firstThread) {
            source.RemoveEventHandler(&spare1);  // the first dispatch's removals hold memory
            firstIn = true;
            while (!secondIn.load()) std::this_thread::yield();
        } else {
            secondIn = true;
            while (!firstDone.load()) std::this_thread::yield();
        }
    };
    std::thread second([&] {
        while (!firstIn.load()) std::this_thread::yield();
        COskelEvent event(kEventClassApplication, kEventAppDidHide);
        EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
    });
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
    firstDone = true;
    second.join();
    EXPECT_EQ(log, (std::vector<std::string>{"spare2.DoEvent", "spare2.DoEvent"}));
    // Both ended: a later dispatch starts afresh and asks the handlers left.
    log.clear();
    gate.during = [] {};
    EXPECT_EQ(source.DispatchEvent(event), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"spare2.DoEvent"}));
}

TEST(COskelEventSourceTest, HandlerDestroyedFirstLeavesItsSources) {
    COskelEventSource a, b;
    {
        std::vector<std::string> log;
        Recorder handler(&log, "h", 0);
        a.AddEventHandler(&handler);
        b.AddEventHandler(&handler);
        a.AddEventHandler(&handler);
    }
    EXPECT_EQ(a.GetHandlerCount(), 0u);
    EXPECT_EQ(b.GetHandlerCount(), 0u);
    COskelEvent event(kEventClassApplication, kEventAppDidHide);
    EXPECT_EQ(a.DispatchEvent(event), kEventNotHandledErr);
}

}  // namespace

#include "Carbon/CarbonEvents.h"

namespace {

TEST(CCarbonEventTest, HoldsItsReferenceAndSendsThroughTheQueue) {
    EventRef raw = CreateEvent(0x61707031, 3);
    {
        CCarbonEvent wrapper(raw);
        ReleaseEvent(raw);  // the wrapper's reference keeps it
        EXPECT_EQ(GetEventKind(wrapper.Get()), 3u);
        const std::uint32_t before = GetNumEventsInQueue();
        wrapper.SendToTarget(CCarbonEvent::GetCurrentEventDispatcherTarget());
        EXPECT_EQ(GetNumEventsInQueue(), before + 1);
    }
    EventRef received = nullptr;
    while (ReceiveNextEvent(&received) == noErr) {
        EXPECT_EQ(GetEventClass(received), 0x61707031u);  // alive: the queue holds one
        ReleaseEvent(received);
    }
    EXPECT_EQ(received, nullptr);
    CCarbonEvent empty(nullptr);  // null stays null
    EXPECT_EQ(empty.Get(), nullptr);
    EXPECT_EQ(SendEventToEventTarget(nullptr, GetEventDispatcherTarget()), paramErr);
}

}  // namespace
