#pragma once
#include <pthread.h>

#include <cstdlib>
#include <utility>

#include "Dizi/NUncopyable.h"

// A value per thread and per object. Each thread's value is made on its first
// Get and destroyed when that thread ends (or, for the destroying thread, with
// the object). Destroy the object only after the other threads that used it
// have ended: their values are then already gone.
template <typename T>
class NThreadLocal : public NUncopyable {
public:
    NThreadLocal() {
        if (pthread_key_create(&mKey, &Destroy) != 0) std::abort();
    }
    ~NThreadLocal() {
        Destroy(pthread_getspecific(mKey));
        pthread_key_delete(mKey);
    }

    // The calling thread's value, value-initialised on first use.
    T& Get() {
        void* value = pthread_getspecific(mKey);
        if (value == nullptr) {
            value = new T();
            pthread_setspecific(mKey, value);
        }
        return *static_cast<T*>(value);
    }

    void Set(T value) { Get() = std::move(value); }

    // Whether the calling thread has made its value yet.
    bool HasValue() const { return pthread_getspecific(mKey) != nullptr; }

    T* operator->() { return &Get(); }
    T& operator*() { return Get(); }

private:
    static void Destroy(void* value) { delete static_cast<T*>(value); }

    pthread_key_t mKey{};
};
