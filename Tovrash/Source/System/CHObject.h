#pragma once
// Base of every object behind an emulated Win32 handle. A handle is the
// address of its CHObject; the process keeps the set of live objects so that
// a stale or foreign handle is refused instead of being followed.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "Dizi/NString.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

enum HandleType : std::int32_t {
    kHandleBitmap = 0,
    kHandleBrush = 1,
    kHandleCryptHash = 2,
    kHandleCryptProv = 3,
    kHandleCursor = 5,
    kHandleDeviceContext = 6,
    kHandleEvent = 7,
    kHandleFile = 8,
    kHandleFont = 10,
    kHandleGlobal = 11,
    kHandleHook = 13,
    kHandleIcon = 14,
    kHandleModule = 17,
    kHandleMutex = 18,
    kHandlePalette = 20,
    kHandlePen = 21,
    kHandleRegion = 24,
    kHandleResource = 25,
    kHandleSemaphore = 26,
    kHandleThread = 27,
    kHandleWindow = 28,
    kHandleWindowClass = 29,
};

class CHObject {
public:
    CHObject(HandleType type, const NString& name);
    virtual ~CHObject();
    CHObject(const CHObject&) = delete;
    CHObject& operator=(const CHObject&) = delete;

    // Constructs an object and makes it reachable as a handle (and by name)
    // only once it is fully built.
    template <typename T, typename... Args>
    static T* New(Args&&... args) {
        T* object = new T(std::forward<Args>(args)...);
        object->Publish();
        return object;
    }

    void Retain() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one unpublishes and deletes the object.
    void Release();
    std::int32_t GetRetainCount() const { return mRefCount.load(std::memory_order_relaxed); }

    HandleType GetType() const { return mType; }
    NString GetName() const { return mName; }
    bool IsReleasable() const { return mReleasable.load(std::memory_order_relaxed); }
    void SetReleasable(bool releasable) { mReleasable.store(releasable, std::memory_order_relaxed); }
    HANDLE GetHandle() { return static_cast<CHObject*>(this); }

    // Enters the object in the live set and, when named, in the name registry
    // (replacing an entry of the same type and name). New() does this.
    void Publish();

    // The object published under {type, name}, or null; no reference taken.
    static CHObject* FindByName(HandleType type, const NString& name);
    // The same with one reference taken, so the result cannot vanish under
    // the caller.
    static CHObject* RetainByName(HandleType type, const NString& name);

    // Whether `pointer` is a live handle object.
    static bool IsObject(const void* pointer);

    // The live object behind a handle with one reference taken, or null for
    // null, INVALID_HANDLE_VALUE, stale and foreign values.
    static CHObject* RetainHandle(const void* handle);
    // Calls `read(object, context)` for the live object behind a handle while
    // the registry keeps it from going, without taking a reference: for short
    // reads of fields fixed at creation. False when there is no such object.
    static bool ReadHandle(const void* handle, void (*read)(const CHObject& object, void* context), void* context);

    // Grows each time a window leaves the live set: what a caller read of a
    // window's fixed fields stays true while the count stays the same.
    static std::uint64_t GetWindowsEndedCount();

    // Held while a caller looks a name up and creates the object when it is
    // missing, so that two creators of one name get one object. Recursive.
    static std::recursive_mutex& GetNameLock();

protected:
    // A reference unless the last one has already gone.
    bool TryRetain();

private:
    void Unpublish();

    std::atomic<std::int32_t> mRefCount{1};
    HandleType mType;
    NString mName;
    std::atomic<bool> mReleasable{true};
    bool mPublished = false;
};

// Scoped reference on a handle object.
template <typename T>
class CHRef {
public:
    CHRef() = default;
    explicit CHRef(T* adopted) : mObject(adopted) {}
    ~CHRef() {
        if (mObject) mObject->Release();
    }
    CHRef(const CHRef&) = delete;
    CHRef& operator=(const CHRef&) = delete;
    CHRef(CHRef&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
    T* get() const { return mObject; }
    T* operator->() const { return mObject; }
    explicit operator bool() const { return mObject != nullptr; }
    T* release() { return std::exchange(mObject, nullptr); }

private:
    T* mObject = nullptr;
};

}  // namespace Tovrash
