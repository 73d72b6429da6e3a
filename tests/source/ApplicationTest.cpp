// The application object's message handling between frames: fences, focus,
// race updateables and pacing.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "ApplicationMessages.h"
#include "Tovrash/OskelShell.h"
#include "WindowPlugin.h"
#include "core/kernel/VoLogDummy.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoSignal.h"
#include "update/VoUpdateManager.h"

// General allocations of the test's frames are counted while this is set, on
// the frame thread only (threads other tests left behind allocate as they like).
namespace {
thread_local bool gCountAllocations = false;
long gAllocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (gCountAllocations) ++gAllocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCountAllocations) ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace TZK4 {

// An application with only its fields, its queue, broadcaster and
// single-threaded update manager, and the two task queues to watch posts.
class ApplicationFrameTest : public ::testing::Test {
protected:
    static constexpr std::size_t kHeapSize = 1 << 20;

    ApplicationFrameTest()
        : m_buffer(new unsigned char[kHeapSize]),
          m_heap(m_buffer.get(), kHeapSize, vorn::VoMemoryHeap::VoHeapInitialiser("frame test", 32)),
          m_app(Application::FieldsOnly{}, vorn::VoCommandlineArgs()),
          m_queue(m_heap, kApplicationQueueName, 32768),
          m_updateQueue(m_heap, kUpdateQueueName, 8192),
          m_renderQueue(m_heap, kRenderQueueName, 8192),
          m_broadcaster("frame test broadcaster", 16, 4096, m_heap) {
        m_app.m_log = &m_log;
        m_app.m_messageQueue = &m_queue;
        m_app.m_broadcaster = &m_broadcaster;
        m_app.m_singleThreadedUpdateManager = &m_manager;
        m_manager.setUpdateFlags1(1);
        m_app.bindMessages();
    }

    // The message part of one frame: stages' fences, then the end-of-frame dispatch.
    void fences() { m_app.postFenceMessages(); }
    void endOfFrame() {
        m_broadcaster.dispatch();
        m_queue.dispatch();
    }
    bool focusLost() const { return m_app.m_focusLost; }
    bool powerSaving() const { return m_app.m_powerSaving; }
    bool inGame() const { return m_app.m_inGame; }
    bool resetRequested() const { return m_app.m_resetEntityManagerRequested; }
    int stageFlags() const { return m_manager.getUpdateFlags1(); }
    vorn::StereoRenderingParams& stereo() { return m_app.m_stereoParams; }

    // Names of the messages queued on `queue`, in order (taken off it).
    static std::vector<std::string> drain(vorn::VoMessageQueue& queue) {
        std::vector<std::string> names;
        while (vorn::VoMessage* message = queue.peek()) {
            names.push_back(message->getId());
            queue.pop();
        }
        return names;
    }

    vorn::VoLogDummy m_log;
    std::unique_ptr<unsigned char[]> m_buffer;
    vorn::VoMemoryHeap m_heap;
    Application m_app;
    vorn::VoMessageQueue m_queue;
    vorn::VoMessageQueue m_updateQueue;
    vorn::VoMessageQueue m_renderQueue;
    vorn::VoMessageBroadcaster m_broadcaster;
    vorn::VoUpdateManager m_manager;
};

namespace {

// Posted by the "update task" of the threaded test: the frame it was posted in.
class Tagged : public vorn::VoMessage {
public:
    Tagged() = default;
    explicit Tagged(int frame) : m_frame(frame) {}
    const char* getId() const override { return "frame_test_tagged"; }
    int m_frame = -1;
};

struct TaggedReceiver {
    int currentFrame = 0;
    int handled = 0;
    int early = 0;
    int late = 0;
    vorn::VoDispatchAction handle(vorn::VoMessage& message) {
        const int posted = static_cast<Tagged&>(message).m_frame;
        ++handled;
        if (currentFrame < posted + 1) ++early;
        if (currentFrame > posted + 1) ++late;
        return vorn::dispatchContinue;
    }
};

}  // namespace

TEST_F(ApplicationFrameTest, AMessagePostedDuringAFrameIsHandledAtTheEndOfTheNext) {
    fences();
    m_queue.push(ApplicationMessage::PowerSaving(true));  // posted by a task during the frame
    endOfFrame();
    EXPECT_FALSE(powerSaving());
    fences();
    endOfFrame();
    EXPECT_TRUE(powerSaving());

    // Queued before the fence: handled at the end of the same frame, in order.
    m_queue.push(ApplicationMessage::InGame(true));
    m_queue.push(ApplicationMessage::ResetEntityManager());
    fences();
    endOfFrame();
    EXPECT_TRUE(inGame());
    EXPECT_TRUE(resetRequested());

    // Every frame posts exactly one fence to each of the three queues.
    EXPECT_EQ(drain(m_updateQueue), (std::vector<std::string>{"fence", "fence", "fence"}));
    EXPECT_EQ(drain(m_renderQueue), (std::vector<std::string>{"fence", "fence", "fence"}));
}

TEST_F(ApplicationFrameTest, FocusChangesOnlyOnARealChange) {
    struct Step {
        bool loss;
        bool expectedLost;
    };
    // Two losses in a row count once; a gain without a loss changes nothing.
    const Step steps[] = {{false, false}, {true, true}, {true, true}, {false, false}, {false, false}, {true, true}};
    for (const Step& step : steps) {
        class Loss : public vorn::VoMessage {
        public:
            const char* getId() const override { return "onFocusLoss"; }
        };
        class Got : public vorn::VoMessage {
        public:
            const char* getId() const override { return "onFocusGot"; }
        };
        if (step.loss)
            m_queue.push(Loss());
        else
            m_queue.push(Got());
        fences();
        endOfFrame();
        EXPECT_EQ(focusLost(), step.expectedLost);
    }
}

TEST_F(ApplicationFrameTest, RaceUpdateablesFollowTheirCycle) {
    vorn::VoSignal prepared(false, false);
    m_queue.push(ApplicationMessage::PreparePersistentData(&prepared));
    fences();
    endOfFrame();
    EXPECT_EQ(prepared.poll(), vorn::VO_EOK);
    EXPECT_EQ(stageFlags(), 1);
    drain(m_updateQueue);
    drain(m_renderQueue);

    // The application's own RegisterRaceUpdateables goes behind this frame's
    // fence: the race stages switch on at the end of the next frame.
    m_queue.push(ApplicationMessage::InitialiseRaceUpdateables());
    fences();
    endOfFrame();
    EXPECT_EQ(stageFlags(), 1);
    EXPECT_EQ(drain(m_updateQueue), (std::vector<std::string>{"fence", "RegisterRaceUpdateables"}));
    EXPECT_EQ(drain(m_renderQueue), (std::vector<std::string>{"fence", "RegisterRaceUpdateables"}));
    fences();
    endOfFrame();
    EXPECT_EQ(stageFlags(), 2);

    m_queue.push(ApplicationMessage::RestartRace());
    m_queue.push(ApplicationMessage::DeregisterRaceUpdateables());
    fences();
    endOfFrame();
    EXPECT_EQ(stageFlags(), 1);
    EXPECT_EQ(drain(m_updateQueue), (std::vector<std::string>{"fence", "fence", "DeregisterRaceUpdateables"}));
    EXPECT_EQ(drain(m_renderQueue), (std::vector<std::string>{"fence", "fence", "DeinitialiseEntityManagerUpdateable",
                                                              "DeregisterRaceUpdateables"}));
}

TEST_F(ApplicationFrameTest, PowerSavingFollowsTheLastMessage) {
    for (bool value : {true, true, false, true, false}) {
        m_queue.push(ApplicationMessage::PowerSaving(value));
        fences();
        endOfFrame();
        EXPECT_EQ(powerSaving(), value);
    }
}

// Another thread posts in every frame while this one turns 10^4 frames: no
// message is ever handled before the end of the frame after its own.
TEST_F(ApplicationFrameTest, ThreadedPostsAreHandledOneFrameLater) {
    TaggedReceiver receiver;
    ASSERT_EQ(m_queue.bind<Tagged>(&receiver, &TaggedReceiver::handle), vorn::VO_EOK);
    constexpr int kFrames = 10000;
    std::atomic<int> go{-1};
    std::atomic<int> done{-1};
    std::thread task([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            while (go.load(std::memory_order_acquire) != frame) std::this_thread::yield();
            m_queue.push(Tagged(frame));
            if (frame % 3 == 0) m_queue.push(Tagged(frame));
            done.store(frame, std::memory_order_release);
        }
    });
    for (int frame = 0; frame < kFrames; ++frame) {
        receiver.currentFrame = frame;
        fences();
        go.store(frame, std::memory_order_release);  // the task's update runs
        while (done.load(std::memory_order_acquire) != frame) std::this_thread::yield();
        endOfFrame();
        drain(m_updateQueue);
        drain(m_renderQueue);
    }
    task.join();
    receiver.currentFrame = kFrames;
    fences();
    endOfFrame();
    EXPECT_EQ(receiver.handled, kFrames + (kFrames + 2) / 3);
    EXPECT_EQ(receiver.early, 0);
    EXPECT_EQ(receiver.late, 0);
}

