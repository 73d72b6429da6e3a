#pragma once
// The process-wide application states (paused, live window resize, an alert
// or an overlay showing, in the background) and the count of pauses under
// way. Any thread may ask and change them: both words are atomics, and the
// process-wide pause starts and ends exactly at the counter's 0→1 and 1→0
// transitions; a transition and its pause or resume run under one lock, so
// a resume never overtakes the pause it ends.

#include <atomic>
#include <cstdint>

using FAppState = std::uint32_t;

enum : FAppState {
    kOskelAppStatePaused = 1,
    kOskelAppStateResizing = 2,
    kOskelAppStateAlert = 4,
    kOskelAppStateOverlay = 8,
    kOskelAppStateInactive = 16,
    // Older names.
    kAppStatePaused = kOskelAppStatePaused,
    kAppStateLiveResize = kOskelAppStateResizing,
    kAppStateAlertShowing = kOskelAppStateAlert,
};

class COskelState {
public:
    static COskelState& Get();
    virtual ~COskelState() = default;

    // Mask 0: true when no state is set; else true when any bit of the
    // mask is set.
    virtual bool HaveAppState(FAppState mask) const;
    virtual void AddAppState(FAppState bits);
    virtual void RemoveAppState(FAppState bits);

    // Pauses nest: the process-wide pause starts with the first and ends
    // with the last. The counter saturates; an end without a start does
    // nothing.
    virtual void StartPause();
    virtual void EndPause();
    virtual std::uint32_t GetPausedCount() const;
    int GetPauseCount() const { return static_cast<int>(GetPausedCount()); }

    // What the transitions call (the process utilities' pause by default);
    // tests install their own. Null restores the default.
    static void SetPauseHooks(void (*pause)(), void (*resume)());

protected:
    COskelState() = default;

private:
    std::atomic<std::uint32_t> mFlags{0};
    std::atomic<std::uint32_t> mPausedCount{0};
};
