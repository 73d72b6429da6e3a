#pragma once
// Scripted special effects that combine particles, lights and sounds. It
// needs a particle manager: without one none is made.

#include <new>

#include "core/memory/VoIAllocPool.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoPFX_Manager;
}

namespace voRacing {

class SpecialEffectManager : public vorn::VoUpdateable {
public:
    // Null without a particle manager or without room in the pool. The
    // lights update and the audio resource belong to the lighting and audio
    // layers, which this layer does not see.
    static SpecialEffectManager* create(vorn::VoIAllocPool& pool, vorn::VoPFX_Manager* particles,
                                        const void* lights, const void* audio) {
        static_cast<void>(lights);
        static_cast<void>(audio);
        if (!particles) return nullptr;
        void* memory = pool.allocate(sizeof(SpecialEffectManager), alignof(SpecialEffectManager));
        return memory ? new (memory) SpecialEffectManager(pool, *particles) : nullptr;
    }
    // Gives the manager back to the pool it was made from; null does nothing.
    static void destroy(SpecialEffectManager* manager) {
        if (!manager) return;
        vorn::VoIAllocPool& pool = manager->m_pool;
        manager->~SpecialEffectManager();
        pool.deallocate(manager);
    }

    SpecialEffectManager(const SpecialEffectManager&) = delete;
    SpecialEffectManager& operator=(const SpecialEffectManager&) = delete;
    void update(const double&) override {}

private:
    SpecialEffectManager(vorn::VoIAllocPool& pool, vorn::VoPFX_Manager& particles)
        : m_pool(pool), m_particles(particles) {}

    vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoPFX_Manager& m_particles;
};

}  // namespace voRacing
