#pragma once
#include "Tovrash/WinBase.h"
#include "Tovrash/WinTypes.h"

namespace vorn {

// The cheap recursive member lock: no handle, no time-out. It stays where it
// was built (m_cs points into the object).
class VoCriticalSection {
public:
    VoCriticalSection() : m_cs(&m_record) { Tovrash::InitializeCriticalSection(m_cs); }
    ~VoCriticalSection() { Tovrash::DeleteCriticalSection(m_cs); }
    VoCriticalSection(const VoCriticalSection&) = delete;
    VoCriticalSection& operator=(const VoCriticalSection&) = delete;

    void enter() const { Tovrash::EnterCriticalSection(m_cs); }
    void leave() const { Tovrash::LeaveCriticalSection(m_cs); }
    bool tryEnter() const { return Tovrash::TryEnterCriticalSection(m_cs) == TRUE; }

private:
    Tovrash::CRITICAL_SECTION* m_cs;
    Tovrash::CRITICAL_SECTION m_record;
};

// Holds a critical section for a scope.
class VoCriticalSectionLock {
public:
    explicit VoCriticalSectionLock(const VoCriticalSection& cs) : m_cs(cs) { m_cs.enter(); }
    ~VoCriticalSectionLock() { m_cs.leave(); }
    VoCriticalSectionLock(const VoCriticalSectionLock&) = delete;
    VoCriticalSectionLock& operator=(const VoCriticalSectionLock&) = delete;

private:
    const VoCriticalSection& m_cs;
};

}  // namespace vorn
