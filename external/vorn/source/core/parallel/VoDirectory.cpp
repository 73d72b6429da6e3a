#include "core/parallel/VoDirectory.h"

#include <cstring>

#include "core/kernel/VoSingleton.h"

namespace vorn {

namespace {

constexpr std::uint32_t c_firstCapacity = 8;
constexpr std::uint32_t c_handlePatienceMs = 5000;

// Null names sort before every text.
int compareNames(const char* a, const char* b) {
    if (!a || !b) return (a != nullptr) - (b != nullptr);
    return std::strcmp(a, b);
}

class DirectoryLock {
public:
    explicit DirectoryLock(const VoDirectory& directory) : m_directory(directory) { m_directory.lock(); }
    ~DirectoryLock() { m_directory.unlock(); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    const VoDirectory& m_directory;
};

using ProcessDirectory = VoInterThreadDirectoryStatic<92160, 16384, 32768>;

}  // namespace

// ---- directory --------------------------------------------------------------------

VoDirectory::VoDirectory(VoIAllocPool* pool, std::uint32_t tableMemorySize, std::uint32_t stringMemorySize)
    : m_pool(pool), m_ids(pool, tableMemorySize, stringMemorySize) {}

VoDirectory::~VoDirectory() {
    if (m_entries && m_pool) m_pool->deallocate(m_entries);
    m_entries = nullptr;
    m_count = m_capacity = 0;
}

std::uint32_t VoDirectory::lowerBound(const char* name) const {
    std::uint32_t first = 0;
    std::uint32_t count = m_count;
    while (count > 0) {
        const std::uint32_t half = count / 2;
        if (compareNames(m_entries[first + half].name, name) < 0) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

bool VoDirectory::insert(const char* name, VoDirectoryObject* object) {
    const std::uint32_t at = lowerBound(name);
    if (at < m_count && compareNames(m_entries[at].name, name) == 0) return false;  // the first one stays
    if (m_count == m_capacity) {
        if (!m_pool) return false;
        const std::uint32_t capacity = m_capacity ? m_capacity * 2 : c_firstCapacity;
        auto* entries = static_cast<Entry*>(m_pool->allocate(sizeof(Entry) * capacity, alignof(Entry)));
        if (!entries) return false;
        if (m_count) std::memcpy(entries, m_entries, sizeof(Entry) * m_count);
        if (m_entries) m_pool->deallocate(m_entries);
        m_entries = entries;
        m_capacity = capacity;
    }
    std::memmove(m_entries + at + 1, m_entries + at, sizeof(Entry) * (m_count - at));
    m_entries[at] = Entry{name, object};
    ++m_count;
    return true;
}

VoDirectoryObject* VoDirectory::findObject(const VoID& id) {
    const std::uint32_t at = lowerBound(id.getCStr());
    if (at < m_count && compareNames(m_entries[at].name, id.getCStr()) == 0) return m_entries[at].object;
    return nullptr;
}

VoDirectoryObject* VoDirectory::findObject(const char* name) {
    if (!name) return nullptr;
    const char* stored = m_ids.find(name);
    if (!stored) return nullptr;
    return findObject(VoID(stored));
}

VoID VoDirectory::registerObject(VoDirectoryObject* object, const char* name) {
    const char* stored = nullptr;
    if (name) {
        stored = m_ids.intern(name);
        if (!stored) return VoID();  // no room for the name: not registered
    }
    insert(stored, object);
    return VoID(stored);
}

void VoDirectory::unregisterObject(VoDirectoryObject* object) {
    if (!object) return;
    const char* name = object->m_id.getCStr();
    const std::uint32_t at = lowerBound(name);
    // Only the object itself: a later object under the same name was never
    // in the map.
    if (at < m_count && compareNames(m_entries[at].name, name) == 0 && m_entries[at].object == object) {
        std::memmove(m_entries + at, m_entries + at + 1, sizeof(Entry) * (m_count - at - 1));
        --m_count;
    }
    if (name) m_ids.unregisterName(name);
    object->m_id = VoID();
}

std::uint32_t VoDirectory::getNameCount() const {
    DirectoryLock lock(*this);
    return m_ids.getCount();
}

std::uint32_t VoDirectory::getNameReferenceCount(const char* name) const {
    DirectoryLock lock(*this);
    return m_ids.getReferenceCount(name);
}

std::size_t VoDirectory::getNameHeapsFree() const {
    DirectoryLock lock(*this);
    return m_ids.getTableHeapFree() + m_ids.getStringHeapFree();
}

void VoDirectory::attach(VoDirectoryObjectHandle& handle, const VoID* id, const char* name) {
    DirectoryLock lock(*this);
    handle.m_directory = this;
    VoDirectoryObject* object = id ? findObject(*id) : findObject(name);
    if (!object) return;
    // Found and counted in one hold of the lock: the object cannot leave
    // in between.
    object->countUp();
    handle.m_object = object;
    handle.m_prev = nullptr;
    handle.m_next = object->m_handles;
    if (object->m_handles) object->m_handles->m_prev = &handle;
    object->m_handles = &handle;
}

void VoDirectory::detach(VoDirectoryObjectHandle& handle) {
    DirectoryLock lock(*this);
    VoDirectoryObject* object = handle.m_object;
    if (!object) return;
    if (handle.m_prev)
        handle.m_prev->m_next = handle.m_next;
    else
        object->m_handles = handle.m_next;
    if (handle.m_next) handle.m_next->m_prev = handle.m_prev;
    handle.m_object = nullptr;
    handle.m_prev = handle.m_next = nullptr;
    object->countDown();
}

// ---- objects ----------------------------------------------------------------------

VoDirectoryObject::VoDirectoryObject(VoDirectory* directory, const char* name) : m_directory(directory) {
    if (m_directory) m_id = m_directory->registerObject(this, name);
}

VoDirectoryObject::~VoDirectoryObject() { VoDirectoryObject::retire(); }

void VoDirectoryObject::countUp() {
    if (m_refCount++ == 0) m_noReferences.reset();
}

void VoDirectoryObject::countDown() {
    if (--m_refCount == 0) m_noReferences.raise();
}

void VoDirectoryObject::addReference() {
    if (!m_directory) return countUp();
    DirectoryLock lock(*m_directory);
    countUp();
}

void VoDirectoryObject::removeReference() {
    if (!m_directory) return countDown();
    DirectoryLock lock(*m_directory);
    countDown();
}

std::int32_t VoDirectoryObject::getReferenceCount() const {
    if (!m_directory) return m_refCount;
    DirectoryLock lock(*m_directory);
    return m_refCount;
}

void VoDirectoryObject::unregisterOnce() {
    if (!m_directory) return;
    DirectoryLock lock(*m_directory);
    if (m_unregistered) return;
    m_unregistered = true;
    m_directory->unregisterObject(this);
}

void VoDirectoryObject::detachHandles() {
    if (!m_directory) return;
    DirectoryLock lock(*m_directory);
    for (VoDirectoryObjectHandle* handle = m_handles; handle;) {
        VoDirectoryObjectHandle* next = handle->m_next;
        handle->m_object = nullptr;
        handle->m_prev = handle->m_next = nullptr;
        countDown();
        handle = next;
    }
    m_handles = nullptr;
}

void VoDirectoryObject::retire() {
    unregisterOnce();
    detachHandles();
}

// ---- handles ----------------------------------------------------------------------

VoDirectoryObjectHandle::VoDirectoryObjectHandle(VoDirectory& directory, const VoID& id) {
    directory.attach(*this, &id, nullptr);
}

VoDirectoryObjectHandle::VoDirectoryObjectHandle(VoDirectory& directory, const char* name) {
    directory.attach(*this, nullptr, name);
}

VoDirectoryObjectHandle::~VoDirectoryObjectHandle() {
    if (m_directory) m_directory->detach(*this);
}

VoDirectoryObject* VoDirectoryObjectHandle::getObject() const {
    if (!m_directory) return nullptr;
    DirectoryLock lock(*m_directory);
    return m_object;
}

// ---- inter-thread directory -----------------------------------------------------------

VoDirectoryObject* VoInterThreadDirectory::findObject(const VoID& id) {
    VoCriticalSectionLock lock(m_lock);
    return VoDirectory::findObject(id);
}

VoDirectoryObject* VoInterThreadDirectory::findObject(const char* name) {
    VoCriticalSectionLock lock(m_lock);
    return VoDirectory::findObject(name);
}

VoID VoInterThreadDirectory::registerObject(VoDirectoryObject* object, const char* name) {
    VoCriticalSectionLock lock(m_lock);
    return VoDirectory::registerObject(object, name);
}

void VoInterThreadDirectory::unregisterObject(VoDirectoryObject* object) {
    VoCriticalSectionLock lock(m_lock);
    VoDirectory::unregisterObject(object);
}

VoInterThreadDirectory& VoInterThreadDirectory::getInstance() {
    // The holder itself is not safe against racing first accesses.
    static VoCriticalSection s_guard;
    VoCriticalSectionLock lock(s_guard);
    return VoSingleton<ProcessDirectory>::it();
}

VoInterThreadDirectoryObject::VoInterThreadDirectoryObject(const char* name)
    : VoDirectoryObject(&VoInterThreadDirectory::getInstance(), name) {}

VoInterThreadDirectoryObject::~VoInterThreadDirectoryObject() { VoInterThreadDirectoryObject::retire(); }

void VoInterThreadDirectoryObject::retire() {
    if (m_retired) return;  // the derived destructor did it already
    m_retired = true;
    // No new handle can find the object from here on.
    unregisterOnce();
    if (waitForNoReferences(c_handlePatienceMs) == VO_ETIMEDOUT) {
        // A handle held for good (or by the thread destroying the object):
        // record it and cut the handles loose rather than hang.
        voErrnoSilent(VO_EDEADLK);
    }
    detachHandles();
}

}  // namespace vorn
