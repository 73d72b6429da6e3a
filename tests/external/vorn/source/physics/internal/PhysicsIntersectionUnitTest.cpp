#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PhysicsTestWorld.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_TriDummy.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

// What the last narrow-phase call saw.
struct Seen {
    int calls = 0;
    const PhysicsGeometry* first = nullptr;
    const PhysicsGeometry* second = nullptr;
    unsigned int limit = 0;
    Matrix4 firstStart, firstPose, secondStart, secondPose;
    int answer = 2;
} g_seen;

int recordingCollide(const PhysicsGeometry* first, const PhysicsGeometry* second, PhysicsContact* contacts,
                     unsigned int maxContacts, Vector4*, const Matrix4* firstStart, const Matrix4* firstPose,
                     const Matrix4* secondStart, const Matrix4* secondPose, PhysicsIntersectionUnit*) {
    ++g_seen.calls;
    g_seen.first = first;
    g_seen.second = second;
    g_seen.limit = maxContacts;
    g_seen.firstStart = *firstStart;
    g_seen.firstPose = *firstPose;
    g_seen.secondStart = *secondStart;
    g_seen.secondPose = *secondPose;
    const int n = g_seen.answer < static_cast<int>(maxContacts) ? g_seen.answer : static_cast<int>(maxContacts);
    for (int i = 0; i < n; ++i) contacts[i].m_depth = 0.5f;
    return n;
}

bool overlapByX(const PhysicsGeometry* a, const PhysicsGeometry* b, Vector4*, PhysicsIntersectionUnit*) {
    return std::fabs(a->m_worldMatrix->getCol3().getX() - b->m_worldMatrix->getCol3().getX()) < 1.0f;
}

struct UnitFixture : ::testing::Test {
    UnitFixture() {
        g_seen = Seen();
        world.system().m_narrowPhaseTable[Geometry_OBB][Geometry_OBB].m_collide = recordingCollide;
    }
    PhysicsIntersectionUnit makeUnit(std::uint32_t contacts = 100, std::uint32_t closeCache = 4) {
        PhysicsIntersectionUnit_Init init;
        init.contactCapacity = contacts;
        init.ccdResultCapacity = 10;
        init.closeCacheCapacity = closeCache;
        init.queryTriangleCapacity = 16;
        init.quadTreeQuerySlots = 2;
        init.world = &world.world;
        return PhysicsIntersectionUnit(&init);
    }
    BroadPhaseCollision pairOf(PhysicsGeometry* a, PhysicsGeometry* b) {
        BroadPhaseCollision pair;
        pair.m_first = a;
        pair.m_second = b;
        return pair;
    }
    TestWorld world;
    Vector4 half{0.5f, 0.5f, 0.5f, 0.0f};
};

}  // namespace

TEST(PhysicsWorldStatics, PadSizeAndRelativePose) {
    struct Case {
        unsigned long size, alignment, padded;
    } cases[] = {{10, 4, 12}, {12, 4, 12}, {10, 0, 10}, {0, 16, 0}, {60, 16, 64}};
    for (const Case& c : cases) EXPECT_EQ(PhysicsWorld::padSize(c.size, c.alignment), c.padded) << c.size;

    Matrix4 a = Matrix4::rotationZYX(Vectormath::Aos::Vector3(0.3f, -0.7f, 1.1f));
    a.setCol3(Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    Matrix4 b = Matrix4::rotationZYX(Vectormath::Aos::Vector3(-0.2f, 0.5f, 0.4f));
    b.setCol3(Vector4(-4.0f, 0.5f, 2.0f, 1.0f));
    Matrix4 out;
    PhysicsWorld::putMatrixInTermsOfOther(&out, &a, &b);
    const Matrix4 back = b * out;  // b * (b^-1 * a) is a again
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(back.getCol(c)[r], a.getCol(c)[r], 1e-5f) << c << r;
    PhysicsWorld::putMatrixInTermsOfOther(&out, nullptr, &b);
    const Matrix4 identity = b * out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(identity.getCol(c)[r], c == r ? 1.0f : 0.0f, 1e-5f);
}

TEST_F(UnitFixture, ContactsAreHandedOutFromTheCursorUntilThePoolRunsOut) {
    PhysicsIntersectionUnit unit = makeUnit(23);
    auto* a = world.addBox(nullptr, Vector4(0, 0, 0, 1), half);
    auto* b = world.addBox(world.addBody(Vector4(0.5f, 0, 0, 1), false), Vector4(0.5f, 0, 0, 1), half);
    BroadPhaseCollision first = pairOf(a, b), second = pairOf(a, b), third = pairOf(a, b);
    g_seen.answer = 20;
    EXPECT_TRUE(unit.applyBroadPhaseCollision(&world.system(), &first));
    EXPECT_EQ(first.m_contacts, unit.m_contacts);
    EXPECT_EQ(first.m_contactCount, 20);
    // Only 3 left: the routine is called with a limit of 3.
    EXPECT_TRUE(unit.applyBroadPhaseCollision(&world.system(), &second));
    EXPECT_EQ(g_seen.limit, 3u);
    EXPECT_EQ(second.m_contacts, unit.m_contacts + 20);
    EXPECT_EQ(second.m_contactCount, 3);
    // Full: no call, no contacts.
    const int calls = g_seen.calls;
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &third));
    EXPECT_EQ(g_seen.calls, calls);
    EXPECT_EQ(third.m_contacts, nullptr);
    EXPECT_EQ(third.m_contactCount, 0);
    EXPECT_EQ(unit.m_contactsUsed, 23u);
    unit.reset();
    EXPECT_EQ(unit.m_contactsUsed, 0u);
    EXPECT_EQ(unit.m_nextContact, unit.m_contacts);
}

