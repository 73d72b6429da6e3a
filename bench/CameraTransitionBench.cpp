// One camera-transition step (curve point, eased time, orientation curve,
// spherical interpolation, blended values) against the same computation
// written with glm.

#include <cmath>
#include <new>

#define GLM_FORCE_CTOR_INIT
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "BenchRatios.h"
// The cameras reach the scene graph, whose allocation hooks the program defines.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "camera_system/ChaseCameraView.h"
#include "camera_system/ViewManager.h"
#include "core/memory/VoMemorySystem.h"

namespace {

using namespace voRacing;
using namespace Vectormath::Aos;

vorn::VoIAllocPool& pool() { return *vorn::VoMemorySystem::getSingleton(); }

ChaseCameraView* newView(Vector3 position, Quat orientation, float fov) {
    void* memory = pool().allocate(sizeof(ChaseCameraView), alignof(ChaseCameraView));
    auto* view = new (memory) ChaseCameraView();
    view->m_state.position = position;
    view->m_state.orientation = orientation;
    view->m_state.fov = fov;
    return view;
}

void TransitionStep(benchmark::State& state) {
    ViewManager manager(pool());
    manager.appendView(newView(Vector3(0, 1, 0), Quat::rotationY(0.3f), 0.8f));
    manager.appendView(newView(Vector3(10, 2, 3), Quat::rotationY(1.7f), 1.2f));
    CameraTransition t;
    t.setTransitionDuration(1e9f);
    t.setTransitionStrength(3.0f);
    t.setUseEaseInOut(true);
    t.setView(&manager, 0);
    t.setView(&manager, 1);
    for (auto _ : state) {
        t.update(1e-3f);
        benchmark::DoNotOptimize(t.getBlendedState());
    }
}

struct GlmState {
    glm::vec3 position, velocity;
    glm::quat orientation;
    float fov, nearPlane, blend;
};

void GlmStep(benchmark::State& state) {
    glm::vec3 a(0, 1, 0), b(10, 2, 3);
    glm::quat qa = glm::angleAxis(0.3f, glm::vec3(0, 1, 0)), qb = glm::angleAxis(1.7f, glm::vec3(0, 1, 0));
    float fa = 0.8f, fb = 1.2f;
    float elapsed = 0.0f;
    const float duration = 1e9f;
    GlmState out{};
    for (auto _ : state) {
        elapsed += 1e-3f;
        // The ends are read from memory each step, as the views' states are.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(qa);
        benchmark::DoNotOptimize(qb);
        benchmark::DoNotOptimize(fa);
        benchmark::DoNotOptimize(fb);
        glm::vec3 p0 = a;
        const glm::vec3 p3 = b;
        if (glm::dot(p3 - p0, p3 - p0) < 0.0001f) p0 += glm::vec3(0.2f, 0.5f, 0.2f);
        const glm::vec3 u = glm::normalize(p3 - p0);
        const glm::vec3 s = glm::normalize(glm::cross(glm::vec3(0, 1, 0), u));
        const glm::vec3 n = glm::normalize(glm::cross(u, s));
        const glm::vec3 w = n * 3.0f;
        const glm::vec3 p1 = p0 + w, p2 = p3 + w;
        float t = elapsed / duration;
        t = t < 0.5f ? (2 * t) * (2 * t) * 0.5f : 1.0f - ((1 - t) * 2) * ((1 - t) * 2) * 0.5f;
        const float f = t > 0.5f ? 0.5f + 0.5f * std::pow(2 * t - 1, 0.6f) : 0.5f - 0.5f * std::pow(1 - 2 * t, 0.6f);
        out.fov = fa + (fb - fa) * t;
        out.nearPlane = 0.2f;
        out.orientation = glm::slerp(qa, qb, f);
        out.velocity = glm::vec3(0.0f);
        out.blend = 0.0f;
        out.position = p0 + 3.0f * (p1 - p0) * t + 3.0f * (p2 - 2.0f * p1 + p0) * t * t +
                       (p3 - 3.0f * p2 + 3.0f * p1 - p0) * t * t * t;
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(TransitionStep)->Name("camera/transition-update")->UseRealTime();
BENCHMARK(GlmStep)->Name("camera/glm-same-step")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double ours = times["camera/transition-update/real_time"];
        const double glm = times["camera/glm-same-step/real_time"];
        if (ours > 0 && glm > 0)
            std::printf("\ncamera transition update / the same step in glm: %.2f  (%.1f ns vs %.1f ns)\n", ours / glm,
                        ours, glm);
    });
}
