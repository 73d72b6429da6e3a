// Segment queries of the collision system against a brute-force loop over
// every geometry's own ray cast, over scenery, bodies and track tiles
// written by track_tiles.py.

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "PhysicsTestWorld.h"
#include "TrackTiles.h"
#include "physics/internal/Physics_RayCast.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

namespace {

using namespace Physics;
using TrackTiles::Tile;

const std::vector<Tile>& tiles() {
    static const std::vector<Tile> all = TrackTiles::writeTiles(testing::TempDir() + "raycast_tiles", 0, 0);
    return all;
}

const Tile* findTile(const std::string& name) {
    for (const Tile& t : tiles())
        if (t.name == name) return &t;
    return nullptr;
}

struct Hit {
    PhysicsGeometry* geometry = nullptr;
    float fraction = 1.0f;
    Vector4 normal{0.0f};
};

Hit castOne(PhysicsGeometry* g, const Vector4& from, const Vector4& to) {
    Hit h;
    float depth = 0.0f;
    const PhysicsMaterial* m = nullptr;
    if (g_geomRayCastFunctions[g->m_type] != nullptr &&
        g_geomRayCastFunctions[g->m_type](g, &from, &to, &h.normal, &h.fraction, &depth, &m))
        h.geometry = g;
    return h;
}

// Scenery boxes, spheres and capsules, bodies carrying some of each, and two
// track tiles side by side (the bowl at the origin, the wall beside it).
struct Scene {
    Scene() {
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> xz(2.0f, 126.0f), y(0.5f, 6.0f), size(0.3f, 2.0f), angle(-3.0f, 3.0f);
        for (int i = 0; i < 90; ++i) {
            PhysicsRigidBody* body = i % 3 == 0 ? w.addBody(Vector4(xz(rng), y(rng), xz(rng) - 64.0f, 1.0f), true)
                                                : nullptr;
            PhysicsGeometry_Init init;
            init.world = &w.world;
            PhysicsGeometry* g;
            switch (i % 3 == 0 ? (i / 3) % 3 : i % 3) {
                case 0: g = make<PhysicsGeometry_OBB>(&init, Vector4(size(rng), size(rng), size(rng), 0.0f)); break;
                case 1: g = make<PhysicsGeometry_Sphere>(&init, size(rng)); break;
                default: g = make<PhysicsGeometry_Capsule>(&init, size(rng) * 0.5f, size(rng)); break;
            }
            Matrix4 pose = Matrix4::rotationZYX(Vectormath::Aos::Vector3(angle(rng), angle(rng), angle(rng)));
            pose.setCol3(Vector4(xz(rng), y(rng), xz(rng) - 64.0f, 1.0f));
            if (body != nullptr) {
                body->m_comMatrix = pose;
                body->addGeometryToBody(g, false);
                body->setPosition(pose.getCol3());
            } else {
                g->m_ownWorldMatrix = pose;
            }
            g->m_userData = g;
            w.system().insertGeometryIntoBroadphase(g, nullptr);
            all.push_back(g);
        }
        addTile("bowl", Vector4(0.0f, 0.0f, 0.0f, 1.0f));
        addTile("wall", Vector4(64.0f, 0.0f, 0.0f, 1.0f));
    }
    template <class T, class... A>
    T* make(A&&... a) {
        owned.push_back(std::make_unique<T>(std::forward<A>(a)...));
        return static_cast<T*>(owned.back().get());
    }
    void addTile(const std::string& name, const Vector4& at) {
        const Tile* t = findTile(name);
        if (t == nullptr) return;
        blocks.push_back(t->block);
        PhysicsGeometry_vCQuadTreeMeshInit init;
        init.data = blocks.back().data();
        init.dataSize = static_cast<std::int32_t>(blocks.back().size());
        init.geometryInit.world = &w.world;
        init.name = t->name.c_str();
        auto* mesh = make<PhysicsGeometry_vCQuadTreeMesh>(&init);
        mesh->m_ownWorldMatrix = Matrix4::identity();
        mesh->m_ownWorldMatrix.setCol3(at);
        mesh->m_userData = mesh;
        w.system().insertGeometryIntoBroadphase(mesh, nullptr);
        meshes.push_back(mesh);
        all.push_back(mesh);
    }
    // Nearest hit over every geometry, with the filter applied.
    Hit bruteNearest(const Vector4& from, const Vector4& to, unsigned char group,
                     const std::vector<PhysicsGeometry*>& among) const {
        Hit best;
        for (PhysicsGeometry* g : among) {
            if (!g->flag(PhysicsGeometry::kCollideable)) continue;
            if (!rayAcceptsGeometry(g, group, w.world.m_collisionSystem->m_pairFilterTable,
                                    w.world.m_collisionSystem->m_contactFilterTable))
                continue;
            const Hit h = castOne(g, from, to);
            if (h.geometry != nullptr && h.fraction < best.fraction) best = h;
        }
        return best;
    }

