#include "core/storage/VoStorageDeviceRamDisc.h"

#include <cstring>
#include <limits>

namespace vorn {

namespace {

VOerrno endOp(VoStorageOpRef& op, VOerrno result, std::uint64_t bytes = 0) {
    if (op) op->complete(result, bytes);
    return result;
}

// The bytes of `file` from `offset`, at most `length` of them (0: all that
// are left). Nothing lies past the end of the file to copy.
VOerrno spanOf(const VoBuffer* file, std::uint64_t offset, std::uint64_t length, std::uint64_t& count) {
    if (!file) return VO_ENOENT;
    if (offset > file->size) return VO_ERANGE;
    count = file->size - offset;
    if (length && length < count) count = length;
    return VO_EOK;
}

}  // namespace

const char* const VoStorageDeviceParamsRamDisc::m_deviceName = "ramdisc";

bool VoStorageDeviceRamDisc::KeyLess::operator()(const Key& a, const Key& b) const {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

VoStorageDeviceRamDisc::VoStorageDeviceRamDisc(VoIAllocPool& pool)
    : m_pool(&pool), m_files(KeyLess(), VoAllocSTL<FileMap::value_type>(&pool)) {}

VoStorageDeviceRamDisc::~VoStorageDeviceRamDisc() {
    VoCriticalSectionLock hold(m_lock);
    for (auto& file : m_files) m_pool->deallocate(file.second.data);
    m_files.clear();
}

VoStorageDeviceRamDisc::Key VoStorageDeviceRamDisc::lowered(const char* path) {
    Key key(path ? path : "");
    voStrToLower(key.getBuffer());
    return key;
}

const VoBuffer* VoStorageDeviceRamDisc::find(const char* path) const {
    auto found = m_files.find(lowered(path));
    return found == m_files.end() ? nullptr : &found->second;
}

VOerrno VoStorageDeviceRamDisc::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    return endOp(op, find(path) ? VO_EOK : VO_ENOENT);
}

VOerrno VoStorageDeviceRamDisc::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                     VoFilePriority::Priority, bool, VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    const VoBuffer* file = find(path);
    std::uint64_t count = 0;
    if (VOerrno result = spanOf(file, offset, length, count)) return endOp(op, result);
    if (!buffer.data || buffer.size < count) return endOp(op, VO_EIO);
    if (count) std::memcpy(buffer.data, file->data + offset, static_cast<std::size_t>(count));
    return endOp(op, VO_EOK, count);
}

VOerrno VoStorageDeviceRamDisc::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment,
                                          std::uint32_t, VoBuffer& buffer, std::uint64_t offset,
                                          std::uint64_t length, VoFilePriority::Priority, std::uint64_t extra,
                                          VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    const VoBuffer* file = find(path);
    std::uint64_t count = 0;
    if (VOerrno result = spanOf(file, offset, length, count)) return endOp(op, result);
    if (extra > std::numeric_limits<std::size_t>::max() - count) {
        buffer = VoBuffer();
        return endOp(op, VO_EIO);
    }
    void* block = pool.allocate(static_cast<std::size_t>(count + extra), static_cast<std::size_t>(alignment));
    if (!block) return endOp(op, VO_ENOMEM);
    if (count) std::memcpy(block, file->data + offset, static_cast<std::size_t>(count));
    buffer.data = static_cast<std::uint8_t*>(block);
    buffer.size = count + extra;
    return endOp(op, VO_EOK, count);
}

VOerrno VoStorageDeviceRamDisc::write(const char* path, VoBuffer& buffer, std::uint64_t length,
                                      VoFilePriority::Priority, bool, VoStorageOpRef& op, std::uint32_t) {
    // The copy reads `length` bytes of the caller's buffer: never more than it holds.
    if (length > buffer.size || (length && !buffer.data) || length > std::numeric_limits<std::size_t>::max())
        return endOp(op, VO_EINVAL);
    VoCriticalSectionLock hold(m_lock);
    // An empty file needs no block.
    std::uint8_t* block = nullptr;
    if (length) {
        block = static_cast<std::uint8_t*>(m_pool->allocate(static_cast<std::size_t>(length), 1));
        if (!block) return endOp(op, VO_ENOMEM);
        std::memcpy(block, buffer.data, static_cast<std::size_t>(length));
    }
    const Key key = lowered(path);
    auto found = m_files.find(key);
    if (found != m_files.end()) {
        m_pool->deallocate(found->second.data);
        found->second = VoBuffer{block, length};
        return endOp(op, VO_EOK, length);
    }
    try {
        m_files.emplace(key, VoBuffer{block, length});
    } catch (const std::bad_alloc&) {
        m_pool->deallocate(block);
        return endOp(op, VO_ENOMEM);
    }
    return endOp(op, VO_EOK, length);
}

VOerrno VoStorageDeviceRamDisc::rm(const char* path, VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    const Key pattern = lowered(path);
    bool removed = false;
    for (auto file = m_files.begin(); file != m_files.end();) {
        if (!voStrWildCmp(pattern.c_str(), file->first.c_str())) {
            ++file;
            continue;
        }
        m_pool->deallocate(file->second.data);
        file = m_files.erase(file);
        removed = true;
    }
    return endOp(op, removed ? VO_EOK : VO_ENOENT);
}

VOerrno VoStorageDeviceRamDisc::cancel(VoStorageOpRef&, std::uint32_t) { return VO_ENOSYS; }
VOerrno VoStorageDeviceRamDisc::cancelAll(std::uint32_t) { return VO_ENOSYS; }
VOerrno VoStorageDeviceRamDisc::updatePriority(VoStorageOpRef&, VoFilePriority::Priority) { return VO_ENOSYS; }

VOerrno VoStorageDeviceRamDisc::dir(const char*, VoStorageDirectory&, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::mkdir(const char*, VoStorageOpRef& op, std::uint32_t) { return endOp(op, VO_ENOSYS); }
VOerrno VoStorageDeviceRamDisc::freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::readNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, std::uint64_t, bool, bool,
                                         VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op,
                                          std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::cache(VoFileCachePriority, const char*, bool) { return VO_EOK; }
VOerrno VoStorageDeviceRamDisc::cache(VoFileCachePriority, const char* const*, std::int32_t, bool) { return VO_EOK; }
VOerrno VoStorageDeviceRamDisc::getFileSize(const char*, std::uint64_t&, std::uint64_t&, std::uint64_t&,
                                            VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::getFileFlags(const char*, std::uint32_t&, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceRamDisc::setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) {
    return endOp(op, VO_ENOSYS);
}

VoStorageDeviceRamDiscStorageReg477::VoStorageDeviceRamDiscStorageReg477()
    : VoStorageDeviceRegister(VoStorageDeviceParamsRamDisc::m_deviceName, false) {}

VoStorageDevice* VoStorageDeviceRamDiscStorageReg477::deviceCreateImp(const VoStorageDeviceParams& params) {
    if (!params.pool) return nullptr;
    void* memory = params.pool->allocate(sizeof(VoStorageDeviceRamDisc), alignof(VoStorageDeviceRamDisc));
    return memory ? new (memory) VoStorageDeviceRamDisc(*params.pool) : nullptr;
}

}  // namespace vorn
