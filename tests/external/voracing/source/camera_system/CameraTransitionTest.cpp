#include <gtest/gtest.h>

#include <cmath>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/spline.hpp>

#include "camera_system/CameraTransition.h"
#include "external/voracing/source/camera_system/ViewTestSupport.h"

using namespace voRacing;
using namespace Vectormath::Aos;

namespace {

glm::vec3 g(const Vector3& v) { return glm::vec3(v.getX(), v.getY(), v.getZ()); }
glm::quat g(const Quat& q) { return glm::quat(q.getW(), q.getX(), q.getY(), q.getZ()); }

// Two views of one manager, far apart, looking different ways.
class Transition : public ::testing::Test {
protected:
    void SetUp() override {
        a = camtest::newView("chase_close");
        b = camtest::newView("chase_far");
        manager.appendView(a);
        manager.appendView(b);
        a->m_state.position = Vector3(0.0f, 1.0f, 0.0f);
        a->m_state.orientation = Quat::rotationY(0.3f);
        a->m_state.fov = 0.8f;
        a->m_state.nearPlane = 0.2f;
        b->m_state.position = Vector3(10.0f, 1.0f, 0.0f);
        b->m_state.orientation = Quat::rotationY(1.7f);
        b->m_state.fov = 1.2f;
        b->m_state.nearPlane = 0.6f;
        b->m_state.velocity = Vector3(4.0f, 0.0f, 0.0f);
    }
    CameraTransition prepared(float duration, float strength, TransitionDirection::Value direction) {
        CameraTransition t;
        t.setTransitionDuration(duration);
        t.setTransitionStrength(strength);
        t.setTransitionDirection(direction);
        t.setView(&manager, 0);
        t.setView(&manager, 1);
        return t;
    }
    // glm's own cubic Bezier (as a Hermite curve with tangents 3(P1-P0), 3(P3-P2)).
    static glm::vec3 glmBezier(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float p) {
        return glm::hermite(p0, 3.0f * (p1 - p0), p3, 3.0f * (p3 - p2), p);
    }
    ViewManager manager{camtest::viewPool()};
    ChaseCameraView* a = nullptr;
    ChaseCameraView* b = nullptr;
};

}  // namespace

TEST_F(Transition, PositionFollowsTheBezierCurveAndOrientationGlmSlerpOnTheTimingCurve) {
    CameraTransition t = prepared(2.0f, 3.0f, TransitionDirection::Over);
    ASSERT_TRUE(t.isActive());
    EXPECT_EQ(t.getSourceViewPointer(), a);
    EXPECT_EQ(t.getTargetViewPointer(), b);
    const glm::vec3 p0 = g(a->m_state.position), p3 = g(b->m_state.position);
    const glm::vec3 bulge(0.0f, 3.0f, 0.0f);  // over the level path: world up
    for (float elapsed : {0.3f, 0.5f, 1.0f, 1.5f}) {
        t.update(elapsed - (t.getTransitionPercentage() * 2.0f));
        const float time = elapsed / 2.0f;
        const glm::vec3 expected = glmBezier(p0, p0 + bulge, p3 + bulge, p3, time);
        const ViewStateDataBase& s = t.getBlendedState();
        EXPECT_NEAR(s.position.getX(), expected.x, 1e-4f) << elapsed;
        EXPECT_NEAR(s.position.getY(), expected.y, 1e-4f) << elapsed;
        EXPECT_NEAR(s.position.getZ(), expected.z, 1e-4f) << elapsed;
        const float f = time > 0.5f ? 0.5f + 0.5f * std::pow(2 * time - 1, 0.6f)
                                    : 0.5f - 0.5f * std::pow(1 - 2 * time, 0.6f);
        // The ends are 1.4 rad apart: far from the linear zone.
        const glm::quat q = glm::slerp(g(a->m_state.orientation), g(b->m_state.orientation), f);
        EXPECT_NEAR(s.orientation.getW(), q.w, 1e-5f) << elapsed;
        EXPECT_NEAR(s.orientation.getY(), q.y, 1e-5f) << elapsed;
        EXPECT_NEAR(s.fov, 0.8f + 0.4f * time, 1e-5f);
        EXPECT_NEAR(s.nearPlane, 0.2f + 0.4f * time, 1e-5f);
        EXPECT_NEAR(s.velocity.getX(), 4.0f * time, 1e-5f);
    }
    t.update(0.6f);  // past the duration
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.getTransitionPercentage(), 0.0f);
    EXPECT_EQ(t.getSourceViewPointer(), nullptr);
}

