#pragma once
// Scripted car sequences: the manager that replays them on player cars and
// the key-frame time controller. No sequence is loaded yet: nothing is
// replayed.

#include <new>

#include "core/memory/VoIAllocPool.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoPhysicsWorld;
}  // namespace vorn

namespace voRacing {
class Vehicle;
namespace progress {
class Manager;
}
}  // namespace voRacing

namespace game {
namespace career {
class CareerManager;
}

namespace CarSequenceReplay {

class Manager : public vorn::VoUpdateable {
public:
    // Made from the pool; null without room.
    static Manager* createInstance(vorn::VoIAllocPool& pool, const char* broadcasterName,
                                   vorn::VoPhysicsWorld* physicsWorld, career::CareerManager* careerManager) {
        void* memory = pool.allocate(sizeof(Manager), alignof(Manager));
        return memory ? new (memory) Manager(pool, broadcasterName, physicsWorld, careerManager) : nullptr;
    }
    // Gives the manager back to the pool it came from; null does nothing.
    static void destroyInstance(Manager* manager) {
        if (!manager) return;
        vorn::VoIAllocPool& pool = manager->m_pool;
        manager->~Manager();
        pool.deallocate(manager);
    }

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    void update(const double&) override {}
    virtual void registerVehicle(const voRacing::Vehicle*) {}
    virtual void unregisterVehicle(const voRacing::Vehicle*) {}
    // The gymkhana assist's progress manager.
    void setAssistProgressManager(voRacing::progress::Manager* manager) { m_assistProgressManager = manager; }
    voRacing::progress::Manager* getAssistProgressManager() const { return m_assistProgressManager; }

protected:
    Manager(vorn::VoIAllocPool& pool, const char* broadcasterName, vorn::VoPhysicsWorld* physicsWorld,
            career::CareerManager* careerManager)
        : m_pool(pool), m_broadcasterName(broadcasterName), m_physicsWorld(physicsWorld), m_careerManager(careerManager) {}
    ~Manager() override = default;

private:
    vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] const char* m_broadcasterName;
    [[maybe_unused]] vorn::VoPhysicsWorld* m_physicsWorld;
    [[maybe_unused]] career::CareerManager* m_careerManager;
    voRacing::progress::Manager* m_assistProgressManager = nullptr;
};

class TimeControlManager : public vorn::VoUpdateable {
public:
    TimeControlManager(vorn::VoIAllocPool& pool, vorn::VoGameResource* gameResource)
        : m_pool(pool), m_gameResource(gameResource) {}
    TimeControlManager(const TimeControlManager&) = delete;
    TimeControlManager& operator=(const TimeControlManager&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource* m_gameResource;
};

}  // namespace CarSequenceReplay
}  // namespace game
