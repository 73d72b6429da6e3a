#pragma once
// A response curve (camera and input tuning): y over x as a chain of cubic
// Bezier segments through up to ten points, each point's handles set by an
// angle and a length.

namespace vorn {

class BezierCurve {
public:
    struct BezierPoint {
        float x;
        float y;
        float outX;  // outgoing handle
        float outY;
        float inX;  // incoming handle
        float inY;
        float angle;   // radians; 0 points the outgoing handle up (+y)
        float weight;  // handle length
    };

    static constexpr int kMaxPoints = 10;

    // Two points, (0, 0) and (1, 1), with nearly horizontal handles.
    BezierCurve();

    // Replaces point `index` and recomputes its handles from its angle and
    // weight; false (and nothing changes) for an index outside 0..9. The
    // number of points in use is the owner's to set.
    bool applyPointData(int index, BezierPoint& point);
    // false (and nothing changes) outside 0..10.
    bool setPointCount(int count);
    int getPointCount() const { return m_count; }
    const BezierPoint& getPoint(int index) const { return m_points[index]; }

    // y at x, in [0, 1]; 0 beyond the last point, the first point's y before
    // the first.
    float computeY(float x) const;

private:
    BezierPoint m_points[kMaxPoints];
    int m_count;
};

}  // namespace vorn
