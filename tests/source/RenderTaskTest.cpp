// The render task headless: plug-in renderer and vehicle particle data but
// no game renderer, its frame's stage order and mode masks, and the pause
// and fence handling of its queue, with posts from other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationMessages.h"
#include "RenderTaskMessages.h"
#include "Renderer.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "UpdateTaskMessages.h"
#include "core/memory/VoMemoryProfile.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "BroadcastMessages.h"
#include "FERenderPlugin.h"
#include "GroundCoverPlugin.h"
#include "TaskTestSupport.h"
#include "Vehicle.h"
#include "VehiclePFXData.h"
#include "render/VoPlugin.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "render/ShaderPackPlugin.h"
#include "render/VoRenderer.h"

using tasktest::TaskServices;

namespace {

std::vector<std::string> g_order;

// Lives for the process: it is registered with the process-wide manager.
class OrderPlugin : public vorn::Render::VoPlugin {
public:
    OrderPlugin() : VoPlugin("RenderTaskTestOrderPlugin") { setAlwaysUpdate(true); }
    void update(float) override { g_order.push_back("Plugin update"); }
};

OrderPlugin& orderPlugin() {
    static OrderPlugin* plugin = new OrderPlugin();
    return *plugin;
}

class Recorder : public vorn::VoUpdateable {
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}
    void update(const double&) override { g_order.push_back(m_name); }

private:
    std::string m_name;
};

struct RenderTaskFrames : ::testing::Test {
    void SetUp() override {
        orderPlugin();
        g_order.clear();
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
        task = services.makeRenderTask(services.render);
        ASSERT_TRUE(task->initialise());
        static const char kList[] =
            "<priority><update><plugin name='RenderTaskTestOrderPlugin'/></update></priority>";
        ASSERT_NE(task->getPluginRenderer(), nullptr);
        task->getPluginRenderer()->initialisePluginsFromText(kList, std::strlen(kList));
    }
    void TearDown() override {
        task->cleanup();
        task.reset();
    }
    void frame() {
        task->setUpdateFlags2(1);
        task->startUpdate(0.016, false);
        task->update();
        task->waitUntilUpdateComplete();
    }
    template <class T>
    void post(const T& message) {
        vorn::VoMessageQueueHandle queue("render_task");
        ASSERT_NE(queue.it(), nullptr);
        ASSERT_EQ(queue.it()->push(message), vorn::VO_EOK);
    }

    TaskServices services;
    std::unique_ptr<TZK4::RenderTask> task;
};

}  // namespace

TEST_F(RenderTaskFrames, HeadlessThereIsNoGameRendererButThePluginsAndParticleDataRun) {
    EXPECT_EQ(task->getPluginRenderer()->getUpdateList().size(), 1u);
    EXPECT_EQ(task->getRenderer(), nullptr);
    EXPECT_EQ(task->getPluginRenderer()->getRenderInterface(), nullptr);
    ASSERT_NE(task->getVehiclePfxData(), nullptr);
    EXPECT_EQ(orderPlugin().getRenderer(), task->getPluginRenderer());
    EXPECT_NE(task->getMessageQueue(), nullptr);
    EXPECT_NE(task->getVideoPlaybackEventHandler(), nullptr);
}

// Plug-ins first, then the particle data (race and pause only), then
// anything later; a pause handled in frame N changes the mode from N+1.
TEST_F(RenderTaskFrames, StageOrderAndModeMasksFollowThePauseMessages) {
    Recorder samePriority("after plugins");
    Recorder later("priority 6");
    task->getUpdateManager().registerUpdateable(samePriority, 5, "after plugins", -1, 1);
    task->getUpdateManager().registerUpdateable(later, 6, "priority 6", -1, 1);
    voRacing::VehiclePFXData& pfx = *task->getVehiclePfxData();

    post(TZK4::RenderMessage::Fence());
    frame();
    EXPECT_EQ(g_order, (std::vector<std::string>{"Plugin update", "after plugins", "priority 6"}));
    EXPECT_EQ(pfx.getUpdateCount(), 0u) << "front end: no particle data";

    const struct {
        int pauseState;
        int modeAfter;
    } cases[] = {{2, 2}, {1, 4}, {3, 4}, {0, 4}, {2, 2}};
    unsigned expectedPfx = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.pauseState);
        post(voRacing::BroadcastMessage_Pause(row.pauseState));
        post(TZK4::RenderMessage::Fence());
        const int modeBefore = task->getTaskMode();
        frame();
        EXPECT_EQ(task->getTaskMode(), row.modeAfter);
        // The stages of this frame ran in the mode of the frame before.
        if (modeBefore != 1) ++expectedPfx;
        EXPECT_EQ(pfx.getUpdateCount(), expectedPfx);
    }
    task->getUpdateManager().deregisterUpdateable(samePriority);
    task->getUpdateManager().deregisterUpdateable(later);
}

