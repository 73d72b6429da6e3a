#pragma once
#include <sched.h>

#include <atomic>

#include "Dizi/NUncopyable.h"

// A lock for very short sections; not recursive. Waiters yield the processor.
class NSpinLock : public NUncopyable {
public:
    bool TryLock() { return !mFlag.test_and_set(std::memory_order_acquire); }
    void Lock() {
        while (mFlag.test_and_set(std::memory_order_acquire)) {
            while (mFlag.test(std::memory_order_relaxed)) sched_yield();
        }
    }
    void Unlock() { mFlag.clear(std::memory_order_release); }

private:
    std::atomic_flag mFlag;  // clear from construction (C++20)
};

// Holds an NSpinLock for its scope.
class NSpinLockHold : public NUncopyable {
public:
    explicit NSpinLockHold(NSpinLock& lock) : mLock(lock) { mLock.Lock(); }
    ~NSpinLockHold() { mLock.Unlock(); }

private:
    NSpinLock& mLock;
};
