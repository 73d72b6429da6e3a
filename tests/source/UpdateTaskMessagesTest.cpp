// The update task's own messages on "update_task".

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationMessages.h"
#include "BroadcastMessage_Pause.h"
#include "PFXUpdateables.h"
#include "ReplayMessages.h"
#include "TaskTestSupport.h"
#include "Vehicle.h"
#include "VehicleSystem.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoSignal.h"
#include "physics_vehicle/Car.h"
#include "UpdateTaskMessages.h"
#include "UpdateTaskTestLog.h"
#include "voracing_entity_manager.h"

namespace {

using TZK4::UpdateMessage::ChangeQualityMessage;

TEST(UpdateTaskQuality, ANameSelectsTheFirstCategoryItBeginsIgnoringCase) {
    struct Case {
        const char* name;
        int category;
    };
    const Case cases[] = {
        {"eq", 0},           {"EQ", 0},          {"e", 0},  // a one-letter prefix: the first category tried
        {"eff", 4},          {"Effects", 4},     {"music", 2},
        {"replay", 3},       {"voice", 8},       {"voice_count", 11},
        {"music_volume", -1},  // longer than every category
        {"", -1},              // empty: nothing, not "eq"
        {"x", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.category, TZK4::UpdateTask::findQualityCategory(c.name));
    }
}

TEST(UpdateTaskQuality, ANameThatDoesNotFitKeepsTheOneBefore) {
    ChangeQualityMessage message;
    message.setCategoryName(std::string(63, 'a').c_str());
    EXPECT_EQ("", std::string(message.getCategoryName()));
    message.setCategoryName("music");
    message.setCategoryName(std::string(62, 'b').c_str());
    EXPECT_EQ(std::string(62, 'b'), message.getCategoryName());
    message.setCategoryName(std::string(200, 'c').c_str());
    EXPECT_EQ(std::string(62, 'b'), message.getCategoryName());
}

TEST(UpdateTaskQuality, OnlyAMatchingMessageWithAValueIsHandled) {
    tasktest::TaskServices services;
    tasktest::RecordingLog log{"UPDATE"};
    TZK4::UpdateTask task(services.args, "Update Task", log, services.update, *services.workerMap, services.languages,
                          services.dataSetMonitor, services.frontEndSignal1, services.frontEndSignal2, services.input,
                          nullptr, nullptr, services.locale, nullptr);
    ASSERT_TRUE(task.initialise());
    log.lines.clear();
    {
        vorn::VoMessageQueueHandle queue("update_task");
        ASSERT_NE(nullptr, queue.it());
        auto post = [&](const char* name, std::int32_t value) {
            ChangeQualityMessage message;
            message.setCategoryName(name);
            message.setIntValue(value);
            ASSERT_EQ(vorn::VO_EOK, queue.it()->push(message));
            task.onUpdate();
        };
        post("eq", -1);
        EXPECT_TRUE(log.lines.empty());
        // Refused for its length: the message carries an empty name.
        post(std::string(80, 'e').c_str(), 1);
        EXPECT_TRUE(log.lines.empty());
        post("eq", 1);
        EXPECT_EQ(std::vector<std::string>{"handleQualityTasks...\n"}, log.lines);
        ChangeQualityMessage volume;
        volume.setCategoryName("speech");
        volume.setFloatValue(0.5f);
        ASSERT_EQ(vorn::VO_EOK, queue.it()->push(volume));
        task.onUpdate();
        EXPECT_EQ(2u, log.lines.size());
    }
    task.cleanup();
}

// Pause and resume arrive through "game broadcaster" like the front end's.
TEST(UpdateTaskPause, PauseAndResumeChangeTheFlagsOnlyOnAChange) {
    tasktest::TaskServices services;
    vorn::VoMessageBroadcaster broadcaster("game broadcaster", 16, 4096, services.objects);
    auto task = services.makeUpdateTask(services.update);
    ASSERT_TRUE(task->initialise());
    auto send = [&](std::int32_t code) {
        ASSERT_EQ(vorn::VO_EOK, broadcaster.broadcast(voRacing::BroadcastMessage_Pause(code)));
        broadcaster.dispatch();
        task->onUpdate();
    };
    task->forceSetUpdateFlagToRace();
    send(voRacing::BroadcastMessage_Pause::kResume);  // resume while running: nothing
    EXPECT_FALSE(task->isPaused());
    EXPECT_EQ(2, task->getUpdateFlags1());
    send(voRacing::BroadcastMessage_Pause::kPause);
    EXPECT_TRUE(task->isPaused());
    EXPECT_EQ(4, task->getUpdateFlags1());
    TZK4::PFX_Updateable2* particles = task->getParticleUpdate2();
    ASSERT_NE(particles, nullptr);
    EXPECT_TRUE(particles->isPaused());
    task->computeTimeScale();
    EXPECT_EQ(0.0, task->getTimeScale());
    send(voRacing::BroadcastMessage_Pause::kPause);  // pause while paused: nothing
    EXPECT_EQ(4, task->getUpdateFlags1());
    send(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_FALSE(task->isPaused());
    EXPECT_EQ(2, task->getUpdateFlags1());
    EXPECT_FALSE(particles->isPaused());

    // A replay playing through the pause plays on.
    send(voRacing::BroadcastMessage_Pause::kPause);
    task->setUpdateFlags1(8);
    send(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_FALSE(task->isPaused());
    EXPECT_EQ(8, task->getUpdateFlags1());
    task->cleanup();
}

// The task as the application makes it, logging "UPDATE" lines, with the
// broadcaster its initialisation registers interests with.
struct HandlerTest : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(task.initialise());
        log.lines.clear();
    }
    void TearDown() override { task.cleanup(); }
    template <class M>
    void post(const M& message) {
        vorn::VoMessageQueueHandle queue("update_task");
        ASSERT_NE(nullptr, queue.it());
        ASSERT_EQ(vorn::VO_EOK, queue.it()->push(message));
        task.onUpdate();
    }
    template <class M>
    void broadcast(const M& message) {
        ASSERT_EQ(vorn::VO_EOK, broadcaster.broadcast(message));
        broadcaster.dispatch();
        task.onUpdate();
    }

    tasktest::TaskServices services;
    vorn::VoMessageBroadcaster broadcaster{"game broadcaster", 16, 4096, services.objects};
    tasktest::RecordingLog log{"UPDATE"};
    TZK4::UpdateTask task{services.args,          "Update Task",          log,
                          services.update,        *services.workerMap,    services.languages,
                          services.dataSetMonitor, services.frontEndSignal1, services.frontEndSignal2,
                          services.input,         nullptr,                nullptr,
                          services.locale,        nullptr};
};

using Lines = std::vector<std::string>;

TEST_F(HandlerTest, EachMessageLogsWhatItsHandlerDid) {
    struct Case {
        std::function<void(HandlerTest&)> send;
        Lines lines;
    };
    namespace M = TZK4::UpdateMessage;
    const Case cases[] = {
        {[](HandlerTest& t) { t.post(M::StartLightsMessage(M::StartLightsMessage::kSequenceStarts)); }, {}},
        {[](HandlerTest& t) { t.post(M::StartLightsMessage(M::StartLightsMessage::kGreen)); },
         {"Start lights have gone green...\n"}},
        {[](HandlerTest& t) { t.post(M::StartLightsMessage(7)); }, {}},
        {[](HandlerTest& t) { t.post(M::PrepareFrontEndData()); }, {"Preparing front end data...\n"}},
        {[](HandlerTest& t) {
             TZK4::UpdateMessage_ReplayState replay;
             replay.state = 3;
             t.post(replay);
         },
         {"Replay set-up for state 3...\n"}},
        {[](HandlerTest& t) { t.post(M::WashVehicle(12)); }, {}},
        {[](HandlerTest& t) { t.post(M::ApplyServiceAreaSettings()); }, {}},
        {[](HandlerTest& t) { t.broadcast(voRacing::ExitReplayMessage()); }, {}},
        {[](HandlerTest& t) { t.broadcast(voRacing::entitySystem::VoBehaviourBroadcastMessage(nullptr)); }, {}},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        c.send(*this);
        EXPECT_EQ(c.lines, log.lines);
    }
}

TEST_F(HandlerTest, PreparationRaisesTheSendersSignalAndReturnsToTheFrontEnd) {
    task.forceSetUpdateFlagToRace();
    vorn::VoSignal done(false, false);
    post(TZK4::UpdateMessage::PreparePersistentData(&done));
    EXPECT_EQ(vorn::VO_EOK, done.poll());
    EXPECT_EQ(1, task.getUpdateFlags1());
    EXPECT_EQ((Lines{"Preparing persistent data...\n", "Creating the race set-up system...\n"}), log.lines);

    vorn::VoSignal frontEnd(false, false);
    post(TZK4::UpdateMessage::PrepareFrontEndData(&frontEnd));
    EXPECT_EQ(vorn::VO_EOK, frontEnd.poll());
}

TEST_F(HandlerTest, RenderSideAndReplaySideStateIsKept) {
    EXPECT_FALSE(task.areRenderTaskRaceUpdateablesReady());
    post(TZK4::UpdateMessage::RenderTaskRaceUpdateablesReady());
    EXPECT_TRUE(task.areRenderTaskRaceUpdateablesReady());
    EXPECT_EQ(Lines{"RenderTaskRaceUpdateablesReady...\n"}, log.lines);

    int entityManager = 0;
    post(TZK4::UpdateMessage::SetReplaySystemEntityManager(&entityManager));
    EXPECT_EQ(&entityManager, task.getReplayEntityManager());

    // A change of the replay's state lets the particles move again.
    TZK4::PFX_Updateable2* particles = task.getParticleUpdate2();
    ASSERT_NE(particles, nullptr);
    particles->setPaused(true);
    broadcast(voRacing::ReplaySystemMessage_StateChange());
    EXPECT_FALSE(particles->isPaused());
}

// A smashed object is credited to the nearest car that can have smashed it:
// remote players' cars and ghosts cannot, nor cars without a body; at equal
// distances the first in vehicle-system order.
TEST(UpdateTaskSmash, NearestVehicleSkipsRemoteCarsGhostsAndBodilessCarsAndKeepsTheFirstOfEqualOnes) {
    using Vectormath::Aos::Matrix4;
    using Vectormath::Aos::Vector3;
    struct Car {
        Vector3 at;
        int type;
        bool body;
    };
    const Car cars[] = {
        {Vector3(1.0f, 0.0f, 0.0f), 2, true},   // remote player: skipped although nearest
        {Vector3(0.0f, 0.0f, 0.5f), 3, true},   // ghost: skipped
        {Vector3(0.0f, 0.2f, 0.0f), 1, false},  // no body: skipped
        {Vector3(0.0f, 3.0f, 4.0f), 1, true},   // 5 m
        {Vector3(-3.0f, 4.0f, 0.0f), 0, true},  // also 5 m: the first stays
        {Vector3(0.0f, 0.0f, 6.0f), 4, true},
    };
    vorn::vehiclePhysics::RigidBody bodies[6];
    vorn::vehiclePhysics::Car physics[6];
    std::vector<std::unique_ptr<voRacing::Vehicle>> vehicles;
    voRacing::VehicleSystem system;
    for (int i = 0; i < 6; ++i) {
        bodies[i].worldMatrix = Matrix4::translation(cars[i].at + Vector3(2.0f, 0.0f, 0.0f));
        physics[i].m_body = cars[i].body ? &bodies[i] : nullptr;
        vehicles.push_back(std::make_unique<voRacing::Vehicle>(&physics[i]));
        vehicles.back()->vehicleType = cars[i].type;
        system.addVehicle(*vehicles.back());
    }
    float distance = -1.0f;
    EXPECT_EQ(vehicles[3].get(), TZK4::nearestVehicle(system, Vector3(2.0f, 0.0f, 0.0f), distance));
    EXPECT_FLOAT_EQ(5.0f, distance);

    voRacing::VehicleSystem none;
    EXPECT_EQ(nullptr, TZK4::nearestVehicle(none, Vector3(0.0f), distance));
    EXPECT_EQ(0.0f, distance);
}

// Senders on other threads post while the task's thread dispatches; every
// message is handled once, on the dispatching thread.
TEST(UpdateTaskHandlers, MessagesPostedFromOtherThreadsAreEachHandledOnceWhileTheTaskDispatches) {
    tasktest::TaskServices services;
    tasktest::RecordingLog log{"UPDATE"};
    TZK4::UpdateTask task(services.args, "Update Task", log, services.update, *services.workerMap, services.languages,
                          services.dataSetMonitor, services.frontEndSignal1, services.frontEndSignal2, services.input,
                          nullptr, nullptr, services.locale, nullptr);
    ASSERT_TRUE(task.initialise());
    log.lines.clear();
    constexpr int kSenders = 3;
    constexpr int kEach = 200;
    std::atomic<bool> stop{false};
    std::thread dispatcher([&] {
        while (!stop.load()) task.onUpdate();
        task.onUpdate();
    });
    std::vector<std::thread> senders;
    int markers[kSenders];
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            vorn::VoMessageQueueHandle queue("update_task");
            for (int i = 0; i < kEach; ++i) {
                while (queue.it()->push(TZK4::UpdateMessage::StartLightsMessage(1)) != vorn::VO_EOK)
                    std::this_thread::yield();
                while (queue.it()->push(TZK4::UpdateMessage::SetReplaySystemEntityManager(&markers[s])) != vorn::VO_EOK)
                    std::this_thread::yield();
            }
            // The last one waits for its handler, as the front end does.
            vorn::VoSignal done(false, false);
            while (queue.it()->push(TZK4::UpdateMessage::PrepareFrontEndData(&done)) != vorn::VO_EOK)
                std::this_thread::yield();
            EXPECT_EQ(vorn::VO_EOK, done.wait(60000));
        });
    for (std::thread& sender : senders) sender.join();
    stop.store(true);
    dispatcher.join();

    int green = 0, prepared = 0;
    for (const std::string& line : log.lines) {
        green += line == "Start lights have gone green...\n";
        prepared += line == "Preparing front end data...\n";
    }
    EXPECT_EQ(kSenders * kEach, green);
    EXPECT_EQ(kSenders, prepared);
    void* last = task.getReplayEntityManager();
    EXPECT_TRUE(last == &markers[0] || last == &markers[1] || last == &markers[2]);
    task.cleanup();
}

}  // namespace
