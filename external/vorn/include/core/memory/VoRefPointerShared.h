#pragma once
// A shared reference to a VoRefCount object. Every count change of one
// target type runs under that type's lock, garbageCollect included.

#include <new>

#include "core/kernel/VoRefCount.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

template <class T>
class VoRefPointerShared {
public:
    VoRefPointerShared() = default;
    VoRefPointerShared(T* target) : m_target(nullptr) { assign(target); }
    VoRefPointerShared(const VoRefPointerShared& other) : m_target(nullptr) {
        VoCriticalSectionLock lock(criticalSection());
        m_target = other.m_target;
        if (m_target) m_target->refCountAdd();
    }
    ~VoRefPointerShared() {
        VoCriticalSectionLock lock(criticalSection());
        T* target = m_target;
        m_target = nullptr;
        if (target && target->refCountSubtract() == 1) target->garbageCollect();
    }

    VoRefPointerShared& operator=(const VoRefPointerShared& other) { return assign(other.m_target); }
    VoRefPointerShared& operator=(T* target) { return assign(target); }

    T* get() const { return m_target; }
    T* operator->() const { return m_target; }
    T& operator*() const { return *m_target; }
    explicit operator bool() const { return m_target != nullptr; }
    bool operator==(const VoRefPointerShared& other) const { return m_target == other.m_target; }

    // The lock of this target type, built on first use and never destroyed,
    // so that pointers in static storage can still release at exit.
    static VoCriticalSection& criticalSection() {
        alignas(VoCriticalSection) static unsigned char storage[sizeof(VoCriticalSection)];
        static VoCriticalSection* m_criticalSection = new (storage) VoCriticalSection;
        return *m_criticalSection;
    }

private:
    VoRefPointerShared& assign(T* target) {
        VoCriticalSectionLock lock(criticalSection());
        T* old = m_target;
        m_target = target;
        if (old != target) {
            // The new target is counted before the old one may collect: the
            // old object may be what kept the new one alive (p = p->next).
            if (target) target->refCountAdd();
            if (old && old->refCountSubtract() == 1) old->garbageCollect();
        }
        return *this;
    }

    T* m_target = nullptr;
};

}  // namespace vorn
