// The "Rendering" stage: the camera hand-over from the update side to the
// render side, the cloth jobs' frustums (checked against glm's projection),
// interior and cut detection, the developer camera link and the one-shot
// request bits, with the tasks built as the application builds them.

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ApplicationMessages.h"
#include "GroundCoverPlugin.h"
#include "OrganismPlugin.h"
#include "ReplaySystem.h"
#include "SingleThreadedUpdateRendering.h"
#include "StreamingPlugin.h"
#include "TaskTestSupport.h"
#include "TZK4Lighting.h"
#include "TrackManagerPlugin.h"
#include "UpdateTaskFlags.h"
#include "VehicleSystem.h"
#include "WeatherFxPlugin.h"
#include "camera_system/CameraController.h"
#include "camera_system/ReplayCameraSystem.h"
#include "core/memory/VoMemoryHeap.h"
#include "external/voracing/source/camera_system/ViewTestSupport.h"
#include "physics_vehicle/Car.h"
#include "render/CameraPlugin.h"
#include "render/VoRenderer.h"
#include "update/VoUpdateManager.h"
#include "voracing_damage_manager.h"

using TZK4::SingleThreadedUpdate::Rendering;
using namespace Vectormath::Aos;

namespace {

// The stage over update-side objects the test owns.
class Stage : public Rendering {
public:
    Stage(TZK4::UpdateTask* updateTask, TZK4::RenderTask* renderTask) : Rendering(nullptr, updateTask, renderTask) {}
    voRacing::CameraController* controllers[2] = {nullptr, nullptr};
    voRacing::VehicleSystem* vehicles = nullptr;
    game::UpdateTaskFlags* flags = nullptr;
    voRacing::ReplaySystem* replay = nullptr;
    bool raceReady = true;

protected:
    voRacing::CameraController* getCameraController(int player) const override {
        return player >= 0 && player < 2 ? controllers[player] : nullptr;
    }
    voRacing::VehicleSystem* getVehicleSystem() const override { return vehicles; }
    game::UpdateTaskFlags* getUpdateTaskFlags() const override { return flags; }
    voRacing::ReplaySystem* getReplaySystem() const override { return replay; }
    bool isRaceReady() const override { return raceReady; }
};

vorn::VoCamera cameraAt(float x, float y, float z, Vector3 forward, Vector3 up, float fov) {
    vorn::VoCamera camera;
    forward = normalize(forward);
    up = normalize(up);
    camera.m_direction = Vector4(forward, 0.0f);
    camera.m_up = Vector4(up, 0.0f);
    camera.m_left = Vector4(cross(up, forward), 0.0f);
    camera.m_position = Vector4(x, y, z, 1.0f);
    camera.m_fov = fov;
    camera.m_near = 0.5f;
    camera.m_far = 300.0f;
    return camera;
}

bool insideFrustum(const vorn::VoFrustum& frustum, const glm::vec3& p) {
    for (const Vector4& plane : frustum.planes)
        if (dot(plane, Vector4(p.x, p.y, p.z, 1.0f)) < 0.0f) return false;
    return true;
}

// glm's view of the same camera: is the point inside the clip volume?
bool insideGlm(const vorn::VoCamera& camera, float aspect, const glm::vec3& p) {
    const glm::vec3 eye(camera.m_position.getX(), camera.m_position.getY(), camera.m_position.getZ());
    const glm::vec3 forward(camera.m_direction.getX(), camera.m_direction.getY(), camera.m_direction.getZ());
    const glm::vec3 up(camera.m_up.getX(), camera.m_up.getY(), camera.m_up.getZ());
    const glm::mat4 clip = glm::perspectiveRH_NO(camera.m_fov, aspect, camera.m_near, camera.m_far) *
                           glm::lookAtRH(eye, eye + forward, up);
    const glm::vec4 c = clip * glm::vec4(p, 1.0f);
    return std::fabs(c.x) <= c.w && std::fabs(c.y) <= c.w && std::fabs(c.z) <= c.w;
}

// Points on a lattice around the camera, kept only when they lie clearly
// inside or outside glm's volume (the frustum's edges are not compared).
template <class F>
void forLatticePoints(const vorn::VoCamera& camera, float aspect, F check) {
    const glm::vec3 eye(camera.m_position.getX(), camera.m_position.getY(), camera.m_position.getZ());
    for (float x = -60.0f; x <= 60.0f; x += 7.5f)
        for (float y = -60.0f; y <= 60.0f; y += 7.5f)
            for (float z = -400.0f; z <= 400.0f; z += 9.0f) {
                const glm::vec3 p = eye + glm::vec3(x, y, z);
                const glm::vec3 jitter[2] = {p * 1.002f, p * 0.998f};
                const bool inside = insideGlm(camera, aspect, p);
                if (insideGlm(camera, aspect, jitter[0] + glm::vec3(0.3f)) != inside ||
                    insideGlm(camera, aspect, jitter[1] - glm::vec3(0.3f)) != inside)
                    continue;
                check(p, inside);
            }
}

}  // namespace

