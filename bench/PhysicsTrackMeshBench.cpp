// 10^5 seeded rays against track tiles, through the vertex-compressed
// quadtree mesh and through Bullet's BVH triangle mesh over the same
// decoded triangles; height checks through the quadtree beside a plain loop
// over every triangle of the tile. Tiles come from track_tiles.py.

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "TrackTiles.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

using namespace Physics;

namespace {

struct Ray {
    Vector4 from, to;
};

struct Scene {
    TrackTiles::Tile tile;
    std::vector<std::uint8_t> block;
    std::unique_ptr<PhysicsGeometry_vCQuadTreeMesh> mesh;
    std::vector<btVector3> points;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::vector<Ray> rays;
    std::vector<Ray> probes;
    std::vector<std::pair<float, float>> spots;
};

Scene& scene() {
    static Scene s = [] {
        Scene s;
        for (TrackTiles::Tile& t : TrackTiles::writeTiles("/tmp/tzk4-track-mesh-bench", 0, 0))
            if (t.name == "bowl") s.tile = std::move(t);
        s.block = s.tile.block;
        PhysicsGeometry_vCQuadTreeMeshInit init;
        init.data = s.block.data();
        init.dataSize = static_cast<std::int32_t>(s.block.size());
        s.mesh = std::make_unique<PhysicsGeometry_vCQuadTreeMesh>(&init);
        s.mesh->setWorldMatrix(nullptr);
        for (const Vector4& v : s.tile.vertices) s.points.emplace_back(v.getX(), v.getY(), v.getZ());
        for (const auto& tri : s.tile.triangles)
            for (unsigned k : tri.index) s.indices.push_back(static_cast<int>(k));
        s.array = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(s.tile.triangles.size()), s.indices.data(), 3 * sizeof(int),
            static_cast<int>(s.points.size()), &s.points[0][0], sizeof(btVector3));
        s.shape = std::make_unique<btBvhTriangleMeshShape>(s.array.get(), true);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> x(-12.0f, 56.0f), z(3.0f, 71.0f), y(-5.0f, 25.0f);
        for (int i = 0; i < 100000; ++i)
            s.rays.push_back({Vector4(x(rng), y(rng) + 20.0f, z(rng), 1.0f), Vector4(x(rng), y(rng) - 20.0f, z(rng), 1.0f)});
        std::uniform_real_distribution<float> sx(-10.0f, 54.0f), sz(5.0f, 69.0f), lean(-0.3f, 0.3f);
        for (int i = 0; i < 100000; ++i) s.spots.emplace_back(sx(rng), sz(rng));
        // Ground probes as wheels make them: 3 m down from above the surface.
        for (const auto& [px, pz] : s.spots) {
            float h = 1000.0f;
            vCQuadTreeTriangle* t = nullptr;
            Vector4 n(0.0f);
            s.mesh->fastHeightCheck(px, pz, h, &t, n);
            s.probes.push_back({Vector4(px, h + 1.0f, pz, 1.0f), Vector4(px + lean(rng), h - 2.0f, pz + lean(rng), 1.0f)});
        }
        return s;
    }();
    return s;
}

void BM_QuadTreeRays(benchmark::State& state) {
    Scene& s = scene();
    const std::vector<Ray>& rays = state.range(0) ? s.probes : s.rays;
    long hits = 0;
    long allocations = 0;
    for (auto _ : state) {
        gAllocations = 0;
        gCounting = true;
        for (const Ray& r : rays) {
            Vector4 n(0.0f);
            float f = 0.0f, d = 0.0f;
            const PhysicsMaterial* m = nullptr;
            hits += PhysicsGeometry_vCQuadTreeMesh::rayCast(s.mesh.get(), &r.from, &r.to, &n, &f, &d, &m);
        }
        gCounting = false;
        allocations = gAllocations;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["allocations/pass"] = static_cast<double>(allocations);
}

struct Closest : btTriangleRaycastCallback {
    Closest(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int, int) override {
        m_hitFraction = fraction;
        hit = true;
        return fraction;
    }
    bool hit = false;
};

void BM_BulletBvhRays(benchmark::State& state) {
    Scene& s = scene();
    const std::vector<Ray>& rays = state.range(0) ? s.probes : s.rays;
    long hits = 0;
    for (auto _ : state)
        for (const Ray& r : rays) {
            const btVector3 from(r.from.getX(), r.from.getY(), r.from.getZ()), to(r.to.getX(), r.to.getY(), r.to.getZ());
            Closest c(from, to);
            s.shape->performRaycast(&c, from, to);
            hits += c.hit;
        }
    benchmark::DoNotOptimize(hits);
}

void BM_QuadTreeHeights(benchmark::State& state) {
    Scene& s = scene();
    double sum = 0;
    for (auto _ : state)
        for (const auto& [x, z] : s.spots) {
            float h = 1000.0f;
            vCQuadTreeTriangle* t = nullptr;
            Vector4 n(0.0f);
            if (s.mesh->fastHeightCheck(x, z, h, &t, n)) sum += h;
        }
    benchmark::DoNotOptimize(sum);
}

void BM_AllTrianglesHeights(benchmark::State& state) {
    Scene& s = scene();
    double sum = 0;
    for (auto _ : state)
        for (const auto& [x, z] : s.spots) {
            const Vector4 p(x, 0.0f, z, 1.0f);
            float best = FLT_MAX, h = 0.0f;
            for (const auto& tri : s.tile.triangles) {
                float y, u, v;
                bool facing;
                if (PhysicsCollisionFunctions::collideInfinite3DVerticalLineWithTriangle(
                        p, s.tile.vertices[tri.index[0]], s.tile.vertices[tri.index[1]], s.tile.vertices[tri.index[2]],
                        y, u, v, facing) &&
                    std::fabs(y - 1000.0f) < best) {
                    best = std::fabs(y - 1000.0f);
                    h = y;
                }
            }
            sum += h;
        }
    benchmark::DoNotOptimize(sum);
}

}  // namespace

// Argument 0: rays between random points across the tile's box; 1: ground probes.
BENCHMARK(BM_QuadTreeRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletBvhRays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadTreeHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllTrianglesHeights)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        const char* kinds[] = {"rays across the tile's box", "ground probes"};
        for (int k = 0; k < 2; ++k) {
            const std::string arg = "/" + std::to_string(k);
            if (t["BM_QuadTreeRays" + arg] > 0 && t["BM_BulletBvhRays" + arg] > 0)
                std::printf("  10^5 %s on the bowl tile, quadtree / Bullet BVH: %.2f\n", kinds[k],
                            t["BM_QuadTreeRays" + arg] / t["BM_BulletBvhRays" + arg]);
        }
        if (t["BM_QuadTreeHeights"] > 0 && t["BM_AllTrianglesHeights"] > 0)
            std::printf("  10^5 height checks, quadtree / loop over all triangles: %.3f\n",
                        t["BM_QuadTreeHeights"] / t["BM_AllTrianglesHeights"]);
    });
}