    PhysicsTest::TestWorld w{PhysicsTest::gameInit(), 32u << 20};
    std::list<std::vector<std::uint8_t>> blocks;
    std::vector<std::unique_ptr<PhysicsGeometry>> owned;
    std::vector<PhysicsGeometry*> all;
    std::vector<PhysicsGeometry*> meshes;
};

struct Ray {
    Vector4 from, to;
};

std::vector<Ray> seededRays(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> xz(-4.0f, 132.0f), z(-68.0f, 68.0f), y(-3.0f, 12.0f), u(0.0f, 1.0f);
    std::vector<Ray> rays;
    for (int i = 0; i < count; ++i) {
        Vector4 from(xz(rng), y(rng), z(rng), 1.0f), to(xz(rng), y(rng), z(rng), 1.0f);
        // A share of short and of near-vertical probes, as the wheels cast.
        if (u(rng) < 0.3f) to = from + (to - from) * 0.05f;
        if (u(rng) < 0.3f) to = Vector4(from.getX() + 0.1f, -3.0f, from.getZ(), 1.0f);
        rays.push_back({from, to});
    }
    return rays;
}

// The brute fraction of the geometry the system reported is the best one, so
// a tie between two geometries may go either way.
void expectSameNearest(const Hit& brute, PhysicsGeometry* got, float fraction, const Vector4& normal,
                       const Ray& r) {
    const Vector4 d = r.to - r.from;
    ASSERT_EQ(got != nullptr, brute.geometry != nullptr) << "ray " << r.from.getX() << "," << r.from.getY() << ","
                                                         << r.from.getZ();
    if (got == nullptr) {
        EXPECT_EQ(fraction, 1.0f);
        return;
    }
    const float tolerance = 1e-4f / std::max(1.0f, std::sqrt(dot(d, d)));
    EXPECT_NEAR(fraction, brute.fraction, tolerance);
    const Hit own = castOne(got, r.from, r.to);
    ASSERT_NE(own.geometry, nullptr);
    EXPECT_NEAR(own.fraction, brute.fraction, tolerance);
    if (got == brute.geometry)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(normal.getElem(a), brute.normal.getElem(a), 1e-3f);
}

TEST(RayCast, SeededRaysFindTheNearestHitOfABruteForceLoop) {
    Scene s;
    ASSERT_EQ(s.meshes.size(), 2u) << "track tiles not written";
    PhysicsCollisionSystem& sys = s.w.system();
    int hits = 0, meshHits = 0, multiHits = 0;
    for (const Ray& r : seededRays(20000, 11)) {
        const Hit brute = s.bruteNearest(r.from, r.to, 0, s.all);
        float f = -1.0f;
        Vector4 n(0.0f);
        const PhysicsMaterial* m = nullptr;
        PhysicsGeometry* got = sys.rayCastSingle(&r.from, &r.to, 0, &f, &n, &m);
        expectSameNearest(brute, got, f, n, r);
        hits += got != nullptr;
        if (::testing::Test::HasFailure()) break;

        // The track-mesh cast sees only the tiles.
        const Hit bruteMesh = s.bruteNearest(r.from, r.to, 0, s.meshes);
        PhysicsGeometry* mesh = sys.rayCastStaticCQTCs(&r.from, &r.to, &f, &n, &m);
        expectSameNearest(bruteMesh, mesh, f, n, r);
        meshHits += mesh != nullptr;

        // Every geometry hit, each once, at its own fraction.
        float fractions[128];
        Vector4 normals[128];
        const PhysicsMaterial* materials[128];
        PhysicsGeometry* geometries[128];
        const unsigned count = sys.rayCastAll(&r.from, &r.to, 128, 0, fractions, normals, materials, geometries);
        std::set<PhysicsGeometry*> expected, got2;
        for (PhysicsGeometry* g : s.all)
            if (castOne(g, r.from, r.to).geometry != nullptr) expected.insert(g);
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_TRUE(got2.insert(geometries[i]).second) << "reported twice";
            EXPECT_FLOAT_EQ(fractions[i], castOne(geometries[i], r.from, r.to).fraction);
        }
        EXPECT_EQ(got2, expected);
        multiHits += count;
    }
    std::printf("rays: 20000, nearest hits %d, track hits %d, all hits %d\n", hits, meshHits, multiHits);
    EXPECT_GT(hits, 2000);
    EXPECT_GT(meshHits, 1000);
}

