#include "Carbon/Sound/CAudioRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "Carbon/Sound/CSoundMixer.h"

namespace {

struct ToneRenderer : CAudioRenderer {
    ToneRenderer() : CAudioRenderer(0, 2) {}
    void Render(unsigned long frames, float* buffer) override {
        for (unsigned long i = 0; i < frames * 2; ++i) buffer[i] = 0.5f;
    }
};

TEST(CAudioRendererTest, PauseAllRestartsExactlyTheRenderersItStopped) {
    ToneRenderer running, idle, stoppedDuringPause, startedDuringPause;
    running.StartRendering();
    stoppedDuringPause.StartRendering();
    EXPECT_EQ(running.GetChannelCount(), 2u);

    CAudioRenderer::PauseAll();
    EXPECT_TRUE(CAudioRenderer::AreAllPaused());
    EXPECT_FALSE(running.IsRendering());
    EXPECT_TRUE(running.IsPausedByPauseAll());
    EXPECT_FALSE(idle.IsPausedByPauseAll());

    // Stopping during the pause forgets the mark; starting only marks.
    stoppedDuringPause.StopRendering();
    startedDuringPause.StartRendering();
    EXPECT_FALSE(startedDuringPause.IsRendering());
    EXPECT_TRUE(startedDuringPause.IsPausedByPauseAll());

    CAudioRenderer::ResumePausedWithPauseAll();
    EXPECT_FALSE(CAudioRenderer::AreAllPaused());
    EXPECT_TRUE(running.IsRendering());
    EXPECT_FALSE(idle.IsRendering());
    EXPECT_FALSE(stoppedDuringPause.IsRendering());
    EXPECT_TRUE(startedDuringPause.IsRendering());
    EXPECT_FALSE(running.IsPausedByPauseAll());
}

TEST(CAudioRendererTest, RenderersComeAndGoWhilePausingFromAnotherThread) {
    std::thread pauser([] {
        for (int i = 0; i < 200; ++i) {
            CAudioRenderer::PauseAll();
            CAudioRenderer::ResumePausedWithPauseAll();
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto renderer = std::make_unique<ToneRenderer>();
        renderer->StartRendering();
    }
    pauser.join();
    ToneRenderer last;
    last.StartRendering();
    EXPECT_TRUE(last.IsRendering());
}

TEST(CSoundMixerTest, PauseAndResumeOfTheEmptyMixerListSucceed) {
    CSoundMixer mixer(2000, 44100, false, 0, true);
    EXPECT_EQ(mixer.GetChannelCount(), 0u);
    EXPECT_TRUE(CSoundMixer::mMixers.empty());
    EXPECT_EQ(CSoundMixer::PauseAllMixers(), 0);
    EXPECT_EQ(CSoundMixer::ResumeAllMixers(), 0);
}

}  // namespace
