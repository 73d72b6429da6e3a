// Convex shapes against the compressed track meshes built from the tiles of
// track_tiles.py: contact normals and depths against the tiles' planes, the
// open-edge and ground rules, the contact limit, overlap tests and CCD.

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "PhysicsTestWorld.h"
#include "TrackTiles.h"
#include "physics/internal/Physics_CQuadTreeMesh.h"
#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_MeshNarrowPhase.h"
#include "physics/internal/Physics_Sphere.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

using namespace Physics;
using namespace Physics::PhysicsCollisionFunctions;
using TrackTiles::Tile;

namespace {

const std::vector<Tile>& vcTiles() {
    static const std::vector<Tile> all = TrackTiles::writeTiles(testing::TempDir() + "mnp_vc", 0, 1);
    return all;
}
const std::vector<Tile>& cTiles() {
    static const std::vector<Tile> all = TrackTiles::writeTiles(testing::TempDir() + "mnp_c", 0, 1, true);
    return all;
}
const Tile& find(const std::vector<Tile>& all, const std::string& name) {
    for (const Tile& t : all)
        if (t.name == name) return t;
    static Tile none;
    ADD_FAILURE() << "no tile " << name;
    return none;
}

Vector4 corner(const Tile& t, unsigned tri, int k) { return t.vertices[t.triangles[tri].index[k]]; }

Vector4 unitNormal(const Tile& t, unsigned tri) {
    const Vector4 a = corner(t, tri, 0), b = corner(t, tri, 1), c = corner(t, tri, 2);
    Vector4 n(cross((b - a).getXYZ(), (c - a).getXYZ()), 0.0f);
    return n / length(n);
}

// The tile's surface point and face normal above (x, z), from the writer's triangles.
bool surfaceAt(const Tile& t, float x, float z, Vector4& point, Vector4& normal) {
    for (unsigned i = 0; i < t.triangles.size(); ++i) {
        const Vector4 a = corner(t, i, 0), b = corner(t, i, 1), c = corner(t, i, 2);
        const float d = (b.getZ() - c.getZ()) * (a.getX() - c.getX()) + (c.getX() - b.getX()) * (a.getZ() - c.getZ());
        if (std::fabs(d) < 1e-9f) continue;
        const float u = ((b.getZ() - c.getZ()) * (x - c.getX()) + (c.getX() - b.getX()) * (z - c.getZ())) / d;
        const float v = ((c.getZ() - a.getZ()) * (x - c.getX()) + (a.getX() - c.getX()) * (z - c.getZ())) / d;
        if (u < 0.0f || v < 0.0f || u + v > 1.0f) continue;
        point = a * u + b * v + c * (1.0f - u - v);
        point.setW(1.0f);
        normal = unitNormal(t, i);
        return normal.getY() > 0.0f;
    }
    return false;
}

float degreesBetween(const Vector4& a, const Vector4& b) {
    const float c = dot(a.getXYZ(), b.getXYZ()) / (length(a.getXYZ()) * length(b.getXYZ()));
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c))) * 57.29578f;
}

Matrix4 at(const Vector4& p, const Vectormath::Aos::Vector3& angles = Vectormath::Aos::Vector3(0.0f)) {
    Matrix4 m = Matrix4::rotationZYX(angles);
    m.setCol3(Vector4(p.getXYZ(), 1.0f));
    return m;
}

