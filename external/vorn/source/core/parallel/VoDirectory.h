#pragma once
#include <cstddef>
#include <cstdint>

#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoID.h"
#include "core/parallel/VoIDRepository.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

class VoDirectoryObject;
class VoDirectoryObjectHandle;

// Names -> live objects, for one thread (VoInterThreadDirectory adds a lock).
// Every registration takes a reference on its interned name, so an id stays
// valid as long as the object that received it. Handles are counted and
// listed on their object under the directory's lock; when the object goes,
// its handles resolve to null instead of pointing at freed memory.
class VoDirectory {
public:
    VoDirectory(VoIAllocPool* pool, std::uint32_t tableMemorySize, std::uint32_t stringMemorySize);
    virtual ~VoDirectory();
    VoDirectory(const VoDirectory&) = delete;
    VoDirectory& operator=(const VoDirectory&) = delete;

    // An object registered with a null name is found only with a null id.
    virtual VoDirectoryObject* findObject(const VoID& id);
    // Null for a null name or one never interned; interns nothing.
    virtual VoDirectoryObject* findObject(const char* name);
    // Interns the name; the first object under a name stays registered, a
    // later one is not findable but still gets the id. A name that cannot be
    // stored gives a null id and registers nothing.
    virtual VoID registerObject(VoDirectoryObject* object, const char* name);
    // Removes the object (if registered) and gives back its name reference.
    virtual void unregisterObject(VoDirectoryObject* object);

    // The directory's lock (none here); recursive where there is one.
    virtual void lock() const {}
    virtual void unlock() const {}

    VoIAllocPool* getPool() const { return m_pool; }
    std::uint32_t getObjectCount() const { return m_count; }
    // Interned-name figures (take the lock).
    std::uint32_t getNameCount() const;
    std::uint32_t getNameReferenceCount(const char* name) const;
    std::size_t getNameHeapsFree() const;

private:
    friend class VoDirectoryObject;
    friend class VoDirectoryObjectHandle;

    struct Entry {
        const char* name;
        VoDirectoryObject* object;
    };
    // First entry whose name is not below `name`.
    std::uint32_t lowerBound(const char* name) const;
    bool insert(const char* name, VoDirectoryObject* object);

    // Under the lock: find and count one more handle on the object.
    void attach(VoDirectoryObjectHandle& handle, const VoID* id, const char* name);
    void detach(VoDirectoryObjectHandle& handle);

    VoIAllocPool* m_pool;
    VoIDRepository m_ids;
    Entry* m_entries = nullptr;  // sorted by name (strcmp), null names first
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
};

// Base of objects registered in a directory under a name for their lifetime.
class VoDirectoryObject {
public:
    VoDirectoryObject(VoDirectory* directory, const char* name);
    virtual ~VoDirectoryObject();
    VoDirectoryObject(const VoDirectoryObject&) = delete;
    VoDirectoryObject& operator=(const VoDirectoryObject&) = delete;

    // Changed under the directory's lock; handles call them.
    virtual void addReference();
    virtual void removeReference();

    // Null once the object has left the directory.
    const VoID& getId() const { return m_id; }
    std::int32_t getReferenceCount() const;
    VoDirectory* getDirectory() const { return m_directory; }

protected:
    // Leaves the directory and lets go of the handles. Derived destructors
    // call it first, so no handle reaches a half-destroyed object; later
    // calls do nothing.
    virtual void retire();
    // Under the lock: every remaining handle resolves to null from now on.
    void detachHandles();
    void unregisterOnce();
    // Waits up to the time-out for the count to drop to 0.
    VOerrno waitForNoReferences(std::uint32_t milliseconds) const { return m_noReferences.wait(milliseconds); }

private:
    friend class VoDirectory;
    friend class VoDirectoryObjectHandle;

    // Not virtual: handles on other threads may find the object while its
    // derived parts are still being built.
    void countUp();
    void countDown();

