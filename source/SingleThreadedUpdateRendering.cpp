#include "SingleThreadedUpdateRendering.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "GroundCoverPlugin.h"
#include "Input2.h"
#include "OrganismPlugin.h"
#include "RenderTask.h"
#include "Renderer.h"
#include "ReplaySystem.h"
#include "StreamingPlugin.h"
#include "TZK4Lighting.h"
#include "TrackManagerPlugin.h"
#include "UpdateTask.h"
#include "UpdateTaskFlags.h"
#include "Vehicle.h"
#include "VehicleSystem.h"
#include "WeatherFxPlugin.h"
#include "camera_system/CameraController.h"
#include "camera_system/CameraTransition.h"
#include "camera_system/View.h"
#include "camera_system/ViewManager.h"
#include "camera_system/VoCamera.h"
#include "debug/DevInputSystem.h"
#include "render/CameraPlugin.h"
#include "render/VoRenderer.h"
#include "voracing_damage_manager.h"

using namespace Vectormath::Aos;

namespace TZK4 {
namespace SingleThreadedUpdate {

namespace {

// The view a manager shows: its current view, or the selected alternate.
const voRacing::View* effectiveView(const voRacing::ViewManager& manager) { return manager.getCurrentView(); }

// The game's flag word for "vehicles are being loaded": no vehicle LODs then.
constexpr int kVehicleLoadingFlags = 32;

}  // namespace

Rendering* Rendering::s_stuSystem = nullptr;

Rendering::Rendering(Application* application, UpdateTask* updateTask, RenderTask* renderTask)
    : m_application(application),
      m_updateTask(updateTask),
      m_renderTask(renderTask),
      // The application hands one input object to both tasks.
      m_input(renderTask ? renderTask->getInput() : nullptr) {
    TZK4Lighting::getInstance().setUpdateTask(updateTask);
    s_stuSystem = this;
}

Rendering::~Rendering() {
    if (s_stuSystem == this) s_stuSystem = nullptr;
    // The plug-in outlives the stage; the update task it was given may not.
    TZK4Lighting& lighting = TZK4Lighting::getInstance();
    if (m_updateTask && lighting.getUpdateTask() == m_updateTask) lighting.setUpdateTask(nullptr);
}

voRacing::CameraController* Rendering::getCameraController(int player) const {
    return m_updateTask ? m_updateTask->getCameraController(player) : nullptr;
}

voRacing::VehicleSystem* Rendering::getVehicleSystem() const {
    return m_updateTask ? m_updateTask->getVehicleSystem() : nullptr;
}

voRacing::ReplaySystem* Rendering::getReplaySystem() const {
    return m_updateTask ? m_updateTask->getReplaySystem() : nullptr;
}

bool Rendering::isReplayShown(const voRacing::ReplaySystem* replaySystem) {
    if (!replaySystem) return false;
    const int state = replaySystem->getState();
    return state != voRacing::ReplaySystem::kStateLive && state != voRacing::ReplaySystem::kStateInitial;
}

game::UpdateTaskFlags* Rendering::getUpdateTaskFlags() const {
    // The stage runs while the update task is idle: the word is ours to
    // clear until the next update starts.
    return m_updateTask ? const_cast<game::UpdateTaskFlags*>(&m_updateTask->getUpdateTaskFlags()) : nullptr;
}

bool Rendering::isRaceReady() const {
    return m_updateTask && m_updateTask->areRaceUpdateablesRegistered() &&
           m_updateTask->areRenderTaskRaceUpdateablesReady();
}

void Rendering::update(const double& dt) {
    syncSlowMotion();
    syncDebugCamera();
    syncViewManager();
    syncOrganisms(dt);

    Renderer* renderer = m_renderTask ? m_renderTask->getRenderer() : nullptr;
    if (renderer) {
        // Frustums on the stack: nothing is allocated per frame.
        const voRacing::CameraPlugin& cameras = voRacing::CameraPlugin::getInstance();
        const vorn::VoCamera slots[kMaxClothViews] = {cameras.getMainSceneCamera(0), cameras.getMainSceneCamera(1)};
        m_clothViewCount = buildClothViews(slots, renderer->getRenderMode(),
                                           static_cast<float>(renderer->getRenderTargetWidth()),
                                           static_cast<float>(renderer->getRenderTargetHeight()),
                                           renderer->getPixelAspect(), renderer->getCascadeOuterRadius(1),
                                           m_clothViews);
    }

    // While vehicles load there are no vehicle levels of detail to work out.
    if (!m_updateTask || m_updateTask->getUpdateFlags1() != kVehicleLoadingFlags) m_earlyLodDone = false;

    syncParticleRendering();
    postSingleThreadedWork(dt);
}

void Rendering::syncSlowMotion() {
    // Slow motion shows every step of the damage, so the damage manager
    // updates in full for the next frames too.
    const voRacing::ReplaySystem* replay = getReplaySystem();
    if (!replay) return;
    const int state = replay->getState();
    if (state != kSlowForwardReplayState && state != kSlowBackwardReplayState) return;
    if (voRacing::DamageManager* damage = voRacing::DamageManagerPlugin::getInstance().getDamageManager())
        damage->setToFullUpdateForAtLeastThisManyFrames(2);
}

std::int32_t Rendering::nextCameraLink(std::int32_t link, int vehicles) {
    if (vehicles <= 0) return -1;
    return link >= vehicles - 1 ? -1 : link + 1;
}

std::int32_t Rendering::previousCameraLink(std::int32_t link, int vehicles) {
    if (vehicles <= 0) return -1;
    return link <= -1 ? vehicles - 1 : link - 1;
}

void Rendering::syncDebugCamera() {
    voRacing::VehicleSystem* vehicles = getVehicleSystem();
    const int players = vehicles ? std::min(vehicles->getPlayerCount(), 2) : 0;
    for (int i = 0; i < players; ++i) {
        voRacing::CameraController* controller = getCameraController(i);
        if (!controller) continue;
        // The free camera is never linked to the vehicle while it flies.
        const bool withheld = controller->m_debugCameraEnabled || !controller->getViewManager();

        if (m_input) {
            const int count = static_cast<int>(vehicles->getVehicles().size());
            const unsigned int map = vorn::VoInput2System::s_defaultActionMapHandle;
            const vorn::VoInput2NameId& next =
                i == 0 ? vorn::DevInputActions::s_keyPageDown : vorn::DevInputActions::s_keyEnd;
            const vorn::VoInput2NameId& previous =
                i == 0 ? vorn::DevInputActions::s_keyPageUp : vorn::DevInputActions::s_keyHome;
            if (m_input->isActionPressed(map, next, 255)) m_cameraLink[i] = nextCameraLink(m_cameraLink[i], count);
            if (m_input->isActionPressed(map, previous, 255))
                m_cameraLink[i] = previousCameraLink(m_cameraLink[i], count);
        }
        if (voRacing::Vehicle* vehicle = vehicles->getWritablePlayerVehicle(i))
            if (m_renderTask) m_renderTask->getFlatteningSystem().updateVehicleDetails(*vehicle);
        // Vehicle controllers and the free camera's link matrix come with
        // the vehicles' controls and the free camera.
        m_controlsWithheld[i] = withheld;
        controller->synchronize();
    }

    // The front-end camera is the renderer's to ask for; without one the
    // controller shows its own cameras.
    if (voRacing::CameraController* first = getCameraController(0)) first->m_frontEndCameraInUse = false;
}

void Rendering::syncViewManager() {
    voRacing::CameraController* first = getCameraController(0);
    voRacing::VehicleSystem* vehicles = getVehicleSystem();
    const int players = vehicles ? vehicles->getPlayerCount() : 0;
    // Without replays nobody spectates.
    const bool spectating = false;
    voRacing::CameraPlugin& cameras = voRacing::CameraPlugin::getInstance();

    if (first && isRaceReady() && !(players <= 0 && !spectating && !first->m_frontEndCameraInUse)) {
        // Split-screen sessions come with the career manager; single view.
        cameras.setMainSceneCamera(first->getCurrentCamera(), 0);
        if (!(players <= 0 && !spectating)) {
            if (const voRacing::ViewManager* manager = first->getViewManager()) {
                vorn::VoCamera companion;
                effectiveView(*manager)->copyDataToCamera(companion);
                cameras.setMainSceneCamera(companion, 1);
            }
        }
    }
    if (first && m_renderTask) m_renderTask->setCurrentCamera(first->getCurrentCamera());
    // Plugins look through the renderer's main camera during the render frame.
    if (vorn::Render::VoRenderer* renderer = m_renderTask ? m_renderTask->getPluginRenderer() : nullptr)
        renderer->setMainCamera(cameras.getMainSceneCamera(0));
}

void Rendering::syncOrganisms(const double&) {
    // The crowd's cloth, state and audio come with the crowd system.
}

void Rendering::syncParticleRendering() {
    // The particle job and the particle managers exist only with a render
    // interface; headless there is nothing to wait for.
}

bool Rendering::inInteriorCam(const voRacing::ViewManager* viewManager) {
    if (!viewManager) return false;
    if (viewManager->areTransitionsEnabled() && viewManager->isInTransition())
        if (const voRacing::View* target = viewManager->getTransition().getTargetViewPointer())
            return target->m_interior;
    return effectiveView(*viewManager)->m_interior;
}

vorn::VoFrustum Rendering::frustumOf(const Matrix4& m) {
    // Rows of the clip matrix; each plane is row 3 plus or minus a row
    // (clip space -w <= x, y, z <= w).
    const Vector4 r0(m.getElem(0, 0), m.getElem(1, 0), m.getElem(2, 0), m.getElem(3, 0));
    const Vector4 r1(m.getElem(0, 1), m.getElem(1, 1), m.getElem(2, 1), m.getElem(3, 1));
    const Vector4 r2(m.getElem(0, 2), m.getElem(1, 2), m.getElem(2, 2), m.getElem(3, 2));
    const Vector4 r3(m.getElem(0, 3), m.getElem(1, 3), m.getElem(2, 3), m.getElem(3, 3));
    const Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    vorn::VoFrustum frustum;
    for (int i = 0; i < 6; ++i) {
        const float norm = length(raw[i].getXYZ());
        frustum.planes[i] = norm > 0.0f ? raw[i] / norm : raw[i];
    }
    return frustum;
}

int Rendering::buildClothViews(const vorn::VoCamera* cameras, int renderMode, float width, float height,
                               float pixelAspect, float cascadeOuterRadius, ClothViewData* views) {
    const float larger = std::max(width, height);
    const float smaller = std::min(width, height);
    // A render target without area has no views (and no division by zero).
    if (!(smaller > 0.0f) || !std::isfinite(larger) || !(pixelAspect > 0.0f)) return 0;
    const float aspect = larger / smaller * pixelAspect;
    const bool split = renderMode == kSplitScreenRenderMode;
    const int count = split ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        const vorn::VoCamera& camera = cameras[i];
        const Point3 eye(camera.m_position.getXYZ());
        const Matrix4 projection = Matrix4::perspective(camera.m_fov, split ? 2.0f * aspect : aspect,
                                                        camera.m_near, camera.m_far);
        const Matrix4 view = Matrix4::lookAt(eye, eye + camera.m_direction.getXYZ(), camera.m_up.getXYZ());
        views[i].frustum = frustumOf(projection * view);
        views[i].distance = split ? 0.0f : cascadeOuterRadius;
    }
    return count;
}

Matrix4 Rendering::streamingMatrix(const vorn::VoCamera& camera) {
    return Matrix4(Vector4(-camera.m_left.getXYZ(), 0.0f), Vector4(camera.m_up.getXYZ(), 0.0f),
                   Vector4(-camera.m_direction.getXYZ(), 0.0f), Vector4(camera.m_position.getXYZ(), 1.0f));
}

bool Rendering::detectCameraCut(bool inReplay, int replayCameraIndex, int directorShot,
                                bool replayUsesVehicleViews) {
    bool cut = false;
    const voRacing::CameraController* first = getCameraController(0);
    const voRacing::ViewManager* manager = first ? first->getViewManager() : nullptr;
    if (manager) {
        if (manager->isAlternateActive() != m_alternateViewActive) {
            m_alternateViewActive = manager->isAlternateActive();
            cut = true;
        }
        if (manager->areTransitionsEnabled() && manager->isInTransition()) {
            if (const voRacing::View* target = manager->getTransition().getTargetViewPointer()) {
                const char* ident = target->getIdentifier();
                if (strcasecmp(ident, "head-cam") == 0 || strcasecmp(ident, "chase_close") == 0) cut = true;
            }
        }
    }
    if (inReplay) {
        bool changed = false;
        if (replayCameraIndex != m_lastReplayCameraIndex) {
            changed = true;
        } else if (directorShot != m_lastDirectorShot) {
            changed = true;
        }
        m_lastReplayCameraIndex = replayCameraIndex;
        m_lastDirectorShot = directorShot;
        if (changed) {
            game::GroundCoverPlugin::getInstance().requestRefresh();
            if (!replayUsesVehicleViews) cut = true;
        }
    } else {
        m_lastReplayCameraIndex = -1;
        m_lastDirectorShot = -1;
    }
    return cut;
}

void Rendering::postSingleThreadedWork(const double&) {
    voRacing::StreamingPlugin::getInstance().updateCamera(
        streamingMatrix(voRacing::CameraPlugin::getInstance().getMainSceneCamera(0)));

    if (game::UpdateTaskFlags* flags = getUpdateTaskFlags()) {
        // One-shot requests: the podium grid and the fireworks ornaments come
        // with track scenery, so each request is consumed unanswered.
        flags->m_flags &= static_cast<std::uint16_t>(
            ~(kPredictPodiumCamera | kFireworksPodHide | kFireworksPodShow | kFireworksDomHide | kFireworksDomShow));
    }

    const bool inReplay = isReplayShown(getReplaySystem());
    if (Renderer* renderer = m_renderTask ? m_renderTask->getRenderer() : nullptr) renderer->setInReplay(inReplay);
    voRacing::WeatherFxPlugin::getInstance().setInReplay(inReplay);
    game::TrackManagerPlugin::getInstance().setInReplay(inReplay);
    // The replay camera system keeps no current camera index and there is
    // no replay director yet, so a replay frame brings no new shot.
    m_cameraCut = detectCameraCut(inReplay, -1, -1, false);

    // The crowd counts as seen in replay unless the camera rides a car.
    if (const voRacing::CameraController* first = getCameraController(0)) {
        const voRacing::ViewManager* manager = first->getViewManager();
        const bool sourceView = manager && effectiveView(*manager)->getSource();
        const bool crowdInReplay =
            !sourceView || inReplay || first->m_debugCameraEnabled || !manager;
        game::OrganismPlugin::getInstance().setInReplay(crowdInReplay);
    }
}

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