TEST_F(UnitFixture, PairsThatMustNotCollideNeverReachTheNarrowPhase) {
    PhysicsIntersectionUnit unit = makeUnit();
    PhysicsRigidBody* body = world.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsRigidBody* other = world.addBody(Vector4(0.5f, 0, 0, 1), true);
    auto* a = world.addBox(body, Vector4(0, 0, 0, 1), half);
    auto* b = world.addBox(other, Vector4(0.5f, 0, 0, 1), half);
    PhysicsGeometry_Init phantomInit;
    phantomInit.phantom = true;
    auto* phantom = world.addBox(nullptr, Vector4(0, 0, 0, 1), half, phantomInit);
    auto* sameBody = world.addBox(body, Vector4(0, 0, 0, 1), half);

    BroadPhaseCollision pair = pairOf(a, phantom);
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    pair = pairOf(a, sameBody);
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    EXPECT_EQ(g_seen.calls, 0);

    // Joined by an unbroken constraint (either side first): no contact; broken: collide.
    PhysicsPersistentConstraint joint;
    joint.m_bodyA = other;
    joint.m_other = body;
    other->m_firstConstraintAsA = &joint;
    pair = pairOf(a, b);
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    EXPECT_EQ(g_seen.calls, 0);
    joint.m_broken = 1;
    EXPECT_TRUE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    EXPECT_EQ(g_seen.calls, 1);
    other->m_firstConstraintAsA = nullptr;

    // A custom test on either geometry.
    b->m_connectedFn = [](const void*, const void*) { return 1; };
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    b->m_connectedFn = nullptr;

    // Not collideable.
    a->setFlag(PhysicsGeometry::kCollideable, false);
    EXPECT_FALSE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(UnitFixture, FixedObjectJoinedToABodyDoesNotCollideWithIt) {
    PhysicsFixedObject fixed;
    PhysicsRigidBody* body = world.addBody(Vector4(0, 0, 0, 1), true);
    auto* a = world.addBox(body, Vector4(0, 0, 0, 1), half);
    auto* f = world.addBox(nullptr, Vector4(0, 0, 0, 1), half);
    f->m_fixedObject = &fixed;
    PhysicsPersistentConstraint anchor;
    anchor.m_bodyA = body;
    anchor.m_other = &fixed;
    anchor.m_otherIsFixed = 1;
    body->m_firstConstraintAsA = &anchor;
    EXPECT_TRUE(PhysicsIntersectionUnit::geometriesConnected(a, f));
    EXPECT_TRUE(PhysicsIntersectionUnit::geometriesConnected(f, a));
    anchor.m_otherIsFixed = 0;  // same pointer, but naming a body: not this object
    EXPECT_FALSE(PhysicsIntersectionUnit::geometriesConnected(a, f));
    body->m_firstConstraintAsA = nullptr;
    f->m_fixedObject = nullptr;  // the object ends before the geometry
}

TEST_F(UnitFixture, SecondaryGroupsFilterOnlyWhenBothMasksAreFull) {
    PhysicsIntersectionUnit unit = makeUnit();
    auto* a = world.addBox(nullptr, Vector4(0, 0, 0, 1), half);
    auto* b = world.addBox(world.addBody(Vector4(0, 0, 0, 1), false), Vector4(0, 0, 0, 1), half);
    auto& table = world.system().m_contactFilterTable;
    a->m_collisionGroup = 3;
    b->m_collisionGroup = 4;
    struct Case {
        std::uint8_t secondaryA, secondaryB;
        std::uint32_t maskA, row, rowValue;
        bool collides;
    } cases[] = {
        {255, 255, 0xFFFFFFFFu, 3, 0, true},          // neither in a secondary group
        {255, 7, 0xFFFFFFFFu, 3, 0, false},           // B's secondary group not in A's row
        {255, 7, 0xFFFFFFFFu, 3, 1u << 7, true},      // ... and in it
        {9, 255, 0xFFFFFFFFu, 9, 1u << 4, true},      // A's secondary row has B's group
        {9, 255, 0xFFFFFFFFu, 9, ~(1u << 4), false},  // ... and lacks it
        {9, 255, 0x7FFFFFFFu, 9, 0, true},            // masks not full: no secondary filter
    };
    for (const Case& c : cases) {
        for (auto& row : table) row = 0xFFFFFFFFu;
        table[c.row] = c.rowValue;
        a->m_secondaryCollisionGroup = c.secondaryA;
        b->m_secondaryCollisionGroup = c.secondaryB;
        a->m_collisionFilterMask = c.maskA;
        BroadPhaseCollision pair = pairOf(a, b);
        unit.reset();
        EXPECT_EQ(unit.applyBroadPhaseCollision(&world.system(), &pair), c.collides)
            << int(c.secondaryA) << " " << int(c.secondaryB);
    }
}

TEST_F(UnitFixture, ActiveBodiesAreCollidedFromTheirStartPoseAndSwappedEntriesExchangeSides) {
    PhysicsIntersectionUnit unit = makeUnit();
    world.system().m_narrowPhaseTable[Geometry_OBB][Geometry_OBB].m_swapGeometries = 1;
    PhysicsRigidBody* moving = world.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsRigidBody* asleep = world.addBody(Vector4(5, 0, 0, 1), false);
    auto* a = world.addBox(moving, Vector4(0, 0, 0, 1), half);
    auto* b = world.addBox(asleep, Vector4(5, 0, 0, 1), half);
    moving->setPosition(Vector4(1.0f, 2.0f, 0.0f, 1.0f));
    a->m_ownWorldMatrix.setCol3(Vector4(1.0f, 2.0f, 0.0f, 1.0f));
    asleep->setPosition(Vector4(6.0f, 0.0f, 0.0f, 1.0f));
    b->m_ownWorldMatrix.setCol3(Vector4(6.0f, 0.0f, 0.0f, 1.0f));

    BroadPhaseCollision pair = pairOf(a, b);
    ASSERT_TRUE(unit.applyBroadPhaseCollision(&world.system(), &pair));
    EXPECT_EQ(g_seen.first, b);
    EXPECT_EQ(g_seen.second, a);
    EXPECT_FLOAT_EQ(g_seen.secondStart.getCol3().getX(), 0.0f);
    EXPECT_FLOAT_EQ(g_seen.secondStart.getCol3().getY(), 0.0f);
    EXPECT_FLOAT_EQ(g_seen.secondStart.getCol3().getW(), 1.0f);
    EXPECT_FLOAT_EQ(g_seen.secondPose.getCol3().getX(), 1.0f);
    // Outside the active lists: the current pose, though it moved.
    EXPECT_FLOAT_EQ(g_seen.firstStart.getCol3().getX(), 6.0f);
    EXPECT_FLOAT_EQ(g_seen.firstPose.getCol3().getX(), 6.0f);
}

TEST_F(UnitFixture, CloseCacheKeepsQualifyingGeometriesUpToItsCapacity) {
    PhysicsIntersectionUnit unit = makeUnit(100, 2);
    world.system().m_narrowPhaseTable[Geometry_OBB][Geometry_OBB].m_test = overlapByX;
    auto* g = world.addBox(world.addBody(Vector4(0, 0, 0, 1), true), Vector4(0, 0, 0, 1), half);
    auto* near = world.addBox(nullptr, Vector4(0.5f, 0, 0, 1), half);
    auto* far = world.addBox(nullptr, Vector4(5.0f, 0, 0, 1), half);
    auto* asleep = world.addBox(world.addBody(Vector4(0, 0, 0, 1), false), Vector4(0.2f, 0, 0, 1), half);
    PhysicsFixedObject fixed;
    near->m_fixedObject = &fixed;

    unit.performCloseCacheCheck(g, far, nullptr, true, false, false, false, true);
    EXPECT_EQ(unit.m_closeCacheCount, 0u);  // the overlap test rejects it
    unit.performCloseCacheCheck(g, asleep, nullptr, false, false, true, false, true);
    EXPECT_EQ(unit.m_closeCacheCount, 0u);  // not in an active list
    unit.performCloseCacheCheck(g, far, nullptr, false, false, false, true, true);
    EXPECT_EQ(unit.m_closeCacheCount, 0u);  // not a fixed object
    unit.performCloseCacheCheck(g, near, nullptr, true, false, false, true, true);
    unit.performCloseCacheCheck(g, far, nullptr, false, false, false, false, true);
    unit.performCloseCacheCheck(g, asleep, nullptr, false, false, false, false, true);
    ASSERT_EQ(unit.m_closeCacheCount, 2u);  // full: the third is left out
    EXPECT_EQ(unit.m_closeCache[0], near);
    EXPECT_EQ(unit.m_closeCache[1], far);
    near->m_fixedObject = nullptr;  // the object ends before the geometry
}

namespace {
// A wall at x = 1 facing -x for every geometry, a hit ending at the box's x.
bool wallCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal, float* fraction,
              float*, const PhysicsMaterial**) {
    const float wall = g->m_worldMatrix->getCol3().getX();
    const float x0 = from->getX(), x1 = to->getX();
    if (x1 == x0 || (wall - x0) / (x1 - x0) < 0.0f || (wall - x0) / (x1 - x0) > 1.0f) return false;
    *fraction = (wall - x0) / (x1 - x0);
    *normal = Vector4(-1.0f, 0.0f, 0.0f, 0.0f);
    return true;
}
}  // namespace

