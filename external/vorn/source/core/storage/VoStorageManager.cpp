#include "core/storage/VoStorageManager.h"

#include <cstring>
#include <new>


namespace vorn {

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

bool holdsAny(const char* text, const char* set) { return std::strpbrk(text, set) != nullptr; }

constexpr std::size_t roundUp(std::size_t size, std::size_t to) { return (size + to - 1) / to * to; }

// Records outlive the manager: each pool goes with its last slot. Ended
// records stay built for the next request.
VoFileStreamSlotPool* recordPool(VoIAllocPool& parent, std::uint32_t count, std::size_t size,
                                 VoFileStreamSlotPool::SpareDestroyer destroySpare = nullptr) {
    return VoFileStreamSlotPool::create(parent, count, roundUp(size, 16), destroySpare);
}

void destroySpareOp(void* spare) {
    auto* op = static_cast<VoStorageOp*>(spare);
    VoIAllocPool* pool = op->getPool();
    op->~VoStorageOp();
    pool->deallocate(op);
}

}  // namespace

VoStorageManager::VoStorageManager(VoIAllocPool& pool, bool checkAlignment)
    : m_pool(pool),
      m_mountPool(recordPool(pool, kMountLimit, sizeof(Mount))),
      m_opPool(recordPool(pool, kRecordLimit, sizeof(VoStorageOp), &destroySpareOp)),
      m_probeOpPool(recordPool(pool, kRecordLimit, sizeof(VoStorageOp), &destroySpareOp)),
      m_currentDirectory("/"),
      m_checkAlignment(checkAlignment) {}

VoStorageManager::~VoStorageManager() {
    {
        VoCriticalSectionLock hold(m_lock);
        while (m_lastMount) destroyMount(m_lastMount);
    }
    for (VoFileStreamSlotPool* pool : {m_mountPool, m_opPool, m_probeOpPool})
        if (pool) pool->retire();
}

void VoStorageManager::destroyMount(Mount* found) {
    found->device->~VoStorageDevice();
    if (found->devicePool) found->devicePool->deallocate(found->device);
    (found->prev ? found->prev->next : m_firstMount) = found->next;
    (found->next ? found->next->prev : m_lastMount) = found->prev;
    --m_mountCount;
    found->~Mount();
    m_mountPool->deallocate(found);
}

