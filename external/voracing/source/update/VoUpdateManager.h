#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/parallel/VoCriticalSection.h"
#include "update/VoUpdateable.h"

namespace vorn {

// Steps registered updateables once per frame in ascending priority (equal
// priorities in registration order). An item runs in a frame when it is not
// force-deactivated and both flag words share a bit with its two masks.
//
// Registration is safe from any thread at any time, callbacks included; it
// only queues, and the item joins at the start of the next update. Removal
// while an update walks the items is deferred: the item is neither stepped
// nor touched again and leaves the set when the walk ends.
class VoUpdateManager : public VoUpdateable {
public:
    static constexpr int kRegisterListCapacity = 100;

    struct Item {
        VoUpdateable* updateable = nullptr;
        std::int32_t priority = 0;
        double fixedTimeStep = 0.0;
        double minTimeStep = 0.0;
        std::int32_t maxStepsPerFrame = 0;
        const char* name = nullptr;  // not copied; diagnostics only
        bool hasFixedTimeStep = false;
        bool hasMinTimeStep = false;
        std::int32_t updateMask1 = 0;
        std::int32_t updateMask2 = 0;
        bool useAccumulatedTime = false;
        // Changed under the manager's lock while an update may read them.
        mutable std::atomic<bool> forceDeactivated{false};
        mutable std::atomic<bool> removed{false};

        Item() = default;
        Item(const Item& other);
        Item& operator=(const Item& other);
    };

    struct PrioritizeItems {
        bool operator()(const Item& a, const Item& b) const { return a.priority < b.priority; }
    };

    VoUpdateManager();
    ~VoUpdateManager() override;
    VoUpdateManager(const VoUpdateManager&) = delete;
    VoUpdateManager& operator=(const VoUpdateManager&) = delete;

    // Plain once-per-frame registration.
    void registerUpdateable(VoUpdateable& updateable, int priority, const char* name, int mask1, int mask2);
    void registerUpdateable(VoUpdateable& updateable, int priority, double fixedTimeStep, double minTimeStep,
                            int maxStepsPerFrame, const char* name, int mask1, int mask2, bool useAccumulatedTime);
    // Removes the last active item of the updateable in priority order, or
    // when it has none its newest pending registration; at most one per call.
    void deregisterUpdateable(const VoUpdateable& updateable);
    void setForceDeactivated(const VoUpdateable& updateable, bool on);
    // Moves pending items into the active set; false when none were pending
    // or when an update is walking the set (they then join at the next one).
    bool processRegisterList();

    void update(const double& timeStep) override;

    void setUpdateFlags1(int flags) { m_updateFlags1 = flags; }
    void setUpdateFlags2(int flags) { m_updateFlags2 = flags; }
    int getUpdateFlags1() const { return m_updateFlags1; }
    int getUpdateFlags2() const { return m_updateFlags2; }
    void setMinTimeStepEnabled(bool enabled) { m_minTimeStepEnabled = enabled; }
    bool getMinTimeStepEnabled() const { return m_minTimeStepEnabled; }

    void summarise(int, int);

    // Diagnostics: active items (removals in progress included) and pending ones.
    std::size_t getActiveCount() const;
    std::size_t getPendingCount() const;

private:
    void queue(const Item& item);
    void insertPendingLocked();
    void eraseRemovedLocked();
    bool beginChangeLocked();
    void endChangeLocked();
    bool isActive(const Item& item) const;
    void stepItem(const Item& item, double timeStep);

    // Kept sorted by PrioritizeItems, equal priorities in registration order.
    // A contiguous array walks far faster than tree nodes; it changes only
    // between walks (pending items join at the start of an update, deferred
    // removals leave at its end), so the walk never sees it move.
    std::vector<Item> m_items;
    int m_updateFlags1 = 0;
    int m_updateFlags2 = 0;
    bool m_minTimeStepEnabled = true;
    VoCriticalSection m_lock;
    Item m_registerList[kRegisterListCapacity];
    int m_registerCount = 0;
    // Registrations beyond the fixed list in one frame: kept rather than lost.
    std::vector<Item> m_overflow;
    // Set when a walk starts; removals meanwhile are only marked and
    // counted. The walk takes the lock only to insert or erase items.
    std::atomic<bool> m_walking{false};
    std::atomic<int> m_deferredRemovals{0};
    // Registrations wait in the list; the active set is being changed.
    std::atomic<bool> m_hasPending{false};
    std::atomic<bool> m_changing{false};
};

}  // namespace vorn
