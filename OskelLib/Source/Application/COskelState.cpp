#include "Application/COskelState.h"

#include "Threads/CProcessUtilities.h"

namespace {

void DefaultPause() { CProcessUtilities::PauseApplication(); }
void DefaultResume() { CProcessUtilities::UnpauseApplication(); }

std::atomic<void (*)()> sPause{&DefaultPause};
std::atomic<void (*)()> sResume{&DefaultResume};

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
    std::uint32_t count = mPausedCount.load();
    do {
        if (count == 0xFFFFFFFFu) return;
    } while (!mPausedCount.compare_exchange_weak(count, count + 1));
    if (count == 0) sPause.load()();
}

void COskelState::EndPause() {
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