TEST_F(UnitFixture, RayCastAgainstCacheFindsTheNearestHit) {
    PhysicsIntersectionUnit unit = makeUnit(100, 4);
    const RayCastFn saved = g_geomRayCastFunctions[Geometry_OBB];
    g_geomRayCastFunctions[Geometry_OBB] = wallCast;
    const Vector4 start(0, 0, 0, 1), end(10, 0, 0, 1);
    float fraction = 7.0f;
    Vector4 normal(3.0f);
    const PhysicsMaterial* material = reinterpret_cast<const PhysicsMaterial*>(&unit);
    // Empty cache: null, outputs untouched.
    EXPECT_EQ(unit.rayCastAgainstCache(&start, &end, &fraction, &normal, &material), nullptr);
    EXPECT_EQ(fraction, 7.0f);

    auto* behind = world.addBox(nullptr, Vector4(-3.0f, 0, 0, 1), half);
    auto* farther = world.addBox(nullptr, Vector4(6.0f, 0, 0, 1), half);
    auto* nearer = world.addBox(nullptr, Vector4(4.0f, 0, 0, 1), half);
    unit.m_closeCache[unit.m_closeCacheCount++] = behind;
    EXPECT_EQ(unit.rayCastAgainstCache(&start, &end, &fraction, &normal, &material), nullptr);
    EXPECT_EQ(fraction, 0.0f);  // no hit: fraction 0
    EXPECT_EQ(material, nullptr);

    unit.m_closeCache[unit.m_closeCacheCount++] = farther;
    unit.m_closeCache[unit.m_closeCacheCount++] = nearer;
    EXPECT_EQ(unit.rayCastAgainstCache(&start, &end, &fraction, &normal, &material), nearer);
    EXPECT_FLOAT_EQ(fraction, 0.4f);
    EXPECT_EQ(normal.getX(), -1.0f);
    nearer->setFlag(PhysicsGeometry::kCollideable, false);
    EXPECT_EQ(unit.rayCastAgainstCache(&start, &end, &fraction, &normal, &material), farther);
    g_geomRayCastFunctions[Geometry_OBB] = saved;
}

