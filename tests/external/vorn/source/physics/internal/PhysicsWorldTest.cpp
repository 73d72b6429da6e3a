#include <gtest/gtest.h>

#include "PhysicsTestWorld.h"

using namespace Physics;
using namespace PhysicsTest;

// Removing a geometry from its body leaves the body with the mass and
// inertia of the geometries that are left; phantoms never count.
TEST(PhysicsRigidBody, RemovingAGeometryRecomputesMassAndInertia) {
    TestWorld w;
    PhysicsRigidBody* body = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsGeometry_Init byDensity;
    byDensity.massOrDensity = 2.0f;
    byDensity.massFromDensity = true;  // 2 * (2 * 1 * 3) = 12
    PhysicsGeometry_Init byMass;
    byMass.massOrDensity = 5.0f;
    byMass.hasLocalTransform = true;
    byMass.localTransform = Matrix4::rotationZ(1.5707964f);  // x and y swap their roles
    PhysicsGeometry_Init phantom;
    phantom.massOrDensity = 100.0f;
    phantom.phantom = true;
    PhysicsGeometry* a = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 0.5f, 1.5f, 0), byDensity);
    PhysicsGeometry* b = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(2, 0.5f, 0.5f, 0), byMass);
    w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0), phantom);
    body->determineMassAndInertia();
    EXPECT_NEAR(body->m_mass, 17.0f, 1e-4f);
    EXPECT_NEAR(body->m_inverseMass, 1.0f / 17.0f, 1e-6f);
    // Box b alone about its own axes: 5/3 * (0.5, 4.25, 4.25); turned by 90 degrees about z.
    const float k = 5.0f / 3.0f, m = 12.0f / 3.0f;
    EXPECT_NEAR(body->m_localInertia.getElem(0, 0), m * (0.25f + 2.25f) + k * 4.25f, 1e-3f);
    EXPECT_NEAR(body->m_localInertia.getElem(1, 1), m * (1.0f + 2.25f) + k * 0.5f, 1e-3f);

    b->removeFromSystem();
    EXPECT_NEAR(body->m_mass, 12.0f, 1e-4f);
    EXPECT_NEAR(body->m_localInertia.getElem(0, 0), m * (0.25f + 2.25f), 1e-3f);
    a->removeFromSystem();  // only the phantom is left
    EXPECT_EQ(body->m_mass, 0.0f);
    EXPECT_EQ(body->m_inverseMass, 0.0f);
}