struct Scene {
    Scene() {
        PhysicsIntersectionUnit_Init init;
        init.queryTriangleCapacity = 2000;
        init.quadTreeQuerySlots = 3;
        init.world = &world.world;
        unit = std::make_unique<PhysicsIntersectionUnit>(&init);
    }
    template <typename Shape, typename... Args>
    Shape* add(const Matrix4& pose, Args... args) {
        PhysicsGeometry_Init init;
        init.world = &world.world;
        auto shape = std::make_unique<Shape>(&init, args...);
        shape->m_ownWorldMatrix = pose;
        refreshWorldAABB(shape.get());
        // On a body, so the contacts keep the convex as their first geometry.
        shape->m_rigidBody = world.addBody(pose.getCol3(), true);
        Shape* raw = shape.get();
        owned.push_back(std::move(shape));
        return raw;
    }
    PhysicsGeometry* vcMesh(const Tile& t) {
        blocks.push_back(t.block);
        PhysicsGeometry_vCQuadTreeMeshInit init;
        init.data = blocks.back().data();
        init.dataSize = static_cast<std::int32_t>(blocks.back().size());
        init.name = t.name.c_str();
        auto m = std::make_unique<PhysicsGeometry_vCQuadTreeMesh>(&init);
        m->setWorldMatrix(nullptr);
        owned.push_back(std::move(m));
        return owned.back().get();
    }
    PhysicsGeometry* cMesh(const Tile& t) {
        blocks.push_back(t.block);
        PhysicsGeometry_CQuadTreeMeshInit init;
        init.data = blocks.back().data();
        init.dataSize = static_cast<std::int32_t>(blocks.back().size());
        init.name = t.name.c_str();
        auto m = std::make_unique<PhysicsGeometry_CQuadTreeMesh>(&init);
        m->setWorldMatrix(nullptr);
        owned.push_back(std::move(m));
        return owned.back().get();
    }
    int collide(NarrowCollideFn fn, const PhysicsGeometry* a, const PhysicsGeometry* mesh, unsigned max = 20,
                const Matrix4* start = nullptr) {
        for (int i = 0; i < 20; ++i) contacts[i].reset(true);
        Vector4 dir(0.0f, 1.0f, 0.0f, 0.0f);
        return fn(a, mesh, contacts.get(), max, &dir, start != nullptr ? start : a->m_worldMatrix, a->m_worldMatrix,
                  nullptr, nullptr, unit.get());
    }

    ~Scene() {
        for (auto& g : owned) g->m_rigidBody = nullptr;
    }

    PhysicsTest::TestWorld world;
    std::unique_ptr<PhysicsIntersectionUnit> unit;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<std::unique_ptr<PhysicsGeometry>> owned;
    std::unique_ptr<PhysicsContact[]> contacts{new PhysicsContact[20]};
};

const Vector4 kUp(0.0f, 1.0f, 0.0f, 0.0f);

}  // namespace

TEST(MeshNarrowPhase, TheTableServesConvexShapesAgainstBothMeshes) {
    Scene s;
    const PhysicsCollisionSystem& sys = s.world.system();
    for (int shape : {Geometry_OBB, Geometry_Sphere, Geometry_Capsule}) {
        EXPECT_EQ(sys.m_narrowPhaseTable[shape][Geometry_vCQuadTreeMesh].m_collide, &narrowCollideConvexWithVCQuadTree);
        EXPECT_EQ(sys.m_narrowPhaseTable[shape][Geometry_CQuadTreeMesh].m_ccd, &narrowCCDConvexWithCQuadTree);
        EXPECT_TRUE(sys.m_narrowPhaseTable[Geometry_vCQuadTreeMesh][shape].m_swapGeometries);
        EXPECT_EQ(sys.m_narrowPhaseTable[Geometry_CQuadTreeMesh][shape].m_test, &narrowTestConvexWithCQuadTree);
    }
}

