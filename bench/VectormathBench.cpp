// The SSE vector-maths types beside glm (its default, scalar form) on the
// operations the engine runs most: matrix products, general inverses,
// normalisation, quaternion blends and matrix-to-quaternion conversion. Each
// case works through 1024 values; the ratio benchmarks time both sides in one
// run and report ours / glm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "vectormath/vectormath_aos.h"

using namespace Vectormath::Aos;

namespace {

constexpr int kCount = 1024;

struct Data {
    std::vector<Matrix4> m4;
    std::vector<glm::mat4> g4;
    std::vector<Vector3> v3;
    std::vector<glm::vec3> gv3;
    std::vector<Quat> q;
    std::vector<glm::quat> gq;
    std::vector<Matrix3> m3;
    std::vector<glm::mat3> g3;

    Data() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < kCount; ++i) {
            Matrix4 m;
            glm::mat4 g;
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < 4; ++r) {
                    const float f = u(rng) + (c == r ? 4.0f : 0.0f);
                    m.setElem(c, r, f);
                    g[c][r] = f;
                }
            m4.push_back(m);
            g4.push_back(g);
            const Vector3 v(u(rng), u(rng), u(rng) + 2.0f);
            v3.push_back(v);
            gv3.emplace_back(v.getX(), v.getY(), v.getZ());
            const Quat a = normalize(Quat(u(rng), u(rng), u(rng), u(rng) + 2.0f));
            q.push_back(a);
            gq.emplace_back(a.getW(), a.getX(), a.getY(), a.getZ());
            const Matrix3 r(a);
            m3.push_back(r);
            g3.push_back(glm::mat3_cast(gq.back()));
        }
    }
};

const Data& data() {
    static const Data d;
    return d;
}

// One pass over the data per operation, ours then glm's.
template <typename Ours, typename Glm>
void ratio(benchmark::State& state, Ours ours, Glm glm) {
    constexpr int kRounds = 200;
    double r = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) ours();
        const auto b = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) glm();
        const auto c = std::chrono::steady_clock::now();
        r = std::chrono::duration<double>(b - a).count() / std::chrono::duration<double>(c - b).count();
    }
    state.counters["ours_per_glm"] = r;
}

void oursMul() {
    const Data& d = data();
    for (int i = 0; i + 1 < kCount; ++i) benchmark::DoNotOptimize(d.m4[i] * d.m4[i + 1]);
}
void glmMul() {
    const Data& d = data();
    for (int i = 0; i + 1 < kCount; ++i) benchmark::DoNotOptimize(d.g4[i] * d.g4[i + 1]);
}
void oursInverse() {
    for (const Matrix4& m : data().m4) benchmark::DoNotOptimize(inverse(m));
}
void glmInverse() {
    for (const glm::mat4& m : data().g4) benchmark::DoNotOptimize(glm::inverse(m));
}
void oursNormalize() {
    for (const Vector3& v : data().v3) benchmark::DoNotOptimize(normalize(v));
}
void glmNormalize() {
    for (const glm::vec3& v : data().gv3) benchmark::DoNotOptimize(glm::normalize(v));
}
void oursSlerp() {
    const Data& d = data();
    for (int i = 0; i + 1 < kCount; ++i) benchmark::DoNotOptimize(slerp(0.3f, d.q[i], d.q[i + 1]));
}
void glmSlerp() {
    const Data& d = data();
    for (int i = 0; i + 1 < kCount; ++i) benchmark::DoNotOptimize(glm::slerp(d.gq[i], d.gq[i + 1], 0.3f));
}
void oursQuatOfMatrix() {
    for (const Matrix3& m : data().m3) benchmark::DoNotOptimize(Quat(m));
}
void glmQuatOfMatrix() {
    for (const glm::mat3& m : data().g3) benchmark::DoNotOptimize(glm::quat_cast(m));
}

}  // namespace

static void BM_Matrix4Multiply(benchmark::State& state) { for (auto _ : state) oursMul(); }
static void BM_GlmMat4Multiply(benchmark::State& state) { for (auto _ : state) glmMul(); }
static void BM_Matrix4Inverse(benchmark::State& state) { for (auto _ : state) oursInverse(); }
static void BM_GlmMat4Inverse(benchmark::State& state) { for (auto _ : state) glmInverse(); }
static void BM_Vector3Normalize(benchmark::State& state) { for (auto _ : state) oursNormalize(); }
static void BM_GlmVec3Normalize(benchmark::State& state) { for (auto _ : state) glmNormalize(); }
static void BM_QuatSlerp(benchmark::State& state) { for (auto _ : state) oursSlerp(); }
static void BM_GlmQuatSlerp(benchmark::State& state) { for (auto _ : state) glmSlerp(); }
static void BM_QuatFromMatrix3(benchmark::State& state) { for (auto _ : state) oursQuatOfMatrix(); }
static void BM_GlmQuatCast(benchmark::State& state) { for (auto _ : state) glmQuatOfMatrix(); }
BENCHMARK(BM_Matrix4Multiply);
BENCHMARK(BM_GlmMat4Multiply);
BENCHMARK(BM_Matrix4Inverse);
BENCHMARK(BM_GlmMat4Inverse);
BENCHMARK(BM_Vector3Normalize);
BENCHMARK(BM_GlmVec3Normalize);
BENCHMARK(BM_QuatSlerp);
BENCHMARK(BM_GlmQuatSlerp);
BENCHMARK(BM_QuatFromMatrix3);
BENCHMARK(BM_GlmQuatCast);

static void BM_RatioMultiply(benchmark::State& state) { ratio(state, oursMul, glmMul); }
static void BM_RatioInverse(benchmark::State& state) { ratio(state, oursInverse, glmInverse); }
static void BM_RatioNormalize(benchmark::State& state) { ratio(state, oursNormalize, glmNormalize); }
static void BM_RatioSlerp(benchmark::State& state) { ratio(state, oursSlerp, glmSlerp); }
static void BM_RatioQuatFromMatrix(benchmark::State& state) { ratio(state, oursQuatOfMatrix, glmQuatOfMatrix); }
BENCHMARK(BM_RatioMultiply);
BENCHMARK(BM_RatioInverse);
BENCHMARK(BM_RatioNormalize);
BENCHMARK(BM_RatioSlerp);
BENCHMARK(BM_RatioQuatFromMatrix);

BENCHMARK_MAIN();
