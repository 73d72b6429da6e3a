#pragma once
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class TriggerManager;

namespace trigger {

// Owns the race's trigger manager and steps it. The manager does not
// exist yet: both steps do nothing.
class Updateable : public vorn::VoUpdateable {
public:
    // The single-threaded half, stepped between frames as "Trigger": runs
    // the trigger manager's sync.
    class SingleThreaded : public vorn::VoUpdateable {
    public:
        explicit SingleThreaded(Updateable& owner) : m_owner(owner) {}
        void update(const double&) override {}

    private:
        [[maybe_unused]] Updateable& m_owner;
    };

    Updateable(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& delayedPool, vorn::VoIAllocPool& unusedPool)
        : m_pool(pool), m_delayedPool(delayedPool), m_singleThreaded(*this) {
        static_cast<void>(unusedPool);
    }

    void update(const double&) override {}
    virtual void reset() {}
    virtual void initialise() {}
    virtual void deinitialise() {}

    SingleThreaded& getSingleThreaded() { return m_singleThreaded; }
    // Null until a track's triggers are loaded.
    TriggerManager* getTriggerManager() const { return m_triggerManager; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoIAllocPool& m_delayedPool;
    SingleThreaded m_singleThreaded;
    TriggerManager* m_triggerManager = nullptr;
};

}  // namespace trigger
}  // namespace voRacing
