// The rigid-body grid's rebuild and pair search over 2,000 moving boxes
// beside Bullet's dynamic AABB tree broad phase on the same boxes and moves,
// and stage 2 with the narrow phase on 1 to 8 collision workers. Prints
// ours / Bullet, the stage-2 speed-up over one worker and the allocations
// a step makes after construction.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchRatios.h"
#include "PhysicsTestWorld.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

constexpr int kBoxes = 2000;
constexpr int kFrames = 64;

// Seeded starts, sizes and per-frame positions, shared by both sides; the
// boxes spread over a square of the given half width (60: a dense heap, in
// few grid cells; 1000: spread as cars along a track).
struct Boxes {
    explicit Boxes(float spread) {
        std::mt19937 rng(2026);
        std::uniform_real_distribution<float> pos(-spread, spread), size(0.3f, 2.0f), step(-0.4f, 0.4f);
        for (int i = 0; i < kBoxes; ++i) {
            half.emplace_back(size(rng), size(rng), size(rng), 0.0f);
            Vector4 p(pos(rng), pos(rng) * 0.1f, pos(rng), 1.0f);
            for (int f = 0; f < kFrames; ++f) {
                p += Vector4(step(rng), step(rng) * 0.2f, step(rng), 0.0f);
                frames.push_back(p);
            }
        }
    }
    const Vector4& at(int box, int frame) const { return frames[static_cast<std::size_t>(box * kFrames + frame)]; }
    std::vector<Vector4> half;
    std::vector<Vector4> frames;
};

const Boxes* g_boxes = nullptr;
const Boxes& boxes() { return *g_boxes; }

void useSpread(long spread) {
    static const Boxes dense(60.0f), spread1000(1000.0f);
    g_boxes = spread == 60 ? &dense : &spread1000;
}

struct Workers {
    explicit Workers(unsigned count) : pool(vorn::VoAllocInitialiser(0, "collision", nullptr)), set(pool, 65536) {
        for (unsigned i = 0; i < count; ++i) {
            threads.push_back(std::make_unique<vorn::VoThread>("collision"));
            workers.push_back(std::make_unique<vorn::VoWorker>(pool, "collision", nullptr));
            set.addWorker(*workers.back());
        }
        for (unsigned i = 0; i < count; ++i) workers[i]->start(*threads[i]);
    }
    ~Workers() {
        workers.clear();
        threads.clear();
    }
    vorn::VoMemorySystem pool;
    vorn::VoWorkerSet set;
    std::vector<std::unique_ptr<vorn::VoThread>> threads;
    std::vector<std::unique_ptr<vorn::VoWorker>> workers;
};

struct OurScene {
    explicit OurScene(vorn::VoWorkerSet* set)
        : world(
              [set] {
                  PhysicsCollisionSystem_Init init = gameInit(60000);
                  init.contactCapacity = 200000;
                  init.collisionWorkerSet = set;
                  return init;
              }(),
              96u << 20) {
        for (int i = 0; i < kBoxes; ++i) {
            PhysicsRigidBody* body = world.addBody(boxes().at(i, 0), true);
            world.addBox(body, boxes().at(i, 0), boxes().half[static_cast<std::size_t>(i)]);
        }
    }
    void move(int frame) {
        for (int i = 0; i < kBoxes; ++i) world.bodies[static_cast<std::size_t>(i)]->setPosition(boxes().at(i, frame));
    }
    TestWorld world;
};