TEST_F(RenderTaskFrames, AMessageBehindTheFenceWaitsForTheNextFrame) {
    post(TZK4::RenderMessage::Fence());
    post(voRacing::BroadcastMessage_Pause(1));
    frame();
    EXPECT_EQ(task->getTaskMode(), 1);
    post(TZK4::RenderMessage::Fence());
    frame();
    EXPECT_EQ(task->getTaskMode(), 4);
}

// Other threads post while the frames run; every frame handles exactly the
// messages before one fence, so each posted pause is seen once, in order.
TEST_F(RenderTaskFrames, PostsFromOtherThreadsAreHandledOnTheFrameThread) {
    constexpr int kPosts = 400;
    std::atomic<int> posted{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 3; ++t)
        senders.emplace_back([&posted] {
            vorn::VoMessageQueueHandle queue("render_task");
            for (int i = 0; i < kPosts; ++i) {
                while (queue.it()->push(voRacing::BroadcastMessage_Pause(i % 2 ? 1 : 2)) != vorn::VO_EOK)
                    std::this_thread::yield();
                posted.fetch_add(1, std::memory_order_release);
            }
        });
    // The senders may fill the queue's memory; the frame's fence then waits
    // until dispatching has made room.
    vorn::VoMessageQueueHandle queue("render_task");
    int frames = 0;
    while (posted.load(std::memory_order_acquire) < 3 * kPosts || frames < 10) {
        if (queue.it()->push(TZK4::RenderMessage::Fence()) != vorn::VO_EOK) std::this_thread::yield();
        frame();
        ++frames;
    }
    for (std::thread& sender : senders) sender.join();
    post(TZK4::RenderMessage::Fence());
    frame();
    const int mode = task->getTaskMode();
    EXPECT_TRUE(mode == 2 || mode == 4) << mode;
    g_order.clear();
    frame();
    EXPECT_EQ(g_order, (std::vector<std::string>{"Plugin update"}));
}

TEST(RenderTask, CleanupWithoutInitialiseAndTwiceIsSafe) {
    TaskServices services;
    auto task = services.makeRenderTask(services.render);
    ASSERT_NE(task->getPluginRenderer(), nullptr);
    task->cleanup();
    EXPECT_EQ(task->getPluginRenderer(), nullptr);
    task->cleanup();
}

// The plug-ins outlive the task: once it is cleaned up none of them keeps
// its plug-in renderer or its flattening system.
TEST(RenderTask, CleanupLeavesNoPluginHoldingWhatTheTaskGaveBack) {
    orderPlugin();
    TaskServices services;
    auto task = services.makeRenderTask(services.render);
    ASSERT_TRUE(task->initialise());
    ASSERT_EQ(orderPlugin().getRenderer(), task->getPluginRenderer());
    ASSERT_EQ(game::GroundCoverPlugin::getInstance().getFlatteningInterface(), &task->getFlatteningSystem());
    task->cleanup();
    EXPECT_EQ(orderPlugin().getRenderer(), nullptr);
    EXPECT_EQ(game::GroundCoverPlugin::getInstance().getFlatteningInterface(), nullptr);
}

// Without its pools the task still initialises and runs frames; the
// objects it could not make stay null.
TEST(RenderTask, MissingPoolsLeaveObjectsNullAndFramesRun) {
    TaskServices services;
    tasktest::PoolDirectory empty(services.objects);
    auto task = services.makeRenderTask(empty);
    EXPECT_EQ(task->getPluginRenderer(), nullptr);
    ASSERT_TRUE(task->initialise());
    EXPECT_EQ(task->getMessageQueue(), nullptr);
    EXPECT_EQ(task->getVehiclePfxData(), nullptr);
    task->setUpdateFlags2(1);
    task->startUpdate(0.016, false);
    task->update();
    task->waitUntilUpdateComplete();
    task->cleanup();
}

