#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "PhysicsTestWorld.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

PhysicsAABB box(float x0, float y0, float z0, float x1, float y1, float z1) {
    PhysicsAABB b;
    b.min = Vector4(x0, y0, z0, 1.0f);
    b.max = Vector4(x1, y1, z1, 1.0f);
    return b;
}

struct Grid {
    Grid(DynamicAABBInitialiser init, const PhysicsAABB& bounds)
        : heap(4u << 20), tree(DynamicAABBTree::create(init, bounds, &heap.pool, &heap.pool)) {}
    ~Grid() { DynamicAABBTree::destroy(tree, &heap.pool); }
    Heap heap;
    DynamicAABBTree* tree;
};

TEST(DynamicAABBTree, PlansAlternateHalvingsOnTheAllowedAxes) {
    Grid game({114688, 14, 5}, box(-5000, -5000, -5000, 5000, 5000, 5000));
    DynamicAABBTree& t = *game.tree;
    EXPECT_EQ(t.m_levelsUsed, 14);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(t.m_splitPlan[i], i % 2 == 0 ? 2 : 0) << i;
    EXPECT_EQ(t.m_cellMask[0], 127);
    EXPECT_EQ(t.m_cellMask[1], 0);
    EXPECT_EQ(t.m_cellMask[2], 127);
    EXPECT_EQ(t.m_cellsPerMetre.getY(), 0.0f);
    EXPECT_FLOAT_EQ(t.m_cellSize.getX(), 78.125f);
    EXPECT_EQ(t.m_cellStride[0], 128);

    Grid narrow({1000, 14, 1}, box(0, 0, 0, 5, 100, 100));
    EXPECT_EQ(narrow.tree->m_levelsUsed, 1);
    EXPECT_EQ(narrow.tree->m_splitPlan[0], 0);
    EXPECT_EQ(narrow.tree->m_splitPlan[1], DynamicAABBTree::kStopLevel);
    EXPECT_EQ(narrow.tree->m_cellMask[0], 1);
}

TEST(DynamicAABBTree, InsertionClampsRejectsAndReuses) {
    Grid g({60, 4, 5}, box(0, 0, 0, 100, 100, 100));  // 4 x 4 cells of 25
    DynamicAABBTree& t = *g.tree;
    PhysicsGeometry_Sphere s(nullptr, 1.0f);
    struct Case {
        PhysicsAABB b;
        int status;
        int lo0, hi0;
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Case cases[] = {
        {box(-50, 0, -50, 10, 1, 10), 1, 0, 0},        // partly outside: border cell
        {box(-0.5f, 0, 0, -0.2f, 1, 1), 1, 0, 0},      // truncation toward zero keeps cell 0
        {box(-50, 0, 0, -30, 1, 1), 0, -1, -1},        // wholly outside
        {box(101, 0, 0, 120, 1, 1), 0, -1, -1},
        {box(-1e30f, 0, 0, 1e30f, 1, 1), 1, 0, 3},     // huge, clamped without overflow
        {box(nan, 0, 0, 10, 1, 1), 0, -1, -1},         // NaN never converted
        {box(0, 0, 0, inf, 1, 1), 0, -1, -1},
    };
    for (const Case& c : cases) {
        t.Clear(box(0, 0, 0, 100, 100, 100));
        s.m_treeCellMin[0] = -1;
        const Vector4 b[2] = {c.b.min, c.b.max};
        EXPECT_EQ(t.AddGeom(&s, b, true), c.status) << c.b.min.getX() << ".." << c.b.max.getX();
        EXPECT_EQ(s.m_treeCellMin[0], c.lo0);
        if (c.status == 1) EXPECT_EQ(s.m_treeCellMax[0], c.hi0);
    }

    t.Clear(box(0, 0, 0, 100, 100, 100));
    const Vector4 b[2] = {Vector4(10, 0, 10, 1), Vector4(30, 1, 30, 1)};  // 2 x 2 cells
    EXPECT_EQ(t.AddGeom(&s, b, true), 1);
    EXPECT_EQ(t.AddGeom(&s, b, true), 1);
    EXPECT_EQ(t.m_itemsUsed, 4u);  // the same entries again
    EXPECT_EQ(t.AddGeom(&s, b, false), 1);
    EXPECT_EQ(t.m_itemsUsed, 8u);  // without reuse: duplicated

    EXPECT_EQ(t.RemoveGeom(&s), 1);
    EXPECT_EQ(t.RemoveGeom(&s), 0);
    PhysicsGeometry_Sphere other(nullptr, 1.0f);
    EXPECT_EQ(t.AddGeom(&other, b, true), 1);
    EXPECT_EQ(t.m_itemsUsed, 8u);  // freed entries taken again

    const Vector4 all[2] = {Vector4(0, 0, 0, 1), Vector4(100, 1, 100, 1)};  // 16 cells > 60 / 4
    EXPECT_EQ(t.AddGeom(&s, all, true), -1);
}

// A candidate spread over many cells is seen once per search, and faces
// that only touch count as overlapping.
TEST(PhysicsCollisionSystem, SearchReportsEachPairOnceAndTouchingBoxesOverlap) {
    TestWorld w;
    PhysicsRigidBody* body = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsGeometry_OBB* mover = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* wall = w.addBox(nullptr, Vector4(0, 0, 401, 1), Vector4(1000, 1, 400, 0));
    PhysicsGeometry_OBB* far = w.addBox(nullptr, Vector4(0, 0, -3.5f, 1), Vector4(1, 1, 1, 0));
    (void)mover;
    w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());
    auto pairs = pairsInUse(w.system());
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_TRUE(pairs[0].first == wall || pairs[0].second == wall);
    (void)far;
}

