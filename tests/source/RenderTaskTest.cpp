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
#include "BroadcastMessages.h"
#include "TaskTestSupport.h"
#include "VehiclePFXData.h"
#include "render/VoPlugin.h"
#include "core/xml/VoXmlTreeFactory.h"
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