// Spheres, boxes and capsules sunk by a known depth along the face normal,
// away from the tiles' edges: every contact points out of the surface and
// the deepest matches the face normal and the depth.
TEST(MeshNarrowPhase, ShapesSunkIntoTilesGetTheFaceNormalAndDepth) {
    ASSERT_EQ(vcTiles().size(), 6u) << "track_tiles.py did not run";
    ASSERT_EQ(cTiles().size(), 6u) << "track_tiles.py --compressed did not run";
    struct Place {
        const char* tile;
        float x, z;
    };
    const Place places[] = {{"flat", 13.0f, 21.0f}, {"ramp", 37.0f, 45.0f}, {"bowl", 21.0f, 38.0f},
                            {"bowl", 3.1f, 17.7f},  {"flat", 50.3f, 3.3f},  {"ramp", 5.2f, 54.9f}};
    const float depth = 0.05f;
    for (bool compressed : {false, true}) {
        for (const Place& p : places) {
            const Tile& t = find(compressed ? cTiles() : vcTiles(), p.tile);
            Vector4 q, n;
            ASSERT_TRUE(surfaceAt(t, p.x, p.z, q, n)) << p.tile;
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(std::string(p.tile) + (compressed ? " compressed" : "") + " shape " + std::to_string(kind));
                Scene s;
                PhysicsGeometry* mesh = compressed ? s.cMesh(t) : s.vcMesh(t);
                PhysicsGeometry* shape;
                // Aligned with the face: the box's and capsule's lowest side is parallel to it.
                const Vector4 side = normalize(Vector4(cross(n.getXYZ(), Vectormath::Aos::Vector3(0, 0, 1)), 0.0f));
                Matrix4 pose(side, n, Vector4(cross(side.getXYZ(), n.getXYZ()), 0.0f), Vector4(0.0f));
                if (kind == 0) {
                    pose.setCol3(q + n * (0.5f - depth));
                    shape = s.add<PhysicsGeometry_Sphere>(pose, 0.5f);
                } else if (kind == 1) {
                    pose.setCol3(q + n * (0.3f - depth));
                    shape = s.add<PhysicsGeometry_OBB>(pose, Vector4(0.4f, 0.3f, 0.2f, 0.0f));
                } else {
                    // The capsule's axis is its local y: lay it along `side`.
                    const Matrix4 lying(n, -side, Vector4(cross(side.getXYZ(), n.getXYZ()), 0.0f),
                                        q + n * (0.25f - depth));
                    shape = s.add<PhysicsGeometry_Capsule>(lying, 0.25f, 0.6f);
                }
                const NarrowCollideFn fn =
                    compressed ? narrowCollideConvexWithCQuadTree : narrowCollideConvexWithVCQuadTree;
                const int count = s.collide(fn, shape, mesh);
                ASSERT_GT(count, 0);
                float deepest = -1.0f;
                Vector4 deepestNormal(0.0f);
                for (int i = 0; i < count; ++i) {
                    const PhysicsContact& c = s.contacts[i];
                    EXPECT_EQ(c.m_geometryA, shape);
                    EXPECT_LT(degreesBetween(c.m_normal, n), 5.0f) << i;
                    if (c.m_depth > deepest) deepest = c.m_depth, deepestNormal = c.m_normal;
                }
                EXPECT_NEAR(deepest, depth, 1e-3f);
                EXPECT_LT(degreesBetween(deepestNormal, n), 2.0f);
            }
        }
    }
}

// A sphere over one triangle, 0.1 from the edge it shares with its neighbour,
// also touches that neighbour at the edge: an open edge keeps the tilted
// closest-point normal, a closed one gives the face normal.
TEST(MeshNarrowPhase, OpenEdgesKeepTheClosestPointNormalClosedEdgesUseTheFace) {
    const Tile& t = find(vcTiles(), "flat");
    ASSERT_GE(t.triangles.size(), 32u);
    int open = 0, closed = 0;
    for (unsigned i = 0; i + 1 < 32; i += 2) {
        // Triangles (a, c, b) and (b, c, d) of one cell: edge c->b of the first (bit 1)
        // and b->c of the second (bit 0).
        const unsigned first = i, second = i + 1;
        if (t.triangles[first].index[1] != t.triangles[second].index[1]) continue;
        const Vector4 b = corner(t, first, 2), c = corner(t, first, 1);
        const Vector4 mid = (b + c) * 0.5f;
        const Vector4 across = normalize(Vector4(cross(kUp.getXYZ(), (b - c).getXYZ()), 0.0f));
        const Vector4 centroidSecond = (corner(t, second, 0) + corner(t, second, 1) + corner(t, second, 2)) / 3.0f;
        const float toSecond = dot(centroidSecond - mid, across) > 0.0f ? 1.0f : -1.0f;
        Scene s;
        PhysicsGeometry* mesh = s.vcMesh(t);
        auto* sphere = s.add<PhysicsGeometry_Sphere>(at(mid + across * (0.1f * toSecond) + kUp * 0.45f), 0.5f);
        const int count = s.collide(narrowCollideConvexWithVCQuadTree, sphere, mesh);
        ASSERT_GT(count, 0);
        bool tilted = false;
        for (int k = 0; k < count; ++k) {
            const float angle = degreesBetween(s.contacts[k].m_normal, kUp);
            EXPECT_LT(angle, 20.0f);
            tilted = tilted || angle > 5.0f;
        }
        const bool edgeOpen = (t.triangles[first].edges & 2) == 0;
        EXPECT_EQ(tilted, edgeOpen) << "cell " << i / 2 << " edges " << t.triangles[first].edges;
        (edgeOpen ? open : closed)++;
    }
    EXPECT_GT(open, 0);
    EXPECT_GT(closed, 0);
}

