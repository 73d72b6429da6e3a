#pragma once
// Lazily created singletons. Static initialisers run before the porting layer
// is ready, so holders built then only register; the emulation's start-up
// creates every registered object in registration order
// (DelayInitializeAll) and its shut-down destroys them in that same order
// (DestroyAll). A holder built after start-up creates its object at once, and
// any access creates a missing object on the spot.
//
// Registration and the two passes run on the main thread. A holder's first
// access may come from several threads at once: the object pointer is an
// atomic read with acquire order (a plain load on this machine), and only
// creation and destruction take the holder's lock.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <tuple>
#include <utility>

class IStaticVariable {
public:
    IStaticVariable() = default;
    IStaticVariable(const IStaticVariable&) = delete;
    IStaticVariable& operator=(const IStaticVariable&) = delete;
    // Leaves the registry as well, so a pass never reaches a dead holder.
    virtual ~IStaticVariable();

    virtual void Initialize() = 0;  // create the object unless it exists
    virtual void Destroy() = 0;     // destroy the object if it exists

    // True from before the first static initialiser until DelayInitializeAll(true).
    static bool sDelayingInit;

    // Appends a holder to the registry (created on first use).
    static void Push(IStaticVariable* variable);
    // While delaying and when anything registered: Initialize on every
    // holder in registration order, then sDelayingInit = !endDelaying.
    static void DelayInitializeAll(bool endDelaying);
    // Destroy on every registered holder, first registered first, then the
    // registry is freed (holders registered so far are no longer listed).
    static void DestroyAll();

    // Holders registered now, 0 without a registry.
    static std::size_t GetDelayedCount();

private:
    struct DelayedList;
    static DelayedList* sDelayedVariables;
};

// Holder of one T. `Args` are the types of the arguments its factory passes
// to T's constructor (copies kept from the holder's constructor).
template <class T, class... Args>
class CHStaticVariable : public IStaticVariable {
public:
    explicit CHStaticVariable(Args... arguments)
        : mFactory(new Factory{std::tuple<Args...>(std::move(arguments)...)}) {
        if (sDelayingInit)
            Push(this);
        else
            Initialize();
    }

    ~CHStaticVariable() override {
        Destroy();
        delete mFactory;
    }

    void Initialize() override {
        if (mInstance.load(std::memory_order_acquire)) return;
        std::lock_guard<std::recursive_mutex> hold(mLock);
        // Another thread may have built it while this one waited.
        if (mInstance.load(std::memory_order_relaxed) || mBuilding) return;
        void* storage = nullptr;
        // 16-byte alignment, whatever T asks for less.
        constexpr std::size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        if (posix_memalign(&storage, alignment, sizeof(T)) != 0 || !storage) return;
        std::memset(storage, 0, sizeof(T));
        mBuilding = true;
        T* instance = (*mFactory)(storage);
        mBuilding = false;
        mInstance.store(instance, std::memory_order_release);
    }

    void Destroy() override {
        std::lock_guard<std::recursive_mutex> hold(mLock);
        T* instance = mInstance.exchange(nullptr, std::memory_order_acq_rel);
        if (!instance) return;
        instance->~T();
        std::free(static_cast<void*>(instance));
    }

    // Access: creates the object first when there is none (null only when
    // its memory could not be had).
    T* Get() {
        T* instance = mInstance.load(std::memory_order_acquire);
        if (instance) return instance;
        Initialize();
        return mInstance.load(std::memory_order_acquire);
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    // The object without creating it.
    T* Peek() const { return mInstance.load(std::memory_order_acquire); }

private:
    struct Factory {
        std::tuple<Args...> arguments;
        T* operator()(void* storage) const {
            if (!storage) return nullptr;
            return std::apply([storage](const Args&... a) { return ::new (storage) T(a...); }, arguments);
        }
    };

    Factory* mFactory;
    std::atomic<T*> mInstance{nullptr};
    // Recursive: T's constructor may reach its own holder (it then sees the
    // object missing and gets null rather than a deadlock).
    std::recursive_mutex mLock;
    bool mBuilding = false;
};