TEST_F(UnitFixture, QuadTreeSlotsRunOutAndAreFoundByMesh) {
    PhysicsIntersectionUnit unit = makeUnit();
    auto* mesh = world.addBox(nullptr, Vector4(0, 0, 0, 1), half);
    QuadTreeCollisionQuery* first = unit.getNextAvailableQuadTreeQuery();
    QuadTreeCollisionQuery* second = unit.getNextAvailableQuadTreeQuery();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(unit.getNextAvailableQuadTreeQuery(), nullptr);
    EXPECT_EQ(first->m_capacity, 16u);
    EXPECT_EQ(first->m_triangleProxy->m_type, Geometry_TriDummy);
    EXPECT_EQ(unit.locateQuadTreeQuery(mesh), nullptr);
    second->m_mesh = mesh;
    EXPECT_EQ(unit.locateQuadTreeQuery(mesh), second);
    unit.reset();
    EXPECT_EQ(unit.m_quadTreeQueriesUsed, 0u);
    EXPECT_EQ(unit.locateQuadTreeQuery(mesh), nullptr);
}

TEST(PhysicsIntersectionUnit, WithoutAPoolEveryCapacityIsZero) {
    PhysicsIntersectionUnit_Init init;
    PhysicsIntersectionUnit unit(&init);
    EXPECT_EQ(unit.m_contactCapacity, 0u);
    EXPECT_EQ(unit.m_closeCacheCapacity, 0u);
    EXPECT_EQ(unit.m_quadTreeQuerySlots, 0u);
    EXPECT_EQ(unit.getNextAvailableQuadTreeQuery(), nullptr);
}

