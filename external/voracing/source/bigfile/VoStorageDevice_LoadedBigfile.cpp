#include "bigfile/VoStorageDevice_LoadedBigfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/kernel/VoString.h"

namespace vorn {

const char* const VoStorageDeviceParams_LoadedBigfile::m_deviceName = "LoadedBigFile";

VoStorageDevice_LoadedBigfile* gGlobalStorageDeviceLoadedBigFile = nullptr;
CHStaticVariable<VoSignal, bool, bool> gStorageDeviceConstructed(false, false);

namespace {

const char* lastComponent(const char* path) {
    const char* last = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' || *c == '\\') last = c + 1;
    return last;
}

// ASCII letters only, as the archive names are.
bool sameName(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    for (; *a && lower(*a) == lower(*b); ++a, ++b) {
    }
    return lower(*a) == lower(*b);
}

// The manager always hands an operation; a missing one has nothing to end.
void finish(VoStorageOpRef& op, VOerrno result, std::uint64_t count) {
    if (op) op->complete(result, count);
}

class LoadedBigfileRegister : public VoStorageDeviceRegister {
public:
    LoadedBigfileRegister() : VoStorageDeviceRegister(VoStorageDeviceParams_LoadedBigfile::m_deviceName, true) {}
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override {
        if (!params.pool) return nullptr;
        void* memory = params.pool->allocate(sizeof(VoStorageDevice_LoadedBigfile), 8);
        if (!memory) return nullptr;
        return new (memory)
            VoStorageDevice_LoadedBigfile(static_cast<const VoStorageDeviceParams_LoadedBigfile&>(params));
    }
};

LoadedBigfileRegister m_registerThis;

}  // namespace

VoStorageDevice_LoadedBigfile::VoStorageDevice_LoadedBigfile(const VoStorageDeviceParams_LoadedBigfile& params)
    : m_image(params.image), m_imagePool(params.imagePool) {
    for (CachedFile& record : m_cached) record = CachedFile{nullptr, nullptr, 0, 0, 0, {0}, false, false};
    for (Rip& rip : m_rips) {
        rip.position = 0;
        rip.cached = nullptr;
        rip.entry = -1;
        rip.stamp = -1;
    }
    gGlobalStorageDeviceLoadedBigFile = this;
    gStorageDeviceConstructed.Get()->raise();
}

VoStorageDevice_LoadedBigfile::~VoStorageDevice_LoadedBigfile() {
    for (int i = 0; i < m_cachedCount; ++i)
        if (m_cached[i].allocated && m_cached[i].block && m_cached[i].pool) m_cached[i].pool->deallocate(m_cached[i].block);
    if (gGlobalStorageDeviceLoadedBigFile == this) gGlobalStorageDeviceLoadedBigFile = nullptr;
    if (m_image && m_imagePool) {
        if (const void* image = m_image->getImage()) m_imagePool->deallocate(const_cast<void*>(image));
        m_image->~VoLoadedBigfile();
        m_imagePool->deallocate(m_image);
    }
    m_image = nullptr;
    gStorageDeviceConstructed.Get()->reset();
}

VOerrno VoStorageDevice_LoadedBigfile::refuse(VoStorageOpRef& op) {
    finish(op, VO_ENOSYS, 0);
    return VO_ENOSYS;
}

int VoStorageDevice_LoadedBigfile::getIndexFromPath(const char* path) const {
    if (!m_image || !path || m_image->getCount() == 0) return -1;
    const char* name = lastComponent(path);
    for (int i = 0; i < m_image->getCount(); ++i)
        if (const char* entry = m_image->FileNameGet(i); entry && sameName(entry, name)) return i;
    return -1;
}

VoStorageDevice_LoadedBigfile::CachedFile* VoStorageDevice_LoadedBigfile::findCached(const char* path) {
    if (!path) return nullptr;
    const char* name = lastComponent(path);
    CachedFile* found = nullptr;
    for (int i = 0; i < m_cachedCount; ++i)
        if (sameName(m_cached[i].name, name)) found = &m_cached[i];
    return found;
}

// The record of that name, else a new or deregistered one given the name.
VoStorageDevice_LoadedBigfile::CachedFile* VoStorageDevice_LoadedBigfile::nameRecord(const char* name) {
    if (CachedFile* record = findCached(name)) return record;
    CachedFile* record = nullptr;
    if (m_cachedCount < kCachedFiles) {
        record = &m_cached[m_cachedCount++];
    } else {
        for (CachedFile& candidate : m_cached)
            if (std::strcmp(candidate.name, "*invalid*") == 0) record = &candidate;
    }
    if (!record) return nullptr;
    *record = CachedFile{nullptr, nullptr, 0, 0, 0, {0}, false, false};
    voStrCopy(record->name, lastComponent(name), sizeof record->name);
    return record;
}

VOerrno VoStorageDevice_LoadedBigfile::expectCachedFile(const char* name) {
    if (!name) return voErrnoSilent(VO_EINVAL);
    return nameRecord(name) ? VO_EOK : voErrnoSilent(VO_ENOSPC);
}

VOerrno VoStorageDevice_LoadedBigfile::registerCachedFile(unsigned char* block, int size, VoIAllocPool* pool,
                                                          const char* name) {
    CachedFile* record = name ? nameRecord(name) : nullptr;
    if (!record || size < 0) {
        if (block && pool) pool->deallocate(block);
        return voErrnoSilent(record ? VO_EINVAL : VO_ENOSPC);
    }
    if (size >= 2) std::reverse(block, block + size);
    record->pool = pool;
    if (record->abandoned) {
        if (block && pool) pool->deallocate(block);
        record->block = nullptr;
        record->unread = 0;
        record->allocated = 0;
        return VO_EOK;
    }
    record->block = block;
    record->unread = record->fileSize = record->allocated = std::uint64_t(size);
    return VO_EOK;
}

void VoStorageDevice_LoadedBigfile::deRegisterCachedFile(const char* name) {
    if (CachedFile* record = name ? findCached(name) : nullptr) {
        voStrCopy(record->name, "*invalid*", sizeof record->name);
        record->block = nullptr;
        record->unread = 0;
        record->fileSize = 0;
        record->allocated = 0;
    }
}

void VoStorageDevice_LoadedBigfile::release(CachedFile& record) {
    if (record.block && record.pool) record.pool->deallocate(record.block);
    record.block = nullptr;
    record.allocated = 0;
}

void VoStorageDevice_LoadedBigfile::consume(CachedFile& record, std::uint64_t bytes) {
    record.unread -= std::min(bytes, record.unread);
    if (record.unread == 0) {
        release(record);
    } else if (record.allocated > record.unread && record.allocated - record.unread > kShrinkMargin) {
        if (record.pool) record.pool->reallocDown(record.block, record.unread);
        record.allocated = record.unread;
    }
}

VOerrno VoStorageDevice_LoadedBigfile::copyOut(CachedFile* cached, int entry, VoBuffer& buffer,
                                               std::uint64_t position, std::uint64_t length, std::uint64_t& count) {
    count = 0;
    std::uint64_t fileSize = 0;
    const unsigned char* data = nullptr;
    if (cached) {
        fileSize = cached->fileSize;
        // A cached file is read once from the front: only its unread tail
        // is still in the block.
        if (!cached->block || position < fileSize - cached->unread) return position >= fileSize ? VO_ERANGE : VO_ENOENT;
    } else {
        unsigned int size = 0;
        data = m_image ? m_image->FilePointerGet(entry, &size, nullptr, nullptr) : nullptr;
        if (!data) return VO_ENOENT;
        fileSize = size;
    }
    if (position > fileSize) return VO_ERANGE;
    std::uint64_t n = std::min<std::uint64_t>(buffer.size, fileSize - position);
    if (length && length < n) n = length;
    if (n && !buffer.data) return VO_EINVAL;
    if (cached) {
        for (std::uint64_t i = 0; i < n; ++i) buffer.data[i] = cached->block[fileSize - 1 - (position + i)];
        consume(*cached, n);
    } else if (n) {
        std::memcpy(buffer.data, data + position, n);
    }
    count = n;
    return position + n < fileSize ? VO_EFBIG : VO_EOK;
}

VoStorageDevice_LoadedBigfile::Rip* VoStorageDevice_LoadedBigfile::getNewRip() {
    m_stampCounter = (m_stampCounter + 1) & kStampMask;
    Rip* chosen = nullptr;
    std::uint32_t oldest = 0;
    for (Rip& rip : m_rips) {
        if (rip.stamp < 0) return &rip;
        const std::uint32_t age = (m_stampCounter - std::uint32_t(rip.stamp)) & kStampMask;
        if (!chosen || age > oldest) {
            chosen = &rip;
            oldest = age;
        }
    }
    return chosen;
}

VOerrno VoStorageDevice_LoadedBigfile::read(const char* path, VoBuffer& buffer, std::uint64_t offset,
                                            std::uint64_t length, VoFilePriority::Priority, bool, VoStorageOpRef& op,
                                            std::uint32_t) {
    CachedFile* cached = findCached(path);
    const int entry = cached ? -1 : getIndexFromPath(path);
    if (!cached && entry < 0) {
        finish(op, VO_ENOENT, 0);
        return VO_ENOENT;
    }
    std::uint64_t count = 0;
    const VOerrno result = copyOut(cached, entry, buffer, offset, length, count);
    if (result == VO_EOK || result == VO_EFBIG) {
        VoCriticalSectionLock lock(m_lock);
        Rip* rip = getNewRip();
        rip->op = op;
        rip->position = offset + count;
        rip->entry = entry;
        rip->cached = cached;
        rip->stamp = std::int32_t(m_stampCounter);
    }
    finish(op, result, count);
    return result;
}

VOerrno VoStorageDevice_LoadedBigfile::readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                                                std::uint64_t length, bool, bool absolute, VoStorageOpRef& op,
                                                std::uint32_t) {
    Rip* rip = nullptr;
    std::uint64_t position = 0;
    CachedFile* cached = nullptr;
    int entry = -1;
    {
        VoCriticalSectionLock lock(m_lock);
        for (Rip& candidate : m_rips)
            if (candidate.stamp >= 0 && previous && candidate.op == previous) rip = &candidate;
        if (rip) {
            m_stampCounter = (m_stampCounter + 1) & kStampMask;
            rip->stamp = std::int32_t(m_stampCounter);
            position = absolute ? offset : rip->position + offset;
            cached = rip->cached;
            entry = rip->entry;
        }
    }
    if (!rip) {
        // The read it continues is unknown here (ended, cancelled or reused).
        finish(op, VO_EINVAL, 0);
        return VO_EINVAL;
    }
    std::uint64_t count = 0;
    const VOerrno result = copyOut(cached, entry, buffer, position, length, count);
    {
        VoCriticalSectionLock lock(m_lock);
        if (rip->op == previous) {
            rip->op = op;
            rip->position = position + count;
        }
    }
    finish(op, result, count);
    return result;
}

