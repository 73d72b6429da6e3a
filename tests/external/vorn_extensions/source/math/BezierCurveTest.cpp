#include "math/BezierCurve.h"

#include <gtest/gtest.h>

#include <cmath>

using vorn::BezierCurve;

namespace {

double bezier(double s, double p0, double p1, double p2, double p3) {
    const double r = 1.0 - s;
    return r * r * r * p0 + 3 * s * r * r * p1 + 3 * s * s * r * p2 + s * s * s * p3;
}

// y at x on one segment by a dense walk along the curve, in double.
double referenceY(const BezierCurve::BezierPoint& a, const BezierCurve::BezierPoint& b, double x) {
    double best = 0, bestGap = 1e30;
    for (int i = 0; i <= 200000; ++i) {
        const double s = i / 200000.0;
        const double gap = std::fabs(bezier(s, a.x, a.outX, b.inX, b.x) - x);
        if (gap < bestGap) {
            bestGap = gap;
            best = bezier(s, a.y, a.outY, b.inY, b.y);
        }
    }
    return std::fmin(1.0, std::fmax(0.0, best));
}

TEST(BezierCurve, FreshCurve) {
    const BezierCurve curve;
    ASSERT_EQ(curve.getPointCount(), 2);
    const auto& p0 = curve.getPoint(0);
    EXPECT_NEAR(p0.outX, std::sin(1.585398f) * 0.8f, 1e-7f);
    EXPECT_NEAR(p0.outY, std::cos(1.585398f) * 0.8f, 1e-7f);
    EXPECT_NEAR(curve.getPoint(1).inX, 1.0f - std::sin(1.585398f) * 0.8f, 1e-6f);
    EXPECT_NEAR(curve.computeY(0.5f), 0.5f, 1e-3f);
    EXPECT_EQ(curve.computeY(1.2f), 0.0f);
    EXPECT_EQ(curve.computeY(-1.0f), 0.0f);
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f)
        EXPECT_NEAR(curve.computeY(x), referenceY(p0, curve.getPoint(1), x), 2e-5) << x;
}

TEST(BezierCurve, SeveralSegmentsAndClamping) {
    BezierCurve curve;
    BezierCurve::BezierPoint p[4] = {};
    const float xs[4] = {0.0f, 0.3f, 0.7f, 1.0f}, ys[4] = {0.0f, 0.9f, 0.2f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        p[i].x = xs[i];
        p[i].y = ys[i];
        p[i].angle = 1.2f + 0.2f * i;
        p[i].weight = 0.1f;
        ASSERT_TRUE(curve.applyPointData(i, p[i]));
    }
    ASSERT_TRUE(curve.setPointCount(4));
    for (float x = 0.0f; x <= 1.0f; x += 0.05f) {
        int seg = 1;
        while (seg < 4 && x > xs[seg]) ++seg;
        EXPECT_NEAR(curve.computeY(x), referenceY(curve.getPoint(seg - 1), curve.getPoint(seg), x), 2e-5) << x;
    }

    // Handles pulling the curve above 1 and below 0 are clamped.
    BezierCurve steep;
    BezierCurve::BezierPoint a{}, b{};
    a.angle = 0.0f;  // straight up
    a.weight = 10.0f;
    b.x = 1.0f;
    b.y = 0.0f;
    b.angle = 0.0f;  // incoming handle straight down
    b.weight = 10.0f;
    steep.applyPointData(0, a);
    steep.applyPointData(1, b);
    EXPECT_EQ(steep.computeY(0.3f), 1.0f);
    EXPECT_EQ(steep.computeY(0.7f), 0.0f);
}

TEST(BezierCurve, RefusesIndicesOutsideItsTenPoints) {
    BezierCurve curve;
    BezierCurve::BezierPoint p{};
    p.x = 5.0f;
    EXPECT_FALSE(curve.applyPointData(10, p));
    EXPECT_FALSE(curve.applyPointData(-1, p));
    EXPECT_FALSE(curve.setPointCount(11));
    EXPECT_EQ(curve.getPointCount(), 2);
    EXPECT_NEAR(curve.computeY(0.5f), 0.5f, 1e-3f);
    EXPECT_TRUE(curve.setPointCount(1));
    EXPECT_EQ(curve.computeY(0.5f), 0.0f);
}

}  // namespace
