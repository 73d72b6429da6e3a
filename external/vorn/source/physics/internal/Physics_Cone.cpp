#include "physics/internal/Physics_Cone.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_Sphere.h"

namespace Physics {

namespace {

const PhysicsGeometry_Cone* cone(const PhysicsGeometry* g) { return static_cast<const PhysicsGeometry_Cone*>(g); }

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

Vector4 toLocal(const Matrix4& m, const Vector4& d) {
    return Vector4(dot3(m.getCol0(), d), dot3(m.getCol1(), d), dot3(m.getCol2(), d), 0.0f);
}

// Farthest core point along a local direction: the apex when the direction
// leans closer to the axis than the side does, else the base rim point below
// it (the base centre straight down).
Vector4 localSupport(const PhysicsGeometry_Cone* c, const Vector4& d) {
    const float x = d.getX(), y = d.getY(), z = d.getZ();
    const float len = std::sqrt(x * x + y * y + z * z);
    if (y > len * c->m_sinHalfAngle) return Vector4(0.0f, c->m_apexHeight, 0.0f, 1.0f);
    const float rho = std::sqrt(x * x + z * z);
    if (rho <= 1e-6f) return Vector4(0.0f, c->m_baseOffset, 0.0f, 1.0f);
    const float k = c->m_radius / rho;
    return Vector4(x * k, c->m_baseOffset, z * k, 1.0f);
}

// Outward normal of the slanted side above the radial offset (qx, qz) of the
// local frame: the radial direction tilted towards the apex by the
// half-angle. On the axis any radial direction serves; +X is taken.
Vector4 localSideNormal(const PhysicsGeometry_Cone* c, float qx, float qz) {
    const float rho = std::sqrt(qx * qx + qz * qz);
    float ux = 1.0f, uz = 0.0f;
    if (rho > 1e-12f) ux = qx / rho, uz = qz / rho;
    return Vector4(c->m_cosHalfAngle * ux, c->m_sinHalfAngle, c->m_cosHalfAngle * uz, 0.0f);
}

Vector4 placeDirection(const Matrix4& m, const Vector4& local) {
    Vector4 n = m.getCol0() * local.getX() + m.getCol1() * local.getY() + m.getCol2() * local.getZ();
    n.setW(0.0f);
    const float len2 = dot3(n, n);
    return len2 > 0.0f ? n / std::sqrt(len2) : n;
}

// Distances of a local point to the base plane and, across the radial gap
// at its height, to the slanted side.
void insideDistances(const PhysicsGeometry_Cone* c, const Vector4& p, float& toBase, float& toSide) {
    const float rho = std::sqrt(p.getX() * p.getX() + p.getZ() * p.getZ());
    toBase = p.getY() - c->m_baseOffset;
    toSide = ((c->m_apexHeight - p.getY()) * c->m_tanHalfAngle - rho) * c->m_cosHalfAngle;
}

}  // namespace

bool PhysicsGeometry_Cone::validDimensions(float radius, float height) {
    return radius > 0.0f && height > 0.0f && radius <= FLT_MAX && height <= FLT_MAX;
}

PhysicsGeometry_Cone::PhysicsGeometry_Cone(PhysicsGeometry_Init* init, float radius, float height)
    : PhysicsGeometry(init, Geometry_Cone) {
    if (!validDimensions(radius, height)) radius = height = 0.0f;
    m_radius = radius;
    m_apexHeight = 0.75f * height;
    m_baseOffset = -0.25f * height;
    if (height > 0.0f) {
        const double slant = std::sqrt(double(radius) * radius + double(height) * height);
        m_sinHalfAngle = float(radius / slant);
        m_tanHalfAngle = float(double(radius) / height);
        m_cosHalfAngle = float(height / slant);
    } else {
        m_sinHalfAngle = 0.0f;
        m_tanHalfAngle = 0.0f;
        m_cosHalfAngle = 1.0f;
    }
    m_halfAngle = std::acos(m_cosHalfAngle);
    setFlag(kSmall, considerAsSmall(height, radius));
}

float PhysicsGeometry_Cone::calculateMass(float density) {
    const float r = m_radius + m_shellThickness;
    const float h = (m_apexHeight - m_baseOffset) + 2.0f * m_shellThickness;
    return density * 1.0471976f * r * r * h;
}

void PhysicsGeometry_Cone::calculateInertia(float mass, Matrix4* inertia) {
    const float r = m_radius + m_shellThickness;
    const float h = (m_apexHeight - m_baseOffset) + 2.0f * m_shellThickness;
    const float across = mass * (0.0375f * h * h + 0.15f * r * r);
    writeDiagonalInertia(inertia, across, 0.3f * mass * r * r, across);
}

float PhysicsGeometry_Cone::getMinDimension() { return std::fmin(m_radius, -m_baseOffset); }

int PhysicsGeometry_Cone::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int maxCrossings,
                                           PhysicsIntersectionUnit*) {
    if (maxCrossings < 2 || !hasDimensions()) return 0;
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collideInfinite3DLineWithCone(origin, direction, Vector4(0.0f, 0.0f, 0.0f, 1.0f),
                                                                  Matrix4::identity(), m_radius, m_apexHeight,
                                                                  m_baseOffset, m_cosHalfAngle, entry, exit,
                                                                  entryCode, exitCode))
        return 0;
    crossings[0] = entry;
    crossings[1] = exit;
    return 2;
}

