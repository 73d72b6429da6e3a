#include "camera_system/CameraController.h"

#include <cmath>
#include <cstring>
#include <new>

#include "BenchmarkMode.h"
#include "Input2.h"
#include "InputActions.h"
#include "camera_system/CameraTransition.h"
#include "camera_system/ViewManager.h"
#include "core/kernel/VoSingleton.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "debug/DevInputSystem.h"
#include "update/VoUpdateManager.h"

namespace voRacing {

using namespace Vectormath::Aos;
using vorn::VoCamera;

namespace {

constexpr float kTwoPi = 6.2831855f;
const Vector3 kDefaultPosition(0.0f, 10.0f, 40.0f);
const Vector3 kDefaultDirection(0.0f, 0.0f, -1.0f);
const Vector3 kDefaultUp(0.0f, 1.0f, 0.0f);

void initialRecord(VoCamera& camera) {
    camera.m_fov = 1.5707964f;
    camera.m_near = 0.2f;
    camera.m_far = 1000.0f;
    camera.m_eye = true;
}

// A system overlay showing blocks camera input.
bool overlayShowing() {
    const vorn::VoSystemEventMonitor& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    for (std::uint32_t i = 0; i < monitor.getEventCount(); ++i) {
        const vorn::VoISystemEvent* event = monitor.getEvent(i);
        if (!event || event->getType() != vorn::VO_SYSTEM_EVENT_UI || !(event->getTime() > 0.0)) continue;
        return static_cast<const vorn::VoUIEvent*>(event)->getFlags() != 0;
    }
    return false;
}

}  // namespace

CameraController::CameraController(vorn::VoIAllocPool& pool, Input2& input, vorn::VoUpdateManager& manager,
                                   vorn::VoSliderMenuList* list, int index)
    : m_actionMapHandle(static_cast<std::uint32_t>(index)), m_pool(pool), m_input(input), m_updateManager(manager),
      m_sliderMenuList(list), m_playerIndex(index) {
    initialRecord(m_debugCamera);
    initialRecord(m_frontEndCamera);
    initialRecord(m_viewCamera);
    const Vector3 left = normalize(cross(kDefaultUp, kDefaultDirection));
    const Vector3 up = cross(kDefaultDirection, left);
    m_debugCamera.m_fov = 0.95993f;
    m_debugCamera.m_left = Vector4(left);
    m_debugCamera.m_up = Vector4(up);
    m_debugCamera.m_direction = Vector4(kDefaultDirection);
    m_debugCamera.m_position = Vector4(kDefaultPosition, 1.0f);
    for (int i = 0; i < 4; ++i) {
        m_savedCameras[i] = Matrix3::identity();
        m_savedCameras[i].setRow(0, kDefaultDirection);
        m_savedCameras[i].setRow(1, kDefaultUp);
        m_savedCameras[i].setRow(2, kDefaultPosition);
        m_savedFov[i] = 0.95993f;
        m_savedLinked[i] = 1;
        m_savedSpeedLevel[i] = 0;
    }
    if (index != 0) return;
    void* memory = pool.allocate(sizeof(vorn::VoMessageQueue), alignof(vorn::VoMessageQueue));
    if (!memory) {
        vorn::voErrnoSilent(vorn::VO_ENOMEM);
        return;
    }
    m_messageQueue = new (memory) vorn::VoMessageQueue(pool, "VRCamera", kQueueMemory);
    m_messageQueue->bind<VRCameraMessage>(this, &CameraController::messageCallbackFunc);
}

CameraController::~CameraController() {
    if (m_messageQueue) {
        m_messageQueue->~VoMessageQueue();
        m_pool.deallocate(m_messageQueue);
    }
}

void CameraController::update(const double& dt) {
    m_timeSinceViewChange += dt;
    m_frameTime = static_cast<float>(dt);
    if (!(m_updateManager.getUpdateFlags1() == 8 && m_playerIndex != 0) &&
        m_input.getSystem().actionMapExists(m_actionMapHandle))
        updateViewManager(m_viewManager, m_actionMapHandle);
    if (m_messageQueue) m_messageQueue->dispatch();
    if (m_debugCameraEnabled || !m_viewManager) return;
    copyCurrentView(m_viewCamera);
}

void CameraController::copyCurrentView(VoCamera& camera) const {
    if (!m_viewManager) return;
    m_viewManager->getCurrentView()->copyDataToCamera(camera);
}

void CameraController::updateViewManager(ViewManager* vm, unsigned int handle) {
    const bool blocked = overlayShowing();
    if (!vm || vm->isInTransition() || m_debugCameraEnabled || !m_viewManager || blocked) return;
    const unsigned int map =
        m_input.getSystem().actionMapExists(handle) ? handle : vorn::VoInput2System::s_defaultActionMapHandle;
    const bool benchmark = BenchmarkMode::g_singleton.getMode() == BenchmarkMode::kBenchmark;
    if (!benchmark) {
        auto sendToViews = [vm](ViewAction& action) {
            for (std::size_t i = 0; i < vm->getViewCount(); ++i) {
                View* view = vm->getView(static_cast<int>(i));
                if (!view->freeLookAllowed) continue;
                action.delivered = true;
                view->onViewAction(action);
            }
        };
        auto look = [&](float& h, float& v) {
            h = m_input.getCurrentValue(map, InputActions::s_lookLeft) -
                m_input.getCurrentValue(map, InputActions::s_lookRight);
            v = m_input.getCurrentValue(map, InputActions::s_lookUp) -
                m_input.getCurrentValue(map, InputActions::s_lookDown);
        };
        float h = 0.0f, v = 0.0f;
        if (m_lookEnabled || m_lookEnabledSecondary) {
            look(h, v);
            ViewAction action;
            action.kind = ViewAction::FreeLook;
            action.x = h;
            action.y = v;
            sendToViews(action);
        }
        if (m_lookBackEnabled) {
            look(h, v);
            const float threshold = std::sqrt(2.0f) * 0.5f;
            if (m_input.isActionHeld(map, InputActions::s_lookBack)) {
                if (!vm->isAlternateActive()) vm->setAlternateView(true, 0);
                m_alternateViewHeld = true;
            } else if (v <= -threshold) {
                vm->setAlternateView(true, 0);
                m_alternateViewHeld = true;
            } else if (h >= threshold) {
                vm->setAlternateView(true, 1);
                m_alternateViewHeld = true;
            } else if (h <= -threshold) {
                vm->setAlternateView(true, 2);
                m_alternateViewHeld = true;
            } else {
                vm->setAlternateView(false, 0);
                m_alternateViewHeld = false;
            }
            ViewAction action;
            action.kind = ViewAction::LookBack;
            action.x = vm->isAlternateActive() ? m_input.getCurrentValue(map, InputActions::s_lookBack) : 0.0f;
            sendToViews(action);
        }
    }
    bool pressed = m_changeViewEnabled && m_input.isActionPressed(map, InputActions::s_changeView);
    if (benchmark && !m_frontEndCameraInUse)
        pressed = BenchmarkMode::g_singleton.getCycleCamera() &&
                  static_cast<double>(BenchmarkMode::g_singleton.getCyclePeriod()) < m_timeSinceViewChange;
    if (pressed && !vm->isInTransition()) {
        nextCarView(vm, m_cockpitViewsOnly);
        m_timeSinceViewChange = 0.0;
    }
}

int CameraController::nextCarView(ViewManager* manager, bool cockpitOnly) {
    ViewManager* vm = manager ? manager : m_viewManager;
    if (!vm) return -1;
    View* old = vm->getActiveView();
    Vector4 oldLocal = old->getViewStateData().sourceRelativePosition;
    oldLocal.setW(1.0f);
    old->m_transitionType = 0;
    if (!vm->isReplayCameraManager()) vm->nextView(false, cockpitOnly);
    if (vm->getViewCount() == 0) return -1;
    View* next = vm->getActiveView();
    const int oldIndex = vm->indexOf(old);
    const int newIndex = vm->indexOf(next);
    if (oldIndex == newIndex) return newIndex;
    Vector4 newLocal = next->getViewStateData().sourceRelativePosition;
    newLocal.setW(1.0f);
    next->m_transitionType = 0;
    CameraTransition transition;
    transition.setView(vm, oldIndex);
    transition.setView(vm, newIndex);
    createTransition(*old, *next, oldLocal, newLocal, transition);
    vm->setTransition(transition);
    return newIndex;
}

void CameraController::createTransition(View& from, View& to, Vector4&, Vector4&, CameraTransition& t) {
    t.setTransitionDuration(0.0f);
    t.setTransitionStrength(0.0f);
    t.setTransitionDirection(TransitionDirection::Over);
    t.setUseArcLength(false);
    t.setUseEaseInOut(false);
    if (&from == &to) return;
    if (from.m_headView != to.m_headView) return;
    t.setTransitionDuration(0.5f);
    // The arc that clears the scenery is measured by ray casts against the
    // car's physics geometry, which the rigid-body library brings; until
    // then the blend keeps strength 0.
}

void CameraController::setInputControlsEnabled(bool on, std::uint32_t masks) {
    if (masks & kLook) m_lookEnabled = on;
    if (masks & kLookSecondary) m_lookEnabledSecondary = on;
    if (masks & kLookBack) m_lookBackEnabled = on;
    if (masks & kChangeView) m_changeViewEnabled = on;
}

void CameraController::setViewManager(ViewManager* manager) {
    if (manager == m_viewManager) return;
    if (ViewManager* old = m_viewManager) {
        old->setAttached(false);
        if (!old->isReplayCameraManager()) old->getActiveView()->onViewDeactivate();
        old->setAlternateView(false, 0);
    }
    m_viewManager = manager;
    if (manager) manager->setAttached(true);
}

const VoCamera& CameraController::getCurrentCamera() const {
    if (m_debugCameraEnabled) return m_debugCamera;
    if (m_frontEndCameraInUse) return m_frontEndCamera;
    if (m_viewManager) return m_viewCamera;
    return m_debugCamera;
}

void CameraController::getOrientation(Matrix3& out) const {
    const VoCamera& c = getCurrentCamera();
    out = Matrix3(c.m_left.getXYZ(), c.m_up.getXYZ(), c.m_direction.getXYZ());
}

Matrix4 CameraController::getWorldMatrix() const {
    const VoCamera& c = getCurrentCamera();
    return Matrix4(-c.m_left, c.m_up, -c.m_direction, Vector4(c.m_position.getXYZ(), 1.0f));
}

void CameraController::synchronize() {
    if (m_playerIndex == 0) {
        const unsigned int map = vorn::VoInput2System::s_defaultActionMapHandle;
        if (m_input.isActionHeld(map, vorn::DevInputActions::s_keyRightShift) &&
            m_input.isActionPressed(map, vorn::DevInputActions::s_keyBackspace))
            m_debugControlsActive = !m_debugControlsActive;
    }
    // The free camera's own per-frame flight comes with the developer camera.
    if (m_debugCameraEnabled) return;
    if (m_viewManager) copyCurrentView(m_viewCamera);
}

vorn::VoDispatchAction CameraController::messageCallbackFunc(vorn::VoMessage& message) {
    if (std::strcmp(message.getId(), "VRCameraMessage") != 0) return vorn::dispatchContinue;
    const auto& m = static_cast<const VRCameraMessage&>(message);
    if (m.fovOnly) {
        const float fov = m.fovDegrees * 0.017453292f;
        if (fov > 0.0f && fov <= kTwoPi) m_debugCamera.m_fov = fov;
        return vorn::dispatchContinue;
    }
    if (m.lookAt) {
        const Vector3 target(m.target[0], m.target[1], m.target[2]);
        const Vector3 offset = target - m_debugCamera.m_position.getXYZ();
        if (lengthSqr(offset) > 0.0f) {
            const Vector3 direction = normalize(offset);
            const Vector3 side = cross(Vector3(0.0f, 1.0f, 0.0f), direction);
            // Straight up or down keeps the last left vector.
            const Vector3 left = lengthSqr(side) > 0.0f ? normalize(side) : m_debugCamera.m_left.getXYZ();
            m_debugCamera.m_direction = Vector4(direction);
            m_debugCamera.m_left = Vector4(left);
            m_debugCamera.m_up = Vector4(cross(direction, left));
        }
        return vorn::dispatchContinue;
    }
    if (m.a == 0) {
        if (!m_remoteSequenceActive && m_viewManager) copyCurrentView(m_debugCamera);
        m_remoteSequenceActive = true;
        m_debugCameraEnabled = true;
    }
    if ((m.a == m.b && m.c == m.d - 1) || m.stop) {
        m_remoteSequenceActive = false;
        m_debugCameraEnabled = false;
        m_debugControlsActive = false;
        m_accumulatedYaw = m_accumulatedPitch = m_accumulatedRoll = 0.0f;
    }
    return vorn::dispatchContinue;
}

}  // namespace voRacing
