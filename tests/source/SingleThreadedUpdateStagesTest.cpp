// Stages before their systems exist: the video-recording stage is found
// through the game resource and keeps the request; a vehicle reload is
// accepted and, with nothing to load, done within the frame.

#include <gtest/gtest.h>

#include <cstring>

#include "SingleThreadedUpdateLoadVehicles.h"
#include "SingleThreadedUpdateVideoRecording.h"
#include "core/dataset/VoDataSetManager.h"
#include "update/VoUpdateManager.h"
#include "TaskTestSupport.h"

namespace {

using game::SingleThreadedUpdate::LoadVehicles;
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

// The front end's wait for a reload: the id that reload returns is
// reported done only once a frame of the stage has run.
TEST_F(StagesTest, VehicleReloadIsDoneAfterTheFrameThatAcceptsIt) {
    vorn::VoUpdateManager manager;
    vorn::VoDataSetManager dataSets(services.objects, services.objects, nullptr, nullptr);
    LoadVehicles stage(resource(), *renderTask, manager, services.update, dataSets);
    EXPECT_EQ(&stage, LoadVehicles::m_singleton);
    EXPECT_TRUE(stage.hasReloaded(-1));

    const int first = stage.reload(false, true, false);
    // A second request before acceptance shares the id.
    EXPECT_EQ(first, stage.reload(true, false, true));
    EXPECT_FALSE(stage.hasReloaded(first));
    stage.update(0.016);
    EXPECT_TRUE(stage.hasReloaded(first));

    const int second = stage.reload(false, true, false);
    EXPECT_NE(first, second);
    EXPECT_FALSE(stage.hasReloaded(second));
    stage.update(0.016);
    stage.update(0.016);
    EXPECT_TRUE(stage.hasReloaded(first));
    EXPECT_TRUE(stage.hasReloaded(second));
    EXPECT_FALSE(stage.hasReloaded(second + 1));
}

}  // namespace
