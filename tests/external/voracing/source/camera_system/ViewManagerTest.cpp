#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "external/voracing/source/camera_system/ViewTestSupport.h"
#include "physics_vehicle/Car.h"

using namespace voRacing;
using namespace Vectormath::Aos;
using camtest::chase;

namespace {

class Manager : public ::testing::Test {
protected:
    void add(std::initializer_list<const char*> idents) {
        for (const char* ident : idents) manager.appendView(camtest::newView(ident, &car.viewable));
    }
    std::string active() const { return manager.getActiveView()->getIdentifier(); }
    camtest::Car car;
    ViewManager manager{camtest::viewPool()};
};

}  // namespace

TEST_F(Manager, ChangeViewFollowsTheFixedOrderAndReportsTheWrap) {
    add({"tv_pod", "head-cam", "bonnet", "dash-cam", "chase_far"});
    EXPECT_EQ(chase(manager, 0)->m_activations, 1);  // the first view added
    EXPECT_EQ(manager.getActiveIndex(), -1);
    manager.selectInitialView();
    EXPECT_EQ(active(), "tv_pod");
    manager.setActiveView(2, false, false);
    EXPECT_EQ(chase(manager, 0)->m_deactivations, 1);
    EXPECT_FALSE(manager.nextView(false, false));
    EXPECT_EQ(active(), "dash-cam");
    EXPECT_FALSE(manager.nextView(false, true));
    EXPECT_EQ(active(), "head-cam");
    EXPECT_TRUE(manager.nextView(false, true));  // past entry 0 back to dash-cam
    EXPECT_EQ(active(), "dash-cam");
    manager.setActiveView(1, false, false);
    EXPECT_FALSE(manager.nextView(false, false));  // head-cam -> tv_pod
    EXPECT_EQ(active(), "tv_pod");
    EXPECT_TRUE(manager.nextView(false, false));  // tv_pod -> (wrap) chase_far
    EXPECT_EQ(active(), "chase_far");

    // Hidden views and cars out of play are skipped.
    chase(manager, 4)->isHidden = true;
    manager.setActiveView(3, false, false);  // dash-cam
    manager.nextView(false, false);
    EXPECT_EQ(active(), "head-cam");
    car.vehicle.setRemovedFromPlay(true);
    manager.nextView(false, false);
    EXPECT_EQ(active(), "head-cam");
}

TEST_F(Manager, WithoutAnOrderEntryEveryOtherViewIsVisitedOnce) {
    add({"a", "b", "c"});
    manager.setActiveView(1, false, false);
    EXPECT_FALSE(manager.nextView(false, false));
    EXPECT_EQ(active(), "c");
    EXPECT_TRUE(manager.nextView(false, false));
    EXPECT_EQ(active(), "a");
    chase(manager, 1)->isHidden = true;
    chase(manager, 2)->isHidden = true;
    manager.nextView(false, false);
    EXPECT_EQ(active(), "a");  // nothing else qualifies
    manager.nextView(true, false);
    EXPECT_EQ(active(), "b");

    ViewManager empty(camtest::viewPool());
    EXPECT_TRUE(empty.nextView(false, false));
    EXPECT_EQ(empty.getActiveView(), &empty.getNullView());
    // Active index -1: every view visited at most once, then stop.
    ViewManager orphans(camtest::viewPool());
    orphans.appendView(camtest::newView("x"));  // no source car
    orphans.appendView(camtest::newView("y"));
    orphans.endTransition();
    EXPECT_EQ(orphans.getActiveIndex(), -1);
    orphans.nextView(false, false);
    EXPECT_EQ(orphans.getActiveIndex(), -1);
}

