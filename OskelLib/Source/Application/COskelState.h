#pragma once
// The process-wide application states (paused, live window resize, an alert
// showing, ...) and the count of pauses under way. Any thread may ask and
// change them.

#include <cstdint>
#include <mutex>

using FAppState = std::uint32_t;

enum : FAppState {
    kAppStatePaused = 1,
    kAppStateLiveResize = 2,
    kAppStateAlertShowing = 4,
};

class COskelState {
public:
    static COskelState& Get();

    bool HaveAppState(FAppState state) const;
    void AddAppState(FAppState state);
    void RemoveAppState(FAppState state);

    // Pauses nest: the application is paused while at least one is under way.
    // An end without a start is ignored.
    void StartPause();
    void EndPause();
    int GetPauseCount() const;

private:
    COskelState() = default;

    mutable std::mutex mLock;
    std::uint64_t mStates = 0;  // bit n set: state n present (0 to 63)
    int mPauses = 0;
};
