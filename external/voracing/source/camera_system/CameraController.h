#pragma once
// Which camera the game looks through for one local player: the free
// camera, the front-end camera or the view camera filled each frame from
// the attached view manager's current view. Turns the player's look and
// change-view input into view actions, alternate views and blended changes
// of view.

#include <cstdint>

#include "camera_system/VoCamera.h"
#include "core/parallel/VoMessageQueue.h"
#include "update/VoUpdateable.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoIAllocPool;
class VoUpdateManager;
class VoSliderMenuList;
}  // namespace vorn

namespace voRacing {

class CameraTransition;
class Input2;
class View;
class ViewManager;

// Posted by anything that finds the queue "VRCamera" by name.
class VRCameraMessage : public vorn::VoMessage {
public:
    const char* getId() const override { return "VRCameraMessage"; }
    std::int32_t a = 0, b = 0, c = 0, d = 0;
    float target[3] = {};
    float unused[2] = {};
    float fovDegrees = 0.0f;
    bool fovOnly = false;
    bool lookAt = false;
    bool stop = false;
};

class CameraController : public vorn::VoUpdateable {
public:
    enum ControlActionBitMasks : std::uint32_t {
        kLook = 1,
        kLookBack = 2,
        kChangeView = 4,
        kLookSecondary = 8,
    };
    static constexpr unsigned long kQueueMemory = 2048;

    CameraController(vorn::VoIAllocPool& pool, Input2& input, vorn::VoUpdateManager& manager,
                     vorn::VoSliderMenuList* list, int index);
    ~CameraController() override;
    CameraController(const CameraController&) = delete;
    CameraController& operator=(const CameraController&) = delete;

    void update(const double& dt) override;
    void synchronize();

    void setViewManager(ViewManager* manager);
    ViewManager* getViewManager() const { return m_viewManager; }

    const vorn::VoCamera& getCurrentCamera() const;
    const Vectormath::Aos::Vector4& getPosition() const { return getCurrentCamera().m_position; }
    const Vectormath::Aos::Vector4& getDirection() const { return getCurrentCamera().m_direction; }
    const Vectormath::Aos::Vector4& getUp() const { return getCurrentCamera().m_up; }
    const Vectormath::Aos::Vector4& getLeft() const { return getCurrentCamera().m_left; }
    void getOrientation(Vectormath::Aos::Matrix3& out) const;
    Vectormath::Aos::Matrix4 getWorldMatrix() const;

    int nextCarView(ViewManager* manager, bool cockpitOnly);
    void setInputControlsEnabled(bool on, std::uint32_t masks);
    void createTransition(View& from, View& to, Vectormath::Aos::Vector4& fromLocal,
                          Vectormath::Aos::Vector4& toLocal, CameraTransition& transition);
    vorn::VoDispatchAction messageCallbackFunc(vorn::VoMessage& message);

    vorn::VoMessageQueue* getMessageQueue() const { return m_messageQueue; }
    int getPlayerIndex() const { return m_playerIndex; }

    Vectormath::Aos::Matrix3 m_savedCameras[4];
    vorn::VoCamera m_debugCamera;
    vorn::VoCamera m_frontEndCamera;
    vorn::VoCamera m_viewCamera;
    float m_savedFov[4];
    std::int32_t m_savedLinked[4];
    std::int32_t m_savedSpeedLevel[4];
    std::uint32_t m_actionMapHandle;
    std::int32_t m_speedLevel = 0;
    float m_frameTime = 0.0f;
    float m_accumulatedYaw = 0.0f;
    float m_accumulatedPitch = 0.0f;
    float m_accumulatedRoll = 0.0f;
    bool m_debugCameraEnabled = false;
    bool m_frontEndCameraInUse = false;
    bool m_remoteSequenceActive = false;
    bool m_alternateViewHeld = false;
    bool m_lookEnabled = true;
    bool m_lookEnabledSecondary = false;
    bool m_lookBackEnabled = true;
    bool m_changeViewEnabled = true;
    bool m_debugControlsActive = false;
    bool m_cockpitViewsOnly = false;
    double m_timeSinceViewChange = 0.0;

private:
    void updateViewManager(ViewManager* manager, unsigned int handle);
    // The manager's current view state into the record.
    void copyCurrentView(vorn::VoCamera& camera) const;

    vorn::VoIAllocPool& m_pool;
    Input2& m_input;
    vorn::VoUpdateManager& m_updateManager;
    ViewManager* m_viewManager = nullptr;
    vorn::VoMessageQueue* m_messageQueue = nullptr;
    vorn::VoSliderMenuList* m_sliderMenuList;
    std::int32_t m_playerIndex;
};

}  // namespace voRacing