// A sphere whose centre has sunk below the ground: the ground rule turns the
// normal down, and inside the upward-check region the mirrored point lies
// under the surface, so the triangle is dropped.
TEST(MeshNarrowPhase, ASphereBelowTheGroundFallsThroughOnlyInsideTheUpwardRegion) {
    const Tile& t = find(vcTiles(), "flat");
    Scene s;
    auto* mesh = static_cast<PhysicsGeometry_vCQuadTreeMesh*>(s.vcMesh(t));
    auto* sphere = s.add<PhysicsGeometry_Sphere>(at(Vector4(13.0f, -0.3f, 21.0f, 1.0f)), 0.5f);
    const int outside = s.collide(narrowCollideConvexWithVCQuadTree, sphere, mesh);
    ASSERT_GT(outside, 0);
    for (int k = 0; k < outside; ++k) EXPECT_LT(s.contacts[k].m_normal.getY(), -0.99f);
    mesh->setUpwardCheckRegion(0.0f, 64.0f, 0.0f, 64.0f);
    EXPECT_EQ(s.collide(narrowCollideConvexWithVCQuadTree, sphere, mesh), 0);
}

TEST(MeshNarrowPhase, AFullContactArrayEndsTheWalk) {
    for (bool compressed : {false, true}) {
        const Tile& t = find(compressed ? cTiles() : vcTiles(), "flat");
        Scene s;
        PhysicsGeometry* mesh = compressed ? s.cMesh(t) : s.vcMesh(t);
        // Over a cell corner the box meets several triangles.
        auto* box = s.add<PhysicsGeometry_OBB>(at(Vector4(16.0f, 0.28f, 16.0f, 1.0f)), Vector4(1.0f, 0.3f, 1.0f, 0.0f));
        const NarrowCollideFn fn = compressed ? narrowCollideConvexWithCQuadTree : narrowCollideConvexWithVCQuadTree;
        EXPECT_GT(s.collide(fn, box, mesh, 20), 4);
        EXPECT_EQ(s.collide(fn, box, mesh, 3), 3);
        EXPECT_EQ(s.collide(fn, box, mesh, 0), 0);
        // No query slots: nothing.
        PhysicsIntersectionUnit_Init none;
        none.quadTreeQuerySlots = 0;
        none.world = &s.world.world;
        PhysicsIntersectionUnit bare(&none);
        Vector4 dir = kUp;
        EXPECT_EQ(fn(box, mesh, s.contacts.get(), 20, &dir, box->m_worldMatrix, box->m_worldMatrix, nullptr, nullptr,
                     &bare),
                  0);
    }
}