// The frames' message work takes nothing from the general allocators.
TEST_F(ApplicationFrameTest, FramesTakeNoGeneralAllocation) {
    // The first frame may make process-wide objects on first use.
    constexpr int kWarmUp = 1;
    for (int frame = 0; frame < 10000 + kWarmUp; ++frame) {
        if (frame == kWarmUp) {
            gAllocations = 0;
            gCountAllocations = true;
        }
        m_queue.push(ApplicationMessage::InGame(frame % 2 == 0));
        fences();
        m_manager.setUpdateFlags2(1);
        m_manager.update(1.0 / 60.0);
        endOfFrame();
        m_updateQueue.flush();
        m_renderQueue.flush();
    }
    gCountAllocations = false;
    EXPECT_EQ(gAllocations, 0);
}

// The window plugin keeps its own copy of the prepared settings, whose stereo
// values stay the application's.
TEST_F(ApplicationFrameTest, TheWindowPluginGetsTheSettingsItOpensFrom) {
    voRacing::WindowPlugin::getInstance().setWindowSettings(vorn::VoWindowSettings());
    EXPECT_EQ(m_app.prepareWindow(), vorn::VO_EOK);
    const vorn::VoWindowSettings& settings = voRacing::WindowPlugin::getInstance().getWindowSettings();
    EXPECT_STREQ(settings.m_title, "Strevanta");
    EXPECT_EQ(settings.m_backgroundColour, 0x141214u);
    EXPECT_EQ(settings.m_stereoSeparation, &stereo().separation);
    EXPECT_EQ(settings.m_stereoConvergence, &stereo().convergence);
}

