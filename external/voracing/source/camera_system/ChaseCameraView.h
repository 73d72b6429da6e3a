#pragma once
// A chase camera in its least form: it sits behind and above its source
// car, looking along the car's heading. Its behaviours (springs, look
// input, chase controls) come with the full view types.

#include "camera_system/OverrideCamerasControl.h"
#include "camera_system/View.h"

namespace voRacing {

class ChaseCameraView : public View {
public:
    static const std::int32_t m_typeID;

    ChaseCameraView();

    const char* getViewTypeName() const override { return "Chase"; }
    std::int32_t getTypeID() const override { return m_typeID; }
    bool isCloned() const override { return m_cloned; }
    bool isCorrectViewStateDataType(const ViewStateDataBase& state) const override {
        return state.viewType == m_typeID;
    }
    View* clone(vorn::VoIAllocPool& pool, bool flag) override;
    const ViewStateDataBase& getViewStateData() const override { return m_state; }
    void copyViewStateData(ViewStateData& out) const override { out = m_state; }
    void setViewStateData(const ViewStateData& state) override { m_state = state; }
    void onViewDeactivate() override { ++m_deactivations; }
    void onViewActivate() override { ++m_activations; }
    void update(const ViewUpdateInfo& info) override;
    void onJumpIn(bool) override {}
    void applyFreeLook(const ViewUpdateInfo&, bool) override {}
    void onViewAction(const ViewAction& action) override { m_lastAction = action.kind; }
    void serialise(IReplayBuffer& buffer) override { View::serialise(buffer, m_state); }
    void deserialise(IReplayBuffer& buffer, bool hint) override { View::deserialise(buffer, hint, m_state); }
    void interpolateTo(IReplayBuffer& buffer, double t, bool hint) override {
        View::interpolateTo(buffer, t, hint, m_state);
    }

    // Control 0 of the camera activation zones follows the source car;
    // without one the view takes no control.
    bool allowsChaseControl0() const;

    ViewStateData m_state;
    // Split-screen and multi-monitor placement, set by the view manager
    // from the overrides when a race is reset.
    bool m_splitScreen = false;
    CameraAdjustment m_splitScreenAdjustment;
    bool m_multiMonitor = false;
    CameraAdjustment m_multiMonitorAdjustment;
    // The chase control behaviour a camera activation zone gave (-1 none);
    // a locked view drops any control it is given.
    bool m_controlLock = false;
    std::int32_t m_control = -1;
    std::int32_t m_previousControl = -1;
    CameraPath* m_controlPath = nullptr;
    CameraPath* m_previousControlPath = nullptr;
    Vectormath::Aos::Vector3 m_controlStartPosition{0.0f};
    float m_controlTimer = 0.0f;
    Vectormath::Aos::Vector3 m_controlAnchor{0.0f};
    // Where the camera sits in the car's frame.
    Vectormath::Aos::Vector3 m_offset{0.0f, 2.0f, -6.0f};
    bool m_cloned = false;
    int m_activations = 0;
    int m_deactivations = 0;
    int m_updates = 0;
    std::int32_t m_lastAction = 0;
};

}  // namespace voRacing