TEST(RenderingClothViews, FrustumsMatchGlmsProjectionInSingleViewAndSplitScreen) {
    const vorn::VoCamera cameras[2] = {cameraAt(3.0f, 2.0f, -5.0f, Vector3(0.3f, -0.1f, -1.0f), Vector3(0, 1, 0), 1.2f),
                                       cameraAt(-40.0f, 8.0f, 12.0f, Vector3(1.0f, 0.0f, 0.2f),
                                                Vector3(0.1f, 1.0f, 0.0f), 0.8f)};
    struct Case {
        int mode;
        float width, height, pixelAspect;
        int views;
        float aspect;  // of each view
        float distance;
    };
    const Case cases[] = {
        {0, 1920.0f, 1080.0f, 1.0f, 1, 1920.0f / 1080.0f, 55.0f},
        {0, 1080.0f, 1920.0f, 1.0f, 1, 1920.0f / 1080.0f, 55.0f},  // portrait: larger over smaller
        {1, 1280.0f, 1024.0f, 1.25f, 1, 1280.0f / 1024.0f * 1.25f, 55.0f},
        {3, 1920.0f, 1080.0f, 1.0f, 2, 2.0f * 1920.0f / 1080.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.width << "x" << c.height);
        Rendering::ClothViewData views[2];
        ASSERT_EQ(Rendering::buildClothViews(cameras, c.mode, c.width, c.height, c.pixelAspect, 55.0f, views),
                  c.views);
        for (int v = 0; v < c.views; ++v) {
            EXPECT_EQ(views[v].distance, c.distance);
            int inside = 0, outside = 0;
            forLatticePoints(cameras[v], c.aspect, [&](const glm::vec3& p, bool expected) {
                EXPECT_EQ(insideFrustum(views[v].frustum, p), expected) << p.x << " " << p.y << " " << p.z;
                (expected ? inside : outside)++;
            });
            EXPECT_GT(inside, 20);
            EXPECT_GT(outside, 20);
        }
    }
}

TEST(RenderingClothViews, ARenderTargetWithoutAreaGivesNoViews) {
    const vorn::VoCamera cameras[2];
    Rendering::ClothViewData views[2];
    const float sizes[][2] = {{0.0f, 1080.0f}, {1920.0f, 0.0f}, {0.0f, 0.0f}, {NAN, 720.0f}, {-5.0f, 720.0f}};
    for (const auto& size : sizes)
        for (int mode : {0, 3})
            EXPECT_EQ(Rendering::buildClothViews(cameras, mode, size[0], size[1], 1.0f, 10.0f, views), 0)
                << size[0] << "x" << size[1];
}

TEST(RenderingCamera, TheStreamingMatrixIsTheNegatedSideTheUpTheNegatedForwardAndThePosition) {
    const vorn::VoCamera camera = cameraAt(4.0f, 5.0f, 6.0f, Vector3(0, 0, -1), Vector3(0, 1, 0), 1.0f);
    const Matrix4 m = Rendering::streamingMatrix(camera);
    // A camera looking down -z with y up has the identity rotation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(m.getElem(c, r), c == r ? 1.0f : 0.0f) << c << r;
    EXPECT_EQ(m.getElem(3, 0), 4.0f);
    EXPECT_EQ(m.getElem(3, 1), 5.0f);
    EXPECT_EQ(m.getElem(3, 2), 6.0f);
    EXPECT_EQ(m.getElem(3, 3), 1.0f);
}

