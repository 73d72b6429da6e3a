#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_Material.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

TEST(PhysicsGeometry, WithoutRecordKeepsOnlyTheDefaults) {
    PhysicsGeometry_Sphere sphere(nullptr, 1.0f);
    EXPECT_EQ(sphere.m_type, Geometry_Sphere);
    EXPECT_EQ(sphere.m_world, nullptr);
    EXPECT_EQ(sphere.m_userData, nullptr);
    EXPECT_EQ(sphere.m_connectedFn, nullptr);
    EXPECT_EQ(sphere.m_triangleCaches, nullptr);
    EXPECT_EQ(sphere.m_maxCollisionImpulse, FLT_MAX);
    EXPECT_EQ(sphere.m_softImpulseLimit, FLT_MAX);
    EXPECT_EQ(sphere.m_flags, (1u << PhysicsGeometry::kCollideable) | (1u << PhysicsGeometry::kUseMaxCollImpulse));
}

TEST(PhysicsGeometry, RecordSetsFlagsAndNormalisesTheLocalTransform) {
    PhysicsGeometry_Init init;
    init.hasLocalTransform = true;
    init.localTransform.setElem(0, 3, 5.0f);
    init.localTransform.setElem(3, 3, 0.0f);
    init.localTransform.setElem(3, 0, 2.0f);
    init.phantom = true;
    init.soft = true;
    init.collideable = false;
    init.useMaxCollImpulse = false;
    init.collisionGroup = 7;
    PhysicsGeometry_Sphere sphere(&init, 1.0f);
    for (const Matrix4* m : {&init.localTransform, &sphere.m_localTransform}) {
        EXPECT_EQ(m->getElem(0, 3), 0.0f);
        EXPECT_EQ(m->getElem(3, 3), 1.0f);
        EXPECT_EQ(m->getElem(3, 0), 2.0f);
    }
    EXPECT_TRUE(sphere.flag(PhysicsGeometry::kHasLocalTransform));
    EXPECT_TRUE(sphere.flag(PhysicsGeometry::kPhantom));
    EXPECT_TRUE(sphere.flag(PhysicsGeometry::kSoft));
    EXPECT_FALSE(sphere.flag(PhysicsGeometry::kCollideable));
    EXPECT_FALSE(sphere.flag(PhysicsGeometry::kUseMaxCollImpulse));
    EXPECT_EQ(sphere.m_collisionGroupBit, 1u << 7);
    EXPECT_EQ(sphere.m_queryStamp.load(), -1);
    EXPECT_FALSE(sphere.isInTree());
}

TEST(PhysicsGeometry, MaterialComesFromTheManager) {
    TestWorld w;
    PhysicsGeometry_Init init;
    init.world = &w.world;
    init.materialId = 0x41424344;
    {
        PhysicsGeometry_Sphere noManager(&init, 1.0f);
        EXPECT_EQ(noManager.m_material, nullptr);
    }
    PhysicsMaterialManager manager(&w.world);
    w.world.m_materialManager = &manager;
    {
        PhysicsGeometry_Sphere beforeBlock(&init, 1.0f);
        EXPECT_EQ(beforeBlock.m_material, nullptr);
    }
    ASSERT_TRUE(manager.createMaterialMemory(2, 0, 16));
    manager.getMaterial(0)->fourCC = 1;
    manager.getMaterial(1)->fourCC = 0x41424344;
    PhysicsGeometry_Sphere known(&init, 1.0f);
    EXPECT_EQ(known.m_material, manager.getMaterial(1));
    init.materialId = 99;
    PhysicsGeometry_Sphere unknown(&init, 1.0f);
    EXPECT_EQ(unknown.m_material, manager.getMaterial(0));
    {
        PhysicsMaterialManager empty(&w.world);
        ASSERT_TRUE(empty.createMaterialMemory(0, 0, 16));
        w.world.m_materialManager = &empty;
        PhysicsGeometry_Sphere noMaterials(&init, 1.0f);
        EXPECT_EQ(noMaterials.m_material, nullptr);
    }
    w.world.m_materialManager = nullptr;
}

