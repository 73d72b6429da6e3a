// Convex pairs (sphere, box, capsule, cylinder in turn) on 20,000 seeded
// poses, split into separated and overlapping ones. Separated: our distance
// loop run to its closest pair beside Bullet's GJK pair detector;
// overlapping: our contact query (distance loop, then the penetration
// estimate) beside Bullet's GJK with EPA. Prints ours / Bullet for both.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatios.h"
#include "physics/internal/Physics_Capsule.h"
#include "physics/internal/Physics_Cylinder.h"
#include "physics/internal/Physics_GJK.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using namespace Vectormath::Aos;

namespace {

constexpr int kPairs = 20000;

struct Side {
    std::unique_ptr<PhysicsGeometry> shape;
    std::unique_ptr<btConvexShape> twin;
    Matrix4 pose;
    btTransform transform;
};

struct Pair {
    Side a, b;
};

Side makeSide(int kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.1f, 1.0f), u(-1.0f, 1.0f);
    std::normal_distribution<float> g(0.0f, 1.0f);
    Side s;
    PhysicsGeometry_Init init;
    const float r = size(rng), h = size(rng);
    const Vector4 half(size(rng), size(rng), size(rng), 0.0f);
    switch (kind) {
    case 0:
        s.shape = std::make_unique<PhysicsGeometry_Sphere>(&init, r);
        s.twin = std::make_unique<btSphereShape>(r);
        break;
    case 1:
        s.shape = std::make_unique<PhysicsGeometry_OBB>(&init, half);
        s.twin = std::make_unique<btBoxShape>(btVector3(half.getX(), half.getY(), half.getZ()));
        s.twin->setMargin(0.0f);
        break;
    case 2:
        s.shape = std::make_unique<PhysicsGeometry_Capsule>(&init, r, h);
        s.twin = std::make_unique<btCapsuleShape>(r, 2.0f * h);
        break;
    default:
        s.shape = std::make_unique<PhysicsGeometry_Cylinder>(&init, r, h);
        s.twin = std::make_unique<btCylinderShape>(btVector3(r, h, r));
        s.twin->setMargin(0.0f);
        break;
    }
    btQuaternion q(g(rng), g(rng), g(rng), g(rng));
    q.normalize();
    s.transform = btTransform(q, btVector3(u(rng), u(rng), u(rng)));
    const btMatrix3x3& m = s.transform.getBasis();
    for (int c = 0; c < 3; ++c) s.pose.setCol(c, Vector4(m[0][c], m[1][c], m[2][c], 0.0f));
    s.pose.setCol3(Vector4(s.transform.getOrigin().x(), s.transform.getOrigin().y(), s.transform.getOrigin().z(), 1));
    s.shape->m_ownWorldMatrix = s.pose;
    return s;
}

float bulletDistance(const Pair& p) {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector detector(p.a.twin.get(), p.b.twin.get(), &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = p.a.transform;
    input.m_transformB = p.b.transform;
    btPointCollector out;
    detector.getClosestPoints(input, out, nullptr);
    return out.m_distance;
}

// Separated (index 0) and overlapping (index 1) pairs, kinds in turn.
const std::vector<Pair>& pairs(int overlapping) {
    static const std::vector<Pair>* sets = [] {
        auto* out = new std::vector<Pair>[2];
        std::mt19937 rng(77);
        for (int n = 0; n < kPairs; ++n) {
            Pair p{makeSide(n % 4, rng), makeSide((n / 4) % 4, rng)};
            const float d = bulletDistance(p);
            if (d > 2e-3f)
                out[0].push_back(std::move(p));
            else if (d < -1e-3f)
                out[1].push_back(std::move(p));
        }
        return out;
    }();
    return sets[overlapping];
}

void BM_OursSeparated(benchmark::State& state) {
    const auto& all = pairs(0);
    PhysicsGJK gjk;
    void* cache = nullptr;
    float sum = 0.0f;
    for (auto _ : state) {
        for (const Pair& p : all) {
            const Matrix4 relB = orthoInverse(p.a.pose) * p.b.pose;
            Vector4 v = relB.getCol3();
            v.setW(0.0f);
            bool converged = false, mayIntersect = true;
            gjk.m_simplexSolver.prepareForClosestPointCheck(
                1e30f, p.a.shape.get(), p.b.shape.get(), &cache, &cache, &relB,
                g_supportFunctions[p.a.shape->m_type].basicNoShell,
                g_supportFunctions[p.b.shape->m_type].transformNoShell, &v, converged, mayIntersect);
            sum += v.getX();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(all.size());
}

void BM_BulletSeparated(benchmark::State& state) {
    const auto& all = pairs(0);
    float sum = 0.0f;
    for (auto _ : state)
        for (const Pair& p : all) sum += bulletDistance(p);
    benchmark::DoNotOptimize(sum);
}

void BM_OursOverlapping(benchmark::State& state) {
    const auto& all = pairs(1);
    PhysicsGJK gjk;
    void* cache = nullptr;
    float sum = 0.0f;
    for (auto _ : state) {
        for (const Pair& p : all) {
            Vector4 dir(1.0f, 0.0f, 0.0f, 0.0f), pA, pB;
            gjk.collideConvexObjects(p.a.shape.get(), p.b.shape.get(), &cache, &cache, &p.a.pose, &p.b.pose,
                                     g_supportFunctions[p.a.shape->m_type], g_supportFunctions[p.b.shape->m_type],
                                     &dir, &pA, &pB);
            sum += pA.getX() - pB.getX();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["pairs"] = static_cast<double>(all.size());
}

void BM_BulletOverlapping(benchmark::State& state) {
    const auto& all = pairs(1);
    float sum = 0.0f;
    for (auto _ : state)
        for (const Pair& p : all) sum += bulletDistance(p);
    benchmark::DoNotOptimize(sum);
}

}  // namespace

BENCHMARK(BM_OursSeparated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSeparated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursOverlapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletOverlapping)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        if (t["BM_OursSeparated"] > 0 && t["BM_BulletSeparated"] > 0)
            std::printf("  convex separated, ours / Bullet: %.2f\n", t["BM_OursSeparated"] / t["BM_BulletSeparated"]);
        if (t["BM_OursOverlapping"] > 0 && t["BM_BulletOverlapping"] > 0)
            std::printf("  convex overlapping, ours / Bullet: %.2f\n",
                        t["BM_OursOverlapping"] / t["BM_BulletOverlapping"]);
    });
}