TEST(PhysicsCollisionSystemUnits, WithoutWorkersOneUnitGetsTheFullSizes) {
    PhysicsCollisionSystem_Init init = gameInit();
    init.contactCapacity = 300;
    init.ccdResultCapacity = 40;
    TestWorld w(init);
    PhysicsCollisionSystem& s = w.system();
    ASSERT_EQ(s.m_intersectionUnitCount, 1u);
    PhysicsIntersectionUnit* unit = s.m_intersectionUnits[0];
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->m_contactCapacity, 300u);
    EXPECT_EQ(unit->m_ccdResultCapacity, 40u);
    EXPECT_EQ(unit->m_maxContactsPerPair, 20u);
    EXPECT_EQ(unit->m_closeCacheCapacity, 200u);
    EXPECT_EQ(unit->m_quadTreeQuerySlots, 5u);
    s.updateMultithreadedInformation();  // no set: the unit stays
    EXPECT_EQ(s.m_intersectionUnits[0], unit);
}

namespace {

// Workers that are counted by the set but never started: enough to size units.
struct IdleWorkers {
    explicit IdleWorkers(unsigned count) : pool(vorn::VoAllocInitialiser(0, "idle", nullptr)), set(pool, 4424) {
        add(count);
    }
    void add(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            workers.push_back(std::make_unique<vorn::VoWorker>(pool, "idle", nullptr));
            EXPECT_EQ(set.addWorker(*workers.back()), vorn::VO_EOK);
        }
    }
    vorn::VoMemorySystem pool;
    vorn::VoWorkerSet set;
    std::vector<std::unique_ptr<vorn::VoWorker>> workers;
};

}  // namespace

TEST(PhysicsCollisionSystemUnits, AWorkerCountChangeRebuildsUnitsAndJobsWithSharedCapacities) {
    IdleWorkers idle(2);
    PhysicsCollisionSystem_Init init = gameInit();
    init.contactCapacity = 300;
    init.ccdResultCapacity = 40;
    init.collisionWorkerSet = &idle.set;
    TestWorld w(init);
    PhysicsCollisionSystem& s = w.system();
    ASSERT_EQ(s.m_intersectionUnitCount, 2u);
    EXPECT_EQ(s.m_collisionJobsMultithreaded, 1);
    EXPECT_EQ(s.m_intersectionUnits[0]->m_contactCapacity, 150u);
    EXPECT_EQ(s.m_intersectionUnits[1]->m_ccdResultCapacity, 20u);
    ASSERT_EQ(s.m_collisionJobCount, 2u);
    EXPECT_EQ(s.m_collisionSignalCount, 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.m_collisionJobs[i].m_unit, s.m_intersectionUnits[i]);
        EXPECT_EQ(s.m_collisionJobs[i].m_system, &s);
        EXPECT_EQ(s.m_collisionSignals[i], &s.m_collisionJobs[i].m_signal);
        EXPECT_STREQ(s.m_collisionJobs[i].getId(), "PhysicsCollisionJob");
    }
    s.waitForCollisionJobs();  // nothing pushed yet: returns at once

    idle.add(1);
    s.updateMultithreadedInformation();
    ASSERT_EQ(s.m_intersectionUnitCount, 3u);
    EXPECT_EQ(s.m_intersectionUnits[2]->m_contactCapacity, 100u);
    EXPECT_EQ(s.m_intersectionUnits[2]->m_ccdResultCapacity, 13u);
    EXPECT_EQ(s.m_collisionJobCount, 3u);
    EXPECT_EQ(s.m_collisionSignalCount, 3u);
}