VOerrno VoStorageManager::fullPath(const char* path, Path& out, bool wildcards) const {
    if (!path || !*path) return VO_EINVAL;
    if (!wildcards) {
        if (holdsAny(path, "(<>\\|:?*)!")) return VO_EINVAL;
    } else {
        if (holdsAny(path, "(<>|:)")) return VO_EINVAL;
        if (const char* wild = std::strpbrk(path, "?*!\\"); wild && std::strchr(wild, '/')) return VO_EINVAL;
        // A backslash only escapes a wildcard: devices that speak in
        // backslash-separated paths must never be handed a separator.
        for (const char* escape = std::strchr(path, '\\'); escape; escape = std::strchr(escape + 2, '\\'))
            if (!escape[1] || !std::strchr("?*!", escape[1])) return VO_EINVAL;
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
    if (fullPath(path, full, wildcards) != VO_EOK) {
        out = "";
        return nullptr;
    }
    return matchMount(after, full.c_str(), out);
}

VoStorageManager::Mount* VoStorageManager::matchMount(Mount* after, const char* full, Path& out) const {
    for (Mount* mount = after ? after->prev : m_lastMount; mount; mount = mount->prev) {
        const std::size_t length = std::strlen(mount->path.c_str());
        if (std::strncmp(full, mount->path.c_str(), length) == 0) {
            out = full + length;
            return mount;
        }
    }
    out = "";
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
    Path normalised;
    if (VOerrno error = fullPath(path, normalised, false)) return error;
    if (!voStrEndsWith(normalised.c_str(), "/")) normalised.append("/");
    if (layered) {
        // Judged on the normalised path: "/data/../x/" lies under no mount.
        bool based = false;
        for (Mount* mount = m_firstMount; mount && !based; mount = mount->next)
            based = voStrStartsWith(normalised.c_str(), mount->path.c_str());
        if (!based) return VO_EINVAL;
    }
    void* memory = m_mountPool ? m_mountPool->allocate(sizeof(Mount), alignof(Mount)) : nullptr;
    if (!memory) return VO_EDOOFUS;
    Mount* record = new (memory) Mount;
    record->path = normalised;
    record->devicePool = params.pool;
    record->writable = writable;
    record->layered = layered;
    if (++m_lastSerial == 0) ++m_lastSerial;
    record->serial = m_lastSerial;
    VoStorageDeviceRegister* entry = VoStorageDeviceRegister::find(deviceName);
    record->device = entry ? entry->deviceCreateImp(params) : nullptr;
    if (!record->device) {
        record->~Mount();
        m_mountPool->deallocate(record);
        return VO_EPERM;
    }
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
    destroyMount(found);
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

VoStorageOpRef VoStorageManager::newOp(VoFileStreamSlotPool* pool, const Mount* mount) {
    VoStorageDevice* device = mount ? mount->device : nullptr;
    VoStorageOp* op = pool ? static_cast<VoStorageOp*>(pool->takeSpare()) : nullptr;
    if (op) {
        op->renew(device, kAllOnes);
    } else if (void* memory = pool ? pool->allocate(sizeof(VoStorageOp), alignof(VoStorageOp)) : nullptr) {
        op = new (memory) VoStorageOp(device, pool, kAllOnes);
        op->m_sparePool = pool;
    }
    if (!op) {
        voErrnoSilent(VO_ENOMEM);
        return VoStorageOpRef();
    }
    op->m_mountSerial = mount ? mount->serial : 0;
    return VoStorageOpRef(op);
}

VoStorageOpRef VoStorageManager::failedOp(VOerrno error) {
    VoStorageOpRef op = newOp(m_opPool, nullptr);
    if (op) op->complete(error, 0);
    return op;
}

const VoStorageManager::Mount* VoStorageManager::mountOf(const VoStorageOp& op) const {
    if (!op.m_device) return nullptr;
    for (const Mount* mount = m_firstMount; mount; mount = mount->next)
        if (mount->device == op.m_device) return mount->serial == op.m_mountSerial ? mount : nullptr;
    return nullptr;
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
    for (Mount* mount = matchMount(nullptr, full.c_str(), rest); mount; mount = matchMount(mount, full.c_str(), rest)) {
        if (!mount->layered) return mount;
        VoStorageOpRef probe = newOp(m_probeOpPool, nullptr);
        if (!probe) {
            error = VO_ENOMEM;
            return nullptr;
        }
        mount->device->exists(rest.c_str(), probe, kAllOnes);
        if (probe->wait(kAllOnes) == VO_EOK && probe->m_result == VO_EOK) {
            if (probedBytes) *probedBytes = probe->m_byteCount;
            return mount;
        }
    }
    error = VO_ENOENT;
    return nullptr;
}

VoStorageManager::Mount* VoStorageManager::routeWrite(const char* path, Path& rest, VOerrno& error) {
    Path full;
    if (VOerrno invalid = fullPath(path, full, false)) {
        voErrnoSilent(invalid);
        error = VO_ENOENT;
        return nullptr;
    }
    Mount* mount = matchMount(nullptr, full.c_str(), rest);
    if (!mount) {
        error = VO_ENOENT;
        return nullptr;
    }
    // A read-only layer passes writes to the mount beneath it.
    for (; mount; mount = matchMount(mount, full.c_str(), rest))
        if (!mount->layered || mount->writable) return mount;
    error = VO_EROFS;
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
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op) mount->device->read(rest.c_str(), buffer, offset, length, priority, wait, op, kAllOnes);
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
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op)
        mount->device->allocRead(rest.c_str(), pool, alignment < 4 ? 4 : alignment, 0x8000, buffer, offset, length,
                                 priority, extraBytes, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::followUp(const VoStorageOpRef& previous, VoStorageDevice*& device) {
    const Mount* mount = previous ? mountOf(*previous) : nullptr;
    device = mount ? mount->device : nullptr;
    if (!mount) return failedOp(VO_EINVAL);
    return newOp(m_opPool, mount);
}

VoStorageOpRef VoStorageManager::readNext(VoStorageOpRef previous, VoBuffer& buffer, std::uint64_t offset,
                                          std::uint64_t length, bool flag, bool absolute, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    VoStorageDevice* device = nullptr;
    VoStorageOpRef op = followUp(previous, device);
    if (op && device) device->readNext(previous, buffer, offset, length, flag, absolute, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::writeNext(VoStorageOpRef previous, VoBuffer& buffer, std::uint64_t length, bool flag,
                                           std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    VoStorageDevice* device = nullptr;
    VoStorageOpRef op = followUp(previous, device);
    if (op && device) device->writeNext(previous, buffer, length, flag, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::close(VoStorageOpRef target, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    VoStorageDevice* device = nullptr;
    VoStorageOpRef op = followUp(target, device);
    if (op && device) device->close(target, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::write(const char* path, VoBuffer& buffer, std::uint64_t length,
                                       VoFilePriority::Priority priority, bool wait, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (m_checkAlignment && reinterpret_cast<std::uintptr_t>(buffer.data) % 4 != 0) return failedOp(VO_EFAULT);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeWrite(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op) mount->device->write(rest.c_str(), buffer, length, priority, wait, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::mkdir(const char* path, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeWrite(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op) mount->device->mkdir(rest.c_str(), op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::rm(const char* path, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    Mount* mount = findMount(nullptr, path, rest, true);
    if (!mount) return failedOp(VO_ENOENT);
    if (!mount->writable) return failedOp(VO_EROFS);
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op) mount->device->rm(rest.c_str(), op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::exists(const char* path, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    std::uint64_t probedBytes = 0;
    Mount* mount = routeRead(path, rest, error, &probedBytes);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (!op) return op;
    if (mount->layered) op->complete(VO_EOK, probedBytes);
    else mount->device->exists(rest.c_str(), op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::getFileSize(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                                             std::uint64_t& bufferSize, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    Path rest;
    VOerrno error = VO_EOK;
    Mount* mount = routeRead(path, rest, error);
    if (!mount) return failedOp(error);
    VoStorageOpRef op = newOp(m_opPool, mount);
    if (op) mount->device->getFileSize(rest.c_str(), size, storedSize, bufferSize, op, kAllOnes);
    return op;
}

VoStorageOpRef VoStorageManager::dir(const char* path, VoStorageDirectory& directory, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    directory.clear();
    Path full, rest;
    if (VOerrno invalid = fullPath(path, full, true)) {
        voErrnoSilent(invalid);
        return failedOp(VO_ENOENT);
    }
    const bool folder = voStrEndsWith(path, "/");
    for (Mount* mount = matchMount(nullptr, full.c_str(), rest); mount; mount = matchMount(mount, full.c_str(), rest)) {
        if (!mount->layered) {
            // Later mounts below this one show as its sub-directories.
            if (folder) {
                const std::size_t length = std::strlen(mount->path.c_str());
                for (Mount* later = mount->next; later; later = later->next) {
                    const char* laterPath = later->path.c_str();
                    if (std::strlen(laterPath) <= length || !voStrStartsWith(laterPath, mount->path.c_str()))
                        continue;
                    Path component(laterPath + length);
                    if (char* slash = std::strchr(component.getBuffer(), '/')) *slash = 0;
                    if (VOerrno error = directory.addPath(directory.m_directories, component.c_str()))
                        return failedOp(error);
                }
            }
            VoStorageOpRef op = newOp(m_opPool, mount);
            if (op) mount->device->dir(rest.c_str(), directory, op, kAllOnes);
            return op;
        }
        VoStorageOpRef probe = newOp(m_probeOpPool, nullptr);
        if (!probe) return failedOp(VO_ENOMEM);
        mount->device->dir(rest.c_str(), directory, probe, kAllOnes);
        probe->wait(kAllOnes);
        if (probe->m_result != VO_EOK && probe->m_result != VO_ENOENT) {
            VoStorageOpRef op = newOp(m_opPool, nullptr);
            if (op) op->complete(probe->m_result, probe->m_byteCount);
            return op;
        }
    }
    return failedOp(VO_ENOENT);
}

VOerrno VoStorageManager::cancel(VoStorageOpRef& op, std::uint32_t value) {
    VoCriticalSectionLock hold(m_lock);
    if (!op || !mountOf(*op)) return VO_EDOOFUS;
    return op->m_device->cancel(op, value);
}

VOerrno VoStorageManager::updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) {
    VoCriticalSectionLock hold(m_lock);
    if (!op || !mountOf(*op)) return VO_EINVAL;
    return op->m_device->updatePriority(op, priority);
}

}  // namespace vorn
