#include "physics/internal/Physics_Capsule.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_Sphere.h"

namespace Physics {

namespace {

const PhysicsGeometry_Capsule* capsule(const PhysicsGeometry* g) {
    return static_cast<const PhysicsGeometry_Capsule*>(g);
}

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

// Offset of p from the nearest point of the axis segment (-h to +h along
// axis around centre), in double.
void offsetFromAxis(const Vector4& p, const Vector4& centre, const Vector4& axis, float h, double out[3]) {
    const double w[3] = {double(p.getX()) - centre.getX(), double(p.getY()) - centre.getY(),
                         double(p.getZ()) - centre.getZ()};
    const double along = std::fmin(std::fmax(w[0] * axis.getX() + w[1] * axis.getY() + w[2] * axis.getZ(), -h), h);
    for (int i = 0; i < 3; ++i) out[i] = w[i] - along * axis.getElem(i);
}

}  // namespace

PhysicsGeometry_Capsule::PhysicsGeometry_Capsule(PhysicsGeometry_Init* init, float radius, float halfHeight)
    : PhysicsGeometry(init, Geometry_Capsule), m_radius(radius), m_halfHeight(halfHeight) {
    const float r = radius + m_shellThickness;
    const float spheres = 4.18879f * r * r * r;
    const float cylinder = 6.283185f * halfHeight * r * r;
    m_volume = cylinder + spheres;
    if (m_volume > 0.0f) {
        m_sphereVolumeFraction = spheres / m_volume;
        m_cylinderVolumeFraction = cylinder / m_volume;
    } else {
        // No radius: the limit is a rod (or a point) rather than 0 / 0.
        m_sphereVolumeFraction = halfHeight > 0.0f ? 0.0f : 1.0f;
        m_cylinderVolumeFraction = 1.0f - m_sphereVolumeFraction;
    }
    setFlag(kSmall, considerAsSmall(halfHeight, radius));
}

float PhysicsGeometry_Capsule::calculateMass(float density) { return density * m_volume; }

void PhysicsGeometry_Capsule::calculateInertia(float mass, Matrix4* inertia) {
    const float r = m_radius + m_shellThickness;
    const float l = 2.0f * m_halfHeight;
    const float ms = mass * m_sphereVolumeFraction, mc = mass * m_cylinderVolumeFraction;
    const float across = ms * (l * l / 4.0f + 0.375f * r * l + 0.4f * r * r) + mc * (l * l / 12.0f + r * r / 4.0f);
    const float along = ms * 0.4f * r * r + mc * r * r / 2.0f;
    writeDiagonalInertia(inertia, across, along, across);
}

int PhysicsGeometry_Capsule::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int,
                                              PhysicsIntersectionUnit*) {
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collideInfinite3DLineWithCapsule(origin, direction, Vector4(0.0f, 0.0f, 0.0f, 1.0f),
                                                                     Matrix4::identity(), m_halfHeight, m_radius, entry,
                                                                     exit, entryCode, exitCode))
        return 0;
    crossings[0] = entry;
    crossings[1] = exit;
    return 2;
}

int writeCurvedRingVertices(Vector4* vertices, float radius, float halfHeight, float scale) {
    for (int i = 0; i < 7; ++i) {
        const float a = static_cast<float>(i) * 0.8975979f;
        const float x = std::sin(a) * radius, z = std::cos(a) * radius;
        vertices[i] = Vector4(x, -halfHeight, z, 1.0f) * scale;
        vertices[i + 7] = Vector4(x, halfHeight, z, 1.0f) * scale;
    }
    return 14;
}

void writeCurvedRingTriangles(int* indices) {
    int* out = indices;
    for (int i = 1; i <= 5; ++i) *out++ = 0, *out++ = i, *out++ = i + 1;
    for (int i = 1; i <= 5; ++i) *out++ = 7, *out++ = 7 + i, *out++ = 8 + i;
    for (int i = 0; i < 7; ++i) {
        const int j = (i + 1) % 7;
        *out++ = i, *out++ = j, *out++ = i + 7;
        *out++ = j, *out++ = j + 7, *out++ = i + 7;
    }
}

int PhysicsGeometry_Capsule::getVertexArray(Vector4* vertices, float scale) {
    return writeCurvedRingVertices(vertices, m_radius + m_shellThickness, m_halfHeight + m_shellThickness, scale);
}

void PhysicsGeometry_Capsule::polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount,
                                         float scale, int) {
    getVertexArray(vertices, scale);
    *vertexCount = 14;
    *triangleCount = 24;
    writeCurvedRingTriangles(indices);
}

void PhysicsGeometry_Capsule::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const float r = capsule(g)->m_radius + g->m_shellThickness;
    const float h = capsule(g)->m_halfHeight;
    Vector4 e(r, h + r, r, 0.0f);
    Vector4 t(0.0f, 0.0f, 0.0f, 1.0f);
    if (m != nullptr) {
        const Vector4 y = m->getCol1();
        for (int k = 0; k < 3; ++k) e.setElem(k, std::fabs(h * y.getElem(k)) + r);
        t = m->getCol3();
    }
    box[0] = t - e;
    box[1] = t + e;
}

