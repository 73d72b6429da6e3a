#include "Carbon/Sound/CAudioRenderer.h"

#include <mutex>
#include <set>

namespace {

// Lock order: the class lock first, an instance lock second.
struct Registry {
    std::mutex lock;
    std::set<CAudioRenderer*> instances;  // ordered by address
    bool allPaused = false;
};

Registry& Renderers() {
    static Registry* registry = new Registry;  // outlives static renderers
    return *registry;
}

}  // namespace

CAudioRenderer::CAudioRenderer(int framesPerSecond, int channelCount)
    : mFramesPerSecond(static_cast<std::uint32_t>(framesPerSecond > 0 ? framesPerSecond : 0)),
      mChannelCount(static_cast<std::uint32_t>(channelCount > 0 ? channelCount : 0)) {
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.instances.insert(this);
}

CAudioRenderer::~CAudioRenderer() {
    StopRendering();
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.instances.erase(this);
}

bool CAudioRenderer::StartRenderingInternal() {
    mStopped = false;
    return true;
}

bool CAudioRenderer::StopRenderingInternal() {
    mStopped = true;
    return true;
}

void CAudioRenderer::StartRendering() {
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    NMutexLock instance(mInstanceLock);
    if (registry.allPaused)
        mPausedByPauseAll = true;
    else
        StartRenderingInternal();
}

void CAudioRenderer::StopRendering() {
    NMutexLock instance(mInstanceLock);
    StopRenderingInternal();
    mPausedByPauseAll = false;
}

void CAudioRenderer::PauseAll() {
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    for (CAudioRenderer* renderer : registry.instances) {
        NMutexLock instance(renderer->mInstanceLock);
        if (!renderer->mStopped) {
            renderer->StopRenderingInternal();
            renderer->mPausedByPauseAll = true;
        }
    }
    registry.allPaused = true;
}

void CAudioRenderer::ResumePausedWithPauseAll() {
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.allPaused = false;
    for (CAudioRenderer* renderer : registry.instances) {
        NMutexLock instance(renderer->mInstanceLock);
        if (renderer->mPausedByPauseAll) {
            renderer->StartRenderingInternal();
            renderer->mPausedByPauseAll = false;
        }
    }
}

bool CAudioRenderer::IsRendering() const {
    NMutexLock instance(mInstanceLock);
    return !mStopped;
}

bool CAudioRenderer::IsPausedByPauseAll() const {
    NMutexLock instance(mInstanceLock);
    return mPausedByPauseAll;
}

bool CAudioRenderer::AreAllPaused() {
    auto& registry = Renderers();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.allPaused;
}