    VoID m_id;
    std::int32_t m_refCount = 0;
    VoDirectory* m_directory;
    VoDirectoryObjectHandle* m_handles = nullptr;
    bool m_unregistered = false;
    // Raised while the count is 0; built before the object can be found.
    VoSignal m_noReferences{false, true};
};

// Refers to a directory object found by id or name and counts as one
// reference on it. Resolves to null when the name was not registered, or
// once the object is gone.
class VoDirectoryObjectHandle {
public:
    VoDirectoryObjectHandle() = default;
    VoDirectoryObjectHandle(VoDirectory& directory, const VoID& id);
    VoDirectoryObjectHandle(VoDirectory& directory, const char* name);
    ~VoDirectoryObjectHandle();
    VoDirectoryObjectHandle(const VoDirectoryObjectHandle&) = delete;
    VoDirectoryObjectHandle& operator=(const VoDirectoryObjectHandle&) = delete;

    VoDirectoryObject* getObject() const;
    bool isNull() const { return getObject() == nullptr; }

private:
    friend class VoDirectory;
    friend class VoDirectoryObject;

    VoDirectory* m_directory = nullptr;
    VoDirectoryObject* m_object = nullptr;
    VoDirectoryObjectHandle* m_prev = nullptr;
    VoDirectoryObjectHandle* m_next = nullptr;
};

// A directory for all threads: every operation under one recursive lock.
class VoInterThreadDirectory : public VoDirectory {
public:
    VoInterThreadDirectory(VoIAllocPool* pool, std::uint32_t tableMemorySize, std::uint32_t stringMemorySize)
        : VoDirectory(pool, tableMemorySize, stringMemorySize) {}

    VoDirectoryObject* findObject(const VoID& id) override;
    VoDirectoryObject* findObject(const char* name) override;
    VoID registerObject(VoDirectoryObject* object, const char* name) override;
    void unregisterObject(VoDirectoryObject* object) override;
    void lock() const override { m_lock.enter(); }
    void unlock() const override { m_lock.leave(); }

    // The process-wide instance, created on first use.
    static VoInterThreadDirectory& getInstance();

private:
    VoCriticalSection m_lock;
};

namespace detail {
// The embedded heap of a static directory, built before the directory.
template <std::uint32_t PoolSize>
struct VoDirectoryStaticPool {
    VoDirectoryStaticPool() : m_heap(m_buffer, PoolSize, VoMemoryHeap::VoHeapInitialiser("unknown", 32)) {}
    alignas(16) unsigned char m_buffer[PoolSize];
    VoMemoryHeap m_heap;
};
}  // namespace detail

// An inter-thread directory whose memory is all inside the object.
template <std::uint32_t PoolSize, std::uint32_t TableSize, std::uint32_t StringSize>
class VoInterThreadDirectoryStatic : private detail::VoDirectoryStaticPool<PoolSize>, public VoInterThreadDirectory {
public:
    VoInterThreadDirectoryStatic()
        : VoInterThreadDirectory(&this->detail::VoDirectoryStaticPool<PoolSize>::m_heap, TableSize, StringSize) {}
};

// Registers in the process-wide directory for its lifetime. Destruction
// waits (up to 5 s, then VO_EDEADLK is recorded) for the handles that other
// threads hold to be released, so those handles keep the object alive.
class VoInterThreadDirectoryObject : public VoDirectoryObject {
public:
    explicit VoInterThreadDirectoryObject(const char* name);
    ~VoInterThreadDirectoryObject() override;

protected:
    void retire() override;

private:
    bool m_retired = false;  // touched only by the destroying thread
};

// A handle in the process-wide directory.
class VoInterThreadDirectoryObjectHandle : public VoDirectoryObjectHandle {
public:
    explicit VoInterThreadDirectoryObjectHandle(const VoID& id)
        : VoDirectoryObjectHandle(VoInterThreadDirectory::getInstance(), id) {}
    explicit VoInterThreadDirectoryObjectHandle(const char* name)
        : VoDirectoryObjectHandle(VoInterThreadDirectory::getInstance(), name) {}
};

}  // namespace vorn