VOerrno VoStorageDevice_LoadedBigfile::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment,
                                                 std::uint32_t granularity, VoBuffer& buffer, std::uint64_t offset,
                                                 std::uint64_t, VoFilePriority::Priority, std::uint64_t extra,
                                                 VoStorageOpRef& op, std::uint32_t) {
    const int entry = getIndexFromPath(path);
    unsigned int size = 0;
    const unsigned char* data = entry >= 0 ? m_image->FilePointerGet(entry, &size, nullptr, nullptr) : nullptr;
    if (!data) {
        finish(op, VO_ENOENT, 0);
        return VO_ENOENT;
    }
    // The copy stays inside the entry: from the offset to its end.
    if (offset > size) {
        finish(op, VO_ERANGE, 0);
        return VO_ERANGE;
    }
    const std::uint64_t count = size - offset;
    std::uint64_t bytes = extra + count;
    if (granularity > 1) bytes = (bytes + granularity - 1) / granularity * granularity;
    void* block = pool.allocate(static_cast<std::size_t>(bytes), static_cast<std::size_t>(alignment ? alignment : 1));
    if (!block) {
        finish(op, voErrnoSilent(VO_ENOMEM), 0);
        return VO_ENOMEM;
    }
    if (count) std::memcpy(block, data + offset, count);
    buffer.data = static_cast<std::uint8_t*>(block);
    buffer.size = bytes;
    finish(op, VO_EOK, count);
    return VO_EOK;
}

