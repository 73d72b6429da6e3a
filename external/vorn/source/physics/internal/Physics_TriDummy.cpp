#include "physics/internal/Physics_TriDummy.h"

#include <cmath>

#include "physics/internal/Physics_ContactShape.h"

namespace Physics {

namespace {

Vector4 proxyCross(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

// Index of the corner farthest along d; ties favour p0, then p1.
int proxyExtreme(const Vector4* p, const Vector4& d) {
    const float d0 = dot(p[0], d), d1 = dot(p[1], d), d2 = dot(p[2], d);
    if (d1 <= d0 && d2 <= d0) return 0;
    if (d0 <= d1 && d2 <= d1) return 1;
    return 2;
}

}  // namespace

bool PhysicsGeometry_TriDummy::rayCast(const Vector4* from, const Vector4* to, Vector4* normal, float* fraction,
                                       float* depth, const PhysicsMaterial** material) const {
    if (material != nullptr) *material = m_material;
    *depth = 0.0f;
    const Vector4* p = m_triangleVertices;
    Vector4 e = *to - *from;
    e.setW(0.0f);
    Vector4 e1 = p[1] - p[0], e2 = p[2] - p[0];
    e1.setW(0.0f);
    e2.setW(0.0f);
    const Vector4 h = proxyCross(e, e2);
    const float det = dot(e1, h);
    if (!(std::fabs(det) >= 1e-6f)) return false;
    Vector4 k = *from - p[0];
    k.setW(0.0f);
    const float u = dot(k, h) / det;
    if (u < -1e-6f || u > 1.000001f) return false;
    const Vector4 q = proxyCross(k, e1);
    const float v = dot(e, q) / det;
    if (v < -1e-6f || u + v > 1.000001f) return false;
    const float f = dot(e2, q) / det;
    if (f > 1.000001f || f < -1e-6f) return false;
    Vector4 n = normalize(proxyCross(e1, e2));
    if (dot(n, e) > 0.0f) n = -n;
    *normal = n;
    *fraction = f;
    return true;
}

void PhysicsGeometry_TriDummy::getBasicNoShellGJKSupport(Vector4* out, const Vector4* d, void*,
                                                         const PhysicsGeometry* g) {
    const Vector4* p = static_cast<const PhysicsGeometry_TriDummy*>(g)->m_triangleVertices;
    *out = p[proxyExtreme(p, *d)];
}

void PhysicsGeometry_TriDummy::getTransformNoShellGJKSupport(Vector4* out, const Vector4* d, const Matrix4*,
                                                             void* data, const PhysicsGeometry* g) {
    getBasicNoShellGJKSupport(out, d, data, g);
}

void PhysicsGeometry_TriDummy::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void*,
                                                const PhysicsGeometry* g) {
    const Vector4* p = static_cast<const PhysicsGeometry_TriDummy*>(g)->m_triangleVertices;
    for (unsigned i = 0; i < count; ++i) {
        const Vector4 negated = -directions[i];
        values[i] = -dot(p[proxyExtreme(p, negated)], negated);
    }
}

bool PhysicsGeometry_TriDummy::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                    GeometryContactShape* shape, void*) {
    const Vector4* p = static_cast<const PhysicsGeometry_TriDummy*>(g)->m_triangleVertices;
    const Vector4 c = proxyCross(p[1] - p[0], p[2] - p[0]);
    // No area, no face normal: the caller falls back to its single contact.
    if (!(lengthSqr(c) > 0.0f) || !std::isfinite(lengthSqr(c))) return false;
    shape->normal = normalize(c);
    for (int k = 0; k < 3; ++k) shape->points[k] = p[k];
    shape->count = 3;
    shape->type = ContactShape_Polygon;
    shape->radius = 0.0f;
    shape->length = 0.0f;
    shape->axis = Vector4(0.0f);
    shape->margin = g->m_shellThickness;
    shape->edgeNormalsValid = 0;
    shape->hasFace = std::fabs(dot(shape->normal, *direction)) > 0.99f;
    return true;
}

}  // namespace Physics