TEST_F(Transition, DirectionsBulgeSidewaysOverAlongOrNotAtAll) {
    struct Case {
        TransitionDirection::Value direction;
        glm::vec3 bulge;
    } cases[] = {
        {TransitionDirection::Side, {0, 0, -2}},      {TransitionDirection::OtherSide, {0, 0, 2}},
        {TransitionDirection::Over, {0, 2, 0}},       {TransitionDirection::Under, {0, -2, 0}},
        {TransitionDirection::Ahead, {2, 0, 0}},      {TransitionDirection::Behind, {-2, 0, 0}},
        {static_cast<TransitionDirection::Value>(7), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CameraTransition t = prepared(1.0f, 2.0f, c.direction);
        t.setUseOrientationCurve(false);
        t.update(0.25f);
        const glm::vec3 p0 = g(a->m_state.position), p3 = g(b->m_state.position);
        const glm::vec3 expected = glmBezier(p0, p0 + c.bulge, p3 + c.bulge, p3, 0.25f);
        const Vector3 got = t.getBlendedState().position;
        EXPECT_NEAR(got.getX(), expected.x, 1e-4f) << c.direction;
        EXPECT_NEAR(got.getY(), expected.y, 1e-4f) << c.direction;
        EXPECT_NEAR(got.getZ(), expected.z, 1e-4f) << c.direction;
    }
}

TEST_F(Transition, EaseArcLengthAndCloseEnds) {
    CameraTransition eased = prepared(1.0f, 0.0f, TransitionDirection::Over);
    eased.setUseEaseInOut(true);
    const glm::vec3 e0 = g(a->m_state.position), e3 = g(b->m_state.position);
    eased.update(0.25f);  // t' = (0.5)^2 * 0.5
    EXPECT_NEAR(eased.getBlendedState().position.getX(), glmBezier(e0, e0, e3, e3, 0.125f).x, 1e-4f);
    EXPECT_NEAR(eased.getBlendedState().fov, 0.8f + 0.4f * 0.125f, 1e-5f);
    eased.update(0.5f);  // t = 0.75: 1 - (0.5)^2 * 0.5
    EXPECT_NEAR(eased.getBlendedState().position.getX(), glmBezier(e0, e0, e3, e3, 0.875f).x, 1e-4f);

    // A strong arc covered at an even speed: at half time, half the length.
    CameraTransition even = prepared(1.0f, 12.0f, TransitionDirection::Over);
    even.setUseArcLength(true);
    even.update(0.5f);
    const glm::vec3 p0 = g(a->m_state.position), p3 = g(b->m_state.position), w(0, 12, 0);
    float total = 0.0f, half = 0.0f;
    glm::vec3 previous = p0;
    const glm::vec3 reached = g(even.getBlendedState().position);
    bool passed = false;
    for (int i = 1; i <= 20000; ++i) {
        const glm::vec3 point = glmBezier(p0, p0 + w, p3 + w, p3, i / 20000.0f);
        total += glm::length(point - previous);
        if (!passed && glm::length(point - reached) < 0.01f) {
            half = total;
            passed = true;
        }
        previous = point;
    }
    ASSERT_TRUE(passed);
    EXPECT_NEAR(half / total, 0.5f, 0.01f);

    // Ends closer than 0.01 apart: the start moves by (0.2, 0.5, 0.2).
    b->m_state.position = a->m_state.position + Vector3(0.005f, 0.0f, 0.0f);
    CameraTransition close = prepared(1.0f, 0.0f, TransitionDirection::Over);
    close.setUseOrientationCurve(false);
    close.update(0.0f);
    EXPECT_NEAR(close.getBlendedState().position.getY(), 1.5f, 1e-5f);
    EXPECT_NEAR(close.getBlendedState().position.getX(), 0.2f, 1e-5f);
}

TEST_F(Transition, ZeroDurationIsACutAndSetViewNeedsTwoManagers) {
    CameraTransition cut = prepared(0.0f, 1.0f, TransitionDirection::Over);
    EXPECT_EQ(cut.getTransitionPercentage(), 1.0f);
    cut.update(0.016f);
    EXPECT_FALSE(cut.isActive());

    CameraTransition t;
    t.setView(&manager, 1);  // no source manager yet
    EXPECT_FALSE(t.isActive());
    t.setView(&manager, 1);  // the same target changes nothing
    EXPECT_FALSE(t.isActive());
    t.setView(&manager, 0);
    EXPECT_TRUE(t.isActive());
    EXPECT_EQ(t.getSource().index, 1);
    t.setView(&manager, -1);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.getSource().manager, nullptr);

    // A reference outside the list reads the null view's state.
    CameraTransition far;
    far.setView(&manager, 0);
    far.setView(&manager, 9);
    EXPECT_EQ(far.getTargetViewPointer(), &manager.getNullView());
    far.reset();
    EXPECT_EQ(far.getDuration(), 1.0f);
    EXPECT_FALSE(far.isActive());
}

TEST_F(Transition, AVerticalPathStaysFinite) {
    b->m_state.position = Vector3(0.0f, 11.0f, 0.0f);
    CameraTransition t = prepared(1.0f, 2.0f, TransitionDirection::Side);
    t.update(0.5f);
    const Vector3 p = t.getBlendedState().position;
    EXPECT_TRUE(std::isfinite(p.getX()) && std::isfinite(p.getY()) && std::isfinite(p.getZ()));
}