TEST(RenderingCamera, LinkKeysWrapThroughTheOwnVehicle) {
    struct Case {
        std::int32_t from;
        int vehicles;
        std::int32_t next, previous;
    };
    const Case cases[] = {
        {-1, 3, 0, 2},   // from the own vehicle back to the last one
        {2, 3, -1, 1},   // past the last one to the own vehicle
        {0, 3, 1, -1},
        {-1, 0, -1, -1}, // no vehicles: always the own one
        {5, 3, -1, 4},   // a link left from a race with more vehicles
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rendering::nextCameraLink(c.from, c.vehicles), c.next) << c.from << "/" << c.vehicles;
        EXPECT_EQ(Rendering::previousCameraLink(c.from, c.vehicles), c.previous) << c.from << "/" << c.vehicles;
    }
}

namespace {

// One player's car with a view manager and a camera controller.
struct Player {
    explicit Player(vorn::VoUpdateManager& updates) : controller(camtest::viewPool(), input, updates, nullptr, 0) {
        physicsCar.m_body = &body;
        viewable.setVehicle(vehicle);
        for (const char* ident : {"chase_far", "chase_close", "head-cam", "reverse"})
            views.appendView(camtest::newView(ident, &viewable));
        views.selectInitialView();
        controller.setViewManager(&views);
    }
    void moveTo(float z) {
        body.worldMatrix.setCol3(Vector4(0.0f, 0.0f, z, 1.0f));
        viewable.clearCache();
        vehicle.getViewable().clearCache();  // as the update side does each frame
        voRacing::ViewUpdateInfo info = voRacing::ViewUpdateInfo::Invalid;
        info.timeStep = 0.016f;
        views.update(info);
        const double dt = 0.016;
        controller.update(dt);
    }

    voRacing::Input2 input{camtest::viewPool(), false};
    vorn::vehiclePhysics::RigidBody body;
    vorn::vehiclePhysics::Car physicsCar;
    voRacing::Vehicle vehicle{&physicsCar};
    voRacing::Viewable viewable;
    voRacing::ViewManager views{camtest::viewPool()};
    voRacing::CameraController controller;
};

}  // namespace

TEST(RenderingCamera, InteriorIsTheCurrentViewsOrTheTransitionTargets) {
    vorn::VoUpdateManager updates;
    Player player(updates);
    EXPECT_FALSE(Rendering::inInteriorCam(nullptr));
    player.views.getView("head-cam")->m_interior = true;
    EXPECT_FALSE(Rendering::inInteriorCam(&player.views));

    // An alternate of the current view that shows the interior counts.
    player.views.getView(0)->m_alternates[0] = player.views.getView("head-cam");
    player.views.setAlternateView(true, 0);
    EXPECT_TRUE(Rendering::inInteriorCam(&player.views));
    player.views.setAlternateView(false, 0);

    // While a blended change runs, its target decides.
    player.views.setTransitionsEnabled(true);
    player.views.getView(0)->m_transitionType = 1;
    player.views.getView(0)->m_transitionDuration = 1.0f;
    player.views.beginTransition(player.views.indexOf("head-cam"), false);
    ASSERT_TRUE(player.views.isInTransition());
    EXPECT_TRUE(Rendering::inInteriorCam(&player.views));
    // Without transitions allowed the target does not count.
    player.views.setTransitionsEnabled(false);
    EXPECT_FALSE(Rendering::inInteriorCam(&player.views));
}

