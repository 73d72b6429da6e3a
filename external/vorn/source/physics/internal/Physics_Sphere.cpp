#include "physics/internal/Physics_Sphere.h"

#include <cfloat>
#include <cmath>

namespace Physics {

namespace {

const PhysicsGeometry_Sphere* sphere(const PhysicsGeometry* g) { return static_cast<const PhysicsGeometry_Sphere*>(g); }

Vector4 centreOf(const Matrix4* pose) { return pose != nullptr ? pose->getCol3() : Vector4(0.0f, 0.0f, 0.0f, 1.0f); }

// Unit vector of v (w = 0), or (0, 1, 0, 0) when v has no direction: a
// point at the very centre is pushed up.
Vector4 unitOrUp(double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len < 1e-12) return Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    return Vector4(float(x / len), float(y / len), float(z / len), 0.0f);
}

}  // namespace

Vector4 curvedSupportDirection(const Vector4& direction) {
    if (lengthSqr(direction) <= 1e-12f) return Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    Vector4 u = normalize(direction);
    u.setW(0.0f);
    return u;
}

float PhysicsGeometry_Sphere::calculateMass(float density) {
    const float r = m_radius + m_shellThickness;
    return density * 4.1887903f * r * r * r;
}

void PhysicsGeometry_Sphere::calculateInertia(float mass, Matrix4* inertia) {
    const float r = m_radius + m_shellThickness;
    const float i = 0.4f * mass * r * r;
    writeDiagonalInertia(inertia, i, i, i);
}

int PhysicsGeometry_Sphere::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int,
                                             PhysicsIntersectionUnit*) {
    const Vector4 w = origin - Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    const double a = lengthSqr(direction);
    if (a < 1e-6) return 0;
    const double b = dot(direction, w);
    const double c = double(lengthSqr(w)) - double(m_radius) * m_radius;
    const double disc = b * b - a * c;
    if (disc < 0.0) return 0;
    const double root = std::sqrt(disc);
    crossings[0] = float((-b - root) / a);
    crossings[1] = float((-b + root) / a);
    return 2;
}

void PhysicsGeometry_Sphere::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const float r = sphere(g)->m_radius + g->m_shellThickness;
    const Vector4 t = centreOf(m);
    const Vector4 e(r, r, r, 0.0f);
    box[0] = t - e;
    box[1] = t + e;
}

bool PhysicsGeometry_Sphere::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                                     float* fraction, float* depth, const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    const double r = sphere(g)->m_radius;
    const Vector4 t = g->m_worldMatrix->getCol3();
    const double d[3] = {double(to->getX()) - from->getX(), double(to->getY()) - from->getY(),
                         double(to->getZ()) - from->getZ()};
    const double w[3] = {double(from->getX()) - t.getX(), double(from->getY()) - t.getY(),
                         double(from->getZ()) - t.getZ()};
    const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (a < 1e-6) return false;
    const double b = d[0] * w[0] + d[1] * w[1] + d[2] * w[2];
    const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    const double disc = b * b - a * (ww - r * r);
    if (disc < 0.0) return false;
    const double root = std::sqrt(disc);
    const double t1 = (-b - root) / a, t2 = (-b + root) / a;
    *fraction = float(t1);
    if (t2 < 0.0 || t1 > 1.0) return false;
    const double at = std::fmin(std::fmax(t1, 0.0), 1.0);
    *fraction = float(at);
    *normal = unitOrUp(w[0] + at * d[0], w[1] + at * d[1], w[2] + at * d[2]);
    if (at == 0.0) *depth = float(std::fmax(0.0, r - std::sqrt(ww)));
    return true;
}

bool PhysicsGeometry_Sphere::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                              Vector4* normal, float* depth, QuadTreeTriangle**,
                                              PhysicsIntersectionUnit*) {
    const double r = sphere(g)->m_radius;
    const Vector4 t = g->m_worldMatrix->getCol3();
    const double c[3] = {double(point->getX()) - t.getX(), double(point->getY()) - t.getY(),
                         double(point->getZ()) - t.getZ()};
    const double cc = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    if (cc >= r * r) return false;
    *depth = float(std::fmax(0.0, r - std::sqrt(cc)));
    *pushDirection = *normal = unitOrUp(c[0], c[1], c[2]);
    return true;
}

void PhysicsGeometry_Sphere::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out,
                                                         const Vector4* direction, const Matrix4* pose, void*) {
    *out = centreOf(pose) + curvedSupportDirection(*direction) * (sphere(g)->m_radius + g->m_shellThickness);
}

void PhysicsGeometry_Sphere::getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void*,
                                                       const PhysicsGeometry* g) {
    *out = Vector4(0.0f, 0.0f, 0.0f, 1.0f) + curvedSupportDirection(*direction) * sphere(g)->m_radius;
}

void PhysicsGeometry_Sphere::getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction, const Matrix4* pose,
                                                           void*, const PhysicsGeometry* g) {
    *out = centreOf(pose) + curvedSupportDirection(*direction) * sphere(g)->m_radius;
}

void PhysicsGeometry_Sphere::getGJKBestGuess1(float* values, const Vector4*, unsigned count, void*,
                                              const PhysicsGeometry* g) {
    for (unsigned i = 0; i < count; ++i) values[i] = -sphere(g)->m_radius;
}

int PhysicsGeometry_Sphere::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                             const Matrix4* pose, void*, const PhysicsGeometry* g) {
    const float r = sphere(g)->m_radius;
    const Vector4 t = centreOf(pose);
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        values[i] = r + dot(directions[i], t) - values[i];
        if (values[i] < best) {
            best = values[i];
            index = static_cast<int>(i);
        }
    }
    return index;
}

}  // namespace Physics