// The pause interest is registered before any pool is looked up, so it
// goes with the task even when the task made nothing.
TEST(RenderTask, WithoutPoolsCleanupStillWithdrawsThePauseInterest) {
    TaskServices services;
    vorn::VoMessageBroadcaster broadcaster("game broadcaster", 16, 4096, services.objects);
    tasktest::PoolDirectory empty(services.objects);
    auto task = services.makeRenderTask(empty);
    ASSERT_TRUE(task->initialise());
    EXPECT_EQ(1u, broadcaster.getInterestCount());
    task->cleanup();
    EXPECT_EQ(0u, broadcaster.getInterestCount());
}

namespace {

// Stands in for the queues the render task posts to: records the names of
// what arrives.
struct Listener {
    Listener(vorn::VoIAllocPool& pool, const char* name) : queue(pool, name, 16 * 1024) {
        queue.bind<TZK4::EntityMessage::InitialiseEntityManager>(this, &Listener::record);
        queue.bind<TZK4::EntityMessage::DeinitialiseEntityManager>(this, &Listener::record);
        queue.bind<TZK4::EntityMessage::ResetEntityManager>(this, &Listener::record);
        queue.bind<TZK4::UpdateMessage::RenderTaskRaceUpdateablesReady>(this, &Listener::record);
    }
    vorn::VoDispatchAction record(vorn::VoMessage& message) {
        names += std::string(message.getId()) + " ";
        return vorn::dispatchContinue;
    }
    std::string take() {
        names.clear();
        queue.dispatch();
        return names;
    }
    vorn::VoMessageQueue queue;
    std::string names;
};

}  // namespace

// What the render task sends on: the race's readiness to the update task and
// the entity manager's life to its queue.
TEST_F(RenderTaskFrames, RaceAndEntityMessagesAreHandedOn) {
    Listener entities(services.objects, "entity_manager_queue");
    Listener update(services.objects, "update_task");
    voRacing::Vehicle lastRaces;
    task->getFlatteningSystem().updateVehicleDetails(lastRaces);
    post(TZK4::RenderMessage::RegisterRaceUpdateables());
    post(TZK4::RenderMessage::InitialiseEntityManagerUpdateable());
    post(TZK4::RenderMessage::RestartRace());
    post(TZK4::RenderMessage::ResetEntityManagerUpdateable());
    post(TZK4::RenderMessage::DeinitialiseEntityManagerUpdateable());
    post(TZK4::RenderMessage::DeregisterRaceUpdateables());
    post(TZK4::RenderMessage::Fence());
    frame();
    EXPECT_EQ(update.take(), "RenderTaskRaceUpdateablesReady ");
    EXPECT_EQ(entities.take(),
              "InitialiseEntityManager ResetEntityManager ResetEntityManager DeinitialiseEntityManager ");
    EXPECT_EQ(task->getTaskMode(), 1);
    EXPECT_EQ(task->getFlatteningSystem().getVehicleCount(), 0);  // a new race forgets the cars
    // The front end's renderer got what it draws with at initialise.
    EXPECT_EQ(TZK4::FERenderPlugin::getInstance().getInput(), &services.input);
    EXPECT_EQ(TZK4::FERenderPlugin::getInstance().getLocaleSystem(), &services.locale);
    EXPECT_EQ(TZK4::FERenderPlugin::getInstance().getLanguageDataManager(), &services.languages);
}

// Waiters on the front end's and the videos' signals are released even
// without a video manager; persistent data finalises the plug-ins.
TEST_F(RenderTaskFrames, SignalsOfWaitingSendersAreRaised) {
    vorn::VoSignal frontEnd, persistent, stopped, allStopped;
    post(TZK4::RenderMessage::PrepareFrontEndData(&frontEnd));
    post(TZK4::RenderMessage::PreparePersistentData(&persistent));
    post(TZK4::RenderMessage::StopVideo(&stopped));
    post(TZK4::RenderMessage::StopVideo(nullptr));  // no one waits
    post(TZK4::RenderMessage::StopAllVideos(&allStopped));
    post(TZK4::RenderMessage::Fence());
    frame();
    for (vorn::VoSignal* signal : {&frontEnd, &persistent, &stopped, &allStopped})
        EXPECT_EQ(signal->wait(0), vorn::VO_EOK);
    EXPECT_EQ(task->getTaskMode(), 1);
}

