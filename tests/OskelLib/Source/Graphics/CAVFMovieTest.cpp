#include "Graphics/CAVFMovie.h"

#include <gtest/gtest.h>

#include "CoreFoundation/CFDate.h"
#include "Graphics/CMoviePlayer.h"

namespace {

struct CountingMovie : CAVFMovie {
    void PauseSoundtracks(bool pause) override { (pause ? pauses : resumes)++; }
    int pauses = 0, resumes = 0;
};

TEST(CAVFMovieTest, PauseAllPausesPlayingMoviesOnceAndSkipsThePausedSpan) {
    CountingMovie playing, notPlaying, pausedByHand;
    const double start = CFAbsoluteTimeGetCurrent() - 10;
    playing.SetPlayStartTime(start);
    pausedByHand.SetPlayStartTime(start);

    CMoviePlayer::PauseAllPlayers();
    CAVFMovie::PauseAll();  // the second pause finds nothing new
    EXPECT_TRUE(CAVFMovie::IsGloballyPaused());
    EXPECT_TRUE(playing.IsPausedByPauseAll());
    EXPECT_EQ(playing.pauses, 1);
    EXPECT_NE(playing.GetPauseTime(), 0);
    EXPECT_FALSE(notPlaying.IsPausedByPauseAll());
    EXPECT_EQ(notPlaying.pauses, 0);
    const double pausedAt = playing.GetPauseTime();

    CMoviePlayer::ResumeAllPlayers();
    CAVFMovie::ResumePausedWithPauseAll();
    EXPECT_FALSE(CAVFMovie::IsGloballyPaused());
    EXPECT_EQ(playing.resumes, 1);
    EXPECT_EQ(playing.GetPauseTime(), 0);
    EXPECT_EQ(playing.GetMediaTimeValue(), 0);
    // new start = now - pause time + old start: the movie's position is where it paused.
    const double now = CFAbsoluteTimeGetCurrent();
    EXPECT_NEAR(now - playing.GetPlayStartTime(), pausedAt - start, 1.0);
    EXPECT_GE(playing.GetPlayStartTime(), start);
}

}  // namespace
