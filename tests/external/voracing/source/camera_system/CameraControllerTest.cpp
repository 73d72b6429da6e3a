#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Input2.h"
#include "InputActions.h"
#include "camera_system/CameraController.h"
#include "external/voracing/source/camera_system/ViewTestSupport.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"
#include "update/VoUpdateManager.h"

using namespace voRacing;
using namespace Vectormath::Aos;
using camtest::chase;
using vorn::VoInput2NameId;

namespace {

// One player's map on a fake pad whose six axes drive the camera actions.
class Controller : public ::testing::Test {
protected:
    Controller() : input(camtest::viewPool(), false) {
        library = new tztest::FakeInputLibrary("lib_fake");
        input.getSystem().getDeviceManager().addLibrary(library);
        pad = library->addDevice("pad", 0, {"ll", "lr", "lu", "ld", "lb", "cv"});
        input.addPlayerActionMap(handle, true);
        const std::pair<const VoInput2NameId*, const char*> bindings[] = {
            {&InputActions::s_lookLeft, "ll"}, {&InputActions::s_lookRight, "lr"},
            {&InputActions::s_lookUp, "lu"},   {&InputActions::s_lookDown, "ld"},
            {&InputActions::s_lookBack, "lb"}, {&InputActions::s_changeView, "cv"},
        };
        for (const auto& [action, axis] : bindings) {
            input.getSystem().addAction(handle, *action);
            input.addAxis(handle, *action,
                          vorn::VoInput2AxisSpecifier(VoInput2NameId(axis), pad,
                                                      vorn::VoInput2CalibratorSettings::uniDirPos),
                          vorn::VoInput2CalibratorSettings());
        }
        input.bindPlayerActionMapToDevice(handle, pad, false);
        input.update(0.016);
        for (const char* ident : {"chase_close", "chase_far", "reverse", "left", "right"})
            views.appendView(camtest::newView(ident, &car.viewable));
        views.selectInitialView();
        for (int i = 0; i < 3; ++i) chase(views, 0)->m_alternates[i] = chase(views, 2 + i);
    }
    void press(const char* axis, float value) {
        library->setValue(pad, axis, value);
        input.update(0.016);
    }
    void step() {
        const double dt = 0.016;
        controller.update(dt);
    }

    Input2 input;
    tztest::FakeInputLibrary* library;
    vorn::VoInput2DeviceId pad;
    unsigned int handle = 99;
    camtest::Car car;
    ViewManager views{camtest::viewPool()};
    vorn::VoUpdateManager updates;
    CameraController controller{camtest::viewPool(), input, updates, nullptr, 0};
};

}  // namespace

TEST_F(Controller, TheCurrentCameraIsFreeThenFrontEndThenView) {
    ASSERT_EQ(handle, 0u);
    EXPECT_EQ(&controller.getCurrentCamera(), &controller.m_debugCamera);  // nothing attached
    EXPECT_EQ(controller.getDirection().getZ(), -1.0f);
    EXPECT_EQ(controller.getPosition().getY(), 10.0f);
    Matrix4 world = controller.getWorldMatrix();
    EXPECT_EQ(world.getCol0().getX(), 1.0f);  // looking down -z: an identity rotation
    EXPECT_EQ(world.getCol3().getW(), 1.0f);
    controller.setViewManager(&views);
    EXPECT_TRUE(views.isAttached());
    EXPECT_EQ(&controller.getCurrentCamera(), &controller.m_viewCamera);
    controller.m_frontEndCameraInUse = true;
    EXPECT_EQ(&controller.getCurrentCamera(), &controller.m_frontEndCamera);
    controller.m_debugCameraEnabled = true;
    EXPECT_EQ(&controller.getCurrentCamera(), &controller.m_debugCamera);

    controller.m_debugCameraEnabled = controller.m_frontEndCameraInUse = false;
    chase(views, 0)->m_state.position = Vector3(3.0f, 4.0f, 5.0f);
    chase(views, 0)->m_state.fov = 0.7f;
    controller.synchronize();
    EXPECT_EQ(controller.getPosition().getX(), 3.0f);
    EXPECT_EQ(controller.getCurrentCamera().m_fov, 0.7f);

    const int deactivations = chase(views, 0)->m_deactivations;
    controller.setViewManager(nullptr);
    EXPECT_FALSE(views.isAttached());
    EXPECT_EQ(chase(views, 0)->m_deactivations, deactivations + 1);
    EXPECT_EQ(controller.nextCarView(nullptr, false), -1);
}

