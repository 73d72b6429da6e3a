// The update task's own messages on "update_task".

#include <gtest/gtest.h>

#include <string>

#include "BroadcastMessage_Pause.h"
#include "TaskTestSupport.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "UpdateTaskMessages.h"
#include "UpdateTaskTestLog.h"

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
    task->computeTimeScale();
    EXPECT_EQ(0.0, task->getTimeScale());
    send(voRacing::BroadcastMessage_Pause::kPause);  // pause while paused: nothing
    EXPECT_EQ(4, task->getUpdateFlags1());
    send(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_FALSE(task->isPaused());
    EXPECT_EQ(2, task->getUpdateFlags1());

    // A replay playing through the pause plays on.
    send(voRacing::BroadcastMessage_Pause::kPause);
    task->setUpdateFlags1(8);
    send(voRacing::BroadcastMessage_Pause::kResume);
    EXPECT_FALSE(task->isPaused());
    EXPECT_EQ(8, task->getUpdateFlags1());
    task->cleanup();
}

}  // namespace
