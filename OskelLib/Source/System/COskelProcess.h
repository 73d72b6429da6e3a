#pragma once
// The process's own end and the system activities that keep it alive. The
// porting shell registers the terminators at start-up; the emulation's exit
// path and the shell end the process through Terminate.

#include <functional>
#include <vector>

#include "Dizi/NString.h"
#include "Dizi/NUncopyable.h"

enum FTerminateMode : int {
    kTerminateFast = 0,    // _Exit: nothing else runs after the terminators
    kTerminateNormal = 1,  // exit: atexit functions and static destructors run
};

// Activity options; bits of the porting layer, mapped to the system's options.
enum : unsigned {
    kOskelActivitySuddenTerminationDisabled = 1u << 0,
    kOskelActivityIdleSystemSleepDisabled = 1u << 1,
    kOskelActivityIdleDisplaySleepDisabled = 1u << 2,
};

class COskelProcess : public NUncopyable {
public:
    virtual ~COskelProcess();

    static COskelProcess& Get();

    // No removal: terminators are added on one thread at start-up.
    void AddTerminator(const std::function<void()>& terminator);

    void SetTerminateMode(FTerminateMode mode) { mTerminateMode = mode; }
    FTerminateMode GetTerminateMode() const { return mTerminateMode; }
    bool IsFastTerminate() const { return mTerminateMode == kTerminateFast; }

    // Runs the terminators in the order they were added, then ends the process.
    [[noreturn]] void Terminate(int status);

    // Null (and nothing started) when the same options began an activity less
    // than 2 s ago; an empty reason becomes "COskelProcess".
    unsigned long BeginActivity(unsigned options, const NString& reason);
    // Ends a non-null handle and clears it.
    void EndActivity(unsigned long& handle);

    // The system side of the two above.
    static unsigned long StartActivity(unsigned options, const NString& reason);
    static void FinishActivity(unsigned long handle);

    // The system options an activity of these options asks for (the Mac's
    // NSActivityOptions values).
    static unsigned long long MapActivityOptions(unsigned options);

private:
    COskelProcess() = default;

    FTerminateMode mTerminateMode = kTerminateNormal;
    std::vector<std::function<void()>> mTerminators;
    unsigned mLastActivityOptions = 0;
    double mLastActivityStart = 0.0;
};

// Keeps an activity for its own lifetime.
class StOskelActivity : public NUncopyable {
public:
    explicit StOskelActivity(unsigned options, const NString& reason = NString())
        : mActivity(COskelProcess::Get().BeginActivity(options, reason)) {}
    ~StOskelActivity() { COskelProcess::Get().EndActivity(mActivity); }

    unsigned long GetActivity() const { return mActivity; }

private:
    unsigned long mActivity;
};
