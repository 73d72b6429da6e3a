#pragma once
// The cameras a replay is watched through. Only what the frame needs so
// far: whether the replay is shown, the replay's own views, and the target
// car's views with the camera chosen among them.

namespace voRacing {

class ViewManager;

class ReplayCameraSystem {
public:
    // `immediate` switches without a blend; nothing blends yet.
    void enableReplay(bool on, bool immediate) {
        (void)immediate;
        m_replayEnabled = on;
    }
    bool isReplayEnabled() const { return m_replayEnabled; }

    ViewManager* getReplayViewManager() const { return m_replayViewManager; }
    void setReplayViewManager(ViewManager* views) { m_replayViewManager = views; }
    ViewManager* getTargetViewManager() const { return m_targetViewManager; }
    void setTargetViewManager(ViewManager* views) { m_targetViewManager = views; }
    // A view index of the target's views, or -1 when none was chosen.
    int getChosenCamera() const { return m_chosenCamera; }
    void setChosenCamera(int index) { m_chosenCamera = index; }

private:
    bool m_replayEnabled = false;
    ViewManager* m_replayViewManager = nullptr;
    ViewManager* m_targetViewManager = nullptr;
    int m_chosenCamera = -1;
};

}  // namespace voRacing