TEST_F(Manager, ABlendedChangeRunsThroughTheNullViewAndCanBeCancelled) {
    add({"chase_close", "chase_far"});
    manager.setTransitionsEnabled(true);
    manager.selectInitialView();
    ASSERT_EQ(manager.getActiveIndex(), 0);
    chase(manager, 0)->m_state.position = Vector3(0, 0, 0);
    chase(manager, 1)->m_state.position = Vector3(8, 0, 0);
    chase(manager, 1)->m_interior = true;
    std::strcpy(chase(manager, 1)->postProcess, "night");

    CameraTransition t;
    t.setTransitionDuration(0.5f);
    t.setView(&manager, 0);
    t.setView(&manager, 1);
    manager.setTransition(t);
    EXPECT_EQ(manager.getActiveIndex(), -1);
    EXPECT_EQ(manager.getActiveView(), &manager.getNullView());
    EXPECT_EQ(manager.getView(manager.getActiveIndex()), &manager.getNullView());
    EXPECT_STREQ(manager.getNullView().postProcess, "night");
    EXPECT_TRUE(manager.getNullView().m_interior);
    EXPECT_EQ(manager.getNullView().getSource(), &car.viewable);
    EXPECT_TRUE(manager.isInTransition());

    ViewUpdateInfo info = ViewUpdateInfo::Invalid;
    info.timeStep = 0.25f;
    manager.update(info);
    EXPECT_EQ(manager.getActiveIndex(), -1);
    // The source and target are not updated: only the current (null) view.
    const float x = manager.getNullView().getViewStateData().position.getX();
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(x, 8.0f);
    EXPECT_TRUE(manager.getNullView().m_transparencyActive);

    manager.endTransition();
    EXPECT_EQ(manager.getActiveIndex(), 0);
    EXPECT_FALSE(manager.isInTransition());

    manager.setTransition(t);
    info.timeStep = 0.3f;
    manager.update(info);
    manager.update(info);  // past the half second
    EXPECT_EQ(manager.getActiveIndex(), 1);
    EXPECT_FALSE(manager.getNullView().m_transparencyActive);

    manager.setTransitionsEnabled(false);
    manager.setTransition(t);  // ignored
    EXPECT_EQ(manager.getActiveIndex(), 1);
}

TEST_F(Manager, BeginTransitionCutsOrBlendsByTheCurrentViewsTransitionType) {
    add({"a", "b"});
    manager.setActiveView(0, false, false);
    manager.beginTransition(1, false);
    EXPECT_EQ(manager.getActiveIndex(), 1);  // transitions disabled: a cut
    manager.setTransitionsEnabled(true);
    chase(manager, 1)->m_transitionType = 1;
    chase(manager, 1)->m_transitionDuration = 0.4f;
    manager.beginTransition(0, false);
    EXPECT_TRUE(manager.isInTransition());
    EXPECT_EQ(manager.getTransition().getDuration(), 0.4f);
    EXPECT_EQ(manager.getActiveIndex(), 1);
    manager.beginTransition(5, false);  // out of range
    EXPECT_EQ(manager.getTransition().getTarget().index, 0);
    manager.endTransition();
    chase(manager, 1)->m_transitionType = 2;
    manager.beginTransition(0, false);
    EXPECT_EQ(manager.getActiveIndex(), 1);
    chase(manager, 1)->m_transitionType = 0;
    const int before = chase(manager, 1)->m_deactivations;
    manager.beginTransition(0, true);  // deferred: the chase view is only deactivated
    EXPECT_EQ(manager.getActiveIndex(), 1);
    EXPECT_EQ(chase(manager, 1)->m_deactivations, before + 1);
}

TEST_F(Manager, DeletingViewsKeepsOrMovesTheActiveView) {
    add({"a", "b", "c"});
    manager.setActiveView(2, false, false);
    ChaseCameraView* b = chase(manager, 1);
    manager.deleteView(b);
    EXPECT_EQ(manager.getActiveIndex(), 1);
    EXPECT_EQ(active(), "c");
    manager.deleteView(chase(manager, 1));  // the active last view
    EXPECT_EQ(manager.getActiveIndex(), 0);
    EXPECT_EQ(active(), "a");
    ChaseCameraView stranger;
    manager.deleteView(&stranger);
    EXPECT_EQ(manager.getViewCount(), 1u);
    manager.deleteView(chase(manager, 0));
    EXPECT_EQ(manager.getActiveView(), &manager.getNullView());
    EXPECT_EQ(manager.getActiveIndex(), -1);
}

