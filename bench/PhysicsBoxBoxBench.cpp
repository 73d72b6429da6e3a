// The box-box narrow phase (separating axes, contact point and manifold of
// up to four contacts) beside Bullet's box-box detector on the same 20,000
// seeded pose pairs, about half of them overlapping. Each pair starts from
// an empty axis cache, as Bullet keeps none. Prints ours / Bullet.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "BenchRatios.h"
#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Shapes.h"

using namespace Physics;
using namespace Vectormath::Aos;

namespace {

constexpr int kPairs = 20000;

struct Pair {
    std::unique_ptr<PhysicsGeometry_OBB> a, b;
    std::unique_ptr<btBoxShape> ba, bb;
    btTransform ta, tb;
};

btTransform toBullet(const Matrix4& m) {
    btMatrix3x3 basis;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) basis[r][c] = m.getElem(c, r);
    return btTransform(basis, btVector3(m.getElem(3, 0), m.getElem(3, 1), m.getElem(3, 2)));
}

const std::vector<Pair>& pairs() {
    static const std::vector<Pair> all = [] {
        std::vector<Pair> out(kPairs);
        std::mt19937 rng(99);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f), e(0.1f, 1.5f);
        for (Pair& p : out) {
            Matrix4 ma = Matrix4::rotation(3.0f * u(rng), normalize(Vector3(u(rng), u(rng), u(rng)) + Vector3(1e-3f, 0, 0)));
            Matrix4 mb = Matrix4::rotation(3.0f * u(rng), normalize(Vector3(u(rng), u(rng), u(rng)) + Vector3(0, 1e-3f, 0)));
            ma.setCol3(Vector4(u(rng), u(rng), u(rng), 1.0f));
            mb.setCol3(Vector4(2.5f * u(rng), 2.5f * u(rng), 2.5f * u(rng), 1.0f));
            const Vector4 ha(e(rng), e(rng), e(rng), 0.0f), hb(e(rng), e(rng), e(rng), 0.0f);
            PhysicsGeometry_Init init;
            p.a = std::make_unique<PhysicsGeometry_OBB>(&init, ha);
            p.b = std::make_unique<PhysicsGeometry_OBB>(&init, hb);
            p.a->m_ownWorldMatrix = ma;
            p.b->m_ownWorldMatrix = mb;
            p.ba = std::make_unique<btBoxShape>(btVector3(ha.getX(), ha.getY(), ha.getZ()));
            p.bb = std::make_unique<btBoxShape>(btVector3(hb.getX(), hb.getY(), hb.getZ()));
            p.ba->setMargin(0);
            p.bb->setMargin(0);
            p.ta = toBullet(ma);
            p.tb = toBullet(mb);
        }
        return out;
    }();
    return all;
}

struct Count : btDiscreteCollisionDetectorInterface::Result {
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar) override { ++contacts; }
    long contacts = 0;
};

void BM_Ours(benchmark::State& state) {
    const auto& all = pairs();
    PhysicsContact contacts[4];
    long written = 0;
    for (auto _ : state) {
        for (const Pair& p : all) {
            Vector4 cache(0.0f);
            written += PhysicsCollisionFunctions::narrowCollideOBBWithOBB(
                p.a.get(), p.b.get(), contacts, 4, &cache, nullptr, p.a->m_worldMatrix, nullptr, p.b->m_worldMatrix,
                nullptr);
        }
    }
    benchmark::DoNotOptimize(written);
    state.counters["contacts/pass"] = static_cast<double>(written) / static_cast<double>(state.iterations());
}

// The separating-axis search and contact point alone, without the manifold.
void BM_OursAxesOnly(benchmark::State& state) {
    const auto& all = pairs();
    long touching = 0;
    for (auto _ : state) {
        for (const Pair& p : all) {
            Vector4 cache(0.0f);
            touching += !PhysicsCollisionFunctions::findOBBSeparation(p.a.get(), p.b.get(), &cache, p.a->m_worldMatrix,
                                                                      p.b->m_worldMatrix)
                             .separated;
        }
    }
    benchmark::DoNotOptimize(touching);
}

void BM_Bullet(benchmark::State& state) {
    const auto& all = pairs();
    Count count;
    for (auto _ : state) {
        for (const Pair& p : all) {
            btBoxBoxDetector detector(p.ba.get(), p.bb.get());
            btDiscreteCollisionDetectorInterface::ClosestPointInput input;
            input.m_transformA = p.ta;
            input.m_transformB = p.tb;
            detector.getClosestPoints(input, count, nullptr);
        }
    }
    benchmark::DoNotOptimize(count.contacts);
    state.counters["contacts/pass"] = static_cast<double>(count.contacts) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursAxesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bullet)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        if (t["BM_Ours"] > 0 && t["BM_Bullet"] > 0)
            std::printf("  box-box narrow phase, ours / Bullet: %.2f\n", t["BM_Ours"] / t["BM_Bullet"]);
    });
}
