#include "Application/COskelState.h"

#include <mutex>

#include "Threads/CProcessUtilities.h"

namespace {

void DefaultPause() { CProcessUtilities::PauseApplication(); }
void DefaultResume() { CProcessUtilities::UnpauseApplication(); }

std::atomic<void (*)()> sPause{&DefaultPause};
std::atomic<void (*)()> sResume{&DefaultResume};

// A transition and its pause or resume happen as one: an end that meets a
// start still pausing waits for it, so the resume never comes first and
// leaves the process paused with no pause under way. Recursive, as the
// pause's event handlers may pause again on the same thread.
std::recursive_mutex& TransitionLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;  // used until exit
    return *lock;
}

}  // namespace

COskelState& COskelState::Get() {
    static COskelState* state = new COskelState();  // never destroyed before exit
    return *state;
}

bool COskelState::HaveAppState(FAppState mask) const {
    const std::uint32_t flags = mFlags.load();
    return mask == 0 ? flags == 0 : (flags & mask) != 0;
}

void COskelState::AddAppState(FAppState bits) { mFlags.fetch_or(bits); }
void COskelState::RemoveAppState(FAppState bits) { mFlags.fetch_and(~bits); }

void COskelState::StartPause() {
    std::lock_guard<std::recursive_mutex> hold(TransitionLock());
    std::uint32_t count = mPausedCount.load();
    do {
        if (count == 0xFFFFFFFFu) return;
    } while (!mPausedCount.compare_exchange_weak(count, count + 1));
    if (count == 0) sPause.load()();
}

void COskelState::EndPause() {
    std::lock_guard<std::recursive_mutex> hold(TransitionLock());
    std::uint32_t count = mPausedCount.load();
    do {
        if (count == 0) return;
    } while (!mPausedCount.compare_exchange_weak(count, count - 1));
    if (count == 1) sResume.load()();
}

std::uint32_t COskelState::GetPausedCount() const { return mPausedCount.load(); }

void COskelState::SetPauseHooks(void (*pause)(), void (*resume)()) {
    sPause.store(pause ? pause : &DefaultPause);
    sResume.store(resume ? resume : &DefaultResume);
}
