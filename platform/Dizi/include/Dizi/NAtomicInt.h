#pragma once
#include <atomic>
#include <cstdint>

// A 32-bit integer with atomic operations; the arithmetic ones return the new value.
class NAtomicInt {
public:
    NAtomicInt(std::int32_t value = 0) : mValue(value) {}
    NAtomicInt(const NAtomicInt& other) : mValue(other.GetValue()) {}
    NAtomicInt& operator=(const NAtomicInt& other) {
        SetValue(other.GetValue());
        return *this;
    }

    std::int32_t GetValue() const { return mValue.load(); }
    void SetValue(std::int32_t value) { mValue.store(value); }

    std::int32_t Increment(std::int32_t delta = 1) { return mValue.fetch_add(delta) + delta; }
    std::int32_t Decrement(std::int32_t delta = 1) { return mValue.fetch_sub(delta) - delta; }
    // Sets `newValue` if the value is `oldValue`; true when it did.
    bool CompareAndSet(std::int32_t oldValue, std::int32_t newValue) {
        return mValue.compare_exchange_strong(oldValue, newValue);
    }
    std::int32_t Exchange(std::int32_t value) { return mValue.exchange(value); }

    operator std::int32_t() const { return GetValue(); }
    std::int32_t operator++() { return Increment(); }
    std::int32_t operator--() { return Decrement(); }

private:
    std::atomic<std::int32_t> mValue;
};
