#include "physics/internal/Physics_Cylinder.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_Sphere.h"

namespace Physics {

namespace {

const PhysicsGeometry_Cylinder* cylinder(const PhysicsGeometry* g) {
    return static_cast<const PhysicsGeometry_Cylinder*>(g);
}

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

// Farthest core point along a local direction: the rim point of the end the
// direction leans to (the axis point when it runs along the axis).
Vector4 localSupport(const Vector4& d, float radius, float halfHeight) {
    const float y = d.getY() >= 0.0f ? halfHeight : -halfHeight;
    const float rho2 = d.getX() * d.getX() + d.getZ() * d.getZ();
    if (rho2 <= 1e-12f) return Vector4(0.0f, y, 0.0f, 1.0f);
    const float k = radius / std::sqrt(rho2);
    return Vector4(d.getX() * k, y, d.getZ() * k, 1.0f);
}

Vector4 toLocal(const Matrix4& m, const Vector4& d) {
    return Vector4(dot3(m.getCol0(), d), dot3(m.getCol1(), d), dot3(m.getCol2(), d), 0.0f);
}

}  // namespace

PhysicsGeometry_Cylinder::PhysicsGeometry_Cylinder(PhysicsGeometry_Init* init, float radius, float halfHeight)
    : PhysicsGeometry(init, Geometry_Cylinder), m_radius(radius), m_halfHeight(halfHeight) {
    setFlag(kSmall, radius < 0.1f && halfHeight < 2.0f);
}

float PhysicsGeometry_Cylinder::calculateMass(float density) {
    const float r = m_radius + m_shellThickness;
    return density * 6.2831855f * r * r * (m_halfHeight + m_shellThickness);
}

void PhysicsGeometry_Cylinder::calculateInertia(float mass, Matrix4* inertia) {
    const float r = m_radius + m_shellThickness, h = m_halfHeight + m_shellThickness;
    const float across = mass * (h * h / 3.0f + r * r / 4.0f);
    writeDiagonalInertia(inertia, across, mass * r * r / 2.0f, across);
}

float PhysicsGeometry_Cylinder::getMinDimension() { return std::fmin(m_radius, m_halfHeight); }

int PhysicsGeometry_Cylinder::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int,
                                               PhysicsIntersectionUnit*) {
    // The whole line: the depth estimates read crossings behind the origin.
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collideInfinite3DLineWithCylinder(
            origin, direction, Vector4(0.0f, 0.0f, 0.0f, 1.0f), Matrix4::identity(), m_halfHeight, m_radius, entry,
            exit, entryCode, exitCode))
        return 0;
    crossings[0] = entry;
    crossings[1] = exit;
    return 2;
}

int PhysicsGeometry_Cylinder::getVertexArray(Vector4* vertices, float scale) {
    return writeCurvedRingVertices(vertices, m_radius + m_shellThickness, m_halfHeight + m_shellThickness, scale);
}

void PhysicsGeometry_Cylinder::polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount,
                                          float scale, int) {
    getVertexArray(vertices, scale);
    *vertexCount = 14;
    *triangleCount = 24;
    writeCurvedRingTriangles(indices);
}

void PhysicsGeometry_Cylinder::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const PhysicsGeometry_Cylinder* c = cylinder(g);
    const float s = g->m_shellThickness;
    if (m == nullptr) {
        const Vector4 e(c->m_radius + s, c->m_halfHeight + s, c->m_radius + s, 0.0f);
        box[0] = Vector4(0.0f, 0.0f, 0.0f, 1.0f) - e;
        box[1] = Vector4(0.0f, 0.0f, 0.0f, 1.0f) + e;
        return;
    }
    Vector4 e(0.0f);
    for (int k = 0; k < 3; ++k) {
        // World axis k seen from the cylinder: row k of the rotation.
        const Vector4 axis(m->getElem(0, k), m->getElem(1, k), m->getElem(2, k), 0.0f);
        Vector4 p;
        getBasicShellGJKSupport(g, &p, &axis, nullptr);
        e.setElem(k, dot3(p, axis));
    }
    const Vector4 t = m->getCol3();
    box[0] = t - e;
    box[1] = t + e;
}

bool PhysicsGeometry_Cylinder::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to,
                                       Vector4* normal, float* fraction, float* depth,
                                       const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    const PhysicsGeometry_Cylinder* c = cylinder(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 t = m.getCol3(), x = m.getCol0(), y = m.getCol1(), z = m.getCol2();
    const float h = c->m_halfHeight, r = c->m_radius;
    const Vector4 d = *to - *from;
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collide3DLineWithCylinder(*from, d, t, m, h, r, entry, exit, entryCode, exitCode))
        return false;
    *fraction = entry;
    if (entry <= 0.0f) {
        // Starts inside: out through the nearer of the side and the end.
        const double w[3] = {double(from->getX()) - t.getX(), double(from->getY()) - t.getY(),
                             double(from->getZ()) - t.getZ()};
        auto along = [&](const Vector4& a) { return w[0] * a.getX() + w[1] * a.getY() + w[2] * a.getZ(); };
        const double lx = along(x), ly = along(y), lz = along(z);
        const double radial = std::sqrt(lx * lx + lz * lz);
        const double dr = std::fmax(0.0, r - radial);
        const double e = (ly >= 0.0 ? h : -h) - ly;
        if (dr <= std::fabs(e)) {
            *normal = radial < 1e-6 ? x : x * float(lx / radial) + z * float(lz / radial);
            *depth = float(dr);
        } else {
            *normal = e >= 0.0 ? y : -y;
            *depth = float(std::fabs(e));
        }
        return true;
    }
    switch (entryCode) {
        case 2:
            *normal = y;
            break;
        case -2:
            *normal = -y;
            break;
        case 1: {
            Vector4 off = *from + d * entry - t;
            off -= y * dot3(off, y);
            off.setW(0.0f);
            // Without a radius the side is the axis itself.
            *normal = lengthSqr(off) > 1e-12f ? normalize(off) : x;
            break;
        }
        default:
            *normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    return true;
}