TEST(RayCast, GroupByteFiltersTheWayTheTablesSay) {
    struct Case {
        const char* what;
        std::uint8_t geometryGroup;
        std::uint32_t filterMask, forceMask;
        std::uint8_t secondary;
        std::uint32_t pairRow, contactRow;  // table rows of the geometry's group and of its secondary group
        bool onBody;
        unsigned char rayGroup;
        bool hit;
    };
    const Case cases[] = {
        {"row has the ray's bit", 3, ~0u, 0, 255, 1u << 5, 0, false, 5, true},
        {"row lacks it", 3, ~0u, 0, 255, 1u << 4, 0, false, 5, false},
        {"filter mask clears it", 3, ~(1u << 5), 0, 255, 1u << 5, 0, false, 5, false},
        {"force mask brings it back", 3, 0, 1u << 5, 255, 0, 0, false, 5, true},
        {"secondary row has the ray's bit", 3, ~0u, 0, 7, 1u << 5, 1u << 5, false, 5, true},
        {"secondary row lacks it", 3, ~0u, 0, 7, 1u << 5, 1u << 6, false, 5, false},
        {"secondary ignored without a full mask", 3, ~1u, 0, 7, 1u << 5, 0, false, 5, true},
        {"secondary group past the table", 3, ~0u, 0, 100, 1u << 5, ~0u, false, 5, false},
        {"static-only ray passes a body", 3, ~0u, 0, 255, 1u << 5, 0, true, 5 | kRayStaticOnly, false},
        {"static-only ray still hits scenery", 3, ~0u, 0, 255, 1u << 5, 0, false, 5 | kRayStaticOnly, true},
        {"bit 5 of the byte is not part of the group", 3, ~0u, 0, 255, 1u << 5, 0, false, 5 | 0x20, true},
    };
    for (const Case& c : cases) {
        PhysicsTest::TestWorld w;
        PhysicsCollisionSystem& sys = w.system();
        for (int i = 0; i < 32; ++i) sys.m_pairFilterTable[i] = sys.m_contactFilterTable[i] = 0;
        sys.m_pairFilterTable[c.geometryGroup] = c.pairRow;
        if (c.secondary < 32) sys.m_contactFilterTable[c.secondary] = c.contactRow;
        PhysicsRigidBody* body = c.onBody ? w.addBody(Vector4(0, 0, 0, 1), true) : nullptr;
        PhysicsGeometry_OBB* box = w.addBox(nullptr, Vector4(0, 0, 0, 1), Vector4(1, 1, 1, 0));
        sys.removeGeometryFromCollisionSystem(box);
        box->m_collisionGroup = c.geometryGroup;
        box->m_collisionGroupBit = 1u << c.geometryGroup;
        box->m_collisionFilterMask = c.filterMask;
        box->m_collisionForceMask = c.forceMask;
        box->m_secondaryCollisionGroup = c.secondary;
        if (body != nullptr) body->addGeometryToBody(box, false);
        sys.insertGeometryIntoBroadphase(box, nullptr);
        const Vector4 from(-5, 0.2f, 0.1f, 1), to(5, 0.2f, 0.1f, 1);
        float f = -1.0f, fractions[4];
        Vector4 n(0.0f), normals[4];
        const PhysicsMaterial *m, *materials[4];
        PhysicsGeometry* geometries[4];
        EXPECT_EQ(sys.rayCastSingle(&from, &to, c.rayGroup, &f, &n, &m) != nullptr, c.hit) << c.what;
        EXPECT_EQ(sys.rayCastAll(&from, &to, 4, c.rayGroup, fractions, normals, materials, geometries), c.hit ? 1u : 0u)
            << c.what;
    }
}