TEST_F(Controller, StickDirectionsPickTheAlternateViews) {
    controller.setViewManager(&views);
    struct Case {
        float left, right, up, down, back;
        const char* shown;
    } cases[] = {
        {0, 0, 0, 1, 0, "reverse"},  {1, 0, 0, 0, 0, "left"},     {0, 1, 0, 0, 0, "right"},
        {0, 0, 0, 0.5f, 0, "chase_close"},  // inside the threshold
        {1, 0, 0, 1, 0, "reverse"},  // down wins over left
        {0, 0, 0, 0, 1, "reverse"},  // look back held
        {0, 0, 0, 0, 0, "chase_close"},
    };
    for (const Case& c : cases) {
        press("ll", c.left);
        press("lr", c.right);
        press("lu", c.up);
        press("ld", c.down);
        press("lb", c.back);
        step();
        EXPECT_EQ(std::string(views.getCurrentView()->getIdentifier()), c.shown)
            << c.left << c.right << c.up << c.down << c.back;
        EXPECT_EQ(controller.m_alternateViewHeld, std::string(c.shown) != "chase_close");
    }
    // Every view accepting free look was handed the look-back action last.
    EXPECT_EQ(chase(views, 1)->m_lastAction, ViewAction::LookBack);
    controller.setInputControlsEnabled(false, CameraController::kLook | CameraController::kLookBack);
    chase(views, 1)->m_lastAction = 0;
    press("ld", 1.0f);
    step();
    EXPECT_EQ(chase(views, 1)->m_lastAction, 0);
    EXPECT_FALSE(views.isAlternateActive());
}

TEST_F(Controller, ChangeViewBlendsBetweenChaseViewsAndCutsToAHeadView) {
    controller.setViewManager(&views);
    views.setTransitionsEnabled(true);
    chase(views, 0)->m_state.position = Vector3(0, 1, -4);
    chase(views, 1)->m_state.position = Vector3(0, 2, -9);
    press("cv", 1.0f);
    step();
    EXPECT_TRUE(views.isInTransition());
    EXPECT_EQ(views.getTransition().getDuration(), 0.5f);
    EXPECT_EQ(views.getTransition().getTarget().index, 1);
    EXPECT_EQ(views.getActiveIndex(), -1);
    EXPECT_EQ(controller.m_timeSinceViewChange, 0.0);
    press("cv", 0.0f);
    for (int i = 0; i < 40; ++i) {
        ViewUpdateInfo info = ViewUpdateInfo::Invalid;
        info.timeStep = 0.016f;
        views.update(info);
    }
    EXPECT_EQ(views.getActiveIndex(), 1);

    // chase_far -> head-cam (a driver's-eye view): a cut.
    View* head = views.appendView(camtest::newView("head-cam", &car.viewable));
    head->m_headView = true;
    CameraTransition t;
    controller.createTransition(*chase(views, 1), *head, chase(views, 1)->m_state.sourceRelativePosition,
                                chase(views, 1)->m_state.sourceRelativePosition, t);
    EXPECT_EQ(t.getDuration(), 0.0f);
    controller.createTransition(*head, *head, chase(views, 1)->m_state.sourceRelativePosition,
                                chase(views, 1)->m_state.sourceRelativePosition, t);
    EXPECT_EQ(t.getDuration(), 0.0f);
    View* second = views.appendView(camtest::newView("bonnet_head", &car.viewable));
    second->m_headView = true;
    controller.createTransition(*head, *second, chase(views, 1)->m_state.sourceRelativePosition,
                                chase(views, 1)->m_state.sourceRelativePosition, t);
    EXPECT_EQ(t.getDuration(), 0.5f);
    EXPECT_EQ(t.getStrength(), 0.0f);
    EXPECT_EQ(t.getDirection(), TransitionDirection::Over);
}