bool PhysicsGeometry_Cylinder::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                                Vector4* normal, float* depth, QuadTreeTriangle**,
                                                PhysicsIntersectionUnit*) {
    const PhysicsGeometry_Cylinder* c = cylinder(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 w = *point - m.getCol3();
    const float lx = dot3(m.getCol0(), w), ly = dot3(m.getCol1(), w), lz = dot3(m.getCol2(), w);
    const float radial = std::sqrt(lx * lx + lz * lz);
    const float dr = c->m_radius - radial;
    if (dr < 0.0f) return false;
    const float e = c->m_halfHeight - std::fabs(ly);
    if (e < 0.0f) return false;
    if (dr <= e) {
        *pushDirection = radial < 1e-6f ? m.getCol0() : m.getCol0() * (lx / radial) + m.getCol2() * (lz / radial);
        *depth = dr;
    } else {
        *pushDirection = ly >= 0.0f ? m.getCol1() : -m.getCol1();
        *depth = e;
    }
    *normal = *pushDirection;
    return true;
}

bool PhysicsGeometry_Cylinder::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                    GeometryContactShape* shape, void*) {
    const PhysicsGeometry_Cylinder* c = cylinder(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 t = m.getCol3(), y = m.getCol1();
    const float h = c->m_halfHeight, r = c->m_radius, s = g->m_shellThickness;
    const float a = dot3(y, *direction);
    const float lean = std::fabs(a);
    shape->edgeNormalsValid = 0;
    shape->length = 0.0f;
    if (lean > 0.707f) {
        // The end facing the direction.
        shape->type = ContactShape_Circle;
        shape->count = 1;
        shape->points[0] = a > 0.0f ? t + y * h : t - y * h;
        shape->normal = y;
        shape->axis = m.getCol0();
        shape->radius = r;
        shape->margin = s;
        shape->hasFace = lean > 0.99f;
        return true;
    }
    const Vector4 side = curvedSideNormal(*direction, y, a, m.getCol0());
    if (lean > 0.044f) {
        // The side line facing the direction.
        const Vector4 rim = t + side * r;
        shape->type = ContactShape_Polygon;
        shape->count = 2;
        shape->points[0] = rim + y * h;
        shape->points[1] = rim - y * h;
        shape->radius = 0.0f;
        shape->margin = s;
        shape->normal = shape->axis = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        shape->hasFace = 0;
        return true;
    }
    shape->type = ContactShape_SweptCircle;
    shape->count = 1;
    shape->points[0] = t - y * h;
    shape->axis = y;
    shape->length = 2.0f * h;
    shape->radius = r + s;
    shape->margin = 0.0f;
    shape->normal = side;
    shape->hasFace = 1;
    return true;
}

void PhysicsGeometry_Cylinder::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out,
                                                           const Vector4* direction, const Matrix4* pose, void* data) {
    getTransformNoShellGJKSupport(out, direction, pose, data, g);
    *out += curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_Cylinder::getBasicShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                                       void*) {
    *out = localSupport(*direction, cylinder(g)->m_radius, cylinder(g)->m_halfHeight) +
           curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_Cylinder::getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void*,
                                                         const PhysicsGeometry* g) {
    *out = localSupport(*direction, cylinder(g)->m_radius, cylinder(g)->m_halfHeight);
}

void PhysicsGeometry_Cylinder::getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction,
                                                             const Matrix4* pose, void*, const PhysicsGeometry* g) {
    if (pose == nullptr) {
        *out = localSupport(*direction, cylinder(g)->m_radius, cylinder(g)->m_halfHeight);
        return;
    }
    *out = *pose * localSupport(toLocal(*pose, *direction), cylinder(g)->m_radius, cylinder(g)->m_halfHeight);
}

void PhysicsGeometry_Cylinder::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void*,
                                                const PhysicsGeometry* g) {
    for (unsigned i = 0; i < count; ++i)
        values[i] = dot(directions[i], localSupport(-directions[i], cylinder(g)->m_radius, cylinder(g)->m_halfHeight));
}

int PhysicsGeometry_Cylinder::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                               const Matrix4* pose, void* data, const PhysicsGeometry* g) {
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        Vector4 p;
        getTransformNoShellGJKSupport(&p, &directions[i], pose, data, g);
        values[i] = dot(directions[i], p) - values[i];
        if (values[i] < best) {
            best = values[i];
            index = static_cast<int>(i);
        }
    }
    return index;
}

}  // namespace Physics
