#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Input2.h"
#include "camera_system/CameraController.h"
#include "external/voracing/source/camera_system/ViewTestSupport.h"
#include "physics_vehicle/Car.h"
#include "update/VoUpdateManager.h"

using namespace voRacing;
using namespace Vectormath::Aos;

// The frame loop's shape: the update thread steps the car, the view manager
// and the controller; then, while it waits, the rendering side synchronises
// the controller and reads its camera; meanwhile a third thread posts remote
// camera messages. Run under ThreadSanitizer this must report nothing.
TEST(CameraHandOff, UpdateAndRenderingTakeTurnsWhileMessagesArriveFromAnotherThread) {
    Input2 input(camtest::viewPool(), false);
    vorn::VoUpdateManager updates;
    updates.setUpdateFlags1(2);
    vorn::vehiclePhysics::RigidBody body;
    vorn::vehiclePhysics::Car physicsCar;
    physicsCar.m_body = &body;
    Vehicle vehicle(&physicsCar);
    Viewable viewable;
    viewable.setVehicle(vehicle);
    ViewManager views(camtest::viewPool());
    views.appendView(camtest::newView("chase_close", &viewable));
    views.appendView(camtest::newView("chase_far", &viewable));
    views.selectInitialView();
    CameraController controller(camtest::viewPool(), input, updates, nullptr, 0);
    controller.setViewManager(&views);

    std::mutex lock;
    std::condition_variable turn;
    bool renderTurn = false;
    bool done = false;
    constexpr int kFrames = 200;
    std::atomic<bool> stopPosting{false};
    float lastZ = 0.0f;

    std::thread rendering([&] {
        for (int frame = 0; frame < kFrames; ++frame) {
            std::unique_lock<std::mutex> hold(lock);
            turn.wait(hold, [&] { return renderTurn || done; });
            if (done) return;
            controller.synchronize();
            lastZ = controller.getCurrentCamera().m_position.getZ();
            renderTurn = false;
            turn.notify_all();
        }
    });
    std::thread poster([&] {
        vorn::VoMessageQueueHandle queue("VRCamera");
        VRCameraMessage message;
        message.fovOnly = true;
        message.fovDegrees = 60.0f;
        do {
            if (queue.it()) queue.it()->push(message);
            std::this_thread::yield();
        } while (!stopPosting.load());
    });

    for (int frame = 0; frame < kFrames; ++frame) {
        std::unique_lock<std::mutex> hold(lock);
        turn.wait(hold, [&] { return !renderTurn; });
        body.worldMatrix.setCol3(Vector4(0.0f, 0.0f, static_cast<float>(frame), 1.0f));
        viewable.clearCache();
        ViewUpdateInfo info = ViewUpdateInfo::Invalid;
        info.timeStep = 0.016f;
        views.update(info);
        const double dt = 0.016;
        controller.update(dt);
        renderTurn = true;
        turn.notify_all();
    }
    {
        std::unique_lock<std::mutex> hold(lock);
        turn.wait(hold, [&] { return !renderTurn; });
        done = true;
        turn.notify_all();
    }
    rendering.join();
    stopPosting = true;
    poster.join();
    const double dt = 0.016;
    controller.update(dt);  // what arrived after the last frame
    // The last frame's car, six metres behind.
    EXPECT_FLOAT_EQ(lastZ, static_cast<float>(kFrames - 1) - 6.0f);
    EXPECT_NEAR(controller.m_debugCamera.m_fov, 1.0471976f, 1e-6f);
}
