#pragma once
#include <cstdint>

#include "graphics/VoFrustum.h"
#include "update/VoUpdateable.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoCamera;
}

namespace voRacing {
class CameraController;
class Input2;
class ReplaySystem;
class VehicleSystem;
class ViewManager;
}  // namespace voRacing

namespace game {
struct UpdateTaskFlags;
}

namespace TZK4 {

class Application;
class UpdateTask;
class RenderTask;

namespace SingleThreadedUpdate {

// Stage "Rendering": between frames, while neither task runs, copies what
// the update task produced (cameras, view managers, replay state) to the
// render side and kicks off the render side's work that depends on it.
// Everything that may be absent is tested before use; headless there is no
// game renderer, so only the camera hand-over and the stage's own state run.
class Rendering : public vorn::VoUpdateable {
public:
    // One camera's view for the cloth jobs; distance is the outer radius of
    // the shadow map's cascade 1 in single view and 0 in split screen.
    struct ClothViewData {
        vorn::VoFrustum frustum;
        float distance = 0.0f;
    };
    static constexpr int kMaxClothViews = 2;
    static constexpr int kSplitScreenRenderMode = 3;
    static constexpr int kLoadingScreenRenderMode = 2;
    static constexpr std::uint32_t kFireworksPodHide = 1u << 0;
    static constexpr std::uint32_t kFireworksPodShow = 1u << 1;
    static constexpr std::uint32_t kFireworksDomHide = 1u << 2;
    static constexpr std::uint32_t kFireworksDomShow = 1u << 3;
    static constexpr std::uint32_t kPredictPodiumCamera = 1u << 4;
    // Replay states of slow-motion playback, forwards and backwards.
    static constexpr int kSlowForwardReplayState = 5;
    static constexpr int kSlowBackwardReplayState = 6;

    Rendering(Application* application, UpdateTask* updateTask, RenderTask* renderTask);
    ~Rendering() override;

    void update(const double& dt) override;

    void syncSlowMotion();
    void syncDebugCamera();
    void syncViewManager();
    void syncOrganisms(const double& dt);
    void syncParticleRendering();
    void postSingleThreadedWork(const double& dt);

    // Camera controller 0's camera shows the inside of the car: the
    // interior flag of the view manager's current view, or of the target of
    // a running transition; false without a view manager.
    static bool inInteriorCam(const voRacing::ViewManager* viewManager);

    // The cloth jobs' views of the main scene cameras for a render target of
    // width x height: two in split screen (render mode 3), else one. None for
    // a render target without area.
    static int buildClothViews(const vorn::VoCamera* cameras, int renderMode, float width, float height,
                               float pixelAspect, float cascadeOuterRadius, ClothViewData* views);
    // The frustum planes (left, right, bottom, top, near, far; normals point
    // inside, unit length) of a projection x view matrix.
    static vorn::VoFrustum frustumOf(const Vectormath::Aos::Matrix4& projectionView);
    // What the streaming system takes as the camera: the negated side axis,
    // the up axis, the negated forward axis and the position.
    static Vectormath::Aos::Matrix4 streamingMatrix(const vorn::VoCamera& camera);

    // A replay is shown: the replay system is in neither live play (0)
    // nor its stopped state (7).
    static bool isReplayShown(const voRacing::ReplaySystem* replaySystem);

    // Whether this frame starts a new shot (so last frame's projection must
    // not be used for motion); updates what the next frame compares with.
    bool detectCameraCut(bool inReplay, int replayCameraIndex, int directorShot, bool replayUsesVehicleViews);

    // The developer free camera's link of player `player` (-1: the
    // player's own vehicle) moved one vehicle on or back among `vehicles`.
    static std::int32_t nextCameraLink(std::int32_t link, int vehicles);
    static std::int32_t previousCameraLink(std::int32_t link, int vehicles);

    std::int32_t getCameraLink(int player) const { return player >= 0 && player < 2 ? m_cameraLink[player] : -1; }
    bool wasCameraCut() const { return m_cameraCut; }
    // This frame's views for the cloth jobs (none without a game renderer).
    int getClothViewCount() const { return m_clothViewCount; }
    const ClothViewData& getClothView(int index) const { return m_clothViews[index == 1 ? 1 : 0]; }

    static Rendering* s_stuSystem;

protected:
    // The update side's objects the stage reads; null when absent.
    virtual voRacing::CameraController* getCameraController(int player) const;
    virtual voRacing::VehicleSystem* getVehicleSystem() const;
    virtual voRacing::ReplaySystem* getReplaySystem() const;
    // The update task's flags word, whose one-shot request bits the stage
    // consumes; null without an update task.
    virtual game::UpdateTaskFlags* getUpdateTaskFlags() const;

    // Both tasks have their race updateables: the race's cameras count.
    virtual bool isRaceReady() const;

private:
    [[maybe_unused]] Application* m_application;
    UpdateTask* m_updateTask;
    RenderTask* m_renderTask;
    voRacing::Input2* m_input;
    std::int32_t m_cameraLink[2] = {-1, -1};
    [[maybe_unused]] float m_boostEffectAmount = 0.0f;
    [[maybe_unused]] bool m_lastWhiteOut = false;
    std::int32_t m_lastReplayCameraIndex = -1;
    std::int32_t m_lastDirectorShot = -1;
    bool m_alternateViewActive = false;
    [[maybe_unused]] bool m_scrapeShakeActive = false;
    [[maybe_unused]] bool m_scrapeShakeArmed = false;
    bool m_earlyLodDone = false;
    // Whether the vehicle controls were withheld from each player last frame.
    bool m_controlsWithheld[2] = {false, false};
    bool m_cameraCut = false;
    int m_clothViewCount = 0;
    ClothViewData m_clothViews[kMaxClothViews];
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
