#pragma once
#include <atomic>

#include "Dizi/NUncopyable.h"

// Reference-counted object: one reference from construction; the last Release
// deletes it.
class NRefCounted : public NUncopyable {
public:
    NRefCounted() = default;

    void Retain() const { mCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const {
        if (mCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int GetRetainCount() const { return mCount.load(std::memory_order_relaxed); }

protected:
    virtual ~NRefCounted() = default;

private:
    mutable std::atomic<int> mCount{1};
};