TEST(RenderingCamera, CutsOnAlternateChangesCloseTransitionsAndNewReplayShots) {
    vorn::VoUpdateManager updates;
    Player player(updates);
    Stage stage(nullptr, nullptr);
    EXPECT_FALSE(stage.detectCameraCut(false, -1, -1, false));  // no controller
    stage.controllers[0] = &player.controller;
    EXPECT_FALSE(stage.detectCameraCut(false, -1, -1, false));

    player.views.setAlternateView(true, 0);
    EXPECT_TRUE(stage.detectCameraCut(false, -1, -1, false));
    EXPECT_FALSE(stage.detectCameraCut(false, -1, -1, false));  // still showing it: no new cut
    player.views.setAlternateView(false, 0);
    EXPECT_TRUE(stage.detectCameraCut(false, -1, -1, false));

    // A blended change towards the close chase view cuts (compared without case).
    player.views.setTransitionsEnabled(true);
    player.views.getView(0)->m_transitionType = 1;
    player.views.getView(0)->m_transitionDuration = 1.0f;
    player.views.getView("chase_close")->setIdentifier("Chase_Close");
    player.views.beginTransition(1, false);
    ASSERT_TRUE(player.views.isInTransition());
    EXPECT_TRUE(stage.detectCameraCut(false, -1, -1, false));
    player.views.endTransition();

    // Replay: the first frame with a camera is a change; the same camera and
    // shot is not; a new director shot is; the vehicle views never cut.
    struct Frame {
        bool inReplay;
        int camera, shot;
        bool vehicleViews, cut;
    };
    game::GroundCoverPlugin::getInstance().clearRefreshRequest();
    EXPECT_FALSE(stage.detectCameraCut(true, 2, -1, true));  // vehicle views: no cut
    EXPECT_TRUE(game::GroundCoverPlugin::getInstance().isRefreshRequested());  // but a new shot
    game::GroundCoverPlugin::getInstance().clearRefreshRequest();
    EXPECT_FALSE(stage.detectCameraCut(false, -1, -1, false));
    const Frame frames[] = {
        {true, 4, 0, false, true},  {true, 4, 0, false, false}, {true, 4, 1, false, true},
        {true, 5, 1, true, false},  {false, -1, -1, false, false},
        {true, 5, 1, false, true},  // leaving the replay forgot the last camera
    };
    for (const Frame& f : frames)
        EXPECT_EQ(stage.detectCameraCut(f.inReplay, f.camera, f.shot, f.vehicleViews), f.cut)
            << f.inReplay << " " << f.camera << " " << f.shot;
}

namespace {

struct RenderingStage : ::testing::Test {
    void SetUp() override {
        renderTask = services.makeRenderTask(services.render);
        ASSERT_TRUE(renderTask->initialise());
        vehicles.addVehicle(player.vehicle);
        vehicles.addPlayerVehicle(player.vehicle);
        stage = std::make_unique<Stage>(nullptr, renderTask.get());
        stage->controllers[0] = &player.controller;
        stage->vehicles = &vehicles;
        stage->flags = &flags;
        stages.registerUpdateable(*stage, 8, "Rendering", 42, 1);
        stages.setUpdateFlags2(1);
    }
    void TearDown() override {
        stages.deregisterUpdateable(*stage);
        renderTask->cleanup();
    }
    void frame(int mode) {
        stages.setUpdateFlags1(mode);
        stages.update(0.016);
    }

    tasktest::TaskServices services;
    std::unique_ptr<TZK4::RenderTask> renderTask;
    vorn::VoUpdateManager playerUpdates;
    Player player{playerUpdates};
    voRacing::VehicleSystem vehicles;
    game::UpdateTaskFlags flags;
    std::unique_ptr<Stage> stage;
    vorn::VoUpdateManager stages;
};

}  // namespace