// Units and jobs stop at what one wait can cover.
TEST(PhysicsCollisionSystemUnits, NoMoreThan64UnitsAndJobs) {
    IdleWorkers idle(70);
    PhysicsCollisionSystem_Init init = gameInit();
    init.contactCapacity = 6400;
    init.collisionWorkerSet = &idle.set;
    TestWorld w(init);
    PhysicsCollisionSystem& s = w.system();
    EXPECT_EQ(s.m_intersectionUnitCount, 64u);
    EXPECT_EQ(s.m_collisionJobCount, 64u);
    EXPECT_EQ(s.m_collisionSignalCount, 64u);
    EXPECT_EQ(s.m_intersectionUnits[63]->m_contactCapacity, 100u);
    EXPECT_TRUE(s.isValid());
}

// Without workers the stages collide every pair before returning; the
// external contact pool is built, and reset clears it with the units.
TEST(PhysicsCollisionSystemUnits, WithoutWorkersTheStagesCollideInPlace) {
    PhysicsCollisionSystem_Init init = gameInit();
    init.externalContactCapacity = 3;
    TestWorld w(init);
    PhysicsCollisionSystem& s = w.system();
    ASSERT_NE(s.m_externalContacts, nullptr);
    EXPECT_EQ(s.m_externalContacts[2].m_type, 1u);
    s.m_externalContacts[1].m_depth = 2.0f;
    s.m_externalContactsUsed = 2;

    static int calls;
    calls = 0;
    s.m_narrowPhaseTable[Geometry_OBB][Geometry_OBB].m_collide =
        [](const PhysicsGeometry*, const PhysicsGeometry*, PhysicsContact* c, unsigned int, Vector4*, const Matrix4*,
           const Matrix4*, const Matrix4*, const Matrix4*, PhysicsIntersectionUnit*) {
            ++calls;
            c->m_depth = 0.5f;
            return 1;
        };
    PhysicsRigidBody* a = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsRigidBody* b = w.addBody(Vector4(1, 0, 0, 1), true);
    w.addBox(a, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(b, Vector4(1, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(nullptr, Vector4(0, -1, 0, 1), Vector4(5, 0.5f, 5, 0));
    s.updateCCDStage1(nullptr);  // the world's switch is off
    s.rebuildRigidbodyBroadphase(w.world.getFirstActive());
    s.updateStage2(w.world.getFirstActive());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(s.m_chainCursor, nullptr);
    for (BroadPhaseCollision* p = s.m_collisionChain; p != nullptr; p = p->m_nextInChain) {
        EXPECT_EQ(p->m_contactCount, 1);
        EXPECT_EQ(p->m_contacts->m_depth, 0.5f);
    }
    EXPECT_EQ(s.m_intersectionUnits[0]->m_contactsUsed, 3u);
    PhysicsIsland* islands = nullptr;
    s.updateStage3(&islands);  // no sleeping island: nothing collided again
    EXPECT_EQ(calls, 3);

    s.reset();
    EXPECT_EQ(s.m_externalContactsUsed, 0u);
    EXPECT_EQ(s.m_externalContacts[1].m_depth, 0.0f);
    EXPECT_EQ(s.m_intersectionUnits[0]->m_contactsUsed, 0u);
    EXPECT_EQ(s.m_collisionChain, nullptr);
    // The boxes forget the freed records: removing them afterwards ends.
    for (auto& g : w.geometries) {
        EXPECT_EQ(g->m_pairsAsFirst, nullptr);
        EXPECT_TRUE(s.removeGeometryFromCollisionSystem(g.get()));
    }
}
