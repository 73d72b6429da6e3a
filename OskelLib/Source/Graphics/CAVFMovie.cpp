#include "Graphics/CAVFMovie.h"

#include <mutex>
#include <set>

#include "CoreFoundation/CFDate.h"
#include "Graphics/CMoviePlayer.h"

namespace {

struct MovieSet {
    std::mutex lock;
    std::set<CAVFMovie*> movies;
    bool globalPause = false;
};

MovieSet& Movies() {
    static MovieSet* set = new MovieSet;  // created on first use, outlives static movies
    return *set;
}

}  // namespace

CAVFMovie::CAVFMovie() {
    auto& set = Movies();
    std::lock_guard<std::mutex> hold(set.lock);
    set.movies.insert(this);
}

CAVFMovie::~CAVFMovie() {
    auto& set = Movies();
    std::lock_guard<std::mutex> hold(set.lock);
    set.movies.erase(this);
}

void CAVFMovie::PauseAll() {
    auto& set = Movies();
    std::lock_guard<std::mutex> hold(set.lock);
    for (CAVFMovie* movie : set.movies) {
        if (movie->mPlayStartTime == 0 || movie->mPauseTime != 0) continue;
        movie->mPausedByPauseAll = true;
        movie->mPauseTime = CFAbsoluteTimeGetCurrent();
        movie->PauseSoundtracks(true);
    }
    set.globalPause = true;
}

void CAVFMovie::ResumePausedWithPauseAll() {
    auto& set = Movies();
    std::lock_guard<std::mutex> hold(set.lock);
    for (CAVFMovie* movie : set.movies) {
        if (!movie->mPausedByPauseAll || movie->mPlayStartTime == 0) continue;
        movie->mPausedByPauseAll = false;
        const double now = CFAbsoluteTimeGetCurrent();
        // The paused span is skipped.
        movie->mPlayStartTime = movie->mPauseTime != 0 ? now - movie->mPauseTime + movie->mPlayStartTime : now;
        movie->mPauseTime = 0;
        movie->mMediaTimeValue = 0;
        movie->PauseSoundtracks(false);
    }
    set.globalPause = false;
}

bool CAVFMovie::IsGloballyPaused() {
    auto& set = Movies();
    std::lock_guard<std::mutex> hold(set.lock);
    return set.globalPause;
}

void CAVFMovie::SetPlayStartTime(double time) {
    std::lock_guard<std::mutex> hold(Movies().lock);
    mPlayStartTime = time;
}

double CAVFMovie::GetPlayStartTime() const {
    std::lock_guard<std::mutex> hold(Movies().lock);
    return mPlayStartTime;
}

double CAVFMovie::GetPauseTime() const {
    std::lock_guard<std::mutex> hold(Movies().lock);
    return mPauseTime;
}

bool CAVFMovie::IsPausedByPauseAll() const {
    std::lock_guard<std::mutex> hold(Movies().lock);
    return mPausedByPauseAll;
}

std::int64_t CAVFMovie::GetMediaTimeValue() const {
    std::lock_guard<std::mutex> hold(Movies().lock);
    return mMediaTimeValue;
}

void CMoviePlayer::PauseAllPlayers() { CAVFMovie::PauseAll(); }
void CMoviePlayer::ResumeAllPlayers() { CAVFMovie::ResumePausedWithPauseAll(); }