int PhysicsGeometry_Cone::getVertexArray(Vector4* vertices, float scale) {
    // Sines and cosines of the sevenths of a turn.
    static const float kSin[7] = {0.0f, 0.7818315f, 0.9749279f, 0.4338837f, -0.4338837f, -0.9749279f, -0.7818315f};
    static const float kCos[7] = {1.0f, 0.6234898f, -0.2225209f, -0.9009689f, -0.9009689f, -0.2225209f, 0.6234898f};
    const float r = m_radius + m_shellThickness;
    const float base = m_baseOffset - m_shellThickness;
    for (int i = 0; i < 7; ++i) vertices[i] = Vector4(kSin[i] * r, base, kCos[i] * r, 1.0f) * scale;
    vertices[7] = Vector4(0.0f, m_apexHeight + m_shellThickness, 0.0f, 1.0f) * scale;
    return 8;
}

void PhysicsGeometry_Cone::polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount,
                                      float scale, int) {
    getVertexArray(vertices, scale);
    int* out = indices;
    for (int i = 1; i <= 5; ++i) *out++ = 0, *out++ = i, *out++ = i + 1;
    for (int i = 0; i < 7; ++i) *out++ = i, *out++ = (i + 1) % 7, *out++ = 7;
    *vertexCount = 8;
    *triangleCount = 12;
}

void PhysicsGeometry_Cone::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const PhysicsGeometry_Cone* c = cone(g);
    const float s = g->m_shellThickness;
    if (m == nullptr) {
        const float r = c->m_radius + s;
        box[0] = Vector4(-r, c->m_baseOffset - s, -r, 1.0f);
        box[1] = Vector4(r, c->m_apexHeight + s, r, 1.0f);
        return;
    }
    // Not symmetric about its origin: both ends of every axis need a support.
    const Vector4 t = m->getCol3();
    box[0] = t;
    box[1] = t;
    for (int k = 0; k < 3; ++k) {
        const Vector4 axis(m->getElem(0, k), m->getElem(1, k), m->getElem(2, k), 0.0f);
        const Vector4 back = -axis;
        Vector4 hi, lo;
        getBasicShellGJKSupport(g, &hi, &axis, nullptr);
        getBasicShellGJKSupport(g, &lo, &back, nullptr);
        box[1].setElem(k, t.getElem(k) + dot3(axis, hi));
        box[0].setElem(k, t.getElem(k) + dot3(axis, lo));
    }
}

bool PhysicsGeometry_Cone::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                                   float* fraction, float* depth, const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    const PhysicsGeometry_Cone* c = cone(g);
    if (!c->hasDimensions()) return false;
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 t = m.getCol3(), y = m.getCol1();
    const Vector4 d = *to - *from;
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collide3DLineWithCone(*from, d, t, m, c->m_radius, c->m_apexHeight,
                                                          c->m_baseOffset, c->m_cosHalfAngle, entry, exit, entryCode,
                                                          exitCode))
        return false;
    *fraction = entry;
    if (entry <= 0.0f) {
        // Starts inside: out through the nearer of the base and the side.
        Vector4 p = toLocal(m, *from - t);
        float toBase = 0.0f, toSide = 0.0f;
        insideDistances(c, p, toBase, toSide);
        if (toBase > toSide) {
            *normal = placeDirection(m, localSideNormal(c, p.getX(), p.getZ()));
            *depth = std::fmax(toSide, 0.0f);
        } else {
            *normal = -y;
            *depth = std::fmax(toBase, 0.0f);
        }
        return true;
    }
    if (entryCode == -2) {
        *normal = -y;
    } else if (entryCode == 1) {
        const Vector4 p = toLocal(m, *from + d * entry - t);
        *normal = placeDirection(m, localSideNormal(c, p.getX(), p.getZ()));
    } else {
        *normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    }
    return true;
}