TEST(ApplicationPacing, StretchesAndSleepsOnlyWhenAsked) {
    struct Case {
        double measured;
        bool pace;
        bool headMounted;
        double expectedReal;
        unsigned expectedSleep;
    };
    const double third = 1.0 / 30.0;
    const Case cases[] = {
        {0.010, true, false, third, 23},                          // loading screen: 23.33 ms truncated
        {0.010, false, false, 0.010, Application::kNoSleep},      // main game, no power saving
        {0.050, true, false, 0.050, Application::kNoSleep},       // already slower than 1/30
        {0.010, true, true, 0.010, Application::kNoSleep},        // a presenting headset is never paced
        {third - 5e-6, true, false, third, 0},                    // a stretch under 1 ms still sleeps (0 ms)
        {third - 5e-7, true, false, third, Application::kNoSleep},  // below the 1e-6 s threshold: no sleep
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measured);
        double real = c.measured;
        EXPECT_EQ(Application::paceFrame(real, c.measured, c.pace, c.headMounted), c.expectedSleep);
        EXPECT_DOUBLE_EQ(real, c.expectedReal);
    }
}

}  // namespace TZK4

namespace {

struct ShellCalls {
    bool game = true;
    int suspended = 0;
    int resumed = 0;
};
ShellCalls gShell;

}  // namespace

// The shell's shader warmers run only on a loading screen the video manager
// does not hold; without the shell or its game object nothing is asked.
TEST(ApplicationShaderWarmers, RunOnlyOnAnUnheldLoadingScreen) {
    static const Tovrash::VrashShellServices services = {
        [] { return gShell.game; }, [] { ++gShell.suspended; }, [] { ++gShell.resumed; }, nullptr, nullptr};
    const struct {
        bool installed, game, loadingScreen, videoHold;
        int suspended, resumed;
    } cases[] = {
        {true, true, true, false, 0, 1},  {true, true, true, true, 1, 0},    {true, true, false, false, 1, 0},
        {true, true, false, true, 1, 0},  {true, false, true, false, 0, 0},  {false, true, true, false, 0, 0},
    };
    for (const auto& c : cases) {
        gShell = ShellCalls{c.game, 0, 0};
        Tovrash::VrashSetShellServices(c.installed ? &services : nullptr);
        TZK4::Application::switchShaderWarmers(c.loadingScreen, c.videoHold);
        EXPECT_EQ(gShell.suspended, c.suspended) << c.installed << c.game << c.loadingScreen << c.videoHold;
        EXPECT_EQ(gShell.resumed, c.resumed) << c.installed << c.game << c.loadingScreen << c.videoHold;
    }
    Tovrash::VrashSetShellServices(nullptr);
}