void BM_OurRebuildAndSearch(benchmark::State& state) {
    useSpread(state.range(0));
    OurScene scene(nullptr);
    PhysicsCollisionSystem& s = scene.world.system();
    int frame = 0;
    std::uint32_t pairs = 0;
    for (auto _ : state) {
        scene.move(frame);
        frame = (frame + 1) % kFrames;
        s.rebuildRigidbodyBroadphase(scene.world.world.getFirstActive());
        pairs += s.m_broadPhaseUsed;
    }
    benchmark::DoNotOptimize(pairs);
    state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OurRebuildAndSearch)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_BulletDbvtBroadphase(benchmark::State& state) {
    useSpread(state.range(0));
    btDbvtBroadphase broadphase;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    std::vector<btBroadphaseProxy*> proxies;
    const auto bounds = [](int i, int frame, btVector3& lo, btVector3& hi) {
        const Vector4& p = boxes().at(i, frame);
        const Vector4& h = boxes().half[static_cast<std::size_t>(i)];
        lo = btVector3(p.getX() - h.getX(), p.getY() - h.getY(), p.getZ() - h.getZ());
        hi = btVector3(p.getX() + h.getX(), p.getY() + h.getY(), p.getZ() + h.getZ());
    };
    for (int i = 0; i < kBoxes; ++i) {
        btVector3 lo, hi;
        bounds(i, 0, lo, hi);
        proxies.push_back(broadphase.createProxy(lo, hi, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, &dispatcher));
    }
    int frame = 0;
    long pairs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBoxes; ++i) {
            btVector3 lo, hi;
            bounds(i, frame, lo, hi);
            broadphase.setAabb(proxies[static_cast<std::size_t>(i)], lo, hi, &dispatcher);
        }
        frame = (frame + 1) % kFrames;
        broadphase.calculateOverlappingPairs(&dispatcher);
        pairs += broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
    }
    benchmark::DoNotOptimize(pairs);
    state.counters["pairs"] = static_cast<double>(pairs) / static_cast<double>(state.iterations());
    for (btBroadphaseProxy* p : proxies) broadphase.destroyProxy(p, &dispatcher);
}
BENCHMARK(BM_BulletDbvtBroadphase)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);

long g_stepAllocations = -1;

// Rebuild and stages 2 and 3 (narrow phase included) on n workers.
void BM_OurStage2(benchmark::State& state) {
    const unsigned n = static_cast<unsigned>(state.range(0));
    useSpread(60);
    Workers workers(n);
    OurScene scene(&workers.set);
    PhysicsCollisionSystem& s = scene.world.system();
    int frame = 0;
    const auto step = [&] {
        scene.move(frame);
        frame = (frame + 1) % kFrames;
        s.m_pairsThisStep = 0;
        s.updateMultithreadedInformation();
        s.rebuildRigidbodyBroadphase(scene.world.world.getFirstActive());
        s.updateStage2(scene.world.world.getFirstActive());
        PhysicsIsland* islands = nullptr;
        s.updateStage3(&islands);
        if (s.m_stage3StartedJobs) s.waitForCollisionJobs();
    };
    step();
    gAllocations = 0;
    gCounting = true;
    step();
    gCounting = false;
    if (n == 1) g_stepAllocations = gAllocations.load();
    for (auto _ : state) step();
    state.counters["pairs"] = s.m_pairsThisStep;
}
BENCHMARK(BM_OurStage2)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& t) {
        for (const char* spread : {"60", "1000"}) {
            const double ours = t[std::string("BM_OurRebuildAndSearch/") + spread];
            const double bullet = t[std::string("BM_BulletDbvtBroadphase/") + spread];
            if (ours > 0 && bullet > 0)
                std::printf("  rebuild and pair search over +-%s m, ours / Bullet dbvt: %.2f\n", spread, ours / bullet);
        }
        const double one = t["BM_OurStage2/1/real_time"];
        if (one > 0) {
            std::printf("  stage 2 speed-up over 1 worker:");
            for (int n : {2, 4, 8})
                if (const double tn = t["BM_OurStage2/" + std::to_string(n) + "/real_time"]; tn > 0)
                    std::printf("  %d: %.2f", n, one / tn);
            std::printf("\n");
        }
#ifdef TZ_COUNT_ALLOCATIONS
        if (g_stepAllocations >= 0) std::printf("  allocations in one step after construction: %ld\n", g_stepAllocations);
#endif
    });
}
