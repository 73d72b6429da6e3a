#include "physics/internal/Physics_Sphere.h"

namespace Physics {

float PhysicsGeometry_Sphere::calculateMass(float density) {
    const float r = m_radius + m_shellThickness;
    return density * 4.1887903f * r * r * r;
}

void PhysicsGeometry_Sphere::calculateInertia(float mass, Matrix4* inertia) {
    const float r = m_radius + m_shellThickness;
    const float i = 0.4f * mass * r * r;
    writeDiagonalInertia(inertia, i, i, i);
}

void PhysicsGeometry_Sphere::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const float r = static_cast<const PhysicsGeometry_Sphere*>(g)->m_radius + g->m_shellThickness;
    const Vector4 t = m != nullptr ? m->getCol3() : Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    const Vector4 e(r, r, r, 0.0f);
    box[0] = t - e;
    box[1] = t + e;
}

}  // namespace Physics