TEST(PhysicsGeometry, GroupsAbove31AreRefused) {
    TestWorld w;
    PhysicsGeometry_Init init;
    init.collisionGroup = 40;
    PhysicsGeometry_OBB* box = w.addBox(nullptr, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0), init);
    EXPECT_EQ(box->m_collisionGroup, 0);
    EXPECT_EQ(box->m_collisionGroupBit, 1u);
    EXPECT_TRUE(box->setCollisionGroup(31));
    EXPECT_EQ(box->m_collisionGroupBit, 1u << 31);
    EXPECT_FALSE(box->setCollisionGroup(32));
    EXPECT_EQ(box->m_collisionGroup, 31);
    EXPECT_EQ(box->m_collisionGroupBit, 1u << 31);
}

TEST(PhysicsGeometry, SetCollisionGroupReinsertsOnlyWhatWasInTheGrid) {
    TestWorld w;
    PhysicsGeometry_OBB* inGrid = w.addBox(nullptr, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    ASSERT_TRUE(inGrid->isInTree());
    const std::uint32_t itemsBefore = w.system().m_staticTree->m_itemsUsed;
    EXPECT_TRUE(inGrid->setCollisionGroup(0));  // unchanged group: grid untouched
    EXPECT_EQ(w.system().m_staticTree->m_itemsUsed, itemsBefore);
    EXPECT_TRUE(inGrid->setCollisionGroup(3));
    EXPECT_TRUE(inGrid->isInTree());

    // Outside the grid: removal reports nothing, so no re-insertion either.
    PhysicsGeometry_OBB* outside = w.addBox(nullptr, Vector4(9000, 0, 0, 1), Vector4(1, 1, 1, 0));
    ASSERT_FALSE(outside->isInTree());
    outside->m_ownWorldMatrix.setCol3(Vector4(0, 0, 0, 1));
    EXPECT_TRUE(outside->setCollisionGroup(4));
    EXPECT_FALSE(outside->isInTree());
}

TEST(PhysicsGeometry, RemoveFromSystemReturnsCacheBlocksAndClearsTheCursor) {
    PhysicsCollisionSystem_Init init = gameInit();
    init.triangleCacheCount = 3;
    TestWorld w(init);
    PhysicsCollisionSystem& s = w.system();
    PhysicsRigidBody* body = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsGeometry_OBB* a = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* b = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));

    // Hand all three blocks to a.
    PhysicsGeometry* mesh = b;
    while (s.m_freeTriangleCaches != nullptr) {
        TriangleCache* block = s.m_freeTriangleCaches;
        s.m_freeTriangleCaches = block->m_next;
        if (s.m_freeTriangleCaches) s.m_freeTriangleCaches->m_prev = nullptr;
        block->m_owner = a;
        block->m_mesh = mesh;
        block->m_prev = nullptr;
        block->m_next = a->m_triangleCaches;
        if (a->m_triangleCaches) a->m_triangleCaches->m_prev = block;
        a->m_triangleCaches = block;
    }
    w.world.advanceGeometryCursor();
    ASSERT_EQ(w.world.m_cursorGeometry, a);
    EXPECT_TRUE(a->flag(PhysicsGeometry::kCursorMarked));

    b->removeFromSystem();
    EXPECT_EQ(w.world.m_cursorGeometry, a);  // another geometry: cursor stays

    a->removeFromSystem();
    EXPECT_EQ(a->m_triangleCaches, nullptr);
    int freed = 0;
    for (TriangleCache* block = s.m_freeTriangleCaches; block != nullptr; block = block->m_next, ++freed) {
        EXPECT_EQ(block->m_owner, nullptr);
        EXPECT_EQ(block->m_mesh, nullptr);
    }
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(w.world.m_cursorGeometry, nullptr);
    EXPECT_EQ(w.world.m_cursorBody, nullptr);
    EXPECT_EQ(body->m_firstGeometry, nullptr);
    EXPECT_FALSE(a->isInTree());
}

