#include "physics/internal/Physics_Box.h"

#include <cfloat>
#include <cmath>

namespace Physics {

float PhysicsGeometry_OBB::calculateMass(float density) {
    const float s = m_shellThickness;
    return density * 8.0f * (m_halfExtents.getX() + s) * (m_halfExtents.getY() + s) * (m_halfExtents.getZ() + s);
}

void PhysicsGeometry_OBB::calculateInertia(float mass, Matrix4* inertia) {
    const float s = m_shellThickness;
    const float x = 2.0f * (m_halfExtents.getX() + s), y = 2.0f * (m_halfExtents.getY() + s),
                z = 2.0f * (m_halfExtents.getZ() + s);
    const float k = mass / 12.0f;
    writeDiagonalInertia(inertia, k * (y * y + z * z), k * (x * x + z * z), k * (x * x + y * y));
}

float PhysicsGeometry_OBB::getMinDimension() {
    return std::fmin(m_halfExtents.getX(), std::fmin(m_halfExtents.getY(), m_halfExtents.getZ()));
}

bool PhysicsGeometry_OBB::considerAsSmall(float hx, float hy, float hz) {
    return (hx < 0.1f) + (hy < 0.1f) + (hz < 0.1f) >= 2;
}

void PhysicsGeometry_OBB::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const auto* obb = static_cast<const PhysicsGeometry_OBB*>(g);
    const float s = g->m_shellThickness;
    const float hx = obb->m_halfExtents.getX(), hy = obb->m_halfExtents.getY(), hz = obb->m_halfExtents.getZ();
    if (m == nullptr) {
        box[1] = Vector4(hx + s, hy + s, hz + s, 0.0f);
        box[0] = -box[1];
        return;
    }
    Vector4 extent(0.0f);
    for (int i = 0; i < 3; ++i)
        extent.setElem(i, std::fabs(hx * m->getElem(0, i)) + std::fabs(hy * m->getElem(1, i)) +
                              std::fabs(hz * m->getElem(2, i)) + s);
    const Vector4 t = m->getCol3();
    box[0] = t - extent;
    box[1] = t + extent;
}

void PhysicsGeometry_Plane::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const auto* plane = static_cast<const PhysicsGeometry_Plane*>(g);
    const float s = g->m_shellThickness;
    const Vector4 n = m != nullptr ? (*m) * plane->m_planeNormal : plane->m_planeNormal;
    const Vector4 t =
        g->m_worldMatrix != nullptr && m != nullptr ? g->m_worldMatrix->getCol3() : Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    box[0] = Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    box[1] = Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float c = n.getElem(i);
        if (std::fabs(c) < 1.0f) continue;
        if (c > 0.0f)
            box[1].setElem(i, t.getElem(i) + s);
        else
            box[0].setElem(i, t.getElem(i) - s);
        return;
    }
}

}  // namespace Physics