TEST(MeshNarrowPhase, OverlapTestsUseTheSlotTheQueryFilled) {
    for (bool compressed : {false, true}) {
        const Tile& t = find(compressed ? cTiles() : vcTiles(), "ramp");
        Scene s;
        PhysicsGeometry* mesh = compressed ? s.cMesh(t) : s.vcMesh(t);
        Vector4 q, n;
        ASSERT_TRUE(surfaceAt(t, 20.0f, 20.0f, q, n));
        auto* touching = s.add<PhysicsGeometry_Sphere>(at(q + n * 0.45f), 0.5f);
        auto* apart = s.add<PhysicsGeometry_Sphere>(at(q + n * 0.7f), 0.5f);
        const NarrowTestFn test = compressed ? narrowTestConvexWithCQuadTree : narrowTestConvexWithVCQuadTree;
        Vector4 dir(0.3f, 0.2f, 0.1f, 0.0f);
        s.unit->m_quadTreeQueriesUsed = 0;
        EXPECT_FALSE(test(touching, mesh, &dir, s.unit.get()));
        EXPECT_EQ(dir.getX(), 0.3f);
        EXPECT_EQ(dir.getY(), 0.2f);
        for (PhysicsGeometry* g : {static_cast<PhysicsGeometry*>(touching), static_cast<PhysicsGeometry*>(apart)}) {
            s.unit->m_quadTreeQueriesUsed = 0;
            Matrix4 inMesh;
            if (compressed)
                static_cast<PhysicsGeometry_CQuadTreeMesh*>(mesh)->performCollisionQuery(g, g->m_worldMatrix, &inMesh,
                                                                                       nullptr, s.unit.get(), false);
            else
                static_cast<PhysicsGeometry_vCQuadTreeMesh*>(mesh)->performCollisionQuery(g, g->m_worldMatrix, &inMesh,
                                                                                        nullptr, s.unit.get(), false);
            dir = kUp;
            EXPECT_EQ(test(g, mesh, &dir, s.unit.get()), g == touching);
            if (g == touching) EXPECT_EQ(lengthSqr(dir), 0.0f);
        }
    }
}

TEST(MeshNarrowPhase, ContinuousCollisionGivesTimeOfImpactAgainstTheMotion) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "vertex-compressed");
        const Tile& t = find(compressed ? cTiles() : vcTiles(), "flat");
        Scene s;
        PhysicsGeometry* mesh = compressed ? s.cMesh(t) : s.vcMesh(t);
        const NarrowCCDFn ccd = compressed ? narrowCCDConvexWithCQuadTree : narrowCCDConvexWithVCQuadTree;
        ContinuousCollision out[4];
        Vector4 dir = kUp;
        // Falling from 3 to -1: the 0.5 sphere meets the ground at (3 - 0.5) / 4.
        const Matrix4 from = at(Vector4(13.0f, 3.0f, 21.0f, 1.0f)), to = at(Vector4(13.0f, -1.0f, 21.0f, 1.0f));
        auto* sphere = s.add<PhysicsGeometry_Sphere>(to, 0.5f);
        sphere->m_worldAABB.min = Vector4(12.5f, -1.5f, 20.5f, 1.0f);
        sphere->m_worldAABB.max = Vector4(13.5f, 3.5f, 21.5f, 1.0f);
        const unsigned n = ccd(sphere, mesh, &from, &to, nullptr, nullptr, out, 4, &dir, s.unit.get());
        ASSERT_GE(n, 1u);
        EXPECT_NEAR(out[0].m_timeOfImpact, 0.625f, 2e-3f);
        EXPECT_NEAR(out[0].m_secondVector.getY(), 1.0f, 1e-4f);
        EXPECT_NEAR(out[0].m_firstVector.getY(), 0.0f, 2e-3f);
        EXPECT_EQ(ccd(sphere, mesh, &from, &to, nullptr, nullptr, out, 0, &dir, s.unit.get()), 0u);
        // Already touching at the start: time 0, normal up.
        const Matrix4 resting = at(Vector4(13.0f, 0.45f, 21.0f, 1.0f)), moved = at(Vector4(13.2f, 0.45f, 21.0f, 1.0f));
        auto* touching = s.add<PhysicsGeometry_Sphere>(moved, 0.5f);
        dir = kUp;
        ASSERT_GE(ccd(touching, mesh, &resting, &moved, nullptr, nullptr, out, 4, &dir, s.unit.get()), 1u);
        EXPECT_EQ(out[0].m_timeOfImpact, 0.0f);
        EXPECT_GT(out[0].m_secondVector.getY(), 0.99f);
    }
}

