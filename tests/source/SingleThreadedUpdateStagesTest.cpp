// The video-recording stage before a video encoder exists: it is found
// through the game resource and keeps the recording request.

#include <gtest/gtest.h>

#include <cstring>

#include "SingleThreadedUpdateVideoRecording.h"
#include "TaskTestSupport.h"

namespace {

using game::SingleThreadedUpdate::VideoRecording;

struct StagesTest : ::testing::Test {
    tasktest::TaskServices services;
    std::unique_ptr<TZK4::UpdateTask> updateTask = services.makeUpdateTask(services.update);
    std::unique_ptr<TZK4::RenderTask> renderTask = services.makeRenderTask(services.render);
    vorn::VoGameResource& resource() { return *updateTask->getGameResource(); }
};

TEST_F(StagesTest, VideoRecordingIsFoundInTheGameResourceWhileItLives) {
    ASSERT_NE(nullptr, updateTask->getGameResource());
    {
        VideoRecording stage(renderTask.get(), resource(), services.objects, services.objects);
        EXPECT_EQ(&stage, resource().get<VideoRecording>());

        VideoRecording::StartRecording request;
        EXPECT_STREQ("StartRecording", request.getId());
        EXPECT_EQ(48000, request.sampleRate);
        request.width = 1280;
        request.height = 720;
        std::strcpy(request.fileName, "C:\\Game\\clip.mp4");
        EXPECT_FALSE(stage.isStartRequested());
        stage.startRecording(request);
        EXPECT_TRUE(stage.isStartRequested());
        EXPECT_EQ(1280, stage.getSettings().width);
        EXPECT_STREQ("C:\\Game\\clip.mp4", stage.getSettings().fileName);
    }
    EXPECT_EQ(nullptr, resource().get<VideoRecording>());
}

}  // namespace
