#include "math/BezierCurve.h"

#include <cmath>

namespace vorn {

namespace {

float bezier(float s, float p0, float p1, float p2, float p3) {
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * s * r * r * p1 + 3.0f * s * s * r * p2 + s * s * s * p3;
}

}  // namespace

BezierCurve::BezierCurve() : m_points{}, m_count(2) {
    BezierPoint first{};
    first.angle = 1.585398f;
    first.weight = 0.8f;
    BezierPoint last = first;
    last.x = 1.0f;
    last.y = 1.0f;
    applyPointData(0, first);
    applyPointData(1, last);
}

bool BezierCurve::applyPointData(int index, BezierPoint& point) {
    if (index < 0 || index >= kMaxPoints) return false;
    const float dx = std::sin(point.angle) * point.weight;
    const float dy = std::cos(point.angle) * point.weight;
    point.outX = point.x + dx;
    point.outY = point.y + dy;
    point.inX = point.x - dx;
    point.inY = point.y - dy;
    m_points[index] = point;
    return true;
}

bool BezierCurve::setPointCount(int count) {
    if (count < 0 || count > kMaxPoints) return false;
    m_count = count;
    return true;
}

float BezierCurve::computeY(float x) const {
    int i = 1;
    while (i < m_count && x > m_points[i].x) ++i;
    if (i >= m_count) return 0.0f;

    const BezierPoint& a = m_points[i - 1];
    const BezierPoint& b = m_points[i];
    // Bisection on the segment's parameter: X(s) rises with s on a sane curve.
    float lower = 0.0f, upper = 1.0f, s = 0.5f;
    for (int step = 0; step < 20; ++step) {
        if (x < bezier(s, a.x, a.outX, b.inX, b.x))
            upper = s;
        else
            lower = s;
        s = lower + (upper - lower) / 2.0f;
    }
    const float y = bezier(s, a.y, a.outY, b.inY, b.y);
    return y < 0.0f ? 0.0f : (y > 1.0f ? 1.0f : y);
}

}  // namespace vorn
