#pragma once
// The process-wide set of movies, with what the application's pause needs of
// each: when it started playing, when it was paused and whether pause-all
// paused it. The movie reader derives from it and pauses its sound tracks.

#include <cstdint>

class CAVFMovie {
public:
    CAVFMovie();
    virtual ~CAVFMovie();

    CAVFMovie(const CAVFMovie&) = delete;
    CAVFMovie& operator=(const CAVFMovie&) = delete;

    // Every playing movie not yet paused is paused and marked, its pause time
    // recorded; movies paused otherwise are left alone.
    static void PauseAll();
    // Every marked movie resumes, its play start moved on by the paused span.
    static void ResumePausedWithPauseAll();
    static bool IsGloballyPaused();

    // Absolute times in seconds (CFAbsoluteTime); 0 means not playing / not paused.
    void SetPlayStartTime(double time);
    double GetPlayStartTime() const;
    double GetPauseTime() const;
    bool IsPausedByPauseAll() const;
    std::int64_t GetMediaTimeValue() const;

protected:
    // Pauses (true) or resumes (false) the sound tracks.
    virtual void PauseSoundtracks(bool pause) { (void)pause; }

private:
    double mPlayStartTime = 0;
    double mPauseTime = 0;
    std::int64_t mMediaTimeValue = 0;
    bool mPausedByPauseAll = false;
};
