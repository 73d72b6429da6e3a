#include "core/storage/VoStorageManager.h"

#include <cstring>
#include <new>

namespace vorn {

namespace {

bool holdsAny(const char* text, const char* set) { return std::strpbrk(text, set) != nullptr; }

}  // namespace

VoStorageManager::VoStorageManager(VoIAllocPool& pool, bool checkAlignment)
    : m_pool(pool), m_currentDirectory("/"), m_checkAlignment(checkAlignment) {}

VoStorageManager::~VoStorageManager() {
    while (m_lastMount) {
        Mount* mount = m_lastMount;
        m_lastMount = mount->prev;
        mount->device->~VoStorageDevice();
        if (mount->devicePool) mount->devicePool->deallocate(mount->device);
        mount->~Mount();
        m_pool.deallocate(mount);
    }
}

VOerrno VoStorageManager::fullPath(const char* path, Path& out, bool wildcards) const {
    if (!path || !*path) return VO_EINVAL;
    if (!wildcards) {
        if (holdsAny(path, "(<>\\|:?*)!")) return VO_EINVAL;
    } else {
        if (holdsAny(path, "(<>|:)")) return VO_EINVAL;
        if (const char* wild = std::strpbrk(path, "?*!\\"); wild && std::strchr(wild, '/')) return VO_EINVAL;
    }
    Path built;
    if (path[0] != '/') built = m_currentDirectory.c_str();
    built.append(path);  // cut at the capacity
    if (!std::strchr(built.c_str(), '.')) {
        out = built;
        return VO_EOK;
    }
    // Components of the path, "." dropped and ".." taking its predecessor.
    const char* components[kPathCapacity];
    std::size_t lengths[kPathCapacity];
    std::size_t count = 0;
    const char* cursor = built.c_str();
    while (*cursor) {
        while (*cursor == '/') ++cursor;
        if (!*cursor) break;
        const char* end = std::strchr(cursor, '/');
        const std::size_t length = end ? std::size_t(end - cursor) : std::strlen(cursor);
        if (length == 1 && cursor[0] == '.') {
        } else if (length == 2 && cursor[0] == '.' && cursor[1] == '.') {
            if (count == 0) return VO_EINVAL;
            --count;
        } else {
            components[count] = cursor;
            lengths[count] = length;
            ++count;
        }
        cursor += length;
    }
    char result[kPathCapacity] = "/";
    std::size_t used = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) result[used++] = '/';
        std::memcpy(result + used, components[i], lengths[i]);  // never longer than the input
        used += lengths[i];
    }
    result[used] = 0;
    out = result;
    return VO_EOK;
}

VoStorageManager::Mount* VoStorageManager::findMount(Mount* after, const char* path, Path& out, bool wildcards) const {
    Path full;
    out = "";
    if (fullPath(path, full, wildcards) != VO_EOK) return nullptr;
    for (Mount* mount = after ? after->prev : m_lastMount; mount; mount = mount->prev) {
        const std::size_t length = std::strlen(mount->path.c_str());
        if (std::strncmp(full.c_str(), mount->path.c_str(), length) == 0) {
            out = full.c_str() + length;
            return mount;
        }
    }
    return nullptr;
}

VOerrno VoStorageManager::mount(const char* path, const VoStorageDeviceParams& params, bool writable, bool layered,
                                const Mount*& out, std::uint32_t) {
    const char* deviceName = params.getDeviceName();
    if (layered) {
        VoStorageDeviceRegister* entry = deviceName ? VoStorageDeviceRegister::find(deviceName) : nullptr;
        if (!entry || !entry->allowsNesting()) return VO_EINVAL;
    }
    VoCriticalSectionLock hold(m_lock);
    if (m_mountCount >= kMountLimit) return VO_ENOMEM;
    if (!path || !deviceName || !*path) return VO_EINVAL;
    if (std::strlen(path) >= kPathCapacity) return VO_ENAMETOOLONG;
    if (layered) {
        bool based = false;
        for (Mount* mount = m_firstMount; mount && !based; mount = mount->next)
            based = std::strncmp(path, mount->path.c_str(), std::strlen(mount->path.c_str())) == 0;
        if (!based) return VO_EINVAL;
    }
    void* memory = m_pool.allocate(sizeof(Mount), alignof(Mount));
    if (!memory) return VO_EDOOFUS;
    Mount* record = new (memory) Mount;
    auto giveBack = [&](VOerrno error) {
        record->~Mount();
        m_pool.deallocate(record);
        return error;
    };
    if (VOerrno error = fullPath(path, record->path, false)) return giveBack(error);
    if (!voStrEndsWith(record->path.c_str(), "/")) record->path.append("/");
    record->devicePool = params.pool;
    record->writable = writable;
    record->layered = layered;
    VoStorageDeviceRegister* entry = VoStorageDeviceRegister::find(deviceName);
    record->device = entry ? entry->deviceCreateImp(params) : nullptr;
    if (!record->device) return giveBack(VO_EPERM);
    record->prev = m_lastMount;
    if (m_lastMount) m_lastMount->next = record;
    else m_firstMount = record;
    m_lastMount = record;
    ++m_mountCount;
    out = record;
    return VO_EOK;
}