bool PhysicsGeometry_Cone::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                            Vector4* normal, float* depth, QuadTreeTriangle**,
                                            PhysicsIntersectionUnit*) {
    const PhysicsGeometry_Cone* c = cone(g);
    if (!c->hasDimensions()) return false;
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 p = toLocal(m, *point - m.getCol3());
    float toBase = 0.0f, toSide = 0.0f;
    insideDistances(c, p, toBase, toSide);
    // Written as negations so that a point that is not a number is outside.
    if (!(toBase >= 0.0f) || !(toSide >= 0.0f)) return false;
    if (toBase > toSide) {
        *pushDirection = placeDirection(m, localSideNormal(c, p.getX(), p.getZ()));
        *depth = toSide;
    } else {
        *pushDirection = -m.getCol1();
        *depth = toBase;
    }
    *normal = *pushDirection;
    return true;
}

bool PhysicsGeometry_Cone::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                GeometryContactShape* shape, void*) {
    const PhysicsGeometry_Cone* c = cone(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 t = m.getCol3(), y = m.getCol1();
    const float a = dot3(y, *direction);
    if (std::fabs(a) > 0.707f && a >= 0.0f) return false;
    const Vector4 baseCentre = t + y * c->m_baseOffset;
    shape->margin = g->m_shellThickness;
    shape->edgeNormalsValid = 0;
    shape->length = 0.0f;
    if (std::fabs(a) > 0.707f) {
        shape->type = ContactShape_Circle;
        shape->count = 1;
        shape->points[0] = baseCentre;
        shape->normal = y;
        shape->axis = m.getCol0();
        shape->radius = c->m_radius;
        shape->hasFace = std::fabs(a) > 0.99f;
        return true;
    }
    // The side line under the direction; a zero direction takes +X.
    Vector4 across = *direction - y * a;
    across.setW(0.0f);
    const float len2 = dot3(across, across);
    across = len2 > 1e-12f ? across / std::sqrt(len2) : m.getCol0();
    shape->type = ContactShape_Polygon;
    shape->count = 2;
    shape->points[0] = baseCentre + across * c->m_radius;
    shape->points[1] = t + y * c->m_apexHeight;
    shape->normal = shape->axis = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    shape->radius = 0.0f;
    shape->hasFace = 0;
    return true;
}

void PhysicsGeometry_Cone::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out,
                                                       const Vector4* direction, const Matrix4* pose, void* data) {
    getTransformNoShellGJKSupport(out, direction, pose, data, g);
    *out += curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_Cone::getBasicShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* direction,
                                                   void*) {
    *out = localSupport(cone(g), *direction) + curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_Cone::getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void*,
                                                     const PhysicsGeometry* g) {
    *out = localSupport(cone(g), *direction);
}

void PhysicsGeometry_Cone::getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose,
                                                         void*, const PhysicsGeometry* g) {
    if (pose == nullptr) {
        *out = localSupport(cone(g), *direction);
        return;
    }
    *out = *pose * localSupport(cone(g), toLocal(*pose, *direction));
}

void PhysicsGeometry_Cone::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void*,
                                            const PhysicsGeometry* g) {
    for (unsigned i = 0; i < count; ++i) values[i] = dot3(directions[i], localSupport(cone(g), -directions[i]));
}

int PhysicsGeometry_Cone::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                           const Matrix4* pose, void* data, const PhysicsGeometry* g) {
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        Vector4 p;
        getTransformNoShellGJKSupport(&p, &directions[i], pose, data, g);
        values[i] = dot3(directions[i], p) - values[i];
        if (values[i] < best) {
            best = values[i];
            index = static_cast<int>(i);
        }
    }
    return index;
}

}  // namespace Physics