// A view that goes leaves no other view pointing at it as an alternate:
// the alternate it was is gone, the others keep theirs at their new index.
TEST_F(Manager, DeletingAViewDropsItAsTheAlternateOfTheOthers) {
    add({"front", "rear", "left"});
    View* front = chase(manager, 0);
    front->m_alternateHashes[0] = chase(manager, 1)->getIdentifierHash();
    front->m_alternateHashes[1] = chase(manager, 2)->getIdentifierHash();
    manager.setupAlternateCameras();
    manager.setActiveView(0, false, false);
    manager.setAlternateView(true, 0);
    ASSERT_EQ(manager.getCurrentView(), chase(manager, 1));

    manager.deleteView(chase(manager, 1));
    EXPECT_EQ(front->m_alternates[0], nullptr);
    EXPECT_EQ(front->m_alternateIndices[0], -1);
    EXPECT_EQ(manager.getCurrentView(), front);
    EXPECT_EQ(manager.getCurrentViewCategory(), front->m_category);
    EXPECT_EQ(front->m_alternates[1], chase(manager, 1));
    EXPECT_EQ(front->m_alternateIndices[1], 1);
    manager.update(ViewUpdateInfo::Invalid);

    // A clone that reset removes is dropped the same way.
    View* clone = manager.cloneView(chase(manager, 1), nullptr, false);
    front->m_alternates[2] = clone;
    front->m_alternateIndices[2] = 2;
    manager.reset();
    EXPECT_EQ(front->m_alternates[2], nullptr);
    EXPECT_EQ(front->m_alternateIndices[2], -1);
}