TEST_F(RenderingStage, RaceFramesHandTheControllersCameraToTheRenderSide) {
    voRacing::CameraPlugin& cameras = voRacing::CameraPlugin::getInstance();
    cameras.setMainSceneCamera(vorn::VoCamera(), 0);
    player.moveTo(40.0f);
    frame(1);  // the front end: the stage does not run
    EXPECT_EQ(cameras.getMainSceneCamera(0).m_position.getZ(), 0.0f);

    for (int mode : {2, 8}) {  // race, replay
        player.moveTo(mode == 2 ? 50.0f : 60.0f);
        frame(mode);
        const float z = player.controller.getCurrentCamera().m_position.getZ();
        EXPECT_EQ(cameras.getMainSceneCamera(0).m_position.getZ(), z);
        EXPECT_EQ(renderTask->getCurrentCamera()->m_position.getZ(), z);
        ASSERT_NE(renderTask->getPluginRenderer(), nullptr);
        EXPECT_EQ(renderTask->getPluginRenderer()->getMainCamera().m_position.getZ(), z);  // what plugins read
        // The companion slot carries the current view's own state.
        vorn::VoCamera view;
        player.views.getCurrentView()->copyDataToCamera(view);
        EXPECT_EQ(cameras.getMainSceneCamera(1).m_position.getZ(), view.m_position.getZ());
        EXPECT_EQ(voRacing::StreamingPlugin::getInstance().getCamera().getCol3().getZ(), z);
        // The ground cover flattens under the player's car where it is now.
        const auto* flattened = renderTask->getFlatteningSystem().findVehicle(player.vehicle);
        ASSERT_NE(flattened, nullptr);
        EXPECT_EQ(flattened->position[2], mode == 2 ? 50.0f : 60.0f);
    }

    // A camera riding the car: the crowd is live; the free camera: not.
    EXPECT_FALSE(game::OrganismPlugin::getInstance().isInReplay());
    player.controller.m_debugCameraEnabled = true;
    frame(2);
    EXPECT_TRUE(game::OrganismPlugin::getInstance().isInReplay());
    player.controller.m_debugCameraEnabled = false;
    EXPECT_FALSE(game::TrackManagerPlugin::getInstance().isInReplay());

    // Before the race's updateables are in, the render side keeps its cameras.
    stage->raceReady = false;
    player.moveTo(70.0f);
    frame(2);
    EXPECT_NE(cameras.getMainSceneCamera(0).m_position.getZ(), player.controller.getCurrentCamera().m_position.getZ());
    EXPECT_EQ(renderTask->getCurrentCamera()->m_position.getZ(), player.controller.getCurrentCamera().m_position.getZ());
}

// The replay system's state decides whether the render side shows a
// replay; slow motion keeps the damage manager on full updates.
TEST_F(RenderingStage, TheReplayStateReachesTheRenderSide) {
    std::vector<unsigned char> memory(256 * 1024);
    vorn::VoMemoryHeap heap(memory.data(), memory.size(), vorn::VoMemoryHeap::VoHeapInitialiser("replay", 32));
    voRacing::ReplayCameraSystem replayCameras;
    voRacing::ReplaySystem replay(heap, 1024u, "replay", nullptr, replayCameras, "no such broadcaster", 4096ull,
                                  true, 4096ull, heap, heap);
    stage->replay = &replay;
    voRacing::DamageManager damage;
    voRacing::DamageManagerPlugin::getInstance().setDamageManager(&damage);
    const struct {
        int state;
        bool shown;
        int fullUpdateFrames;
    } cases[] = {{7, false, 0}, {0, false, 0}, {1, true, 0}, {5, true, 2}, {6, true, 2}, {3, true, 2}};
    for (const auto& c : cases) {
        replay.setState(c.state);
        frame(c.shown ? 8 : 2);
        EXPECT_EQ(game::TrackManagerPlugin::getInstance().isInReplay(), c.shown) << c.state;
        EXPECT_EQ(voRacing::WeatherFxPlugin::getInstance().isInReplay(), c.shown) << c.state;
        // A camera riding the car shows the crowd live unless a replay is on.
        EXPECT_EQ(game::OrganismPlugin::getInstance().isInReplay(), c.shown) << c.state;
        EXPECT_EQ(damage.getFullUpdateFrames(), c.fullUpdateFrames) << c.state;
        // No replay camera index yet: a replay frame is no new shot.
        EXPECT_FALSE(stage->wasCameraCut()) << c.state;
    }
    voRacing::DamageManagerPlugin::getInstance().setDamageManager(nullptr);
    stage->replay = nullptr;
    frame(2);
    EXPECT_FALSE(voRacing::WeatherFxPlugin::getInstance().isInReplay());
}

TEST_F(RenderingStage, OneShotRequestsAreConsumedAndOtherBitsKept) {
    flags.m_flags = game::UpdateTaskFlags::kHasFocus | game::UpdateTaskFlags::kRaceRegistered | 0x1F | 0x60;
    frame(2);
    EXPECT_EQ(flags.m_flags, game::UpdateTaskFlags::kHasFocus | game::UpdateTaskFlags::kRaceRegistered | 0x60);
}

TEST_F(RenderingStage, NoCameraControllerOrUpdateTaskIsNotAFault) {
    std::unique_ptr<TZK4::UpdateTask> updateTask = services.makeUpdateTask(services.update);
    Rendering withUpdateTask(nullptr, updateTask.get(), nullptr);
    EXPECT_EQ(TZK4::TZK4Lighting::getInstance().getUpdateTask(), updateTask.get());  // for its own queries
    Rendering alone(nullptr, nullptr, nullptr);
    const double dt = 0.016;
    alone.update(dt);
    EXPECT_EQ(Rendering::s_stuSystem, &alone);
    EXPECT_EQ(alone.getClothViewCount(), 0);  // no game renderer headless
}