TEST(RayCast, NearerHitWinsWhateverIsFoundFirstAndStartsInsideStopAtOnce) {
    PhysicsTest::TestWorld w;
    PhysicsCollisionSystem& sys = w.system();
    // The far box is on a body, so the body grid offers it first.
    PhysicsRigidBody* body = w.addBody(Vector4(20, 0, 0, 1), true);
    PhysicsGeometry_OBB* far = w.addBox(body, Vector4(20, 0, 0, 1), Vector4(1, 1, 1, 0));
    PhysicsGeometry_OBB* nearBox = w.addBox(nullptr, Vector4(10, 0, 0, 1), Vector4(1, 1, 1, 0));
    const Vector4 from(0, 0, 0, 1), to(30, 0, 0, 1);
    float f = -1.0f;
    Vector4 n(0.0f);
    const PhysicsMaterial* m = nullptr;
    EXPECT_EQ(sys.rayCastSingle(&from, &to, 0, &f, &n, &m), nearBox);
    EXPECT_NEAR(f, 9.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(n.getX(), -1.0f, 1e-6f);

    float fractions[1];
    Vector4 normals[1];
    const PhysicsMaterial* materials[1];
    PhysicsGeometry* geometries[1];
    // The limit holds even with more geometries on the segment; the body grid comes first.
    EXPECT_EQ(sys.rayCastAll(&from, &to, 1, 0, fractions, normals, materials, geometries), 1u);
    EXPECT_EQ(geometries[0], far);
    EXPECT_EQ(sys.rayCastAll(&from, &to, 0, 0, fractions, normals, materials, geometries), 0u);

    const Vector4 inside(10, 0, 0, 1);
    EXPECT_EQ(sys.rayCastSingle(&inside, &to, 0, &f, &n, &m), nearBox);
    EXPECT_EQ(f, 0.0f);

    // Not collidable: passed through.
    nearBox->setFlag(PhysicsGeometry::kCollideable, false);
    EXPECT_EQ(sys.rayCastSingle(&from, &to, 0, &f, &n, &m), far);
    EXPECT_NEAR(f, 19.0f / 30.0f, 1e-6f);
}

TEST(RayCast, OutsideTheGridOnlyOversizedGeometriesAnswer) {
    PhysicsTest::TestWorld w;
    PhysicsCollisionSystem& sys = w.system();
    PhysicsGeometry_Init init;
    init.world = &w.world;
    w.geometries.push_back(std::make_unique<PhysicsGeometry_Plane>(&init, Vector4(0, 1, 0, 0)));
    PhysicsGeometry* plane = w.geometries.back().get();
    plane->m_ownWorldMatrix = Matrix4::identity();
    sys.insertGeometryIntoBroadphase(plane, nullptr);
    if (g_geomRayCastFunctions[Geometry_Plane] == nullptr || sys.m_activeOversizedCount == 0)
        GTEST_SKIP() << "plane has no ray cast here";
    w.addBox(nullptr, Vector4(9000, 5, 9000, 1), Vector4(1, 1, 1, 0));  // outside the grid: never inserted
    const Vector4 from(9000, 10, 9000, 1), to(9000, -10, 9000, 1);
    float f = -1.0f;
    Vector4 n(0.0f);
    const PhysicsMaterial* m = nullptr;
    EXPECT_EQ(sys.rayCastSingle(&from, &to, 0, &f, &n, &m), plane);
    EXPECT_NEAR(f, 0.5f, 1e-6f);
}

TEST(RayCast, TrackMeshBoxQueriesAndTheTriangleCache) {
    Scene s;
    ASSERT_EQ(s.meshes.size(), 2u);
    PhysicsCollisionSystem& sys = s.w.system();
    struct Case {
        Vector4 min, max;
        int maxCount, expected;
    };
    const Case cases[] = {
        // The bowl spans x -10..54, z 5..69; the wall tile x 64..128, z 0..64.
        {Vector4(50, -1, 10, 1), Vector4(70, 1, 20, 1), 25, 2},  // across both
        {Vector4(50, -1, 10, 1), Vector4(70, 1, 20, 1), 1, 1},   // stops when full
        {Vector4(10, -1, 10, 1), Vector4(20, 1, 20, 1), 25, 1},
        {Vector4(10, -1, 100, 1), Vector4(20, 1, 110, 1), 25, 0},
        {Vector4(10, -1, 10, 1), Vector4(20, 1, 20, 1), 0, 0},
    };
    for (const Case& c : cases) {
        PhysicsGeometry* out[25] = {};
        ASSERT_EQ(sys.getStaticCQTCsXZ(&c.min, &c.max, out, c.maxCount), c.expected) << c.min.getX();
        for (int i = 0; i < c.expected; ++i) EXPECT_EQ(out[i]->m_type, Geometry_vCQuadTreeMesh);
    }

    // Wheel probes over the bowl: the cache's cast agrees with the mesh's own.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> xz(-7.0f, 51.0f), z(8.0f, 66.0f);
    auto cache = std::make_unique<TriangleCache>();
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector4 from(xz(rng), 20.0f, z(rng), 1.0f), to(from.getX(), -20.0f, from.getZ(), 1.0f);
        cache->m_count = 0;
        cache->m_anyOverlapsVertically = false;
        cache->m_boxMin = Vector4(from.getX() - 0.5f, -20.0f, from.getZ() - 0.5f, 1.0f);
        cache->m_boxMax = Vector4(from.getX() + 0.5f, 20.0f, from.getZ() + 0.5f, 1.0f);
        sys.getTrianglesFromStaticCQTCs(cache.get());
        const Hit own = castOne(s.meshes[0], from, to);
        float f = -1.0f;
        Vector4 n(0.0f);
        const PhysicsMaterial* m = nullptr;
        ASSERT_EQ(cache->rayCast(&from, &to, &f, &n, &m), own.geometry != nullptr) << from.getX() << "," << from.getZ();
        if (own.geometry == nullptr) continue;
        ++compared;
        EXPECT_NEAR(f, own.fraction, 1e-5f);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(n.getElem(a), own.normal.getElem(a), 1e-4f);
    }
    EXPECT_GT(compared, 250);
}

TEST(RayCast, TriangleCacheSkipsParallelSegmentsAndKeepsEdgeHits) {
    auto cache = std::make_unique<TriangleCache>();
    const PhysicsMaterial* tarmac = reinterpret_cast<const PhysicsMaterial*>(&cache);
    cache->m_triangles[0][0] = Vector4(0, 0, 0, 1);
    cache->m_triangles[0][1] = Vector4(0, 0, 1, 1);
    cache->m_triangles[0][2] = Vector4(1, 0, 0, 1);
    cache->m_materials[0] = tarmac;
    float f = -1.0f;
    Vector4 n(0.0f);
    const PhysicsMaterial* m = nullptr;
    const Vector4 a(0.2f, 1, 0.2f, 1), b(0.2f, -1, 0.2f, 1);
    EXPECT_FALSE(cache->rayCast(&a, &b, &f, &n, &m)) << "empty cache";
    cache->m_count = 1;
    ASSERT_TRUE(cache->rayCast(&a, &b, &f, &n, &m));
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_FLOAT_EQ(n.getY(), 1.0f);
    EXPECT_EQ(m, tarmac);
    const Vector4 onEdge(0.0f, 1, 0.5f, 1), onEdgeEnd(0.0f, -1, 0.5f, 1);
    EXPECT_TRUE(cache->rayCast(&onEdge, &onEdgeEnd, &f, &n, &m));
    const Vector4 level(-1, 0, 0.2f, 1), levelEnd(2, 0, 0.2f, 1);
    EXPECT_FALSE(cache->rayCast(&level, &levelEnd, &f, &n, &m));
}

TEST(RayCast, AsynchronousRecordTakesTheNearestOfWorldAndExtras) {
    PhysicsTest::TestWorld w;
    PhysicsCollisionSystem& sys = w.system();
    PhysicsGeometry_OBB* wall = w.addBox(nullptr, Vector4(10, 0, 0, 1), Vector4(1, 1, 1, 0));
    wall->m_userData = wall;
    PhysicsGeometry_Init init;
    init.world = &w.world;
    PhysicsGeometry_Sphere extraNear(&init, 1.0f), extraFar(&init, 1.0f);
    extraNear.m_ownWorldMatrix = Matrix4::translation(Vectormath::Aos::Vector3(5, 0, 0));
    extraFar.m_ownWorldMatrix = Matrix4::translation(Vectormath::Aos::Vector3(15, 0, 0));
    extraNear.m_userData = &extraNear;
    extraFar.m_userData = &extraFar;

    vorn::VoPhysicsAsynchronousRayCast r;
    r.m_start = Vector4(0, 0, 0, 1);
    r.m_end = Vector4(20, 0, 0, 1);
    r.m_extraGeometries[0] = &extraFar;
    r.m_extraGeometries[1] = nullptr;
    r.m_extraGeometries[2] = &extraNear;
    r.m_extraCount = 3;
    sys.performAsynchronousRayCast(&r);
    EXPECT_EQ(r.m_hitGeometry, &extraNear);
    EXPECT_NEAR(r.m_hitFraction, 4.0f / 20.0f, 1e-5f);
    EXPECT_NEAR(r.m_hitNormal.getX(), -1.0f, 1e-5f);

    r.m_extraCount = 1;  // only the far sphere, behind the wall
    sys.performAsynchronousRayCast(&r);
    EXPECT_EQ(r.m_hitGeometry, wall);
    EXPECT_NEAR(r.m_hitFraction, 9.0f / 20.0f, 1e-6f);

    r.m_end = Vector4(0, 10, 0, 1);
    r.m_extraCount = 0;
    sys.performAsynchronousRayCast(&r);
    EXPECT_EQ(r.m_hitGeometry, nullptr);
    EXPECT_EQ(r.m_hitMaterial, nullptr);
    EXPECT_EQ(r.m_hitFraction, 1.0f);
    EXPECT_EQ(r.m_hitNormal.getX(), 0.0f);
    EXPECT_EQ(r.m_hitNormal.getY(), 0.0f);
}

// Casts from several threads at once, as the ray-cast workers run them, give
// what they give one at a time: the geometry stamps never hide a geometry or
// repeat one.
TEST(RayCast, CastsRunningTogetherAgreeWithCastsAlone) {
    Scene s;
    PhysicsCollisionSystem& sys = s.w.system();
    const std::vector<Ray> rays = seededRays(1500, 99);
    struct Result {
        PhysicsGeometry* single;
        float fraction;
        std::set<PhysicsGeometry*> all;
        unsigned allCount;
        void* async;
    };
    const auto run = [&](const Ray& r) {
        Result out;
        Vector4 n(0.0f), normals[64];
        const PhysicsMaterial* m;
        const PhysicsMaterial* materials[64];
        float fractions[64];
        PhysicsGeometry* geometries[64];
        out.single = sys.rayCastSingle(&r.from, &r.to, 0, &out.fraction, &n, &m);
        out.allCount = sys.rayCastAll(&r.from, &r.to, 64, 0, fractions, normals, materials, geometries);
        out.all.insert(geometries, geometries + out.allCount);
        vorn::VoPhysicsAsynchronousRayCast record;
        record.m_start = r.from;
        record.m_end = r.to;
        sys.performAsynchronousRayCast(&record);
        out.async = record.m_hitGeometry;
        return out;
    };
    std::vector<Result> alone;
    for (const Ray& r : rays) alone.push_back(run(r));
    std::vector<std::vector<Result>> together(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (const Ray& r : rays) together[t].push_back(run(r));
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t)
        for (std::size_t i = 0; i < rays.size(); ++i) {
            const Result& a = alone[i];
            const Result& b = together[t][i];
            ASSERT_EQ(b.single, a.single) << i;
            EXPECT_NEAR(b.fraction, a.fraction, 1e-6f);
            EXPECT_EQ(b.allCount, b.all.size()) << "a geometry reported twice";
            EXPECT_EQ(b.all, a.all);
            EXPECT_EQ(b.async, a.async);
        }
}

}  // namespace