TEST_F(Manager, LookUpsRandomCamerasResetAndFlush) {
    add({"gp_roof", "head-cam", "gp_back_R"});
    chase(manager, 1)->m_headView = true;
    EXPECT_EQ(manager.indexOf("head-cam"), 1);
    EXPECT_EQ(manager.getView("nothing"), nullptr);
    EXPECT_EQ(manager.getView(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(manager.getView(7), &manager.getNullView());
    std::vector<std::string> picks;
    for (int i = 0; i < 6; ++i) picks.push_back(manager.getRandomVehicleCamera(true)->getIdentifier());
    for (const std::string& pick : picks) EXPECT_NE(pick, "head-cam");
    EXPECT_EQ(picks[0], "gp_roof");
    EXPECT_EQ(picks[1], "gp_back_R");

    manager.setActiveView(2, false, false);
    manager.cloneView(chase(manager, 0), nullptr, false);
    EXPECT_EQ(manager.getViewCount(), 4u);
    manager.reset();
    EXPECT_EQ(manager.getViewCount(), 3u);  // the clone went
    EXPECT_EQ(manager.getHeadViewIndex(), 1);
    EXPECT_TRUE(chase(manager, 1)->m_updateWhenInactive);
    EXPECT_EQ(manager.getActiveIndex(), 2);

    // The head view is updated each frame although it is not shown.
    ViewUpdateInfo info = ViewUpdateInfo::Invalid;
    manager.update(info);
    EXPECT_EQ(chase(manager, 1)->m_updates, 1);
    EXPECT_EQ(chase(manager, 0)->m_updates, 0);
    EXPECT_EQ(chase(manager, 2)->m_updates, 1);

    // The alternate of the active view is current while shown.
    chase(manager, 2)->m_alternates[0] = chase(manager, 0);
    manager.setAlternateView(true, 0);
    EXPECT_EQ(manager.getCurrentView(), chase(manager, 0));
    manager.setAlternateView(true, 1);  // no left alternate
    EXPECT_EQ(manager.getCurrentView(), chase(manager, 2));

    manager.flush();
    EXPECT_EQ(manager.getViewCount(), 0u);
    EXPECT_EQ(manager.getRandomVehicleCamera(false), &manager.getNullView());
}

// A camera activation zone's chase control reaches every chase view: a
// locked view drops control, control 0 needs the source car, and blended
// changes are allowed only without a control.
TEST_F(Manager, ChaseControlOfAZoneReachesEveryChaseView) {
    vorn::vehiclePhysics::Car physics;
    Vehicle withCar(&physics);
    Viewable carSource;
    carSource.setVehicle(withCar);
    manager.appendView(camtest::newView("with_car", &carSource));
    add({"without_car", "locked"});
    chase(manager, 2)->m_controlLock = true;
    chase(manager, 2)->m_control = 1;
    for (int i = 0; i < 3; ++i) chase(manager, i)->m_state.position = Vector3(1.0f + i, 2.0f, 3.0f);
    // Paths come with the path system; the zone's is only handed on.
    alignas(16) unsigned char pathStandIn[16];
    auto* path = reinterpret_cast<CameraPath*>(pathStandIn);

    manager.applyChaseCameraBehaviourSettings(4, 0, path);
    EXPECT_EQ(manager.getChaseControlZone(), 4);
    EXPECT_FALSE(manager.areTransitionsEnabled());
    EXPECT_EQ(chase(manager, 0)->m_control, 0);
    EXPECT_EQ(chase(manager, 0)->m_controlPath, path);
    EXPECT_EQ(chase(manager, 0)->m_controlStartPosition.getX(), 0.0f);  // a control starts from zero
    EXPECT_EQ(chase(manager, 0)->m_controlAnchor.getX(), 1.0f);
    EXPECT_EQ(chase(manager, 1)->m_control, -1);  // no car to follow
    EXPECT_EQ(chase(manager, 1)->m_controlPath, nullptr);
    EXPECT_EQ(chase(manager, 1)->m_controlStartPosition.getX(), 2.0f);
    EXPECT_EQ(chase(manager, 2)->m_control, -1);  // locked
    EXPECT_EQ(chase(manager, 2)->m_previousControl, -1);

    chase(manager, 0)->m_controlTimer = 5.0f;
    manager.applyChaseCameraBehaviourSettings(-1, -1, nullptr);
    EXPECT_EQ(manager.getChaseControlZone(), -1);
    EXPECT_TRUE(manager.areTransitionsEnabled());
    EXPECT_EQ(chase(manager, 0)->m_control, -1);
    EXPECT_EQ(chase(manager, 0)->m_previousControl, 0);
    EXPECT_EQ(chase(manager, 0)->m_previousControlPath, path);
    EXPECT_EQ(chase(manager, 0)->m_controlTimer, 0.0f);
    EXPECT_EQ(chase(manager, 0)->m_controlStartPosition.getX(), 1.0f);
}

// A blend refers to its views by index: deleting a view while it runs must
// leave it ending on its own target, or, when the source or target itself
// went, on the view that is left of the two.
TEST_F(Manager, DeletingAViewDuringABlendKeepsTheBlendOnItsViews) {
    struct Case {
        const char* deleted;
        const char* endsOn;
    };
    for (const Case& c : {Case{"b", "d"}, Case{"c", "d"}, Case{"d", "a"}, Case{"a", "d"}}) {
        SCOPED_TRACE(c.deleted);
        manager.flush();
        add({"a", "b", "c", "d"});
        manager.setTransitionsEnabled(true);
        manager.setActiveView(0, false, false);
        CameraTransition t;
        t.setTransitionDuration(0.5f);
        t.setView(&manager, 0);
        t.setView(&manager, 3);
        manager.setTransition(t);
        ViewUpdateInfo info = ViewUpdateInfo::Invalid;
        info.timeStep = 0.2f;
        manager.update(info);
        manager.deleteView(manager.getView(manager.indexOf(c.deleted)));
        for (int frame = 0; frame < 4; ++frame) manager.update(info);
        EXPECT_FALSE(manager.isInTransition());
        EXPECT_EQ(active(), c.endsOn);
        EXPECT_EQ(manager.getView(manager.getActiveIndex()), manager.getActiveView());
    }
}

// A blend handed over from another manager refers to that manager's views:
// when one of them or the whole manager goes mid-blend, the blend ends on
// this manager's own view instead of reading what was freed.
TEST_F(Manager, ABlendFromAnotherManagerEndsWhenItsViewsGo) {
    add({"a", "b"});
    manager.setTransitionsEnabled(true);
    manager.setActiveView(0, false, false);
    for (bool wholeManager : {false, true}) {
        SCOPED_TRACE(wholeManager ? "manager destroyed" : "view deleted");
        auto other = std::make_unique<ViewManager>(camtest::viewPool());
        other->appendView(camtest::newView("x", &car.viewable));
        other->appendView(camtest::newView("y", &car.viewable));
        CameraTransition t;
        t.setTransitionDuration(0.5f);
        t.setView(other.get(), 1);
        t.setView(&manager, 1);
        manager.setTransition(t);
        ViewUpdateInfo info = ViewUpdateInfo::Invalid;
        info.timeStep = 0.1f;
        manager.update(info);
        ASSERT_TRUE(manager.isInTransition());
        if (wholeManager)
            other.reset();
        else
            other->deleteView(other->getView(1));
        EXPECT_FALSE(manager.isInTransition());
        EXPECT_EQ(active(), "b");
        manager.update(info);
        manager.setActiveView(0, false, false);
    }
}