TEST_F(Controller, TheSecondControllerHasNoQueueAndSkipsInputDuringReplay) {
    EXPECT_NE(controller.getMessageQueue(), nullptr);
    unsigned int second = 0;
    input.addPlayerActionMap(second, false);
    ASSERT_EQ(second, 1u);
    CameraController other(camtest::viewPool(), input, updates, nullptr, 1);
    EXPECT_EQ(other.getMessageQueue(), nullptr);
    other.setViewManager(&views);
    input.getSystem().addAction(second, InputActions::s_lookDown);
    input.addAxis(second, InputActions::s_lookDown,
                  vorn::VoInput2AxisSpecifier(VoInput2NameId("ld"), pad, vorn::VoInput2CalibratorSettings::uniDirPos),
                  vorn::VoInput2CalibratorSettings());
    input.bindPlayerActionMapToDevice(second, pad, false);
    press("ld", 1.0f);
    updates.setUpdateFlags1(8);
    double dt = 0.016;
    other.update(dt);
    EXPECT_FALSE(views.isAlternateActive());
    updates.setUpdateFlags1(2);
    other.update(dt);
    EXPECT_TRUE(views.isAlternateActive());
}

TEST_F(Controller, RemoteCameraMessagesTakeOverTheFreeCamera) {
    controller.setViewManager(&views);
    chase(views, 0)->m_state.position = Vector3(7.0f, 1.0f, 2.0f);
    vorn::VoMessageQueueHandle queue("VRCamera");
    ASSERT_NE(queue.it(), nullptr);

    VRCameraMessage fov;
    fov.fovOnly = true;
    fov.fovDegrees = 90.0f;
    queue.it()->push(fov);
    fov.fovDegrees = 400.0f;  // beyond 2 pi: ignored
    queue.it()->push(fov);
    step();
    EXPECT_NEAR(controller.m_debugCamera.m_fov, 1.5707964f, 1e-6f);
    EXPECT_FALSE(controller.m_debugCameraEnabled);

    VRCameraMessage first;
    first.b = 3;
    first.d = 2;
    queue.it()->push(first);
    step();
    EXPECT_TRUE(controller.m_debugCameraEnabled);
    EXPECT_TRUE(controller.m_remoteSequenceActive);
    EXPECT_EQ(controller.getPosition().getX(), 7.0f);  // taken from the view

    VRCameraMessage look;
    look.lookAt = true;
    look.target[0] = 7.0f;
    look.target[1] = 1.0f;
    look.target[2] = 12.0f;
    queue.it()->push(look);
    step();
    EXPECT_NEAR(controller.getDirection().getZ(), 1.0f, 1e-6f);
    EXPECT_NEAR(controller.getLeft().getX(), 1.0f, 1e-6f);
    EXPECT_NEAR(controller.getUp().getY(), 1.0f, 1e-6f);

    // A target at the camera itself, or straight above it, keeps a usable pose.
    look.target[2] = 2.0f;
    queue.it()->push(look);
    look.target[1] = 50.0f;
    queue.it()->push(look);
    step();
    EXPECT_NEAR(controller.getDirection().getY(), 1.0f, 1e-6f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(controller.getLeft()[i]));
        EXPECT_TRUE(std::isfinite(controller.getUp()[i]));
    }

    VRCameraMessage last;
    last.a = 3;
    last.b = 3;
    last.c = 1;
    last.d = 2;
    queue.it()->push(last);
    step();
    EXPECT_FALSE(controller.m_debugCameraEnabled);
    EXPECT_FALSE(controller.m_remoteSequenceActive);
    EXPECT_EQ(&controller.getCurrentCamera(), &controller.m_viewCamera);
}