// "IsSplitScreenEnabled" reads the last split-screen message until cleanup
// withdraws it; stereo settings change only what is marked as changed.
TEST_F(RenderTaskFrames, SplitScreenIsPublishedAndStereoSettingsApplyWhenMarked) {
    vorn::VoProperty* property = task->getRegistry().getRoot();
    ASSERT_NE(property, nullptr);
    EXPECT_STREQ(property->getName(), "IsSplitScreenEnabled");
    EXPECT_EQ(property->getPtr(TZK4::RenderTask::kBoolPropertyType, 0, false), nullptr);  // flagged
    auto* published = static_cast<bool*>(property->getPtr(TZK4::RenderTask::kBoolPropertyType, 0, true));
    ASSERT_NE(published, nullptr);
    EXPECT_FALSE(*published);
    for (bool enabled : {true, false, true}) {
        post(TZK4::RenderMessage::SetSplitscreenEnabled(enabled));
        post(TZK4::RenderMessage::Fence());
        frame();
        EXPECT_EQ(*published, enabled);
    }

    services.stereo = {0.25f, 3.0f};
    TZK4::RenderMessage::ChangeStereoRenderingSettings settings;
    settings.m_separation = 0.5f;
    settings.m_convergence = 9.0f;
    post(settings);  // nothing marked
    settings.m_convergenceChanged = true;
    post(settings);
    post(TZK4::RenderMessage::Fence());
    frame();
    EXPECT_EQ(services.stereo.separation, 0.25f);
    EXPECT_EQ(services.stereo.convergence, 9.0f);

    property->addRef();  // a holder outlives the task's cleanup
    task->cleanup();
    EXPECT_EQ(property->getPtr(TZK4::RenderTask::kBoolPropertyType, 0, true), nullptr);
    EXPECT_EQ(property->release(), 0u);
}

// Initialise hands the render plugins what they keep: the ground cover the
// task's flattening system, the shader packs the application's pack pool.
TEST(RenderTask, InitialiseWiresThePluginsItReaches) {
    TaskServices services;
    services.application.addHeap("ZNDX_SHADERPACK", 4096);
    std::unique_ptr<TZK4::RenderTask> task = services.makeRenderTask(services.render);
    // Initialised on a thread of its own, that thread becomes the memory
    // profile's.
    vorn::VoMemoryProfile::it().setProfilerThread(0);
    bool initialised = false;
    std::uint32_t initialiser = 0;
    std::thread([&] {
        initialiser = vorn::VoThread::getCurrentThreadID();
        initialised = task->initialise();
    }).join();
    ASSERT_TRUE(initialised);
    EXPECT_NE(initialiser, vorn::VoThread::getCurrentThreadID());
    EXPECT_EQ(vorn::VoMemoryProfile::it().getProfilerThread(), initialiser);
    EXPECT_EQ(game::GroundCoverPlugin::getInstance().getFlatteningInterface(), &task->getFlatteningSystem());
    EXPECT_EQ(voRacing::ShaderPackPlugin::getInstance().getPool(),
              services.application.getPoolByName("ZNDX_SHADERPACK"));
    EXPECT_NE(voRacing::ShaderPackPlugin::getInstance().getPool(), nullptr);
    EXPECT_EQ(voRacing::ShaderPackPlugin::getInstance().getPolyList(), nullptr);  // no render interface
    task->cleanup();
}

// "SetRenderingMode" reaches the game renderer as a request: the last one of
// a frame is applied by the renderer's next update.
TEST(Renderer, TheLastRequestedModeIsAppliedByTheNextUpdate) {
    ZNDX::PRenderInterface renderInterface;
    TZK4::Renderer renderer(renderInterface);
    const double dt = 0.016;
    renderer.update(dt);
    EXPECT_EQ(renderer.getRenderMode(), TZK4::Renderer::kNoRenderMode);  // nothing requested
    renderer.setRenderModeForNextFrame(2);
    renderer.setRenderModeForNextFrame(3);
    EXPECT_EQ(renderer.getRenderMode(), TZK4::Renderer::kNoRenderMode);
    renderer.update(dt);
    EXPECT_EQ(renderer.getRenderMode(), 3);
    renderer.setRenderModeForNextFrame(1);
    renderer.update(dt);
    EXPECT_EQ(renderer.getRenderMode(), 1);
}
