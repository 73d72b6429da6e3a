#include "physics/internal/Physics_Primitives.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <utility>

namespace Physics {

namespace PhysicsCollisionFunctions {

namespace {

// The curved-shape tests work in double: the quadratics lose most of
// their float precision to cancellation near grazing lines.
struct Local {
    double x, y, z;
};

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

// A vector expressed in the rotation columns of pose.
inline double dotD(const Vector4& a, const Vector4& b) {
    return double(a.getX()) * b.getX() + double(a.getY()) * b.getY() + double(a.getZ()) * b.getZ();
}

inline Local toLocal(const Vector4& v, const Matrix4& pose) {
    return {dotD(pose.getCol0(), v), dotD(pose.getCol1(), v), dotD(pose.getCol2(), v)};
}

// The local frame of a point relative to a centre, differences in double.
inline Local toLocal(const Vector4& point, const Vector4& centre, const Matrix4& pose) {
    const double w[3] = {double(point.getX()) - centre.getX(), double(point.getY()) - centre.getY(),
                         double(point.getZ()) - centre.getZ()};
    auto along = [&](const Vector4& axis) { return axis.getX() * w[0] + axis.getY() * w[1] + axis.getZ() * w[2]; };
    return {along(pose.getCol0()), along(pose.getCol1()), along(pose.getCol2())};
}

// Real roots of a t^2 + b t + c with a != 0, smaller first, without the
// cancellation of the textbook form; false for a negative discriminant.
inline bool solveQuadratic(double a, double b, double c, double& t0, double& t1) {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return false;
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    if (q == 0.0) {
        t0 = t1 = 0.0;
        return true;
    }
    t0 = q / a;
    t1 = c / q;
    if (t0 > t1) std::swap(t0, t1);
    return true;
}

// Entry keeps the smallest accepted parameter, exit the largest.
struct Crossings {
    float& entry;
    float& exit;
    int& entryCode;
    int& exitCode;
    bool any = false;