VOerrno VoStorageDevice_LoadedBigfile::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    VOerrno result;
    if (CachedFile* cached = findCached(path)) {
        if (cached->fileSize) {
            result = cached->unread ? VO_EOK : VO_ENOENT;
        } else {
            (cached->requested ? cached->abandoned : cached->requested) = true;
            result = VO_ENOENT;
        }
    } else {
        result = getIndexFromPath(path) >= 0 ? VO_EOK : VO_ENOENT;
    }
    finish(op, result, 0);
    return result;
}

VOerrno VoStorageDevice_LoadedBigfile::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                                   std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    std::uint64_t size = 0;
    VOerrno result = VO_ENOENT;
    if (CachedFile* cached = findCached(path)) {
        size = cached->fileSize;
        result = VO_EOK;
    } else if (int entry = getIndexFromPath(path); entry >= 0) {
        unsigned int entrySize = 0;
        m_image->FilePointerGet(entry, &entrySize, nullptr, nullptr);
        size = entrySize;
        result = VO_EOK;
    }
    size1 = size2 = size3 = size;
    finish(op, result, 0);
    return result;
}

VOerrno VoStorageDevice_LoadedBigfile::dir(const char*, VoStorageDirectory&, VoStorageOpRef& op, std::uint32_t) {
    finish(op, VO_ENOENT, 0);
    return VO_ENOENT;
}