TEST(PhysicsCollisionSystem, SameBodyAndStaticPairsAreNeverRegistered) {
    TestWorld w;
    PhysicsRigidBody* body = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsGeometry_OBB* a = w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* b = w.addBox(body, Vector4(0.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* s1 = w.addBox(nullptr, Vector4(10, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* s2 = w.addBox(nullptr, Vector4(10.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.system().addCollisionToBroadPhase(a, b);
    w.system().addCollisionToBroadPhase(s1, s2);
    EXPECT_EQ(w.system().m_broadPhaseUsed, 0u);
    w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());
    EXPECT_TRUE(pairsInUse(w.system()).empty());
}

TEST(PhysicsCollisionSystem, PoolOfOneKeepsOnlyTheFirstPair) {
    TestWorld w(gameInit(1));
    PhysicsRigidBody* body = w.addBody(Vector4(0, 0, 0, 1), true);
    w.addBox(body, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(nullptr, Vector4(0.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(nullptr, Vector4(-0.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    for (int step = 0; step < 2; ++step) {
        w.system().m_pairsThisStep = 0;
        w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());
        EXPECT_EQ(w.system().m_broadPhaseUsed, 1u);
        EXPECT_EQ(pairsInUse(w.system()).size(), 1u);
        w.system().updateStage2(w.world.getFirstActive());
        EXPECT_EQ(w.system().m_pairsThisStep, 1u);
    }
}

TEST(PhysicsCollisionSystem, NonFiniteBoundsTakePartInNoPair) {
    TestWorld w;
    PhysicsRigidBody* good = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsRigidBody* bad = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsGeometry_OBB* a = w.addBox(good, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* b = w.addBox(good, Vector4(3, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* lost = w.addBox(bad, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(nullptr, Vector4(0, -1.5f, 0, 1), Vector4(10, 1, 10, 0));
    w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());
    const auto before = pairsInUse(w.system()).size();
    EXPECT_EQ(before, 4u);  // a, b, lost on the floor; a with lost

    lost->m_ownWorldMatrix.setCol3(Vector4(std::nanf(""), 0, 0, 1));
    bad->m_previousPosition = Vector4(std::numeric_limits<float>::infinity(), 0, 0, 1);
    w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());
    auto pairs = pairsInUse(w.system());
    EXPECT_EQ(pairs.size(), 2u);
    for (auto& p : pairs) EXPECT_TRUE(p.first != lost && p.second != lost);
    (void)a;
    (void)b;
}

TEST(PhysicsCollisionSystem, OversizedListHolds32AndIsRebuiltWithTheBounds) {
    TestWorld w;
    std::vector<std::unique_ptr<PhysicsGeometry_Plane>> planes;
    PhysicsFixedObject ground;
    w.world.addFixedObject(&ground);
    for (int i = 0; i < 33; ++i) {
        PhysicsGeometry_Init init;
        init.world = &w.world;
        planes.push_back(std::make_unique<PhysicsGeometry_Plane>(&init, Vector4(0, 1, 0, 0)));
        planes.back()->m_ownWorldMatrix = Matrix4::identity();
        planes.back()->m_fixedObject = &ground;
        planes.back()->m_nextGeometry = ground.m_firstGeometry;
        ground.m_firstGeometry = planes.back().get();
        w.system().insertGeometryIntoBroadphase(planes.back().get(), nullptr);
    }
    EXPECT_EQ(w.system().m_oversizedCount, 32u);
    EXPECT_EQ(w.system().m_oversizedGeometries[31], planes[31].get());
    w.system().setBroadphaseAABB(box(-100, -100, -100, 100, 100, 100));
    EXPECT_EQ(w.system().m_oversizedCount, 32u);
    EXPECT_EQ(w.system().m_oversizedGeometries[0], planes[32].get());  // list order of the fixed object

    // Two of them switched off: they move behind the active part.
    planes[32]->setFlag(PhysicsGeometry::kCollideable, false);
    PhysicsGeometry* refreshed[2] = {w.system().m_oversizedGeometries[31], w.system().m_oversizedGeometries[0]};
    refreshed[0]->setFlag(PhysicsGeometry::kCollideable, true);
    w.system().refreshActiveOversizedGeoms(refreshed, 1);
    EXPECT_EQ(w.system().m_activeOversizedCount, 32u);
    w.system().refreshActiveOversizedGeoms(&refreshed[1], 1);
    EXPECT_EQ(w.system().m_activeOversizedCount, 31u);
    while (ground.m_firstGeometry != nullptr) ground.m_firstGeometry->removeFromSystem();
}

TEST(PhysicsCollisionSystem, NarrowPhaseTableOrdersTheConvexPairs) {
    TestWorld w;
    const PhysicsCollisionSystem& s = w.system();
    // Sphere and box: the sphere (higher type) always comes first.
    EXPECT_TRUE(s.narrowPhaseEntry(Geometry_OBB, Geometry_Sphere).m_swapGeometries);
    EXPECT_FALSE(s.narrowPhaseEntry(Geometry_Sphere, Geometry_OBB).m_swapGeometries);
    EXPECT_TRUE(s.narrowPhaseEntry(Geometry_Plane, Geometry_Capsule).m_swapGeometries);
    EXPECT_TRUE(s.narrowPhaseEntry(Geometry_Soup, Geometry_QuadTreeMesh).m_swapGeometries);
    for (int t = 0; t < Geometry_Count; ++t) {
        EXPECT_FALSE(s.narrowPhaseEntry(Geometry_Heightfield, GeometryType(t)).m_swapGeometries);
        EXPECT_EQ(s.narrowPhaseEntry(GeometryType(t), Geometry_Heightfield).m_collide, nullptr);
    }
}

// The grid's pairs are exactly the overlapping, filter-accepted pairs that
// involve at least one body of the active list, each once.
TEST(PhysicsCollisionSystem, RebuildFindsTheBruteForcePairs) {
    TestWorld w(gameInit(200000), 32u << 20);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-150.0f, 150.0f), size(0.2f, 6.0f), unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> group(0, 31);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (std::uint32_t& row : w.system().m_pairFilterTable) row = bits(rng) | bits(rng);

    std::vector<PhysicsGeometry*> all;
    for (int i = 0; i < 2000; ++i) {
        PhysicsGeometry_Init init;
        init.collisionGroup = static_cast<std::uint8_t>(group(rng));
        init.collisionFilterMask = unit(rng) < 0.6f ? 0xFFFFFFFFu : bits(rng);
        init.collisionForceMask = unit(rng) < 0.1f ? bits(rng) & bits(rng) : 0;
        const Vector4 p(pos(rng), pos(rng) * 0.1f, pos(rng), 1.0f);
        const Vector4 h(size(rng), size(rng), size(rng), 0.0f);
        const float kind = unit(rng);
        PhysicsRigidBody* body = kind < 0.3f ? nullptr : w.addBody(p, kind < 0.85f);
        PhysicsGeometry_OBB* g = w.addBox(body, p, h, init);
        g->m_ownWorldMatrix = Matrix4::rotationZYX(Vectormath::Aos::Vector3(unit(rng), unit(rng), unit(rng)));
        g->m_ownWorldMatrix.setCol3(p);
        w.system().removeGeometryFromCollisionSystem(g);
        w.system().insertGeometryIntoBroadphase(g, nullptr);
        all.push_back(g);
    }
    w.system().rebuildRigidbodyBroadphase(w.world.getFirstActive());

    std::set<std::pair<PhysicsGeometry*, PhysicsGeometry*>> expected;
    const auto overlap = [](const PhysicsGeometry* a, const PhysicsGeometry* b) {
        for (int k = 0; k < 3; ++k)
            if (a->m_worldAABB.max.getElem(k) < b->m_worldAABB.min.getElem(k) ||
                b->m_worldAABB.max.getElem(k) < a->m_worldAABB.min.getElem(k))
                return false;
        return true;
    };
    const auto active = [](const PhysicsGeometry* g) { return g->m_rigidBody != nullptr && g->m_rigidBody->isActive(); };
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            PhysicsGeometry* a = all[i];
            PhysicsGeometry* b = all[j];
            if (!active(a) && !active(b)) continue;
            if (!overlap(a, b) || !w.system().pairFilter(a, b)) continue;
            EXPECT_EQ(w.system().pairFilter(b, a), true);
            expected.emplace(std::min(a, b), std::max(a, b));
        }
    const auto found = pairsInUse(w.system());
    std::set<std::pair<PhysicsGeometry*, PhysicsGeometry*>> got(found.begin(), found.end());
    EXPECT_EQ(got.size(), found.size()) << "duplicate pairs";
    EXPECT_GT(expected.size(), 100u);
    EXPECT_TRUE(got == expected) << "expected " << expected.size() << ", found " << got.size();

    // Stage 2 chains every found pair exactly once.
    w.system().m_pairsThisStep = 0;
    w.system().updateStage2(w.world.getFirstActive());
    std::set<BroadPhaseCollision*> chained;
    for (BroadPhaseCollision* p = w.system().m_collisionChain; p != nullptr; p = p->m_nextInChain)
        EXPECT_TRUE(chained.insert(p).second);
    EXPECT_EQ(chained.size(), got.size());
    EXPECT_EQ(w.system().m_pairsThisStep, got.size());
}

// A crowded heap across cell corners, with long boxes and two-box bodies:
// the sorted search gives the same pairs in the same order as walking each
// cell's list.
TEST(PhysicsCollisionSystem, RebuildOrderMatchesTheCellWalkInACrowdedHeap) {
    TestWorld w(gameInit(200000), 32u << 20);
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), size(0.2f, 2.5f), unit(0.0f, 1.0f);
    for (int i = 0; i < 1500; ++i) {
        const Vector4 p(pos(rng), pos(rng) * 0.1f, pos(rng), 1.0f);
        Vector4 h(size(rng), size(rng), size(rng), 0.0f);
        if (i % 100 == 0) h.setX(30.0f);  // wider than the rest by far
        PhysicsRigidBody* body = w.addBody(p, unit(rng) < 0.9f);
        w.addBox(body, p, h);
        if (i % 7 == 0) w.addBox(body, p + Vector4(3.0f, 0.0f, -2.0f, 0.0f), h);
    }
    PhysicsCollisionSystem& s = w.system();
    s.rebuildRigidbodyBroadphase(w.world.getFirstActive());
    const auto sorted = pairsInUse(s);
    ASSERT_GT(sorted.size(), 1000u);
    ASSERT_TRUE(s.m_dynamicTree->m_sweepReady);

    // The same search over the same grid, walking the lists.
    s.m_dynamicTree->m_sweepReady = false;
    s.m_broadPhaseUsed = 0;
    std::fill_n(s.m_broadPhaseFreeMask, (s.m_broadPhaseCollisionCapacity + 31) / 32, 0xFFFFFFFFu);
    for (auto& g : w.geometries) g->m_pairsAsFirst = g->m_pairsAsSecond = nullptr;
    s.m_rebuilding = 1;
    for (PhysicsRigidBody* body = w.world.getFirstActive(); body != nullptr; body = body->m_nextActive) {
        PhysicsGeometry* gathered[64];
        unsigned int count = 0;
        PhysicsAABB u = body->m_firstGeometry->m_worldAABB;
        for (PhysicsGeometry* g = body->m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
            gathered[count++] = g;
            u.min = minPerElem(u.min, g->m_worldAABB.min);
            u.max = maxPerElem(u.max, g->m_worldAABB.max);
        }
        s.m_dynamicTree->CollideGeomArray<true>(&s, gathered, count, u);
    }
    s.m_rebuilding = 0;
    EXPECT_TRUE(pairsInUse(s) == sorted);
}

TEST(PhysicsCollisionSystem, Stage3ListsSleepingIslandsTouchedByContacts) {
    TestWorld w;
    PhysicsRigidBody* awake = w.addBody(Vector4(0, 0, 0, 1), true);
    PhysicsRigidBody* asleep = w.addBody(Vector4(1.5f, 0, 0, 1), false);
    PhysicsRigidBody* alone = w.addBody(Vector4(-1.5f, 0, 0, 1), false);
    PhysicsIsland island;
    island.m_firstBody = asleep;
    asleep->m_island = &island;
    asleep->m_inIsland = 1;
    w.addBox(awake, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(asleep, Vector4(1.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    w.addBox(alone, Vector4(-1.5f, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsCollisionSystem& s = w.system();
    s.m_narrowPhaseTable[Geometry_OBB][Geometry_OBB].m_collide = nullptr;  // contacts are set by hand below
    s.rebuildRigidbodyBroadphase(w.world.getFirstActive());
    s.updateStage2(w.world.getFirstActive());
    ASSERT_EQ(s.m_pairsThisStep, 2u);

    PhysicsIsland* toWake = &island;  // overwritten
    s.updateStage3(&toWake);
    EXPECT_EQ(toWake, nullptr);  // nothing touches yet
    EXPECT_EQ(s.m_stage3StartedJobs, 0);

    for (BroadPhaseCollision* p = s.m_collisionChain; p != nullptr; p = p->m_nextInChain) p->m_contactCount = 1;
    s.updateStage3(&toWake);
    EXPECT_EQ(toWake, &island);  // the body without an island is skipped
    EXPECT_EQ(island.m_nextToWake, nullptr);
    EXPECT_EQ(s.m_stage3StartedJobs, 1);
    EXPECT_EQ(s.m_chainCursor, nullptr);  // no pair of the island to add: nothing collided again
    int chained = 0;
    for (BroadPhaseCollision* p = s.m_collisionChain; p != nullptr; p = p->m_nextInChain) ++chained;
    EXPECT_EQ(chained, 2);
}

}  // namespace