    Crossings(float& e, float& x, int& ec, int& xc) : entry(e), exit(x), entryCode(ec), exitCode(xc) {
        entry = exit = 0.0f;
        entryCode = exitCode = kNoCrossing;
    }
    void add(double td, int code) {
        const float t = static_cast<float>(td);
        if (!any) {
            entry = exit = t;
            entryCode = exitCode = code;
            any = true;
            return;
        }
        if (t < entry) entry = t, entryCode = code;
        if (t > exit) exit = t, exitCode = code;
    }
    // Segment form: nothing when the shape lies wholly behind the start or
    // beyond the end; otherwise both parameters clamped to [0, 1].
    bool finishSegment() {
        if (!any) return false;
        if ((entry < 0.0f && exit < 0.0f) || (entry > 1.0f && exit > 0.0f)) return false;
        entry = std::fmin(std::fmax(entry, 0.0f), 1.0f);
        exit = std::fmin(std::fmax(exit, 0.0f), 1.0f);
        return true;
    }
};

// Crossings of the line with the infinite cylinder x^2 + z^2 = r^2, kept
// for -h <= y <= h. False when the line misses the infinite cylinder.
bool sideCrossings(const Local& s, const Local& d, double h, double r, Crossings& out) {
    if (std::fabs(d.x) + std::fabs(d.z) <= 1e-6) return true;
    const double a = d.x * d.x + d.z * d.z;
    if (std::fabs(a) <= 1e-6) return true;
    double roots[2];
    if (!solveQuadratic(a, 2.0 * (d.x * s.x + d.z * s.z), s.x * s.x + s.z * s.z - r * r, roots[1], roots[0]))
        return false;
    for (double t : roots) {
        const double y = s.y + t * d.y;
        if (y >= -h && y <= h) out.add(t, 1);
    }
    return true;
}

// The capsule's side and end spheres. The ends are tried for every
// direction: a line across the axis above the side still meets an end.
bool capsuleCrossings(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                      float h, float r, Crossings& out) {
    const Local s = toLocal(start, centre, pose);
    const Local d = toLocal(direction, pose);
    if (!sideCrossings(s, d, h, r, out)) return false;
    const double a = d.x * d.x + d.y * d.y + d.z * d.z;
    if (a >= 1e-6) {
        for (int end = 0; end < 2; ++end) {
            const double endY = end == 0 ? h : -h;
            const double wy = s.y - endY;
            double roots[2];
            if (!solveQuadratic(a, 2.0 * (d.x * s.x + d.y * wy + d.z * s.z),
                                s.x * s.x + wy * wy + s.z * s.z - double(r) * r, roots[0], roots[1]))
                continue;
            for (double t : roots) {
                const double y = s.y + t * d.y;
                if (end == 0 ? y >= h : y <= -h) out.add(t, end == 0 ? 2 : -2);
            }
        }
    }
    return out.any;
}

// The base disc and the single nappe below the apex. The side is tried for
// every direction, so a line parallel to the axis finds its side crossing.
bool coneCrossings(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                   float radius, float apex, float base, float cosHalfAngle, Crossings& out) {
    const Local s = toLocal(start, centre, pose);
    const Local d = toLocal(direction, pose);
    if (std::fabs(d.y) > 1e-6) {
        const double t = (base - s.y) / d.y;
        const double x = s.x + t * d.x, z = s.z + t * d.z;
        if (x * x + z * z <= double(radius) * radius) out.add(t, -2);
    }
    const Local n = {s.x, s.y - apex, s.z};
    const double c2 = double(cosHalfAngle) * cosHalfAngle;
    const double dd = d.x * d.x + d.y * d.y + d.z * d.z;
    const double dn = d.x * n.x + d.y * n.y + d.z * n.z;
    const double nn = n.x * n.x + n.y * n.y + n.z * n.z;
    const double a = d.y * d.y - dd * c2;
    const double b = d.y * n.y - dn * c2;
    const double k = n.y * n.y - nn * c2;
    double roots[2];
    int count = 0;
    if (std::fabs(a) >= 1e-6) {
        // a t^2 + 2 b t + k = 0
        if (solveQuadratic(a, 2.0 * b, k, roots[0], roots[1])) count = roots[0] == roots[1] ? 1 : 2;
    } else if (std::fabs(b) >= 1e-6) {
        roots[count++] = -k / (2.0 * b);
    }
    for (int i = 0; i < count; ++i) {
        const double depth = apex - (s.y + roots[i] * d.y);
        if (depth > 0.0 && depth < double(apex) - base) out.add(roots[i], 1);
    }
    return out.any;
}

// Clips [t0, t1] to the parameters t with den * t >= num. Returns -1 on
// rejection, 1 when t0 rose, 2 when t1 fell.
template <typename Real>
inline int clipBound(Real den, Real num, Real& t0, Real& t1) {
    if (den > 0.0f) {
        if (num > den * t1) return -1;
        if (num > den * t0) {
            t0 = num / den;
            return 1;
        }
    } else if (den < 0.0f) {
        if (num > den * t0) return -1;
        if (num > den * t1) {
            t1 = num / den;
            return 2;
        }
    } else if (num > 0.0f) {
        return -1;
    }
    return 0;
}

// The slab of one face about a centre: sigma +1 keeps x >= -e, -1 keeps x <= e.
template <typename Real>
inline int clipSlab(Real rel, Real dir, Real extent, Real sigma, Real& t0, Real& t1) {
    return clipBound<Real>(sigma * dir, -extent - sigma * rel, t0, t1);
}

// The slab that last rejected a segment is tried first. Any order gives
// the same answer, so the hint is shared without ordering.
std::atomic<int> staticCachedAxis3D{0};
std::atomic<int> staticCachedAxis2D{0};

inline Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

}  // namespace

// The slabs are taken from the box's own corners, not from its centre and
// half size: bounds reaching to the largest float (planes, track meshes)
// would lose their finite side to rounding.
bool collide3DLineWithAABB(const Vector4& start, const Vector4& direction, const PhysicsAABB& box) {
    float t0 = 0.0f, t1 = 1.0f;
    const int first = staticCachedAxis3D.load(std::memory_order_relaxed);
    for (int i = 0; i < 6; ++i) {
        const int k = (first + i) % 6;
        const int axis = k / 2;
        const float s = start.getElem(axis), d = direction.getElem(axis);
        // Even k: s + t d >= min; odd k: s + t d <= max.
        const float den = (k & 1) ? -d : d;
        const float num = (k & 1) ? s - box.max.getElem(axis) : box.min.getElem(axis) - s;
        if (clipBound<float>(den, num, t0, t1) < 0) {
            staticCachedAxis3D.store(k, std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

bool collide2DLineWithAABB(const float& startX, const float& startZ, const float& directionX, const float& directionZ,
                           const float& centreX, const float& centreZ, const float& halfX, const float& halfZ) {
    const float rel[2] = {startX - centreX, startZ - centreZ};
    const float dir[2] = {directionX, directionZ};
    const float ext[2] = {halfX, halfZ};
    float t0 = 0.0f, t1 = 1.0f;
    const int first = staticCachedAxis2D.load(std::memory_order_relaxed);
    for (int i = 0; i < 4; ++i) {
        const int k = (first + i) % 4;
        const int axis = k / 2;
        if (clipSlab<float>(rel[axis], dir[axis], ext[axis], (k & 1) ? -1.0f : 1.0f, t0, t1) < 0) {
            staticCachedAxis2D.store(k, std::memory_order_relaxed);
            return false;
        }
    }
    return true;
}

bool collide3DLineWithOBB(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                          const Vector4& halfExtents, float& entry, float& exit, int& entryFace, int& exitFace) {
    entry = exit = 0.0f;
    entryFace = exitFace = kNoCrossing;
    const Local s = toLocal(start, centre, pose);
    const Local d = toLocal(direction, pose);
    const double rel[3] = {s.x, s.y, s.z};
    const double dir[3] = {d.x, d.y, d.z};
    double t0 = 0.0, t1 = 1.0;
    int code0 = kNoCrossing, code1 = kNoCrossing;
    for (int k = 0; k < 6; ++k) {
        const int axis = k / 2;
        const int face = (k & 1) ? axis + 1 : -(axis + 1);
        const int result =
            clipSlab<double>(rel[axis], dir[axis], halfExtents.getElem(axis), (k & 1) ? -1.0 : 1.0, t0, t1);
        if (result < 0) return false;
        if (result == 1) code0 = face;
        if (result == 2) code1 = face;
    }
    entry = static_cast<float>(t0);
    exit = static_cast<float>(t1);
    entryFace = code0;
    exitFace = code1;
    if (t0 == t1) {
        entryFace = code1;
        exitFace = code0;
    }
    return true;
}

bool collide3DLineWithCapsule(const Vector4& start, const Vector4& direction, const Vector4& centre,
                              const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                              int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    if (!capsuleCrossings(start, direction, centre, pose, halfHeight, radius, out)) return false;
    return out.finishSegment();
}

bool collideInfinite3DLineWithCapsule(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                      const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                                      int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    return capsuleCrossings(start, direction, centre, pose, halfHeight, radius, out);
}

namespace {

// Caps first, then the side. The segment form gives up when both cap
// planes lie behind the start.
bool cylinderCrossings(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                       float halfHeight, float radius, bool segment, Crossings& out) {
    const Local s = toLocal(start, centre, pose);
    const Local d = toLocal(direction, pose);
    if (std::fabs(d.y) > 1e-6) {
        const double top = (halfHeight - s.y) / d.y;
        const double bottom = (-halfHeight - s.y) / d.y;
        if (segment && top < 0.0 && bottom < 0.0) return false;
        const double caps[2] = {top, bottom};
        for (int i = 0; i < 2; ++i) {
            const double x = s.x + caps[i] * d.x, z = s.z + caps[i] * d.z;
            if (x * x + z * z <= double(radius) * radius) out.add(caps[i], i == 0 ? 2 : -2);
        }
    }
    if (!sideCrossings(s, d, halfHeight, radius, out)) return false;
    return out.any;
}

}  // namespace

bool collide3DLineWithCylinder(const Vector4& start, const Vector4& direction, const Vector4& centre,
                               const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                               int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    if (!cylinderCrossings(start, direction, centre, pose, halfHeight, radius, true, out)) return false;
    return out.finishSegment();
}

bool collideInfinite3DLineWithCylinder(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                       const Matrix4& pose, float halfHeight, float radius, float& entry, float& exit,
                                       int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    return cylinderCrossings(start, direction, centre, pose, halfHeight, radius, false, out);
}

bool collide3DLineWithCone(const Vector4& start, const Vector4& direction, const Vector4& centre, const Matrix4& pose,
                           float baseRadius, float apexHeight, float baseHeight, float cosHalfAngle, float& entry,
                           float& exit, int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    if (!coneCrossings(start, direction, centre, pose, baseRadius, apexHeight, baseHeight, cosHalfAngle, out))
        return false;
    return out.finishSegment();
}

bool collideInfinite3DLineWithCone(const Vector4& start, const Vector4& direction, const Vector4& centre,
                                   const Matrix4& pose, float baseRadius, float apexHeight, float baseHeight,
                                   float cosHalfAngle, float& entry, float& exit, int& entryCode, int& exitCode) {
    Crossings out(entry, exit, entryCode, exitCode);
    return coneCrossings(start, direction, centre, pose, baseRadius, apexHeight, baseHeight, cosHalfAngle, out);
}

namespace {

// Shared steps of the triangle tests; false before t when the line is
// parallel to the plane or misses the triangle.
bool lineTriangle(const Vector4& start, const Vector4& direction, const Vector4& v0, const Vector4& v1,
                  const Vector4& v2, float& t, float& u, float& v, float* facing) {
    const Vector4 e1 = v1 - v0, e2 = v2 - v0;
    const Vector4 p = cross3(direction, e2);
    const float det = dot3(e1, p);
    if (det > -1e-6f && det < 1e-6f) return false;
    const float inv = 1.0f / det;
    const Vector4 tv = start - v0;
    u = dot3(tv, p) * inv;
    if (u < -1e-6f || u > 1.000001f) return false;
    const Vector4 q = cross3(tv, e1);
    v = dot3(direction, q) * inv;
    if (v < -1e-6f || u + v > 1.000001f) return false;
    t = dot3(e2, q) * inv;
    if (facing != nullptr) *facing = dot3(direction, cross3(e1, e2));
    return true;
}

}  // namespace

bool collide3DLineWithTriangle(const Vector4& start, const Vector4& direction, const Vector4& v0, const Vector4& v1,
                               const Vector4& v2, float& t, float& u, float& v) {
    if (!lineTriangle(start, direction, v0, v1, v2, t, u, v, nullptr)) return false;
    return t >= -1e-6f && t <= 1.000001f;
}

bool collideInfinite3DLineWithTriangle(const Vector4& start, const Vector4& direction, const Vector4& v0,
                                       const Vector4& v1, const Vector4& v2, float& t, float& u, float& v,
                                       bool& facing) {
    float side = 0.0f;
    if (!lineTriangle(start, direction, v0, v1, v2, t, u, v, &side)) return false;
    facing = side > 0.0f;
    return true;
}

bool collideInfinite3DVerticalLineWithTriangle(const Vector4& point, const Vector4& v0, const Vector4& v1,
                                               const Vector4& v2, float& t, float& u, float& v, bool& facing) {
    const float e1x = v1.getX() - v0.getX(), e1y = v1.getY() - v0.getY(), e1z = v1.getZ() - v0.getZ();
    const float e2x = v2.getX() - v0.getX(), e2y = v2.getY() - v0.getY(), e2z = v2.getZ() - v0.getZ();
    // With D = +Y: P = D x e2 = (e2z, 0, -e2x).
    const float det = e1x * e2z - e2x * e1z;
    if (det > -1e-6f && det < 1e-6f) return false;
    const float inv = 1.0f / det;
    const float tx = point.getX() - v0.getX(), ty = point.getY() - v0.getY(), tz = point.getZ() - v0.getZ();
    u = (tx * e2z - tz * e2x) * inv;
    if (u < -1e-6f || u > 1.000001f) return false;
    // Q = T x e1; only its y reaches v.
    const float qx = ty * e1z - tz * e1y, qy = tz * e1x - tx * e1z, qz = tx * e1y - ty * e1x;
    v = qy * inv;
    if (v < -1e-6f || u + v > 1.000001f) return false;
    t = (e2x * qx + e2y * qy + e2z * qz) * inv;
    facing = -det > 0.0f;
    return true;
}

bool collideInfinite3DLineWithTriangleVectorised(__m128 start, __m128 direction, __m128 v0, __m128 v1, __m128 v2,
                                                 float& t) {
    namespace lanes = Vectormath::detail;
    // Lanes |det|, u, v, u + v against their bounds; NaN lanes fail.
    const __m128 lower = _mm_setr_ps(1e-6f, -1e-6f, -1e-6f, -FLT_MAX);
    const __m128 upper = _mm_setr_ps(FLT_MAX, 1.0f + 1e-6f, FLT_MAX, 1.0f + 1e-6f);
    const __m128 e1 = _mm_sub_ps(v1, v0), e2 = _mm_sub_ps(v2, v0);
    const __m128 p = lanes::cross3(direction, e2);
    const __m128 det = lanes::dot3(e1, p);
    const __m128 inv = _mm_rcp_ps(det);
    const __m128 tv = _mm_sub_ps(start, v0);
    const __m128 q = lanes::cross3(tv, e1);
    const __m128 u = _mm_mul_ps(lanes::dot3(tv, p), inv);
    const __m128 v = _mm_mul_ps(lanes::dot3(direction, q), inv);
    const __m128 uv = _mm_add_ps(u, v);
    const __m128 values =
        _mm_setr_ps(_mm_cvtss_f32(lanes::abs(det)), _mm_cvtss_f32(u), _mm_cvtss_f32(v), _mm_cvtss_f32(uv));
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(values, lower), _mm_cmple_ps(values, upper));
    if (_mm_movemask_ps(inside) != 0xF) return false;
    t = _mm_cvtss_f32(_mm_mul_ss(lanes::dot3(e2, q), inv));
    return true;
}

float getClosestPointOnTriangleToPoint(const Vector4& point, Vector4& out, const Vector4* triangle) {
    Vector4 edgePoint[3];
    float edgeDistance[3];
    for (int i = 0; i < 3; ++i) {
        const Vector4& a = triangle[i];
        const Vector4& b = triangle[(i + 1) % 3];
        const Vector4 e = b - a;
        const float k = dot3(point - a, e);
        const float len = dot3(e, e);
        if (k <= 0.0f)
            edgePoint[i] = a;
        else if (k >= len)
            edgePoint[i] = b;
        else
            edgePoint[i] = a + e * (k / len);
        const Vector4 off = point - edgePoint[i];
        edgeDistance[i] = dot3(off, off);
    }

    // A degenerate triangle gives a NaN normal, which fails the comparison
    // below and leaves the edges to answer.
    const Vector4 normal = cross3(triangle[1] - triangle[0], triangle[2] - triangle[0]);
    const Vector4 n = normal * (1.0f / std::sqrt(dot3(normal, normal)));
    const float dp = dot3(point, n) - dot3(triangle[0], n);
    const float dp2 = dp * dp;
    if (dp2 < edgeDistance[0] && dp2 < edgeDistance[1] && dp2 < edgeDistance[2]) {
        const Vector4 projection = point - n * dp;
        bool inside = true;
        for (int i = 0; i < 3 && inside; ++i) {
            const Vector4& from = triangle[(i + 1) % 3];
            const Vector4 w = cross3(triangle[(i + 2) % 3] - from, n);
            inside = dot3(projection - from, w) * dot3(triangle[i] - from, w) >= 0.0f;
        }
        if (inside) {
            out = projection;
            return dp2;
        }
    }
    int nearest = edgeDistance[0] <= edgeDistance[1] ? 0 : 1;
    if (edgeDistance[2] < edgeDistance[0] && edgeDistance[2] < edgeDistance[1]) nearest = 2;
    out = edgePoint[nearest];
    return std::fmin(edgeDistance[0], std::fmin(edgeDistance[1], edgeDistance[2]));
}

std::uint8_t clipPolygonAgainstCircle(const Vector4* polygon, Vector4* out, std::uint8_t count, const Vector4& centre,
                                      const Vector4& axisU, const Vector4& axisV, float radius) {
    const float r2 = radius * radius;
    std::uint8_t written = 0;
    for (unsigned i = 0; i < count; ++i) {
        const Vector4& from = polygon[i];
        const Vector4& to = polygon[(i + 1) % count];
        const float px = dot3(from - centre, axisU), py = dot3(from - centre, axisV);
        const float qx = dot3(to - centre, axisU), qy = dot3(to - centre, axisV);
        if (px * px + py * py < r2) out[written++] = from;
        const float dx = qx - px, dy = qy - py;
        const float a = dx * dx + dy * dy;
        if (std::fabs(dx) + std::fabs(dy) <= 1e-6f || a <= 1e-6f) continue;
        const float b = 2.0f * (px * dx + py * dy);
        const float c = px * px + py * py - r2;
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f) continue;
        const float root = std::sqrt(disc);
        const float s[2] = {(-b - root) / (2.0f * a), (-b + root) / (2.0f * a)};
        for (float si : s)
            if (si > 0.0f && si < 1.0f) out[written++] = from + (to - from) * si;
    }
    return written;
}

void convertCircleShapeIntoPolygonShape(GeometryContactShape* shape, const Vector4& direction) {
    const Vector4 n = shape->normal;
    const float along = dot3(direction, n);
    Vector4 k = shape->axis;
    if (!shape->hasFace && std::fabs(along) <= 0.9999f) {
        Vector4 inPlane = direction - n * along;
        inPlane.setW(0.0f);
        // A zero direction has no in-plane part: keep the axis.
        if (dot3(inPlane, inPlane) > 1e-12f) k = normalize(inPlane);
    }
    const Vectormath::Aos::Matrix3 turn =
        Vectormath::Aos::Matrix3::rotation(2.0943952f, Vectormath::Aos::Vector3(n.getX(), n.getY(), n.getZ()));
    const Vectormath::Aos::Vector3 first(shape->radius * k.getX(), shape->radius * k.getY(), shape->radius * k.getZ());
    const Vectormath::Aos::Vector3 second = turn * first;
    const Vectormath::Aos::Vector3 third = turn * second;
    const Vector4 c = shape->points[0];
    shape->points[0] = c + Vector4(first, 0.0f);
    shape->points[1] = c + Vector4(second, 0.0f);
    shape->points[2] = c + Vector4(third, 0.0f);
    shape->count = 3;
    shape->radius = 0.0f;
    shape->type = ContactShape_Polygon;
}

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics
