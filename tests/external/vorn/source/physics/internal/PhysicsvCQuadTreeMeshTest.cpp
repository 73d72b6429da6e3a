// The two compressed track meshes over tiles written by track_tiles.py:
// decoding, rays against Bullet's BVH triangle mesh, height checks against
// NumPy's barycentric heights, the query record and refused blocks.

#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <tuple>

#include "TrackTiles.h"
#include "external/vorn/source/core/kernel/VoCaptureLog.h"
#include "PhysicsTestWorld.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_CQuadTreeMesh.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

namespace {

using namespace Physics;
using TrackTiles::Tile;

const std::vector<Tile>& tiles() {
    static const std::vector<Tile> all = TrackTiles::writeTiles(testing::TempDir() + "vcqt_tiles", 100000, 7);
    return all;
}

const Tile& tile(const std::string& name) {
    for (const Tile& t : tiles())
        if (t.name == name) return t;
    static Tile none;
    ADD_FAILURE() << "no tile " << name;
    return none;
}

// A mesh over its own copy of the block (the constructor rewrites it).
struct Mesh {
    explicit Mesh(const Tile& t, PhysicsWorld* world = nullptr, const Matrix4* pose = nullptr)
        : block(t.block) {
        PhysicsGeometry_vCQuadTreeMeshInit init;
        init.data = block.data();
        init.dataSize = static_cast<std::int32_t>(block.size());
        init.geometryInit.world = world;
        init.name = t.name.c_str();
        mesh = std::make_unique<PhysicsGeometry_vCQuadTreeMesh>(&init);
        if (pose != nullptr) {
            mesh->m_ownWorldMatrix = *pose;
        } else {
            mesh->setWorldMatrix(nullptr);
        }
    }
    std::vector<std::uint8_t> block;
    std::unique_ptr<PhysicsGeometry_vCQuadTreeMesh> mesh;
};

Vector4 faceNormal(const Tile& t, unsigned i) {
    const Vector4& a = t.vertices[t.triangles[i].index[0]];
    const Vector4& b = t.vertices[t.triangles[i].index[1]];
    const Vector4& c = t.vertices[t.triangles[i].index[2]];
    const Vector4 n(Vectormath::Aos::cross(Vectormath::Aos::Vector3((b - a).getXYZ()),
                                           Vectormath::Aos::Vector3((c - a).getXYZ())));
    return n * (1.0f / std::sqrt(Vectormath::Aos::dot(n, n)));
}

unsigned recordIndex(const PhysicsGeometry_vCQuadTreeMesh& m, const void* record) {
    return static_cast<unsigned>((static_cast<const std::uint8_t*>(record) -
                                  reinterpret_cast<const std::uint8_t*>(m.triangleRecord(0))) /
                                 4);
}

TEST(vCQuadTreeMesh, TilesDecodeToTheWritersTriangles) {
    ASSERT_EQ(tiles().size(), 6u) << "track_tiles.py did not run";
    for (const Tile& t : tiles()) {
        SCOPED_TRACE(t.name);
        Mesh m(t);
        ASSERT_TRUE(m.mesh->hasData());
        EXPECT_EQ(m.mesh->header()->triangleCount, static_cast<std::int32_t>(t.triangles.size()));
        EXPECT_EQ(m.mesh->header()->vertexCount, static_cast<std::int32_t>(t.vertices.size()));
        EXPECT_EQ(m.mesh->header()->materialCount, 8);
        for (unsigned i = 0; i < t.triangles.size(); ++i) {
            const vCQuadTreeTriangle* r = m.mesh->triangleRecord(i);
            vCQuadTreeVertex* v[3];
            int edges = -1;
            r->getVertexPointers(m.mesh->header(), v, edges);
            for (int k = 0; k < 3; ++k) {
                const Vector4 got = m.mesh->extractVertexPosition(v[k]);
                const Vector4& want = t.vertices[t.triangles[i].index[k]];
                ASSERT_TRUE(got.getX() == want.getX() && got.getY() == want.getY() && got.getZ() == want.getZ())
                    << "triangle " << i << " corner " << k;
            }
            ASSERT_EQ(r->materialSlot(), t.triangles[i].slot) << i;
            ASSERT_EQ(edges, static_cast<int>(t.triangles[i].edges)) << i;
        }
        // Only the 2 m wall is steep and tall; the 0.1 m kerb face is not.
        EXPECT_EQ(m.mesh->flag(PhysicsGeometry::kNoWalls), t.name != "wall");
    }
}

TEST(vCQuadTreeMesh, SixteenMaterialTableFoldsToEightWithTheFirstEdgeMark) {
    // ramp's table: +ASP *ASP +GRS +GRS +SND +ASP +KRB +GRV +ASP +MUD ...
    const Tile& t = tile("ramp");
    PhysicsTest::TestWorld w;
    PhysicsMaterialManager manager(&w.world);
    w.world.m_materialManager = &manager;
    ASSERT_TRUE(manager.createMaterialMemory(6, 0, 16));
    const char* codes[] = {"+ASP", "+GRS", "+SND", "+KRB", "+GRV", "+MUD"};
    for (unsigned i = 0; i < 6; ++i)
        manager.getMaterial(i)->fourCC = (unsigned(codes[i][0]) << 24) | (unsigned(codes[i][1]) << 16) |
                                         (unsigned(codes[i][2]) << 8) | unsigned(codes[i][3]);
    Mesh m(t, &w.world);
    ASSERT_TRUE(m.mesh->hasData());
    // Unique codes in order, then the last one repeated.
    const unsigned want[8] = {0, 1, 2, 3, 4, 5, 5, 5};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m.mesh->header()->materials[i], want[i]) << i;
    for (unsigned i = 0; i < t.triangles.size(); ++i)
        EXPECT_EQ(m.mesh->getMaterial(m.mesh->triangleRecord(i)), manager.getMaterial(want[t.triangles[i].slot])) << i;
    w.world.m_materialManager = nullptr;
}

// Closest hit of a Bullet ray with its triangle index.
struct ClosestWithTriangle : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        triangle = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    int triangle = -1;
};

struct BulletTile {
    BulletTile(const Tile& t, const btTransform& pose) : dispatcher(&config), world(&dispatcher, &broadphase, &config) {
        for (const Vector4& v : t.vertices) points.push_back(btVector3(v.getX(), v.getY(), v.getZ()));
        for (const auto& tri : t.triangles)
            for (unsigned k : tri.index) indices.push_back(static_cast<int>(k));
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(t.triangles.size());
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(points.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(points.data());
        part.m_vertexStride = sizeof(btVector3);
        array.addIndexedMesh(part, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(&array, true);
        object.setCollisionShape(shape.get());
        object.setWorldTransform(pose);
        world.addCollisionObject(&object);
    }
    ~BulletTile() { world.removeCollisionObject(&object); }
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btCollisionWorld world;
    std::vector<btVector3> points;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
};

// Distance of a point from the boundary of a triangle in its plane, as a
// fraction of the triangle's size (small near an edge, negative outside).
double edgeCloseness(const Tile& t, unsigned tri, const btVector3& p) {
    const Vector4* v[3] = {&t.vertices[t.triangles[tri].index[0]], &t.vertices[t.triangles[tri].index[1]],
                           &t.vertices[t.triangles[tri].index[2]]};
    const btVector3 a(v[0]->getX(), v[0]->getY(), v[0]->getZ()), b(v[1]->getX(), v[1]->getY(), v[1]->getZ()),
        c(v[2]->getX(), v[2]->getY(), v[2]->getZ());
    const btVector3 n = (b - a).cross(c - a);
    const double area = n.length();
    const double w0 = (c - b).cross(p - b).dot(n) / (area * area), w1 = (a - c).cross(p - c).dot(n) / (area * area);
    return std::fmin(std::fmin(w0, w1), 1.0 - w0 - w1);
}

struct ExactHit {
    double t = 0.0;
    int triangle = -1;
};

// The nearest crossing over all triangles in double precision.
ExactHit exactCast(const Tile& t, const btVector3& from, const btVector3& to) {
    ExactHit best;
    const double f[3] = {from.x(), from.y(), from.z()}, d[3] = {to.x() - f[0], to.y() - f[1], to.z() - f[2]};
    for (unsigned i = 0; i < t.triangles.size(); ++i) {
        double v[3][3];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) v[k][a] = t.vertices[t.triangles[i].index[k]].getElem(a);
        double e1[3], e2[3], s[3];
        for (int a = 0; a < 3; ++a) e1[a] = v[1][a] - v[0][a], e2[a] = v[2][a] - v[0][a], s[a] = f[a] - v[0][a];
        auto cross = [](const double* x, const double* y, double* o) {
            o[0] = x[1] * y[2] - x[2] * y[1];
            o[1] = x[2] * y[0] - x[0] * y[2];
            o[2] = x[0] * y[1] - x[1] * y[0];
        };
        auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        double p[3], q[3];
        cross(d, e2, p);
        const double det = dot(e1, p);
        if (std::fabs(det) < 1e-18) continue;
        cross(s, e1, q);
        const double u = dot(s, p) / det, w = dot(d, q) / det, tt = dot(e2, q) / det;
        if (u < 0 || w < 0 || u + w > 1 || tt < 0 || tt > 1) continue;
        if (best.triangle < 0 || tt < best.t) best = {tt, int(i)};
    }
    return best;
}

}  // namespace

// Casts 10^5 seeded rays at a placed (pose) or unplaced mesh over tile t
// and compares each with Bullet's closest hit.
void castRaysAgainstBullet(const Tile& t, PhysicsGeometry* mesh, const Matrix4* pose, const btTransform& bulletPose) {
    SCOPED_TRACE(t.name);
    BulletTile bullet(t, bulletPose);
    Vector4 lo(FLT_MAX), hi(-FLT_MAX);
    for (const Vector4& v : t.vertices) {
        lo = minPerElem(lo, v);
        hi = maxPerElem(hi, v);
    }
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto inBox = [&](float grow, float up) {
        return Vector4(lo.getX() - grow + (hi.getX() - lo.getX() + 2 * grow) * unit(rng),
                       lo.getY() - 3.0f + (hi.getY() - lo.getY() + 6.0f) * unit(rng) + up,
                       lo.getZ() - grow + (hi.getZ() - lo.getZ() + 2 * grow) * unit(rng), 1.0f);
    };
    int hits = 0, edgeTies = 0, arbitrated = 0;
    for (int i = 0; i < 100000; ++i) {
        // Half steep rays from above, half any direction through the tile's box.
        Vector4 a = i % 2 ? inBox(4.0f, 0.0f) : inBox(1.0f, 6.0f);
        Vector4 b = i % 2 ? inBox(4.0f, 0.0f) : inBox(1.0f, -6.0f);
        if (pose != nullptr) {
            a = *pose * a;
            b = *pose * b;
        }
        Vector4 normal(0.0f);
        float fraction = -1.0f, depth = -1.0f;
        const PhysicsMaterial* material = nullptr;
        const bool got =
            g_geomRayCastFunctions[mesh->m_type](mesh, &a, &b, &normal, &fraction, &depth, &material);
        const btVector3 from(a.getX(), a.getY(), a.getZ()), to(b.getX(), b.getY(), b.getZ());
        ClosestWithTriangle ref(from, to);
        bullet.world.rayTest(from, to, ref);
        const bool want = ref.hasHit();
        const btVector3 localFrom = bulletPose.invXform(from), localTo = bulletPose.invXform(to);
        bool agree = got == want && (!got || std::fabs(fraction - ref.m_closestHitFraction) <= 1e-5f);
        if (agree && got) {
            ++hits;
            EXPECT_EQ(depth, 0.0f);
            // Bullet's normal faces the ray; ours is the face's.
            const btVector3 n(normal.getX(), normal.getY(), normal.getZ());
            const btVector3 flipped = n.dot(ref.m_hitNormalWorld) < 0.0f ? -n : n;
            if ((flipped - ref.m_hitNormalWorld).length() > 1e-4f) {
                // Another triangle: only where the ray meets an edge both share.
                const btVector3 p = localFrom.lerp(localTo, ref.m_closestHitFraction);
                ASSERT_LT(std::fabs(edgeCloseness(t, static_cast<unsigned>(ref.triangle), p)), 1e-4) << "ray " << i;
                ++edgeTies;
            }
        }
        if (agree) continue;
        // Bullet rounds its fraction in float through the plane distances and
        // takes in hits just outside a triangle: an exact cast decides.
        ++arbitrated;
        const ExactHit exact = exactCast(t, localFrom, localTo);
        if (exact.triangle >= 0 && got) {
            ASSERT_NEAR(fraction, exact.t, 1e-5) << "ray " << i;
        } else if (exact.triangle >= 0 || got) {
            // A ray grazing an edge may land either way.
            const float f = got ? fraction : float(exact.t);
            const btVector3 p = localFrom.lerp(localTo, f);
            double closest = 1.0;
            for (unsigned k = 0; k < t.triangles.size(); ++k)
                closest = std::fmin(closest, std::fabs(edgeCloseness(t, k, p)));
            ASSERT_LT(closest, 1e-4) << "ray " << i << " hit " << got << " exact " << exact.triangle;
        }
    }
    std::printf("%s: %d hits agree with Bullet, %d at shared edges, %d decided by the exact cast\n", t.name.c_str(),
                hits, edgeTies, arbitrated);
    EXPECT_GT(hits, 20000);
    EXPECT_LT(edgeTies + arbitrated, 200);
}

namespace {

void castRays(const Tile& t, const Matrix4* pose, const btTransform& bulletPose) {
    Mesh m(t, nullptr, pose);
    if (pose != nullptr) m.mesh->setWorldMatrix(&m.mesh->m_ownWorldMatrix);
    castRaysAgainstBullet(t, m.mesh.get(), pose, bulletPose);
}

TEST(vCQuadTreeMesh, RaysAgreeWithBulletOnEveryTile) {
    for (const Tile& t : tiles()) castRays(t, nullptr, btTransform::getIdentity());
}

TEST(vCQuadTreeMesh, RaysAgreeWithBulletOnAPlacedTile) {
    btTransform pose(btQuaternion(btVector3(0.2f, 1.0f, 0.1f).normalized(), 0.7f), btVector3(100.0f, -20.0f, 37.0f));
    Matrix4 m = Matrix4::identity();
    const btMatrix3x3& r = pose.getBasis();
    for (int c = 0; c < 3; ++c) m.setCol(c, Vector4(r[0][c], r[1][c], r[2][c], 0.0f));
    m.setCol(3, Vector4(pose.getOrigin().x(), pose.getOrigin().y(), pose.getOrigin().z(), 1.0f));
    castRays(tile("bowl"), &m, pose);
}

TEST(vCQuadTreeMesh, HeightChecksMatchBarycentricHeights) {
    for (const Tile& t : tiles()) {
        SCOPED_TRACE(t.name);
        Mesh m(t);
        int checked = 0;
        for (const TrackTiles::HeightPoint& p : t.points) {
            float h = 1000.0f;
            vCQuadTreeTriangle* tri = nullptr;
            Vector4 n(0.0f);
            const bool got = m.mesh->fastHeightCheck(p.x, p.z, h, &tri, n);
            if (std::isnan(p.height)) {
                EXPECT_FALSE(got);
                continue;
            }
            ++checked;
            ASSERT_TRUE(got) << p.x << " " << p.z;
            ASSERT_NEAR(h, p.height, 1e-5) << p.x << " " << p.z;
            ASSERT_NEAR(Vectormath::Aos::dot(n, faceNormal(t, recordIndex(*m.mesh, tri))), 1.0f, 1e-6f);

            float h2 = 1000.0f;
            vCQuadTreeTriangle* tri2 = nullptr;
            Vector4 n2(0.0f), edge(0.0f);
            ASSERT_TRUE(m.mesh->fastHeightCheckOptimised(Vector4(p.x, 0.0f, p.z, 1.0f), h2, &tri2, n2, edge));
            // The four-lane test divides by an unrefined reciprocal (12 bits)
            // and works from the tile's corner, some 60 units away.
            ASSERT_NEAR(h2, p.height, 1e-4 + std::fabs(p.height) * 4e-4) << p.x << " " << p.z;

            const Vector4 below(p.x, p.height - 3.0f, p.z, 1.0f);
            Vector4 up(0.0f);
            const PhysicsMaterial* material = nullptr;
            // The distance is a parameter along 2000 units: float steps of 1.2e-4.
            ASSERT_NEAR(m.mesh->findUpwardsDistanceToMesh(&below, &up, &material), 3.0f, 3e-4f);
            EXPECT_EQ(up.getY(), 1.0f);
        }
        EXPECT_GT(checked, 90000);
    }
}

TEST(vCQuadTreeMesh, HeightChecksOutsideTheTileFindNothing) {
    Mesh m(tile("flat"));
    float h = 0.0f;
    vCQuadTreeTriangle* tri = reinterpret_cast<vCQuadTreeTriangle*>(&h);
    Vector4 n(0.0f), e(0.0f);
    EXPECT_FALSE(m.mesh->fastHeightCheck(-0.001f, 5.0f, h, &tri, n));
    EXPECT_EQ(tri, nullptr);
    EXPECT_FALSE(m.mesh->fastHeightCheck(5.0f, -0.001f, h, &tri, n));
    EXPECT_FALSE(m.mesh->fastHeightCheck(NAN, 5.0f, h, &tri, n));
    EXPECT_FALSE(m.mesh->fastHeightCheck(200.0f, 5.0f, h, &tri, n));
    EXPECT_FALSE(m.mesh->fastHeightCheckOptimised(Vector4(5.0f, 0.0f, -1.0f, 1.0f), h, &tri, n, e));
    const Vector4 on(5.0f, 0.0f, 5.0f, 1.0f), left(-1.0f, -3.0f, 5.0f, 1.0f), below(5.0f, -3.0f, 5.0f, 1.0f);
    // On the surface is not below it; 3 below is 3 up.
    EXPECT_EQ(m.mesh->findUpwardsDistanceToMesh(&on, &n, nullptr), -1.0f);
    EXPECT_EQ(m.mesh->findUpwardsDistanceToMesh(&left, &n, nullptr), -1.0f);
    EXPECT_NEAR(m.mesh->findUpwardsDistanceToMesh(&below, &n, nullptr), 3.0f, 3e-4f);
}

TEST(vCQuadTreeMesh, BoundsAndUpwardRegion) {
    Mesh m(tile("bowl"));
    m.mesh->m_shellThickness = 0.25f;
    Vector4 box[2];
    PhysicsGeometry_vCQuadTreeMesh::calculateAABB(m.mesh.get(), nullptr, box);
    EXPECT_FLOAT_EQ(box[0].getX(), m.mesh->m_vertexMin.getX() - 0.25f);
    EXPECT_FLOAT_EQ(box[0].getY(), m.mesh->m_vertexMin.getY() - 0.25f);
    EXPECT_FLOAT_EQ(box[1].getZ(), m.mesh->m_vertexMax.getZ() + 0.25f);
    Matrix4 pose = Matrix4::rotationY(0.5f);
    pose.setCol3(Vector4(3.0f, 4.0f, 5.0f, 1.0f));
    PhysicsGeometry_vCQuadTreeMesh::calculateAABB(m.mesh.get(), &pose, box);
    EXPECT_EQ(box[0].getY(), -3.4028235e38f);
    // Every placed vertex lies inside.
    for (const Vector4& v : tile("bowl").vertices) {
        const Vector4 p = pose * v;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(box[0].getElem(i), p.getElem(i));
            EXPECT_GE(box[1].getElem(i), p.getElem(i));
        }
    }

    EXPECT_FALSE(m.mesh->validToDoUpwardsCheckAtPosition(Vector4(0.0f, 0.0f, 0.0f, 1.0f)));
    m.mesh->setUpwardCheckRegion(0.0f, 64.0f, 10.0f, 20.0f);
    EXPECT_TRUE(m.mesh->validToDoUpwardsCheckAtPosition(Vector4(64.0f, 0.0f, 10.0f, 1.0f)));
    EXPECT_FALSE(m.mesh->validToDoUpwardsCheckAtPosition(Vector4(64.001f, 0.0f, 10.0f, 1.0f)));
}

struct QueryFixture : ::testing::Test {
    QueryFixture() {
        PhysicsIntersectionUnit_Init init;
        init.queryTriangleCapacity = 2000;
        init.quadTreeQuerySlots = 3;
        init.world = &w.world;
        unit = std::make_unique<PhysicsIntersectionUnit>(&init);
    }
    PhysicsGeometry_OBB* boxAt(const Vector4& centre, const Vector4& half) {
        PhysicsGeometry_OBB* b = w.addBox(nullptr, centre, half);
        refreshWorldAABB(b);
        return b;
    }
    PhysicsTest::TestWorld w;
    std::unique_ptr<PhysicsIntersectionUnit> unit;
};

TEST_F(QueryFixture, QueryGathersEachTriangleUnderTheBoxOnce) {
    // In "shared", leaves list several hundred triangles and share those on the midlines.
    const Tile& t = tile("shared");
    Mesh m(t);
    const Vector4 centre(24.0f, 0.0f, 24.0f, 1.0f), half(5.0f, 2.0f, 3.0f, 0.0f);
    PhysicsGeometry_OBB* box = boxAt(centre, half);
    Matrix4 inMesh;
    EXPECT_FALSE(m.mesh->performCollisionQuery(box, box->m_worldMatrix, &inMesh, nullptr, unit.get(), false));
    const QuadTreeCollisionQuery* q = unit->locateQuadTreeQuery(m.mesh.get());
    ASSERT_NE(q, nullptr);
    std::set<unsigned> got;
    for (unsigned i = 0; i < q->m_hitCount; ++i) EXPECT_TRUE(got.insert(recordIndex(*m.mesh, q->m_hits[i])).second);
    // Every triangle with a corner inside the box is there; none lies clear of it.
    for (unsigned i = 0; i < t.triangles.size(); ++i) {
        bool cornerInside = false, apart = false;
        Vector4 lo(FLT_MAX), hi(-FLT_MAX);
        for (unsigned k : t.triangles[i].index) {
            const Vector4 d = t.vertices[k] - centre;
            cornerInside = cornerInside || (std::fabs(d.getX()) < 5.0f && std::fabs(d.getY()) < 2.0f &&
                                            std::fabs(d.getZ()) < 3.0f);
            lo = minPerElem(lo, t.vertices[k]);
            hi = maxPerElem(hi, t.vertices[k]);
        }
        for (int a = 0; a < 3; ++a)
            apart = apart || lo.getElem(a) > centre.getElem(a) + half.getElem(a) ||
                    hi.getElem(a) < centre.getElem(a) - half.getElem(a);
        if (cornerInside) EXPECT_TRUE(got.count(i)) << i;
        if (apart) EXPECT_FALSE(got.count(i)) << i;
    }
    EXPECT_GT(got.size(), 30u);
    EXPECT_EQ(q->m_visitedCount, std::set<const void*>(q->m_visited, q->m_visited + q->m_visitedCount).size());
}

TEST_F(QueryFixture, PointBelowTheSurfaceIsPushedUpAndCrossingsPair) {
    Mesh m(tile("flat"));
    PhysicsGeometry_OBB* box = boxAt(Vector4(10.0f, -3.0f, 10.0f, 1.0f), Vector4(1.0f, 4.0f, 1.0f, 0.0f));
    ASSERT_FALSE(m.mesh->performCollisionQuery(box, box->m_worldMatrix, nullptr, nullptr, unit.get(), false));
    struct Case {
        float y;
        bool pushed;
        float depth;
    } cases[] = {{-3.0f, true, 3.02f}, {0.02f, true, 0.0f}, {0.5f, false, 0.0f}};
    for (const Case& c : cases) {
        const Vector4 p(10.2f, c.y, 10.3f, 1.0f);
        Vector4 push(0.0f), n(0.0f);
        float depth = -1.0f;
        QuadTreeTriangle* cache = nullptr;
        EXPECT_EQ(PhysicsGeometry_vCQuadTreeMesh::collideWithPoint(m.mesh.get(), &p, &push, &n, &depth, &cache,
                                                                  unit.get()),
                  c.pushed)
            << c.y;
        EXPECT_NE(cache, nullptr);
        if (!c.pushed) continue;
        EXPECT_NEAR(depth, c.depth, 2e-4f) << c.y;
        EXPECT_EQ(push.getY(), 1.0f);
        EXPECT_NEAR(n.getY(), 1.0f, 1e-6f);
        // The remembered triangle answers again; one of another mesh is ignored.
        float again = -1.0f;
        EXPECT_TRUE(PhysicsGeometry_vCQuadTreeMesh::collideWithPoint(m.mesh.get(), &p, &push, &n, &again, &cache,
                                                                     nullptr));
        EXPECT_FLOAT_EQ(again, depth);
        QuadTreeTriangle* stranger = reinterpret_cast<QuadTreeTriangle*>(&again);
        EXPECT_FALSE(PhysicsGeometry_vCQuadTreeMesh::collideWithPoint(m.mesh.get(), &p, &push, &n, &again,
                                                                      &stranger, nullptr));
    }
    // A vertical line down through the single-sided floor enters once.
    Vector4 origin(10.2f, 5.0f, 10.3f, 1.0f), down(0.0f, -1.0f, 0.0f, 0.0f), upward(0.0f, 1.0f, 0.0f, 0.0f);
    float crossings[64];
    ASSERT_EQ(m.mesh->findRayCrossings(origin, down, crossings, 64, unit.get()), 2);
    EXPECT_NEAR(crossings[0], 5.0f, 1e-5f);
    EXPECT_NEAR(crossings[1], 1005.0f, 1e-3f);
    // Upwards it leaves through the front: it started inside.
    ASSERT_EQ(m.mesh->findRayCrossings(origin, upward, crossings, 64, unit.get()), 2);
    EXPECT_NEAR(crossings[0], -1005.0f, 1e-3f);
    EXPECT_NEAR(crossings[1], -5.0f, 1e-5f);
    EXPECT_EQ(m.mesh->findRayCrossings(origin, upward, crossings, 1, unit.get()), 0);
}

TEST_F(QueryFixture, TriangleBufferAndCacheHoldTheTrianglesUnderTheBox) {
    Mesh m(tile("bowl"));
    Vector4 box[2] = {Vector4(0.0f, -100.0f, 20.0f, 1.0f), Vector4(6.0f, 100.0f, 26.0f, 1.0f)};
    Vector4 tris[300];
    const PhysicsMaterial* materials[100];
    bool overlaps[100];
    bool any = false;
    unsigned count = 0;
    ASSERT_TRUE(m.mesh->fillTriangleBuffer(box, tris, materials, overlaps, any, count, 100, unit.get()));
    EXPECT_TRUE(any);
    EXPECT_GT(count, 4u);
    TriangleCache cache;
    cache.m_boxMin = box[0];
    cache.m_boxMax = box[1];
    ASSERT_TRUE(m.mesh->generateTriangleCache(&cache));
    // The walk without de-duplication may list a shared triangle twice.
    EXPECT_GE(cache.m_count, count);
    std::set<std::tuple<float, float, float>> fromBuffer, fromCache;
    for (unsigned i = 0; i < 3 * count; ++i) fromBuffer.insert({tris[i].getX(), tris[i].getY(), tris[i].getZ()});
    for (unsigned i = 0; i < cache.m_count; ++i)
        for (int k = 0; k < 3; ++k)
            fromCache.insert({cache.m_triangles[i][k].getX(), cache.m_triangles[i][k].getY(),
                              cache.m_triangles[i][k].getZ()});
    EXPECT_EQ(fromBuffer, fromCache);
    // Too small a buffer is refused whole.
    EXPECT_FALSE(m.mesh->fillTriangleBuffer(box, tris, materials, overlaps, any, count, 2, unit.get()));
}

TEST_F(QueryFixture, NearbyRemappingUsesTheTrailingFillerSlots) {
    PhysicsMaterialManager manager(&w.world);
    w.world.m_materialManager = &manager;
    ASSERT_TRUE(manager.createMaterialMemory(4, 0, 16));
    for (unsigned i = 0; i < 4; ++i) manager.getMaterial(i)->fourCC = 0x2B414100u + i;
    // "flat" uses slots 0 to 2 of eight equal codes.
    Tile t = tile("flat");
    Mesh m(t, &w.world);
    struct ToThird : PhysicsGeometry_vCQuadTreeMesh::MaterialRemapper {
        const PhysicsMaterial* remap(const PhysicsMaterial* m) const override { return target != nullptr ? target : m; }
        const PhysicsMaterial* target = nullptr;
    } remapper;
    remapper.target = manager.getMaterial(3);
    PhysicsGeometry_OBB* region = boxAt(Vector4(4.0f, 0.0f, 4.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(m.mesh->remapMeterialsNearBy(region, remapper, unit.get()));
    // Table [A x8]: the trailing run starts at 0, so slots 1-7 take the new material.
    EXPECT_EQ(m.mesh->header()->materials[0], manager.getMaterialIndex(manager.findMaterialFromFourCC(t.block[52])));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(m.mesh->header()->materials[i], 3u);
    int changed = 0;
    for (unsigned i = 0; i < t.triangles.size(); ++i) changed += m.mesh->getMaterial(m.mesh->triangleRecord(i)) == remapper.target;
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, static_cast<int>(t.triangles.size()));
    EXPECT_TRUE(m.mesh->remapMeterials(remapper));
    for (unsigned i = 0; i < t.triangles.size(); ++i)
        EXPECT_EQ(m.mesh->getMaterial(m.mesh->triangleRecord(i)), remapper.target);
    w.world.m_materialManager = nullptr;
}

TEST_F(QueryFixture, NearbyRemappingWithEightDistinctMaterialsChangesNothing) {
    PhysicsMaterialManager manager(&w.world);
    w.world.m_materialManager = &manager;
    ASSERT_TRUE(manager.createMaterialMemory(9, 0, 16));
    for (unsigned i = 0; i < 9; ++i) manager.getMaterial(i)->fourCC = 0x2B414100u + i;
    Tile t = tile("flat");
    for (unsigned i = 0; i < 8; ++i) std::memcpy(&t.block[52 + 4 * i], &manager.getMaterial(i)->fourCC, 4);
    Mesh m(t, &w.world);
    std::vector<const PhysicsMaterial*> before;
    for (unsigned i = 0; i < t.triangles.size(); ++i) before.push_back(m.mesh->getMaterial(m.mesh->triangleRecord(i)));
    struct ToLast : PhysicsGeometry_vCQuadTreeMesh::MaterialRemapper {
        const PhysicsMaterial* remap(const PhysicsMaterial*) const override { return target; }
        const PhysicsMaterial* target = nullptr;
    } remapper;
    remapper.target = manager.getMaterial(8);
    PhysicsGeometry_OBB* region = boxAt(Vector4(4.0f, 0.0f, 4.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 0.0f));
    ASSERT_TRUE(m.mesh->remapMeterialsNearBy(region, remapper, unit.get()));
    for (unsigned i = 0; i < t.triangles.size(); ++i)
        EXPECT_EQ(m.mesh->getMaterial(m.mesh->triangleRecord(i)), before[i]) << i;
    w.world.m_materialManager = nullptr;
}

TEST(vCQuadTreeMesh, ARayStartingOnTheSurfaceStopsAtOnce) {
    Mesh m(tile("ramp"));
    // On the ramp y = 0.1 x: start on it, aim through it.
    const Vector4 from(20.0f, 2.0f, 30.0f, 1.0f), to(20.0f, -8.0f, 30.0f, 1.0f);
    Vector4 n(0.0f);
    float f = -1.0f, d = -1.0f;
    ASSERT_TRUE(PhysicsGeometry_vCQuadTreeMesh::rayCast(m.mesh.get(), &from, &to, &n, &f, &d, nullptr));
    EXPECT_NEAR(f, 0.0f, 1e-6f);
    EXPECT_NEAR(n.getY(), 1.0f / std::sqrt(1.01f), 1e-6f);
}

// Field offsets of the stored header.
enum : std::size_t { kTriangles = 24, kVertices = 28, kMaterials = 32, kVertexOffset = 36, kNodeOffset = 40,
                     kTriangleOffset = 44, kLeafOffset = 48 };

std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void setWord(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

bool refused(std::vector<std::uint8_t> block, std::size_t size, std::string* log = nullptr) {
    vorn::test::CaptureLog capture;
    vorn::VoILog* previous = vorn::voGetGlobalTraceLog();
    vorn::voSetGlobalTraceLog(&capture);
    const std::vector<std::uint8_t> before = block;
    PhysicsGeometry_vCQuadTreeMeshInit init;
    init.data = block.data();
    init.dataSize = static_cast<std::int32_t>(size);
    init.name = "tile_7_3";
    PhysicsGeometry_vCQuadTreeMesh mesh(&init);
    vorn::voSetGlobalTraceLog(previous);
    if (log != nullptr) *log = capture.text;
    if (mesh.hasData()) return false;
    EXPECT_EQ(block, before) << "a refused block was changed";
    EXPECT_NE(capture.text.find("\"tile_7_3\" refused"), std::string::npos) << capture.text;
    // A refused mesh answers nothing.
    Vector4 from(1.0f, 5.0f, 1.0f, 1.0f), to(1.0f, -5.0f, 1.0f, 1.0f), n(0.0f);
    float f = 0.0f, h = 0.0f;
    EXPECT_FALSE(PhysicsGeometry_vCQuadTreeMesh::rayCast(&mesh, &from, &to, &n, &f, &h, nullptr));
    vCQuadTreeTriangle* tri = nullptr;
    EXPECT_FALSE(mesh.fastHeightCheck(1.0f, 1.0f, h, &tri, n));
    return true;
}

TEST(vCQuadTreeMeshBlocks, EveryCutIsRefused) {
    const Tile& t = tile("kerb");
    for (std::size_t cut = 0; cut < t.block.size(); ++cut) ASSERT_TRUE(refused(t.block, cut)) << cut;
    EXPECT_FALSE(refused(t.block, t.block.size()));
}

TEST(vCQuadTreeMeshBlocks, DamagedFieldsAreRefusedBeforeAnythingIsRewritten) {
    const Tile& t = tile("bowl");
    const std::vector<std::uint8_t>& good = t.block;
    const std::uint32_t nodes = word(good, kNodeOffset), leaves = word(good, kLeafOffset);
    const std::uint32_t triangles = word(good, kTriangleOffset), vertexCount = -word(good, kVertices);
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    const std::map<std::string, Damage> cases = {
        {"materialCount 12", [](auto& b) { setWord(b, kMaterials, 12); }},
        {"positive counts", [](auto& b) { setWord(b, kTriangles, -word(b, kTriangles)); }},
        {"zero vertices", [](auto& b) { setWord(b, kVertices, 0); }},
        {"NaN bound", [](auto& b) { const float nan = NAN; std::memcpy(&b[4], &nan, 4); }},
        {"min above max", [](auto& b) { const float big = 1e6f; std::memcpy(&b[8], &big, 4); }},
        {"vertex offset past the end", [](auto& b) { setWord(b, kVertexOffset, std::uint32_t(b.size()) - 8); }},
        {"triangle offset into the header", [](auto& b) { setWord(b, kTriangleOffset, 8); }},
        {"node offset past the end", [](auto& b) { setWord(b, kNodeOffset, std::uint32_t(b.size())); }},
        {"root names itself", [nodes](auto& b) { b[nodes] = 0; b[nodes + 1] = 0; }},
        {"child points back", [nodes](auto& b) {
             // The root's first child is internal: point it at the root.
             const unsigned first = (b[nodes] << 8) | b[nodes + 1];
             b[nodes + 2 * first] = 0;
             b[nodes + 2 * first + 1] = 0;
         }},
        {"two parents share children", [nodes](auto& b) {
             const unsigned first = (b[nodes] << 8) | b[nodes + 1];
             b[nodes + 2 * (first + 1)] = b[nodes + 2 * first];
             b[nodes + 2 * (first + 1) + 1] = b[nodes + 2 * first + 1];
         }},
        {"children past the block", [nodes](auto& b) { b[nodes] = 0x7F; b[nodes + 1] = 0xF0; }},
        {"leaf list past the block", [leaves](auto& b) {
             setWord(b, kLeafOffset, std::uint32_t(b.size()) - 1);
             (void)leaves;
         }},
        {"leaf list without its end", [](auto& b) {
             for (std::size_t i = word(b, kLeafOffset); i < b.size(); ++i) b[i] = b[i] == 255 ? 1 : b[i];
         }},
        {"vertex index at the count", [triangles, vertexCount](auto& b) {
             const unsigned base = vertexCount - 1;
             b[triangles] = std::uint8_t(base >> 2);
             b[triangles + 1] = std::uint8_t((b[triangles + 1] & 0x3F) | ((base & 3) << 6));
             b[triangles + 2] = 1;
         }},
        {"nine materials in sixteen", [](auto& b) {
             // Rebuilt below on a 16-material tile.
             (void)b;
         }},
    };
    for (const auto& [name, damage] : cases) {
        if (name == "nine materials in sixteen") continue;
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> bad = good;
        damage(bad);
        EXPECT_TRUE(refused(bad, bad.size()));
    }
    std::vector<std::uint8_t> sixteen = tile("ramp").block;
    for (int i = 0; i < 16; ++i) setWord(sixteen, 52 + 4 * i, 0x2B000000u + std::uint32_t(i % 9));
    EXPECT_TRUE(refused(sixteen, sixteen.size()));
    for (int i = 0; i < 16; ++i) setWord(sixteen, 52 + 4 * i, (i % 2 ? 0x2A000000u : 0x2B000000u) + std::uint32_t(i % 16 / 2));
    EXPECT_FALSE(refused(sixteen, sixteen.size())) << "'*' and '+' forms of eight codes fit";
}

TEST(vCQuadTreeMeshBlocks, APreparedBlockIsNotPreparedAgain) {
    std::vector<std::uint8_t> block = tile("wall").block;
    PhysicsGeometry_vCQuadTreeMeshInit init;
    init.data = block.data();
    init.dataSize = static_cast<std::int32_t>(block.size());
    PhysicsGeometry_vCQuadTreeMesh first(&init);
    ASSERT_TRUE(first.hasData());
    EXPECT_TRUE(refused(block, block.size()));
}

TEST(vCQuadTreeMeshBlocks, RandomDamageIsRefusedOrAnsweredSafely) {
    const Tile& t = tile("shared");
    std::mt19937 rng(99);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> b = t.block;
        for (int k = 0; k < 3; ++k) b[rng() % b.size()] = std::uint8_t(rng());
        PhysicsGeometry_vCQuadTreeMeshInit init;
        init.data = b.data();
        init.dataSize = static_cast<std::int32_t>(b.size());
        vorn::test::CaptureLog quiet;
        vorn::VoILog* previous = vorn::voGetGlobalTraceLog();
        vorn::voSetGlobalTraceLog(&quiet);
        PhysicsGeometry_vCQuadTreeMesh mesh(&init);
        vorn::voSetGlobalTraceLog(previous);
        mesh.setWorldMatrix(nullptr);
        // What was accepted must answer within the block (the sanitizers watch).
        for (int r = 0; r < 20; ++r) {
            Vector4 from(float(rng() % 60), 10.0f, float(rng() % 60), 1.0f), to(float(rng() % 60), -10.0f,
                                                                                 float(rng() % 60), 1.0f);
            Vector4 n(0.0f);
            float f = 0.0f, d = 0.0f, h = 0.0f;
            PhysicsGeometry_vCQuadTreeMesh::rayCast(&mesh, &from, &to, &n, &f, &d, nullptr);
            vCQuadTreeTriangle* tri = nullptr;
            mesh.fastHeightCheck(from.getX(), from.getZ(), h, &tri, n);
            mesh.findUpwardsDistanceToMesh(&to, &n, nullptr);
            TriangleCache cache;
            cache.m_boxMin = Vector4(from.getX() - 3, -20, from.getZ() - 3, 1);
            cache.m_boxMax = Vector4(from.getX() + 3, 20, from.getZ() + 3, 1);
            mesh.generateTriangleCache(&cache);
        }
    }
}

// The wide-record mesh over the same tiles in its own layout.
const std::vector<Tile>& wideTiles() {
    static const std::vector<Tile> all = TrackTiles::writeTiles(testing::TempDir() + "cqt_tiles", 20000, 11, true);
    return all;
}

struct WideMesh {
    explicit WideMesh(const Tile& t, std::size_t size = 0) : block(t.block) {
        PhysicsGeometry_CQuadTreeMeshInit init;
        init.data = block.data();
        init.dataSize = static_cast<std::int32_t>(size != 0 ? size : block.size());
        init.name = "limits";
        mesh = std::make_unique<PhysicsGeometry_CQuadTreeMesh>(&init);
        mesh->setWorldMatrix(nullptr);
    }
    std::vector<std::uint8_t> block;
    std::unique_ptr<PhysicsGeometry_CQuadTreeMesh> mesh;
};

TEST(CQuadTreeMesh, DecodesRaysAndHeightsLikeTheReferences) {
    ASSERT_EQ(wideTiles().size(), 6u) << "track_tiles.py --compressed did not run";
    for (const Tile& t : wideTiles()) {
        SCOPED_TRACE(t.name);
        WideMesh m(t);
        ASSERT_TRUE(m.mesh->hasData());
        for (unsigned i = 0; i < t.triangles.size(); ++i) {
            CQuadTreeVertex* v[3];
            m.mesh->triangleRecord(i)->getVertexPointers(m.mesh->header(), v);
            for (int k = 0; k < 3; ++k) {
                const Vector4 got = m.mesh->extractVertexPosition(v[k]);
                const Vector4& want = t.vertices[t.triangles[i].index[k]];
                ASSERT_TRUE(got.getX() == want.getX() && got.getY() == want.getY() && got.getZ() == want.getZ());
            }
            ASSERT_EQ(m.mesh->triangleRecord(i)->materialSlot(), t.triangles[i].slot);
        }
        EXPECT_EQ(m.mesh->flag(PhysicsGeometry::kNoWalls), t.name != "wall");
        for (const TrackTiles::HeightPoint& p : t.points) {
            float h = 1000.0f;
            CQuadTreeTriangle* tri = nullptr;
            Vector4 n(0.0f);
            ASSERT_EQ(m.mesh->fastHeightCheck(p.x, p.z, h, &tri, n), !std::isnan(p.height));
            if (!std::isnan(p.height)) ASSERT_NEAR(h, p.height, 1e-5) << p.x << " " << p.z;
        }
        castRaysAgainstBullet(t, m.mesh.get(), nullptr, btTransform::getIdentity());
    }
}

TEST(CQuadTreeMesh, LeafListsComeInBatchesOffsetFromTheFirst) {
    // "shared" keeps several hundred triangles per leaf.
    const Tile& t = wideTiles().back();
    ASSERT_EQ(t.name, "shared");
    WideMesh m(t);
    const auto* nodes = reinterpret_cast<const CQuadTreeNode*>(t.block.data() + word(t.block, kNodeOffset));
    int indices[256], count = -1, first = 0;
    EXPECT_EQ(nodes[0].getPolyIndexList(m.mesh->header(), indices, count, first), -1);
    EXPECT_EQ(count, 0);
    bool sawLong = false;
    for (int c = 1; c <= 4; ++c) {
        const int next = nodes[c].getPolyIndexList(m.mesh->header(), indices, count, first);
        ASSERT_GT(count, 0);
        for (int i = 1; i < count; ++i) EXPECT_GT(indices[i], indices[0]);
        if (next != -1) {
            sawLong = true;
            EXPECT_EQ(count, 256);
        }
    }
    EXPECT_TRUE(sawLong);
    Vector4 box[2];
    m.mesh->m_shellThickness = 0.5f;
    PhysicsGeometry_CQuadTreeMesh::calculateAABB(m.mesh.get(), nullptr, box);
    float header[6];
    std::memcpy(header, t.block.data(), sizeof header);
    EXPECT_EQ(box[0].getX(), header[0] - 0.5f);
    EXPECT_EQ(box[1].getY(), header[4] + 0.5f);
}

TEST(CQuadTreeMeshBlocks, DamagedBlocksAreRefusedUntouched) {
    const Tile& t = wideTiles()[2];
    for (std::size_t cut = 0; cut < t.block.size(); ++cut) {
        std::vector<std::uint8_t> b = t.block;
        vorn::test::CaptureLog capture;
        vorn::VoILog* previous = vorn::voGetGlobalTraceLog();
        vorn::voSetGlobalTraceLog(&capture);
        PhysicsGeometry_CQuadTreeMeshInit init;
        init.data = b.data();
        init.dataSize = static_cast<std::int32_t>(cut);
        init.name = "limits";
        PhysicsGeometry_CQuadTreeMesh mesh(&init);
        vorn::voSetGlobalTraceLog(previous);
        ASSERT_FALSE(mesh.hasData()) << cut;
        ASSERT_EQ(b, t.block) << cut;
        ASSERT_NE(capture.text.find("\"limits\" refused"), std::string::npos);
    }
    const std::uint32_t triangles = word(t.block, kTriangleOffset), nodes = word(t.block, kNodeOffset);
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    const std::map<std::string, Damage> cases = {
        {"zero triangles", [](auto& b) { setWord(b, kTriangles, 0); }},
        {"zero materials", [](auto& b) { setWord(b, kMaterials, 0); }},
        {"delta 0xFFF past the vertices", [triangles](auto& b) { b[triangles + 3] |= 0xF0; b[triangles + 4] = 0xFF; }},
        {"material slot past the table", [triangles](auto& b) { b[triangles + 6] = 200; }},
        {"root names itself", [nodes](auto& b) { b[nodes] = b[nodes + 1] = b[nodes + 2] = 0; }},
        {"leaf list without its last mark", [](auto& b) {
             for (std::size_t i = word(b, kLeafOffset) + 3; i + 1 < b.size(); i += 2) b[i] &= 0x7F;
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        Tile bad = t;
        damage(bad.block);
        vorn::test::CaptureLog quiet;
        vorn::VoILog* previous = vorn::voGetGlobalTraceLog();
        vorn::voSetGlobalTraceLog(&quiet);
        WideMesh m(bad);
        vorn::voSetGlobalTraceLog(previous);
        EXPECT_FALSE(m.mesh->hasData());
        EXPECT_EQ(m.block, bad.block);
    }
}

}  // namespace