// Through a triangle cache the vertex-compressed mesh pushes a sunk sphere
// up along the face, with depth down to its lowest point, but only where the
// surface is known to lie above the triangle (the upward-check region); the
// compressed mesh keeps the closest-point contact.
TEST(MeshNarrowPhase, CachedTrianglesPushSunkShapesUpWhereTheSurfaceIsAbove) {
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "vertex-compressed");
        const Tile& t = find(compressed ? cTiles() : vcTiles(), "flat");
        Scene s;
        PhysicsGeometry* mesh = compressed ? s.cMesh(t) : s.vcMesh(t);
        auto* sphere = s.add<PhysicsGeometry_Sphere>(at(Vector4(13.0f, -0.3f, 21.0f, 1.0f)), 0.5f);
        auto cache = std::make_unique<TriangleCache>();
        cache->m_mesh = mesh;
        for (unsigned i = 0; i < t.triangles.size() && cache->m_count < TriangleCache::kCapacity; ++i) {
            for (int k = 0; k < 3; ++k) cache->m_triangles[cache->m_count][k] = corner(t, i, k);
            cache->m_overlapsVertically[cache->m_count++] = true;
        }
        sphere->m_triangleCaches = cache.get();
        const NarrowCollideFn fn = compressed ? narrowCollideConvexWithCQuadTree : narrowCollideConvexWithVCQuadTree;

        EXPECT_EQ(s.collide(fn, sphere, mesh), 0);  // no cached triangle overlaps vertically
        cache->m_anyOverlapsVertically = true;
        int count = s.collide(fn, sphere, mesh);
        ASSERT_GT(count, 0);
        for (int k = 0; k < count; ++k) {
            EXPECT_LT(s.contacts[k].m_normal.getY(), -0.99f);
            EXPECT_NEAR(s.contacts[k].m_depth, 0.2f, 1e-3f);
        }
        if (!compressed) {
            static_cast<PhysicsGeometry_vCQuadTreeMesh*>(mesh)->setUpwardCheckRegion(0.0f, 64.0f, 0.0f, 64.0f);
            count = s.collide(fn, sphere, mesh);
            ASSERT_GT(count, 0);
            for (int k = 0; k < count; ++k) {
                EXPECT_GT(s.contacts[k].m_normal.getY(), 0.99f);
                EXPECT_NEAR(s.contacts[k].m_depth, 0.8f, 1e-3f);
            }
        }
        sphere->m_triangleCaches = nullptr;
    }
}

namespace {

// Bullet's deepest contact of a sphere or box against the tile's triangles.
struct BulletContact {
    float depth = -1.0f;
    Vector4 normal{0.0f};
};

struct Deepest : btCollisionWorld::ContactResultCallback {
    BulletContact* out;
    const btCollisionObject* probe;
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (-p.getDistance() > out->depth) {
            out->depth = -p.getDistance();
            // Normal on B; from the mesh into the probe either way round.
            const btVector3 n = a->getCollisionObject() == probe ? p.m_normalWorldOnB : -p.m_normalWorldOnB;
            out->normal = Vector4(n.x(), n.y(), n.z(), 0.0f);
        }
        return 0;
    }
};