TEST(PhysicsGeometry, SmallRules) {
    struct Case {
        float hx, hy, hz;
        bool small;
    };
    for (const Case& c : {Case{0.05f, 0.05f, 3.0f, true}, Case{0.05f, 0.2f, 3.0f, false},
                          Case{0.05f, 0.05f, 0.05f, true}, Case{0.1f, 0.05f, 3.0f, false}})
        EXPECT_EQ(PhysicsGeometry_OBB::considerAsSmall(c.hx, c.hy, c.hz), c.small) << c.hx << " " << c.hy;
    EXPECT_TRUE(PhysicsGeometry_Sphere::considerAsSmall(0.1f));
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere sphere(&init, 0.1f);
    EXPECT_FALSE(sphere.flag(PhysicsGeometry::kSmall));
}

TEST(PhysicsGeometry, BoundsOfBoxSphereAndPlane) {
    PhysicsGeometry_Init init;
    init.shellThickness = 0.5f;
    PhysicsGeometry_OBB box(&init, Vector4(1, 2, 3, 0));
    box.m_ownWorldMatrix = Matrix4::rotationY(static_cast<float>(M_PI / 2));
    box.m_ownWorldMatrix.setCol3(Vector4(10, 0, 0, 1));
    Vector4 out[2];
    g_geomAABBFunctions[Geometry_OBB](&box, box.m_worldMatrix, out);
    // Turned a quarter about y: x and z extents swap.
    EXPECT_NEAR(out[0].getX(), 10 - 3.5f, 1e-5f);
    EXPECT_NEAR(out[1].getZ(), 1.5f, 1e-5f);
    EXPECT_NEAR(out[1].getY(), 2.5f, 1e-5f);
    g_geomAABBFunctions[Geometry_OBB](&box, nullptr, out);
    EXPECT_EQ(out[1].getZ(), 3.5f);
    EXPECT_EQ(out[0].getX(), -1.5f);

    PhysicsGeometry_Sphere sphere(&init, 1.0f);
    sphere.m_ownWorldMatrix = Matrix4::identity();
    sphere.m_ownWorldMatrix.setCol3(Vector4(0, 5, 0, 1));
    g_geomAABBFunctions[Geometry_Sphere](&sphere, sphere.m_worldMatrix, out);
    EXPECT_EQ(out[0].getY(), 3.5f);
    EXPECT_EQ(out[1].getY(), 6.5f);

    PhysicsGeometry_Plane ground(&init, Vector4(0, 1, 0, 0));
    ground.m_ownWorldMatrix = Matrix4::identity();
    ground.m_ownWorldMatrix.setCol3(Vector4(0, 2, 0, 1));
    g_geomAABBFunctions[Geometry_Plane](&ground, ground.m_worldMatrix, out);
    EXPECT_EQ(out[1].getY(), 2.5f);
    EXPECT_EQ(out[0].getY(), -FLT_MAX);
    EXPECT_EQ(out[1].getX(), FLT_MAX);
}

TEST(PhysicsGeometry, MovingBoundsGrowTowardsTheMotion) {
    PhysicsGeometry_Init init;
    PhysicsGeometry_Sphere sphere(&init, 1.0f);
    sphere.m_ownWorldMatrix = Matrix4::identity();
    const Vector4 d(2.0f, -3.0f, 0.0f, 0.0f);
    Vector4 out[2];
    sphere.calculateMovingAABB(sphere.m_worldMatrix, &d, out, nullptr);
    EXPECT_EQ(out[1].getX(), 3.0f);
    EXPECT_EQ(out[0].getX(), -1.0f);
    EXPECT_EQ(out[0].getY(), -4.0f);
    EXPECT_EQ(out[1].getY(), 1.0f);
    EXPECT_EQ(out[0].getZ(), -1.0f);  // zero goes to the minimum
}

}  // namespace