VOerrno VoStorageDevice_LoadedBigfile::cancel(VoStorageOpRef& op, std::uint32_t) {
    VoCriticalSectionLock lock(m_lock);
    for (Rip& rip : m_rips) {
        if (rip.stamp < 0 || !op || !(rip.op == op)) continue;
        if (rip.cached && rip.cached->allocated) {
            // Giving up the rest of the file: never more than is unread.
            CachedFile& record = *rip.cached;
            const std::uint64_t drop = std::min(record.allocated, record.unread);
            record.unread -= drop;
            if (record.unread == 0) release(record);
            else consume(record, 0);
        }
        rip.op = nullptr;
        rip.cached = nullptr;
        rip.entry = -1;
        rip.stamp = -1;
        break;
    }
    return VO_EOK;
}

bool VoStorageDevice_LoadedBigfile_IsConstructed() { return gStorageDeviceConstructed.Get()->poll() == VO_EOK; }

void VoStorageDevice_LoadedBigfile_RegisterBigFile(VoLoadedBigfile* image, VoIAllocPool* pool) {
    if (gGlobalStorageDeviceLoadedBigFile) gGlobalStorageDeviceLoadedBigFile->registerBigFile(image, pool);
}

VOerrno VoStorageDevice_LoadedBigfile_RegisterCachedFile(unsigned char* block, int size, VoIAllocPool* pool,
                                                         const char* name) {
    if (!gGlobalStorageDeviceLoadedBigFile) {
        if (block && pool) pool->deallocate(block);
        return voErrnoSilent(VO_ENODEV);
    }
    return gGlobalStorageDeviceLoadedBigFile->registerCachedFile(block, size, pool, name);
}

void VoStorageDevice_LoadedBigfile_DeRegisterCachedFile(const char* name) {
    if (gGlobalStorageDeviceLoadedBigFile) gGlobalStorageDeviceLoadedBigFile->deRegisterCachedFile(name);
}

}  // namespace vorn