BulletContact bulletDeepest(const Tile& t, btConvexShape& shape, const Matrix4& pose) {
    btTriangleMesh triangles;
    for (const TrackTiles::Triangle& tri : t.triangles) {
        btVector3 v[3];
        for (int k = 0; k < 3; ++k) {
            const Vector4& p = t.vertices[tri.index[k]];
            v[k] = btVector3(p.getX(), p.getY(), p.getZ());
        }
        triangles.addTriangle(v[0], v[1], v[2]);
    }
    btBvhTriangleMeshShape meshShape(&triangles, true);
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    btCollisionObject meshObject, probe;
    meshObject.setCollisionShape(&meshShape);
    probe.setCollisionShape(&shape);
    btTransform tr;
    tr.setIdentity();
    const Matrix4& m = pose;
    tr.setBasis(btMatrix3x3(m.getElem(0, 0), m.getElem(1, 0), m.getElem(2, 0), m.getElem(0, 1), m.getElem(1, 1),
                            m.getElem(2, 1), m.getElem(0, 2), m.getElem(1, 2), m.getElem(2, 2)));
    tr.setOrigin(btVector3(m.getElem(3, 0), m.getElem(3, 1), m.getElem(3, 2)));
    probe.setWorldTransform(tr);
    world.addCollisionObject(&meshObject);
    BulletContact result;
    Deepest cb;
    cb.out = &result;
    cb.probe = &probe;
    world.contactTest(&probe, cb);
    world.removeCollisionObject(&meshObject);
    return result;
}

}  // namespace

// Spheres and boxes sunk into the bowl at seeded places: the deepest
// contact agrees with Bullet's contactTest on the same triangles (depth for
// both, normal for spheres).
TEST(MeshNarrowPhase, SunkShapesOnTheBowlAgreeWithBullet) {
    const Tile& t = find(vcTiles(), "bowl");
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> where(-5.0f, 50.0f), sink(0.01f, 0.1f), turn(-3.1f, 3.1f);
    for (int i = 0; i < 40; ++i) {
        const float x = where(rng), z = where(rng) + 12.0f;
        Vector4 q, n;
        if (!surfaceAt(t, x, z, q, n)) continue;
        const bool box = i % 2 == 1;
        SCOPED_TRACE((box ? "box at " : "sphere at ") + std::to_string(x) + " " + std::to_string(z));
        Scene s;
        PhysicsGeometry* mesh = s.vcMesh(t);
        const float d = sink(rng);
        // Boxes are turned about the face normal only, so one face rests on the surface.
        const Vector4 side = normalize(Vector4(cross(n.getXYZ(), Vectormath::Aos::Vector3(0, 0, 1)), 0.0f));
        const Vector4 front(cross(side.getXYZ(), n.getXYZ()), 0.0f);
        const float a = turn(rng);
        const Vector4 s1 = side * std::cos(a) + front * std::sin(a), s3(cross(s1.getXYZ(), n.getXYZ()), 0.0f);
        const Matrix4 pose(s1, n, s3, q + n * ((box ? 0.2f : 0.5f) - d));
        PhysicsGeometry* shape;
        std::unique_ptr<btConvexShape> reference;
        if (box) {
            shape = s.add<PhysicsGeometry_OBB>(pose, Vector4(0.3f, 0.2f, 0.25f, 0.0f));
            reference = std::make_unique<btBoxShape>(btVector3(0.3f, 0.2f, 0.25f));
        } else {
            shape = s.add<PhysicsGeometry_Sphere>(pose, 0.5f);
            reference = std::make_unique<btSphereShape>(0.5f);
        }
        reference->setMargin(box ? 0.0f : reference->getMargin());
        const BulletContact want = bulletDeepest(t, *reference, pose);
        ASSERT_GT(want.depth, 0.0f);
        const int count = s.collide(narrowCollideConvexWithVCQuadTree, shape, mesh);
        ASSERT_GT(count, 0);
        float deepest = -1.0f;
        Vector4 normal(0.0f);
        for (int k = 0; k < count; ++k)
            if (s.contacts[k].m_depth > deepest) deepest = s.contacts[k].m_depth, normal = s.contacts[k].m_normal;
        EXPECT_NEAR(deepest, want.depth, 1e-3f);
        // A box spans neighbouring faces a few degrees apart whose deepest
        // points can tie; a sphere's deepest contact is unique.
        if (!box) EXPECT_LT(degreesBetween(normal, want.normal), 2.0f);
    }
}
