#include "System/COskelProcess.h"

#include <cstdio>
#include <cstdlib>

#include "Carbon/Registry/CRegistry.h"
#include "Dizi/NTimeUtilities.h"

namespace {

// A repeated request for the same activity within this time starts nothing.
constexpr double kActivityRepeatInterval = 2.0;

}  // namespace

COskelProcess::~COskelProcess() = default;

COskelProcess& COskelProcess::Get() {
    // Destroyed by the normal exit's static clean-up.
    static COskelProcess process;
    return process;
}

void COskelProcess::AddTerminator(const std::function<void()>& terminator) { mTerminators.push_back(terminator); }

void COskelProcess::Terminate(int status) {
    // By index: a terminator may still add one, which then runs too.
    for (std::size_t i = 0; i < mTerminators.size(); ++i)
        if (mTerminators[i]) mTerminators[i]();

    if (mTerminateMode != kTerminateFast) std::exit(status);
    // The stores are otherwise written by their destructors, which the fast
    // exit skips: changes made since the last flush would be lost.
    CRegistry::FlushChangedStores();
    // Nothing of the process's own clean-up runs, but what was written to
    // the standard streams reaches its destination.
    std::fflush(nullptr);
    std::_Exit(status);
}

unsigned long COskelProcess::BeginActivity(unsigned options, const NString& reason) {
    const double now = NTimeUtilities::GetTime();
    if (options == mLastActivityOptions && now - mLastActivityStart < kActivityRepeatInterval) return 0;
    const unsigned long handle = StartActivity(options, reason.IsEmpty() ? NString("COskelProcess") : reason);
    mLastActivityOptions = options;
    mLastActivityStart = now;
    return handle;
}

void COskelProcess::EndActivity(unsigned long& handle) {
    if (!handle) return;
    FinishActivity(handle);
    handle = 0;
}

unsigned long long COskelProcess::MapActivityOptions(unsigned options) {
    unsigned long long mapped = 0;
    if (options & kOskelActivitySuddenTerminationDisabled) mapped |= 0xC000ull;
    if (options & kOskelActivityIdleSystemSleepDisabled) mapped |= 1ull << 20;
    if (options & kOskelActivityIdleDisplaySleepDisabled) mapped |= 1ull << 40;
    return mapped;
}
