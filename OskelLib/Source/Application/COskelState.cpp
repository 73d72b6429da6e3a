#include "Application/COskelState.h"

namespace {

// States above 63 have no bit and are never present.
std::uint64_t Bit(FAppState state) { return state < 64 ? std::uint64_t{1} << state : 0; }

}  // namespace

COskelState& COskelState::Get() {
    static COskelState state;
    return state;
}

bool COskelState::HaveAppState(FAppState state) const {
    std::lock_guard<std::mutex> hold(mLock);
    return (mStates & Bit(state)) != 0;
}

void COskelState::AddAppState(FAppState state) {
    std::lock_guard<std::mutex> hold(mLock);
    mStates |= Bit(state);
}

void COskelState::RemoveAppState(FAppState state) {
    std::lock_guard<std::mutex> hold(mLock);
    mStates &= ~Bit(state);
}

void COskelState::StartPause() {
    std::lock_guard<std::mutex> hold(mLock);
    ++mPauses;
}

void COskelState::EndPause() {
    std::lock_guard<std::mutex> hold(mLock);
    if (mPauses > 0) --mPauses;
}

int COskelState::GetPauseCount() const {
    std::lock_guard<std::mutex> hold(mLock);
    return mPauses;
}