bool PhysicsGeometry_Capsule::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                                      float* fraction, float* depth, const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    const PhysicsGeometry_Capsule* c = capsule(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 d = *to - *from;
    float entry = 0.0f, exit = 0.0f;
    int entryCode = 0, exitCode = 0;
    if (!PhysicsCollisionFunctions::collide3DLineWithCapsule(*from, d, m.getCol3(), m, c->m_halfHeight, c->m_radius,
                                                             entry, exit, entryCode, exitCode))
        return false;
    *fraction = entry;
    double off[3];
    offsetFromAxis(*from + d * entry, m.getCol3(), m.getCol1(), c->m_halfHeight, off);
    const double len2 = off[0] * off[0] + off[1] * off[1] + off[2] * off[2];
    if (len2 >= 1e-6) {
        const double len = std::sqrt(len2);
        *normal = Vector4(float(off[0] / len), float(off[1] / len), float(off[2] / len), 0.0f);
        if (entry == 0.0f) *depth = float(std::fmax(0.0, c->m_radius - len));
    } else {
        *normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        *depth = c->m_radius;
    }
    return true;
}

bool PhysicsGeometry_Capsule::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                               Vector4* normal, float* depth, QuadTreeTriangle**,
                                               PhysicsIntersectionUnit*) {
    const PhysicsGeometry_Capsule* c = capsule(g);
    const Matrix4& m = *g->m_worldMatrix;
    double off[3];
    offsetFromAxis(*point, m.getCol3(), m.getCol1(), c->m_halfHeight, off);
    const double len2 = off[0] * off[0] + off[1] * off[1] + off[2] * off[2];
    if (len2 >= double(c->m_radius) * c->m_radius) return false;
    if (len2 >= 1e-6) {
        const double len = std::sqrt(len2);
        *pushDirection = Vector4(float(off[0] / len), float(off[1] / len), float(off[2] / len), 0.0f);
        *depth = float(std::fmax(0.0, c->m_radius - len));
    } else {
        *pushDirection = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        *depth = c->m_radius;
    }
    *normal = *pushDirection;
    return true;
}

bool PhysicsGeometry_Capsule::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                   GeometryContactShape* shape, void*) {
    const PhysicsGeometry_Capsule* c = capsule(g);
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 t = m.getCol3(), y = m.getCol1();
    const float h = c->m_halfHeight, r = c->m_radius + g->m_shellThickness;
    const float a = dot3(y, *direction);
    shape->edgeNormalsValid = 0;
    if (std::fabs(a) > 0.044f) {
        // The axis leans towards the direction: its end points.
        shape->type = ContactShape_Polygon;
        shape->count = 2;
        shape->points[0] = t + y * h;
        shape->points[1] = t - y * h;
        shape->radius = 0.0f;
        shape->length = 0.0f;
        shape->margin = r;
        shape->normal = Vector4(0.0f);
        shape->axis = Vector4(0.0f);
        shape->hasFace = 0;
        return true;
    }
    shape->type = ContactShape_SweptCircle;
    shape->count = 1;
    shape->points[0] = t - y * h;
    shape->axis = y;
    shape->length = 2.0f * h;
    shape->radius = r;
    shape->margin = 0.0f;
    shape->normal = curvedSideNormal(*direction, y, a, m.getCol0());
    shape->hasFace = 1;
    return true;
}

Vector4 curvedSideNormal(const Vector4& direction, const Vector4& axis, float along, const Vector4& fallback) {
    Vector4 n = direction - axis * along;
    n.setW(0.0f);
    // A zero direction has no side to face: any axis across will do.
    if (lengthSqr(n) <= 1e-12f) return fallback;
    return normalize(n);
}

void PhysicsGeometry_Capsule::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out,
                                                          const Vector4* direction, const Matrix4* pose, void* data) {
    getTransformNoShellGJKSupport(out, direction, pose, data, g);
    *out += curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_Capsule::getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void*,
                                                        const PhysicsGeometry* g) {
    const float h = capsule(g)->m_halfHeight;
    *out = Vector4(0.0f, direction->getY() >= 0.0f ? h : -h, 0.0f, 1.0f) +
           curvedSupportDirection(*direction) * capsule(g)->m_radius;
}

void PhysicsGeometry_Capsule::getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose,
                                                            void* data, const PhysicsGeometry* g) {
    if (pose == nullptr) {
        getBasicNoShellGJKSupport(out, direction, data, g);
        return;
    }
    const float h = capsule(g)->m_halfHeight;
    const Vector4 y = pose->getCol1();
    *out = pose->getCol3() + y * (dot3(y, *direction) >= 0.0f ? h : -h) +
           curvedSupportDirection(*direction) * capsule(g)->m_radius;
}

void PhysicsGeometry_Capsule::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void*,
                                               const PhysicsGeometry* g) {
    const float h = capsule(g)->m_halfHeight, r = capsule(g)->m_radius;
    for (unsigned i = 0; i < count; ++i) {
        const float y = h * directions[i].getY();
        values[i] = std::fmin(y, -y) + directions[i].getW() - r;
    }
}

int PhysicsGeometry_Capsule::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                              const Matrix4* pose, void*, const PhysicsGeometry* g) {
    const float h = capsule(g)->m_halfHeight, r = capsule(g)->m_radius;
    const Matrix4 m = pose != nullptr ? *pose : Matrix4::identity();
    const Vector4 top = m.getCol3() + m.getCol1() * h, bottom = m.getCol3() - m.getCol1() * h;
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        values[i] = r + std::fmax(dot(directions[i], top), dot(directions[i], bottom)) - values[i];
        if (values[i] < best) {
            best = values[i];
            index = static_cast<int>(i);
        }
    }
    return index;
}

}  // namespace Physics
