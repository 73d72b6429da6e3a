#include "update/VoUpdateManager.h"

#include <algorithm>
#include <climits>

namespace vorn {

VoUpdateManager::Item::Item(const Item& other) { *this = other; }

VoUpdateManager::Item& VoUpdateManager::Item::operator=(const Item& other) {
    updateable = other.updateable;
    priority = other.priority;
    fixedTimeStep = other.fixedTimeStep;
    minTimeStep = other.minTimeStep;
    maxStepsPerFrame = other.maxStepsPerFrame;
    name = other.name;
    hasFixedTimeStep = other.hasFixedTimeStep;
    hasMinTimeStep = other.hasMinTimeStep;
    updateMask1 = other.updateMask1;
    updateMask2 = other.updateMask2;
    useAccumulatedTime = other.useAccumulatedTime;
    forceDeactivated.store(other.forceDeactivated.load(std::memory_order_relaxed), std::memory_order_relaxed);
    removed.store(other.removed.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

VoUpdateManager::VoUpdateManager() = default;

// Items are freed without calling their updateables.
VoUpdateManager::~VoUpdateManager() = default;

void VoUpdateManager::registerUpdateable(VoUpdateable& updateable, int priority, const char* name, int mask1,
                                         int mask2) {
    Item item;
    item.updateable = &updateable;
    item.priority = priority;
    item.fixedTimeStep = 0.0;
    item.minTimeStep = 1.0;
    item.maxStepsPerFrame = 1;
    item.name = name;
    item.updateMask1 = mask1;
    item.updateMask2 = mask2;
    queue(item);
}

void VoUpdateManager::registerUpdateable(VoUpdateable& updateable, int priority, double fixedTimeStep,
                                         double minTimeStep, int maxStepsPerFrame, const char* name, int mask1,
                                         int mask2, bool useAccumulatedTime) {
    Item item;
    item.updateable = &updateable;
    item.priority = priority;
    item.fixedTimeStep = fixedTimeStep;
    item.minTimeStep = minTimeStep;
    item.maxStepsPerFrame = maxStepsPerFrame;
    item.name = name;
    item.hasFixedTimeStep = fixedTimeStep > 0.0;
    item.hasMinTimeStep = minTimeStep > 0.0;
    item.updateMask1 = mask1;
    item.updateMask2 = mask2;
    item.useAccumulatedTime = useAccumulatedTime;
    queue(item);
}

void VoUpdateManager::queue(const Item& item) {
    VoCriticalSectionLock hold(m_lock);
    if (m_registerCount < kRegisterListCapacity) {
        m_registerList[m_registerCount++] = item;
    } else {
        // A burst of registrations in one frame must not lose any of them.
        m_overflow.push_back(item);
    }
    m_hasPending.store(true, std::memory_order_release);
}

void VoUpdateManager::deregisterUpdateable(const VoUpdateable& updateable) {
    VoCriticalSectionLock hold(m_lock);
    for (auto it = m_items.end(); it != m_items.begin();) {
        --it;
        if (it->updateable != &updateable || it->removed.load(std::memory_order_relaxed)) continue;
        if (beginChangeLocked()) {
            m_items.erase(it);
        } else {
            it->removed.store(true, std::memory_order_release);
            m_deferredRemovals.fetch_add(1, std::memory_order_release);
        }
        endChangeLocked();
        return;
    }
    // Not active yet: drop the newest pending registration, or an object that
    // registers and goes away within one frame would be called after its end.
    for (auto it = m_overflow.end(); it != m_overflow.begin();) {
        --it;
        if (it->updateable == &updateable) {
            m_overflow.erase(it);
            return;
        }
    }
    for (int i = m_registerCount - 1; i >= 0; --i) {
        if (m_registerList[i].updateable != &updateable) continue;
        for (int j = i + 1; j < m_registerCount; ++j) m_registerList[j - 1] = m_registerList[j];
        --m_registerCount;
        // Keep the spill behind a full list, in registration order.
        if (!m_overflow.empty()) {
            m_registerList[m_registerCount++] = m_overflow.front();
            m_overflow.erase(m_overflow.begin());
        }
        return;
    }
}

void VoUpdateManager::setForceDeactivated(const VoUpdateable& updateable, bool on) {
    VoCriticalSectionLock hold(m_lock);
    for (const Item& item : m_items) {
        if (item.updateable == &updateable) item.forceDeactivated.store(on, std::memory_order_relaxed);
    }
}

void VoUpdateManager::insertPendingLocked() {
    if (m_registerCount == 0 && m_overflow.empty()) return;
    const std::size_t oldSize = m_items.size();
    m_items.insert(m_items.end(), m_registerList, m_registerList + m_registerCount);
    m_items.insert(m_items.end(), m_overflow.begin(), m_overflow.end());
    // Stable throughout: a new item goes after all items of its priority.
    const auto middle = m_items.begin() + static_cast<std::ptrdiff_t>(oldSize);
    std::stable_sort(middle, m_items.end(), PrioritizeItems());
    std::inplace_merge(m_items.begin(), middle, m_items.end(), PrioritizeItems());
    m_registerCount = 0;
    m_overflow.clear();
    m_hasPending.store(false, std::memory_order_relaxed);
}

bool VoUpdateManager::processRegisterList() {
    VoCriticalSectionLock hold(m_lock);
    // Inserting while a walk is in progress would race it; the items wait.
    const bool any = beginChangeLocked() && (m_registerCount != 0 || !m_overflow.empty());
    if (any) insertPendingLocked();
    endChangeLocked();
    return any;
}

// The walk may start without the lock (see update), so a change to the set
// is announced first and then checked against a walk; with both sides in
// sequential order at least one of them sees the other.
bool VoUpdateManager::beginChangeLocked() {
    m_changing.store(true, std::memory_order_seq_cst);
    return !m_walking.load(std::memory_order_seq_cst);
}

void VoUpdateManager::endChangeLocked() { m_changing.store(false, std::memory_order_release); }

bool VoUpdateManager::isActive(const Item& item) const {
    return !item.forceDeactivated.load(std::memory_order_relaxed) && (m_updateFlags1 & item.updateMask1) != 0 &&
           (m_updateFlags2 & item.updateMask2) != 0;
}

void VoUpdateManager::stepItem(const Item& item, double dt) {
    VoUpdateable& u = *item.updateable;
    if (!item.hasFixedTimeStep && !item.hasMinTimeStep) {
        u.update(dt);
        return;
    }
    if (!item.useAccumulatedTime) {
        double remaining = dt;
        // Without a positive fixed step there are no whole steps to take;
        // looping on one would never end.
        if (item.fixedTimeStep > 0.0) {
            const double fixedStep = item.fixedTimeStep;
            while (remaining >= fixedStep) {
                if (item.removed.load(std::memory_order_acquire)) return;
                u.update(fixedStep);
                remaining -= fixedStep;
            }
        }
        if (remaining > 0.0 && !item.removed.load(std::memory_order_acquire)) u.update(remaining);
        return;
    }

    // Accumulating mode, in single precision.
    const float total = static_cast<float>(static_cast<double>(u.getAccumulatedTimeStep()) + dt);
    const float rate = item.fixedTimeStep != 0.0 ? 1.0f / static_cast<float>(item.fixedTimeStep) : 0.0f;
    const float totalRate = 1.0f / total;
    int count;
    float step;
    if (item.hasFixedTimeStep && totalRate < rate) {
        const float n = rate / totalRate;
        // A count that does not fit 32 bits is no count at all.
        count = n < 2147483648.0f ? static_cast<int>(n) : INT_MIN;
        if (count != INT_MIN && static_cast<float>(count) < n) ++count;
        if (item.maxStepsPerFrame > 0 && count > item.maxStepsPerFrame) count = item.maxStepsPerFrame;
        u.setAccumulatedTimeStep(0.0f);
        if (count < 1) {
            u.setSkippingCurrentFrame(true);
            return;
        }
        step = 1.0f / (totalRate * static_cast<float>(count));
    } else {
        count = 1;
        step = 1.0f / totalRate;
        if (item.hasMinTimeStep && m_minTimeStepEnabled && u.allowMinTimeStep()) {
            if (u.allowUpdateOnZeroTimestep() && dt == 0.0) {
                // stepped with the accumulated time left as it is
            } else if (static_cast<double>(total) >= item.minTimeStep) {
                u.setAccumulatedTimeStep(0.0f);
            } else {
                u.setAccumulatedTimeStep(total);
                u.setSkippingCurrentFrame(true);
                return;
            }
        }
    }

    const float frameStep = static_cast<float>(dt);
    u.setNumTimesToUpdate(*this, static_cast<unsigned int>(count));
    u.lastTimeUpdateThisFrame(false, frameStep);
    const double wideStep = step;
    for (int i = 0; i < count; ++i) {
        // A removal from inside an earlier call ends this item's frame.
        if (item.removed.load(std::memory_order_acquire)) return;
        if (i == count - 1) u.lastTimeUpdateThisFrame(true, frameStep);
        if (item.removed.load(std::memory_order_acquire)) return;
        u.update(wideStep);
    }
}

void VoUpdateManager::eraseRemovedLocked() {
    if (m_deferredRemovals.load(std::memory_order_relaxed) == 0) return;
    m_items.erase(std::remove_if(m_items.begin(), m_items.end(),
                                 [](const Item& item) { return item.removed.load(std::memory_order_relaxed); }),
                  m_items.end());
    m_deferredRemovals.store(0, std::memory_order_relaxed);
}

void VoUpdateManager::update(const double& timeStep) {
    const double dt = timeStep;
    // A manager is walked by one update at a time; a nested call on the same
    // manager would trip over its own walk.
    if (m_hasPending.load(std::memory_order_acquire) || m_deferredRemovals.load(std::memory_order_acquire) != 0) {
        VoCriticalSectionLock hold(m_lock);
        if (m_walking.exchange(true, std::memory_order_seq_cst)) return;
        eraseRemovedLocked();
        insertPendingLocked();
    } else {
        // Nothing to insert or erase, so no lock: a change to the set begun
        // before the walk is waited for, one begun after it sees the walk.
        if (m_walking.exchange(true, std::memory_order_seq_cst)) return;
        if (m_changing.load(std::memory_order_seq_cst)) {
            VoCriticalSectionLock wait(m_lock);
        }
    }

    // The set does not move during the walk (see above), so plain indices
    // stay valid while callbacks run.
    const Item* const items = m_items.data();
    const std::size_t count = m_items.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        if (item.removed.load(std::memory_order_acquire)) continue;
        VoUpdateable& u = *item.updateable;
        u.setSkippingCurrentFrame(false);
        if (!isActive(item)) continue;
        if (!item.hasFixedTimeStep && !item.hasMinTimeStep) {
            u.update(dt);
        } else {
            stepItem(item, dt);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Item& item = items[i];
        if (item.removed.load(std::memory_order_acquire)) continue;
        if (isActive(item)) item.updateable->postUpdate();
    }

    // With no removal during the walk there is nothing to tidy, so the walk
    // ends without the lock. A removal racing this store is only marked; the
    // next update clears it under the lock before walking.
    if (m_deferredRemovals.load(std::memory_order_acquire) == 0) {
        m_walking.store(false, std::memory_order_release);
        return;
    }
    VoCriticalSectionLock hold(m_lock);
    eraseRemovedLocked();
    m_walking.store(false, std::memory_order_release);
}

void VoUpdateManager::summarise(int, int) {
    VoCriticalSectionLock hold(m_lock);
    std::size_t visited = 0;
    for (const Item& item : m_items) {
        if (item.updateable) ++visited;
    }
    (void)visited;
}

std::size_t VoUpdateManager::getActiveCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_items.size();
}

std::size_t VoUpdateManager::getPendingCount() const {
    VoCriticalSectionLock hold(m_lock);
    return static_cast<std::size_t>(m_registerCount) + m_overflow.size();
}

}  // namespace vorn