// The lighting plug-in lives for the process; the update task it was given
// goes with the stage, so it must not keep asking it afterwards.
TEST_F(RenderingStage, AStageThatEndsTakesItsUpdateTaskBackFromTheLightingPlugin) {
    std::unique_ptr<TZK4::UpdateTask> updateTask = services.makeUpdateTask(services.update);
    {
        Rendering stage(nullptr, updateTask.get(), nullptr);
        ASSERT_EQ(TZK4::TZK4Lighting::getInstance().getUpdateTask(), updateTask.get());
    }
    EXPECT_EQ(TZK4::TZK4Lighting::getInstance().getUpdateTask(), nullptr);
    EXPECT_EQ(Rendering::s_stuSystem, nullptr);
}

// The frame loop's shape with the application's flag word forced to 2: the
// update thread moves the car and steps the view manager and the controller;
// then, while it waits, the WinMain side runs the single-threaded stages
// ("Rendering" reads the controller and its view manager) and the render
// task's frame; meanwhile another thread posts to "render_task". Under
// ThreadSanitizer this must report nothing.
TEST_F(RenderingStage, UpdateThreadAndRenderingTakeTurnsWhileOthersPostToTheRenderTask) {
    std::mutex lock;
    std::condition_variable turn;
    bool renderTurn = false;
    constexpr int kFrames = 200;
    std::atomic<bool> stopPosting{false};
    std::atomic<int> posted{0};
    float seen[kFrames] = {};

    std::thread update([&] {
        for (int i = 0; i < kFrames; ++i) {
            std::unique_lock<std::mutex> hold(lock);
            turn.wait(hold, [&] { return !renderTurn; });
            player.moveTo(static_cast<float>(i));
            renderTurn = true;
            turn.notify_all();
        }
    });
    std::thread poster([&] {
        vorn::VoMessageQueueHandle queue("render_task");
        while (!stopPosting.load()) {
            if (queue.it() && queue.it()->push(TZK4::RenderMessage::Fence()) == vorn::VO_EOK) ++posted;
            std::this_thread::yield();
        }
    });
    // The posts overlap the frames: the first frame waits for the first post.
    while (posted.load() == 0) std::this_thread::yield();
    for (int i = 0; i < kFrames; ++i) {
        std::unique_lock<std::mutex> hold(lock);
        turn.wait(hold, [&] { return renderTurn; });
        frame(2);
        seen[i] = voRacing::CameraPlugin::getInstance().getMainSceneCamera(0).m_position.getZ();
        renderTask->setUpdateFlags2(1);
        renderTask->startUpdate(0.016, false);
        renderTask->update();
        renderTask->waitUntilUpdateComplete();
        renderTurn = false;
        turn.notify_all();
    }
    update.join();
    stopPosting = true;
    poster.join();
    // Each frame's render side saw that frame's car, six metres behind it.
    for (int i = 0; i < kFrames; ++i) ASSERT_FLOAT_EQ(seen[i], static_cast<float>(i) - 6.0f) << i;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                          void (*)(const volatile void*));
namespace {
thread_local bool tCounting = false;
std::atomic<long> gStageAllocations{0};
void countMalloc(const volatile void*, std::size_t) {
    if (tCounting) gStageAllocations.fetch_add(1, std::memory_order_relaxed);
}
void ignoreFree(const volatile void*) {}
}  // namespace

// Race frames of the stage take nothing from the general allocators.
TEST_F(RenderingStage, RaceFramesAllocateNothing) {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&countMalloc, &ignoreFree) != 0;
    ASSERT_TRUE(installed);
    frame(2);  // process-wide plug-ins are made on first use
    gStageAllocations = 0;
    tCounting = true;
    for (int i = 0; i < 1000; ++i) {
        player.views.setAlternateView(i % 7 == 0, 0);
        frame(i % 2 == 0 ? 2 : 8);
    }
    tCounting = false;
    EXPECT_EQ(gStageAllocations.load(), 0);
}
#endif