VOerrno VoStorageManager::unmount(const Mount* target, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Mount* found = m_firstMount;
    while (found && found != target) found = found->next;
    if (!found) return VO_EINVAL;
    // A layered mount may not lose its base.
    for (Mount* later = found->next; later; later = later->next) {
        if (!later->layered) continue;
        bool based = false;
        for (Mount* base = later->prev; base && !based; base = base->prev)
            based = base != found && voStrStartsWith(later->path.c_str(), base->path.c_str());
        if (!based) return VO_EPERM;
    }
    found->device->~VoStorageDevice();
    if (found->devicePool) found->devicePool->deallocate(found->device);
    (found->prev ? found->prev->next : m_firstMount) = found->next;
    (found->next ? found->next->prev : m_lastMount) = found->prev;
    --m_mountCount;
    found->~Mount();
    m_pool.deallocate(found);
    return VO_EOK;
}

VOerrno VoStorageManager::cd(const char* path, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path full;
    if (VOerrno error = fullPath(path, full, false)) return error;
    if (!voStrEndsWith(full.c_str(), "/")) full.append("/");
    m_currentDirectory = full;
    return VO_EOK;
}

VoStorageOpRef VoStorageManager::newOp(VoStorageDevice* device) {
    void* memory = m_pool.allocate(sizeof(VoStorageOp), alignof(VoStorageOp));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return VoStorageOpRef();
    }
    return VoStorageOpRef(new (memory) VoStorageOp(device, &m_pool, 0xFFFFFFFF));
}

VoStorageOpRef VoStorageManager::failedOp(VOerrno error) {
    VoStorageOpRef op = newOp(nullptr);
    if (op) op->complete(error, 0);
    return op;
}

VoStorageManager::Mount* VoStorageManager::routeRead(const char* path, Path& rest, VOerrno& error,
                                                    std::uint64_t* probedBytes) {
    Path full;
    if (VOerrno invalid = fullPath(path, full, false)) {
        voErrnoSilent(invalid);
        error = VO_ENOENT;
        return nullptr;
    }
    // The newest mount serves, except that a layered mount without the file
    // gives way to the next older one.
    for (Mount* mount = findMount(nullptr, full.c_str(), rest, false); mount;
         mount = findMount(mount, full.c_str(), rest, false)) {
        if (!mount->layered) return mount;
        VoStorageOpRef probe = newOp(nullptr);
        if (!probe) {
            error = VO_ENOMEM;
            return nullptr;
        }
        mount->device->exists(rest.c_str(), probe, 0xFFFFFFFF);
        if (probe->wait(0xFFFFFFFF) == VO_EOK && probe->m_result == VO_EOK) {
            if (probedBytes) *probedBytes = probe->m_byteCount;
            return mount;
        }
    }
    error = VO_ENOENT;
    return nullptr;
}

VoStorageOpRef VoStorageManager::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                      VoFilePriority::Priority priority, bool wait, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (m_checkAlignment && reinterpret_cast<std::uintptr_t>(buffer.data) % 4 != 0) return failedOp(VO_EFAULT);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeRead(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(mount->device);
    if (op) mount->device->read(rest.c_str(), buffer, offset, length, priority, wait, op, 0xFFFFFFFF);
    return op;
}

VoStorageOpRef VoStorageManager::allocRead(const char* path, VoIAllocPool& pool, VoBuffer& buffer,
                                           std::uint64_t offset, std::uint64_t length,
                                           VoFilePriority::Priority priority, std::uint64_t extraBytes,
                                           std::uint64_t alignment, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeRead(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(mount->device);
    if (op)
        mount->device->allocRead(rest.c_str(), pool, alignment < 4 ? 4 : alignment, 0x8000, buffer, offset, length,
                                 priority, extraBytes, op, 0xFFFFFFFF);
    return op;
}

VoStorageOpRef VoStorageManager::exists(const char* path, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    std::uint64_t probedBytes = 0;
    Mount* mount = routeRead(path, rest, error, &probedBytes);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(mount->device);
    if (!op) return op;
    if (mount->layered) op->complete(VO_EOK, probedBytes);
    else mount->device->exists(rest.c_str(), op, 0xFFFFFFFF);
    return op;
}

VoStorageOpRef VoStorageManager::getFileSize(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                                             std::uint64_t& bufferSize, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeRead(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(mount->device);
    if (op) mount->device->getFileSize(rest.c_str(), size, storedSize, bufferSize, op, 0xFFFFFFFF);
    return op;
}

VOerrno VoStorageManager::cancel(VoStorageOpRef& op, std::uint32_t value) {
    VoCriticalSectionLock hold(m_lock);
    if (!op || !op->m_device) return VO_EDOOFUS;
    return op->m_device->cancel(op, value);
}

VOerrno VoStorageManager::updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) {
    VoCriticalSectionLock hold(m_lock);
    if (!op || !op->m_device) return VO_EINVAL;
    return op->m_device->updatePriority(op, priority);
}

}  // namespace vorn
