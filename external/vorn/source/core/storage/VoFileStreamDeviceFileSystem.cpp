#include "core/storage/VoFileStreamDeviceFileSystem.h"

#include <cstring>
#include <new>
#include <utility>

#include "Tovrash/WinBase.h"
#include "core/storage/VoCachedFileReader.h"
#include "core/storage/VoContentFileReader.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoVolumeSplitterFileReader.h"
#include "core/transform/VoAESKey.h"
#include "core/transform/VoChain.h"

namespace vorn {

namespace {

constexpr std::uint32_t kRetryMs = 20;
constexpr std::uint32_t kUncached = 2;
constexpr std::uint32_t kChainJobs = 16;
constexpr std::uint64_t kFar = ~std::uint64_t(0);
constexpr std::uint32_t kPathCapacity = 260;
constexpr std::uint32_t kMaxCacheDepth = 64;

template <class T, class... Args>
T* make(VoIAllocPool& pool, Args&&... args) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void unmake(VoIAllocPool& pool, T* object) {
    if (!object) return;
    object->~T();
    pool.deallocate(object);
}

VOerrno fail(VOerrno code) { return voErrnoSilent(code); }

class ReadLock {
public:
    explicit ReadLock(const VoReadWriteLock& lock) : m_lock(lock) { m_lock.getReadLock(); }
    ~ReadLock() { m_lock.releaseReadLock(); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;

private:
    const VoReadWriteLock& m_lock;
};

class WriteLock {
public:
    explicit WriteLock(const VoReadWriteLock& lock) : m_lock(lock) { m_lock.getWriteLock(); }
    ~WriteLock() { m_lock.releaseWriteLock(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    void release() { m_lock.releaseWriteLock(); }
    void take() { m_lock.getWriteLock(); }

private:
    const VoReadWriteLock& m_lock;
};

std::uint64_t roundUp(std::uint64_t value, std::uint64_t unit) { return (value + unit - 1) / unit * unit; }

// The format keeps each volume name one path component; anything that could
// lead out of the archive's folder is refused.
bool isPlainVolumeName(const char* name) {
    return name && *name && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

// The folder of a path, "/"-separated, with its last "/" kept; "" without one.
void volumeDirectory(const char* path, char (&out)[kPathCapacity]) {
    voStrCopy(out, path ? path : "", kPathCapacity);
    char* last = nullptr;
    for (char* c = out; *c; ++c) {
        if (*c == '\\') *c = '/';
        if (*c == '/') last = c;
    }
    if (last)
        last[1] = 0;
    else
        out[0] = 0;
}

void lowerCase(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

}  // namespace

VoFileStreamDeviceFileSystem::VoFileStreamDeviceFileSystem(const VoRSAPublicKey& key, VoIAllocPool& pool,
                                                           VoIAllocPool& bufferPool, std::uint32_t maxOpenFiles,
                                                           VoContentManager& contentManager)
    : m_fileSystem(pool, key),
      m_pool(pool),
      m_heap(&pool, 32768, 16, VoMemoryHeap::VoHeapInitialiser("VoFSDFS", 16)),
      m_bufferPool(bufferPool),
      m_volumes(pool),
      m_maxOpenFiles(maxOpenFiles),
      m_contentManager(contentManager),
      m_freeHandles(m_heap),
      m_openFiles(m_heap),
      m_publicKey(&key),
      m_patches(m_heap),
      m_decodes(m_heap) {
    m_volumes.reserve(2);
    if (m_freeHandles.capacitySet(maxOpenFiles, maxOpenFiles) == VO_EOK &&
        m_openFiles.resize(maxOpenFiles, nullptr) == VO_EOK) {
        for (std::uint32_t handle = 0; handle < maxOpenFiles; ++handle) m_freeHandles.pushBack(handle);
    }
}

VoFileStreamDeviceFileSystem::~VoFileStreamDeviceFileSystem() { deinitialise(); }

// ---------------------------------------------------------------- mounting

VOerrno VoFileStreamDeviceFileSystem::initialiseFromVolume(const std::uint8_t* readOnly, std::uint32_t readOnlySize,
                                                           std::uint8_t* writable, std::uint32_t writableSize,
                                                           const char* directory, const VoContentID& contentId,
                                                           bool cached, std::uint32_t openFlags,
                                                           std::uint32_t splitSize) {
    WriteLock hold(m_chainLock);
    if (m_chains) return fail(VO_EALREADY);  // mounted already
    auto failed = [&](VOerrno code) {
        hold.release();
        deinitialise();
        hold.take();
        return code;
    };
    VOerrno result = m_fileSystem.processToc(readOnly, readOnlySize, writable, writableSize);
    if (result != VO_EOK) return failed(result);
    m_blockSize = m_fileSystem.getUntransformedBlockSize();
    if (m_blockSize == 0 || m_blockSize % kGranularity != 0) return failed(fail(VO_EIO));
    m_granulesPerBlock = m_blockSize / kGranularity;
    m_lastTag = kNoTag;

    // The header's key string fills its 64 bytes without a terminator.
    char keyText[Transform::VoAESKey::kMaxKeyText + 1] = {};
    std::memcpy(keyText, m_fileSystem.getHeader()->key, Transform::VoAESKey::kMaxKeyText);
    m_aesKey = make<Transform::VoAESKey>(m_pool, keyText);
    m_chains = static_cast<Transform::VoChain**>(m_pool.allocate(sizeof(Transform::VoChain*) * kChainCount, 8));
    m_spare = static_cast<std::uint8_t*>(m_pool.allocate(m_blockSize + 1, 16));
    if (!m_aesKey || !m_chains || !m_spare) return failed(fail(VO_ENOMEM));
    std::memset(m_chains, 0, sizeof(Transform::VoChain*) * kChainCount);

    static const struct {
        std::uint32_t type;
        char description[2];
    } kChains[] = {{0, {Transform::kStepCopy, 0}},
                   {4, {Transform::kStepAESDecrypt, 0}},
                   {7, {Transform::kStepZlibDecompress, 0}}};
    const std::uint32_t bufferSizes[Transform::VoChain::kStepKinds] = {};
    Transform::VoChainTransformOptions options;
    options.pool = &m_pool;
    options.aesKey = m_aesKey;
    options.lzmaDictionarySize = m_blockSize;
    options.zlibWindowBits = 15;
    for (const auto& chain : kChains) {
        m_chains[chain.type] =
            make<Transform::VoChain>(m_pool, chain.description, bufferSizes, kChainJobs, m_pool, options);
        if (!m_chains[chain.type]) return failed(fail(VO_ENOMEM));
        if (m_chains[chain.type]->getError() != VO_EOK) return failed(m_chains[chain.type]->getError());
    }

    std::uint32_t flags = 0;
    if (cached && m_contentManager.getContentType(contentId) == Content::Disc) flags |= kCached;
    std::uint32_t split = splitSize;
    if (m_fileSystem.getSplitSize() != 0) {
        flags |= kSplitFromArchive;
        split = m_fileSystem.getSplitSize();
    }
    if (split != 0) flags |= kSplit;
    m_splitSize = split;
    result = openVolumes(m_fileSystem, directory, contentId, openFlags, split, flags);
    if (result != VO_EOK) return failed(result);
    return VO_EOK;
}

void VoFileStreamDeviceFileSystem::deinitialise() {
    {
        // A read nobody collected would keep a patch from coming off.
        VoCriticalSectionLock hold(m_lock);
        if (VoIFileReader* reader = m_inFlight.exchange(nullptr)) reader->cancel();
    }
    while (!m_patches.empty())
        if (unpatch(nullptr) != VO_EOK) break;
    VoCriticalSectionLock hold(m_lock);
    WriteLock write(m_chainLock);
    closeVolumes(m_fileSystem);
    releaseTransforms();
    if (m_chains) {
        for (std::uint32_t type = 0; type < kChainCount; ++type) unmake(m_pool, m_chains[type]);
        m_pool.deallocate(m_chains);
        m_chains = nullptr;
    }
    unmake(m_pool, m_aesKey);
    m_aesKey = nullptr;
    if (m_spare) m_pool.deallocate(m_spare);
    m_spare = nullptr;
    m_buffered[0] = m_buffered[1] = BufferedRead();
    m_inFlight.store(nullptr);
}

void VoFileStreamDeviceFileSystem::destroyReader(VoIFileReader* reader) { unmake(m_pool, reader); }

VOerrno VoFileStreamDeviceFileSystem::openVolumes(VoFileSystem& archive, const char* directory,
                                                  const VoContentID& contentId, std::uint32_t openFlags,
                                                  std::uint32_t splitSize, std::uint32_t flags) {
    char folder[kPathCapacity];
    voStrCopy(folder, directory ? directory : "", kPathCapacity);
    m_failedVolume[0] = '\0';
    if (!(flags & kNested))
        for (char* c = folder; *c; ++c)
            if (*c == '/') *c = '\\';

    // Split volumes share two base readers; the first record that uses them
    // takes them over, and closing the archive's volumes destroys them.
    VoIFileReader* bases[2] = {};
    bool basesHandedOver = false;
    auto dropBases = [&] {
        if (basesHandedOver) return;
        for (VoIFileReader*& base : bases) {
            if (base && (flags & kCached)) destroyReader(static_cast<VoCachedFileReader*>(base)->getWrappedReader());
            destroyReader(base);
            base = nullptr;
        }
    };
    if (flags & kSplit) {
        for (VoIFileReader*& base : bases) {
            if (flags & kSplitFromArchive)
                base = make<VoContentFileReader>(m_pool, m_contentManager, contentId, kRetryMs);
            else
                base = make<VoSplitFileReader>(m_pool, m_pool, archive, folder, m_contentManager, contentId, openFlags,
                                               splitSize, 0u, 0xFFFFFFFFu, kRetryMs);
            if (base && (flags & kCached)) {
                VoIFileReader* wrapper = make<VoCachedFileReader>(m_pool, m_errorHandler, base);
                if (!wrapper) destroyReader(base);
                base = wrapper;
            }
            if (!base) {
                dropBases();
                return fail(VO_ENOMEM);
            }
        }
    }

    const unsigned count = archive.getUnpatchedNumVolumes();
    for (unsigned volume = 0; volume < count; ++volume) {
        const char* name = archive.getUnpatchedVolumeName(volume);
        char path[kPathCapacity];
        if (!isPlainVolumeName(name)) {
            dropBases();
            return fail(VO_EINVAL);
        }
        if (!voStrCopy(path, folder, kPathCapacity) || !voStrConcat(path, name, kPathCapacity)) {
            dropBases();
            return fail(VO_ENAMETOOLONG);
        }
        VolumeRecord record;
        record.flags = flags;
        record.archive = &archive;
        record.volume = static_cast<std::uint32_t>(m_volumes.size());
        record.contentId = contentId;
        VoIFileReader* reader = nullptr;
        VoIFileReader* wrapped = nullptr;
        if (flags & kNested) {
            const Entry* entry = m_fileSystem.getEntryByPath(path);
            if (!entry || m_fileSystem.isDirectory(*entry)) return fail(VO_ENOENT);
            const std::uint32_t blocks = m_fileSystem.getNumBlocks(*entry);
            for (std::uint32_t block = 0; block < blocks; ++block)
                if (m_fileSystem.getBlockTransformationType(*entry, block) != 0) return fail(VO_EINVAL);
            record.volume = m_fileSystem.getVolume(*entry);
            record.entry = entry;
            record.start = m_fileSystem.getStart(*entry);
        } else {
            if (flags & kSplit) {
                reader = make<VoVolumeSplitterFileReader>(m_pool, archive, *bases[0], *bases[1], splitSize);
            } else {
                reader = wrapped = make<VoContentFileReader>(m_pool, m_contentManager, contentId, kRetryMs);
                if (reader && (flags & kCached)) {
                    reader = make<VoCachedFileReader>(m_pool, m_errorHandler, wrapped);
                    if (!reader) destroyReader(wrapped);
                }
            }
            if (!reader) {
                dropBases();
                return fail(VO_ENOMEM);
            }
            reader->setErrorHandlerAbortSignal(&m_abortSignal);
            const VOerrno opened = reader->open(path, openFlags);
            if (opened != VO_EOK) {
                voStrCopy(m_failedVolume, path, sizeof m_failedVolume);
                if (reader != wrapped && wrapped) destroyReader(wrapped);
                destroyReader(reader);
                dropBases();
                return opened;
            }
        }
        record.reader = reader;
        if (m_volumes.pushBack(record) != VO_EOK) {
            if (reader) {
                reader->close();
                if (reader != wrapped && wrapped) destroyReader(wrapped);
                destroyReader(reader);
            }
            dropBases();
            return fail(VO_ENOMEM);
        }
        if (flags & kSplit) basesHandedOver = true;
    }
    dropBases();  // an archive without volumes
    return VO_EOK;
}

void VoFileStreamDeviceFileSystem::closeVolumes(const VoFileSystem& archive) {
    VoIFileReader* bases[2] = {};
    bool cachedBases = false;
    for (std::uint64_t index = 0; index < m_volumes.size();) {
        VolumeRecord& record = m_volumes[index];
        if (record.archive != &archive) {
            ++index;
            continue;
        }
        if (VoIFileReader* reader = record.reader) {
            reader->close();
            if (record.flags & kSplit) {
                if (!bases[0]) {
                    static_cast<VoVolumeSplitterFileReader*>(reader)->getFileReaders(bases);
                    cachedBases = (record.flags & kCached) != 0;
                }
            } else if (record.flags & kCached) {
                destroyReader(static_cast<VoCachedFileReader*>(reader)->getWrappedReader());
            }
            destroyReader(reader);
        }
        m_volumes.remove(index);
    }
    for (VoIFileReader* base : bases) {
        if (!base) continue;
        base->close();
        if (cachedBases) destroyReader(static_cast<VoCachedFileReader*>(base)->getWrappedReader());
        destroyReader(base);
    }
}

// ---------------------------------------------------------------- patches

VOerrno VoFileStreamDeviceFileSystem::patchFromVolume(const char* path, const VoContentID& contentId,
                                                      std::uint32_t openFlags, const VoSignal* abortSignal,
                                                      bool directoriesOnly, VoFileSystem** patched) {
    return patchFromFile(path, contentId, openFlags, abortSignal, directoriesOnly, patched, false);
}

VOerrno VoFileStreamDeviceFileSystem::patchFromEncryptedVolume(const char* path, const VoContentID& contentId,
                                                               std::uint32_t openFlags, const VoSignal* abortSignal,
                                                               bool directoriesOnly, VoFileSystem** patched) {
    return patchFromFile(path, contentId, openFlags, abortSignal, directoriesOnly, patched, true);
}

void VoFileStreamDeviceFileSystem::destroyArchive(VoFileSystem* archive) { unmake(m_pool, archive); }

VOerrno VoFileStreamDeviceFileSystem::patchFromFile(const char* path, const VoContentID& contentId,
                                                    std::uint32_t openFlags, const VoSignal* abortSignal,
                                                    bool directoriesOnly, VoFileSystem** patched, bool encrypted) {
    WriteLock hold(m_chainLock);
    if (!m_chains) return fail(VO_EPERM);  // nothing mounted to patch
    auto* reader = make<VoContentFileReader>(m_bufferPool, m_contentManager, contentId, kRetryMs);
    if (!reader) return fail(VO_ENOMEM);
    reader->setErrorHandlerAbortSignal(abortSignal);
    VOerrno result = reader->open(path, openFlags | kUncached);
    if (result != VO_EOK) {
        unmake(m_bufferPool, reader);
        return result;
    }
    auto* archive = make<VoFileSystem>(m_pool, m_pool, *m_publicKey);
    if (!archive) {
        unmake(m_bufferPool, reader);
        return fail(VO_ENOMEM);
    }
    result = encrypted ? voReadEncryptedFileSystem(*archive, *reader, m_bufferPool, 0, kGranularity, 4, abortSignal)
                       : voReadFileSystem(*archive, *reader, m_bufferPool, 0, kGranularity, 4, abortSignal);
    reader->close();
    unmake(m_bufferPool, reader);
    if (result != VO_EOK) {
        destroyArchive(archive);
        return result;
    }
    char folder[kPathCapacity];
    volumeDirectory(path, folder);
    const std::uint32_t split = archive->getSplitSize();
    result = openVolumes(*archive, folder, contentId, openFlags, split, split ? kSplitFromArchive | kSplit : 0);
    if (result != VO_EOK) {
        closeVolumes(*archive);
        destroyArchive(archive);
        return result;
    }
    return applyPatch(archive, directoriesOnly, patched);
}

VOerrno VoFileStreamDeviceFileSystem::patchFromNestedVolume(const char* path, const VoSignal* abortSignal,
                                                            bool directoriesOnly, VoFileSystem** patched) {
    WriteLock hold(m_chainLock);
    if (!m_chains) return fail(VO_EPERM);
    const Entry* found = m_fileSystem.getEntryByPath(path);
    if (!found || m_fileSystem.isDirectory(*found)) return fail(VO_ENOENT);
    // Reading the head under the write lock is safe: reads move it only
    // while they hold the read lock.
    const Entry* entry = m_fileSystem.findClosestDuplicateEntry(*found, 0, m_headPosition, m_headVolume);
    if (!entry) return fail(VO_ENOENT);
    const std::uint32_t blocks = m_fileSystem.getNumBlocks(*entry);
    for (std::uint32_t block = 0; block < blocks; ++block)
        if (m_fileSystem.getBlockTransformationType(*entry, block) != 0) return fail(VO_EINVAL);
    Located at;
    if (!locate(m_fileSystem.getVolume(*entry), m_fileSystem.getStart(*entry), at)) return fail(VO_EIO);
    VoIFileReader* reader = m_volumes[at.volume].reader;
    // The stream's thread completes its own reads: let it end the one in
    // flight on this reader before using the reader here.
    while (m_inFlight.load() == reader) {
        hold.release();
        Tovrash::Sleep(0);
        hold.take();
    }
    auto* archive = make<VoFileSystem>(m_pool, m_pool, *m_publicKey);
    if (!archive) return fail(VO_ENOMEM);
    VOerrno result = voReadFileSystem(*archive, *reader, m_bufferPool, at.position, kGranularity, 4, abortSignal);
    if (result == VO_EOK && archive->getSplitSize() != 0) result = fail(VO_EINVAL);
    if (result != VO_EOK) {
        destroyArchive(archive);
        return result;
    }
    char folder[kPathCapacity];
    volumeDirectory(path, folder);
    result = openVolumes(*archive, folder, VoContentID(), 0, 0, kNested);
    if (result != VO_EOK) {
        closeVolumes(*archive);
        destroyArchive(archive);
        return result;
    }
    return applyPatch(archive, directoriesOnly, patched);
}

VOerrno VoFileStreamDeviceFileSystem::applyPatch(VoFileSystem* archive, bool directoriesOnly,
                                                 VoFileSystem** patched) {
    VOerrno result = m_fileSystem.patch(*archive, directoriesOnly);
    if (result == VO_EOK && m_patches.pushBack(archive) != VO_EOK) {
        m_fileSystem.unpatch();
        result = fail(VO_ENOMEM);
    }
    if (result != VO_EOK) {
        closeVolumes(*archive);
        destroyArchive(archive);
        return result;
    }
    if (patched) *patched = archive;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::unpatch(VoFileSystem* patch) {
    // The buffered-data records and the read in flight are the critical
    // section's: taken first, as every reader of both takes them.
    VoCriticalSectionLock hold(m_lock);
    WriteLock write(m_chainLock);
    if (m_patches.empty()) return fail(VO_EPERM);
    VoFileSystem* last = m_patches.back();
    if (patch && patch != last) return fail(VO_EINVAL);
    // A read in flight on one of its volumes would land through a reader
    // about to go: the stream must collect it first.
    if (VoIFileReader* reader = m_inFlight.load())
        for (const VolumeRecord& record : m_volumes)
            if (record.archive == last && record.reader == reader) return fail(VO_EBUSY);
    // An open handle keeps the entry it was opened on, which may lie in the
    // archive's table: the archive stays until that handle is closed.
    for (const Entry* entry : m_openFiles)
        if (entry && last->holds(entry)) return fail(VO_EBUSY);
    m_patches.popBack();
    const VOerrno result = m_fileSystem.unpatch();
    closeVolumes(*last);
    destroyArchive(last);
    m_buffered[0].tag = m_buffered[1].tag = kNoTag;
    return result;
}

// ---------------------------------------------------------------- lookups

bool VoFileStreamDeviceFileSystem::locate(std::uint32_t volume, std::uint64_t position, Located& out) const {
    for (std::uint64_t step = 0; step <= m_volumes.size(); ++step) {
        if (volume >= m_volumes.size()) return false;
        const VolumeRecord& record = m_volumes[volume];
        if (!record.entry) {
            out = {volume, position};
            return record.reader != nullptr;
        }
        position += record.start;
        volume = record.volume;
    }
    return false;  // records that lead round in a circle
}

std::uint64_t VoFileStreamDeviceFileSystem::realVolumeSize(std::uint32_t volume) const {
    return m_fileSystem.getVolumeSize(volume);
}

const VoFileSystemTocEntry* VoFileStreamDeviceFileSystem::closestDuplicate(const Entry& entry, std::uint32_t block) {
    const unsigned volume = m_fileSystem.getVolume(entry);
    if (volume >= m_volumes.size()) return &entry;
    VolumeRecord& record = m_volumes[volume];
    if (!record.entry) return m_fileSystem.findClosestDuplicateEntry(entry, block, m_headPosition, m_headVolume);
    if (!m_fileSystem.isDuplicated(entry) && !m_fileSystem.isDuplicated(*record.entry)) return &entry;
    if (m_fileSystem.isDuplicated(*record.entry)) {
        // The nested volume's own file moves to its copy nearest the head.
        const Entry* own = closestDuplicate(*record.entry, 0);
        if (own && own != record.entry) {
            record.entry = own;
            record.start = m_fileSystem.getStart(*own);
            record.volume = m_fileSystem.getVolume(*own);
        }
    }
    const Entry* best = &entry;
    std::uint64_t bestDistance = kFar;
    for (const Entry* duplicate = m_fileSystem.getFirstDuplicateEntry(entry); duplicate;
         duplicate = m_fileSystem.getNextDuplicateEntry(*duplicate)) {
        Located at;
        if (!locate(m_fileSystem.getVolume(*duplicate), m_fileSystem.getBlockStart(*duplicate, block), at)) continue;
        if (at.volume != m_headVolume) continue;
        const std::uint64_t distance =
            at.position > m_headPosition ? at.position - m_headPosition : m_headPosition - at.position;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = duplicate;
        }
    }
    return best;
}

const VoFileSystemTocEntry* VoFileStreamDeviceFileSystem::openEntry(std::uint32_t handle) const {
    return handle < m_openFiles.size() ? m_openFiles[handle] : nullptr;
}

VOerrno VoFileStreamDeviceFileSystem::exists(const char* path, std::uint32_t) {
    ReadLock hold(m_chainLock);
    return m_fileSystem.getEntryByPath(path) ? VO_EOK : fail(VO_ENOENT);
}

VOerrno VoFileStreamDeviceFileSystem::getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t) {
    ReadLock hold(m_chainLock);
    flags = 1;
    const Entry* entry = m_fileSystem.getEntryByPath(path);
    if (!entry) return fail(VO_ENOENT);
    if (m_fileSystem.isCacheable(*entry)) flags = 3;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                                              std::uint32_t& blockCount, bool& transformed, std::uint32_t) {
    ReadLock hold(m_chainLock);
    size = storedSize = 0;
    const Entry* entry = m_fileSystem.getEntryByPath(path);
    if (!entry) return fail(VO_ENOENT);
    size = m_fileSystem.getSize(*entry);
    storedSize = m_fileSystem.getSizeInVolume(*entry);
    blockCount = m_fileSystem.getNumBlocks(*entry);
    transformed = m_fileSystem.isTransformed(*entry);
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::dir(const char* path, VoStorageDirectory& directory, std::uint32_t) {
    ReadLock hold(m_chainLock);
    directory.clear();
    char text[kPathCapacity];
    voStrCopy(text, path ? path : "", kPathCapacity);
    const char* pattern = text;
    const Entry* first = nullptr;
    if (char* slash = std::strrchr(text, '/')) {
        *slash = 0;
        pattern = slash + 1;
        if (text[0] == 0) {
            first = m_fileSystem.getFirstRootEntry();  // "/name": the root's entries
        } else {
            const Entry* folder = m_fileSystem.getEntryByPath(text);
            first = folder && m_fileSystem.isDirectory(*folder) ? m_fileSystem.getFirstChildEntry(*folder) : nullptr;
        }
    } else {
        first = m_fileSystem.getFirstRootEntry();
    }
    if (!*pattern) pattern = "*";
    for (const Entry* entry = first; entry; entry = m_fileSystem.getNextSiblingEntry(*entry)) {
        const char* name = m_fileSystem.getName(*entry);
        if (!name || !voStrWildCmp(pattern, name)) continue;
        const VOerrno added = directory.addPath(
            m_fileSystem.isDirectory(*entry) ? directory.m_directories : directory.m_files, name);
        if (added != VO_EOK) return added;
    }
    return directory.isEmpty() ? fail(VO_ENOENT) : VO_EOK;
}

// ---------------------------------------------------------------- opening

VOerrno VoFileStreamDeviceFileSystem::open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle,
                                           std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    handle = kNoHandle;
    if (flags != VoFileStreamOpen::forRead) return fail(VO_EROFS);
    const Entry* entry = m_fileSystem.getEntryByPath(path);
    if (!entry) return fail(VO_ENOENT);
    if (m_fileSystem.isDirectory(*entry)) return fail(VO_EISDIR);
    if (m_freeHandles.empty()) return fail(VO_EMFILE);
    handle = m_freeHandles.back();
    m_freeHandles.popBack();
    m_openFiles[handle] = entry;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::close(std::uint32_t handle, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (!openEntry(handle)) return fail(VO_EINVAL);
    m_openFiles[handle] = nullptr;
    m_freeHandles.pushBack(handle);  // room for every handle was made at construction
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::write(std::uint32_t, std::uint8_t*, std::uint32_t, std::uint32_t) {
    return fail(VO_EROFS);
}

VOerrno VoFileStreamDeviceFileSystem::rm(const char*, std::uint32_t) { return fail(VO_EROFS); }

VOerrno VoFileStreamDeviceFileSystem::setTransformedBlockInfo(std::uint32_t, std::uint32_t, std::uint32_t,
                                                              VoFileTransformationTypes::TransformationTypes,
                                                              std::uint32_t) {
    return VO_EROFS;
}

VOerrno VoFileStreamDeviceFileSystem::getTransformedBlockInfo(std::uint32_t handle, std::uint32_t block,
                                                              std::uint32_t& storedSize,
                                                              VoFileTransformationTypes::TransformationTypes& type,
                                                              std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    const Entry* entry = openEntry(handle);
    if (!entry || block >= m_fileSystem.getNumBlocks(*entry)) return fail(VO_EINVAL);
    storedSize = m_fileSystem.getBlockSize(*entry, block);
    type = static_cast<VoFileTransformationTypes::TransformationTypes>(
        m_fileSystem.getBlockTransformationType(*entry, block));
    return VO_EOK;
}

// ---------------------------------------------------------------- reading

std::uint32_t VoFileStreamDeviceFileSystem::newTag() {
    std::uint32_t tag = m_lastTag;
    do {
        ++tag;
    } while (tag == kNoTag || tag == m_buffered[0].tag || tag == m_buffered[1].tag);
    m_lastTag = tag;
    return tag;
}

VoFileStreamDeviceFileSystem::BufferedRead* VoFileStreamDeviceFileSystem::recordWithTag(std::uint32_t tag) {
    if (tag == kNoTag) return nullptr;
    for (BufferedRead& record : m_buffered)
        if (record.tag == tag) return &record;
    return nullptr;
}

VOerrno VoFileStreamDeviceFileSystem::getReadInfo(const char* path, std::uint32_t firstBlock,
                                                  std::uint32_t blockCount, std::uint32_t bufferTag,
                                                  VoFileStreamBufferedData::State& state,
                                                  std::uint64_t& seekDistance, bool& forward, bool& aligned,
                                                  std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    state = VoFileStreamBufferedData::notBuffered;
    seekDistance = kFar;
    forward = true;
    aligned = false;
    const Entry* found = m_fileSystem.getEntryByPath(path);
    if (!found || m_fileSystem.isDirectory(*found)) return fail(VO_ENOENT);
    const std::uint32_t blocks = m_fileSystem.getNumBlocks(*found);
    if (blockCount == 0 || firstBlock >= blocks || blockCount > blocks - firstBlock) return fail(VO_EINVAL);
    const Entry* entry = closestDuplicate(*found, firstBlock);
    Located at;
    if (!locate(m_fileSystem.getVolume(*entry), m_fileSystem.getBlockStart(*entry, firstBlock), at))
        return fail(VO_EIO);
    const std::uint64_t P = at.position;
    const std::uint64_t S = m_fileSystem.getBlockRangeSize(*entry, firstBlock, blockCount);
    std::uint64_t X = P - P % kGranularity;
    if (bufferTag != kNoTag) {
        const BufferedRead* R = recordWithTag(bufferTag);
        if (!R) {
            X = P;
        } else if (R->volume == at.volume) {
            const std::uint64_t SP = R->position, SE = SP + R->size;
            std::uint32_t bits = 0;
            if (SP <= P && P < SE) bits |= 1;
            if (SP < P + S && P + S <= SE) bits |= 2;
            state = static_cast<VoFileStreamBufferedData::State>(bits);
            if (bits == 3) {
                seekDistance = P - SP;
                forward = true;
                return VO_EOK;
            }
            if (bits == 1) X = SE;
        }
    }
    if (at.volume == m_headVolume) {
        forward = X > m_headPosition;
        seekDistance = X > m_headPosition ? X - m_headPosition : m_headPosition - X;
    }
    aligned = P % kGranularity == 0;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceFileSystem::read(std::uint32_t handle, std::uint8_t* buffer, std::uint32_t bufferSize,
                                           VoFileStreamBuffer::Type bufferType, std::uint32_t firstBlock,
                                           std::uint32_t blockCount, std::uint32_t& bufferTag,
                                           std::uint32_t& dataOffset, std::uint32_t& dataSize,
                                           const VoSignal& cancel, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    dataOffset = dataSize = 0;
    if (m_inFlight.load()) return fail(VO_EBUSY);
    const Entry* opened = openEntry(handle);
    if (!buffer || reinterpret_cast<std::uintptr_t>(buffer) % 4 != 0 || !opened) return fail(VO_EINVAL);
    if (bufferType != VoFileStreamBuffer::callerMemory && bufferType > VoFileStreamBuffer::second)
        return fail(VO_EINVAL);
    const std::uint32_t blocks = m_fileSystem.getNumBlocks(*opened);
    if (blockCount == 0 || firstBlock >= blocks || blockCount > blocks - firstBlock) return fail(VO_EINVAL);
    const Entry* entry = closestDuplicate(*opened, firstBlock);
    Located at;
    if (!locate(m_fileSystem.getVolume(*entry), m_fileSystem.getBlockStart(*entry, firstBlock), at))
        return fail(VO_EIO);
    const std::uint64_t G = kGranularity, U = kReadUnit;
    const std::uint64_t P = at.position;
    const std::uint32_t V = at.volume;
    const std::uint64_t S = m_fileSystem.getBlockRangeSize(*entry, firstBlock, blockCount);
    const bool callerMemory = bufferType == VoFileStreamBuffer::callerMemory;
    const std::uint64_t A = P - P % G;
    if (P % G != 0 && callerMemory) return fail(VO_EINVAL);
    const std::uint64_t L = roundUp((P - A) + S, G);
    if (L > bufferSize) return fail(VO_EINVAL);
    dataOffset = static_cast<std::uint32_t>(P - A);
    const std::uint64_t E = A + L;
    const bool aheadPossible = P + S + U - 1 < realVolumeSize(V);
    // A split volume's reader takes at most one split size at a time.
    const VolumeRecord& volume = m_volumes[V];
    const std::uint64_t most = !(volume.flags & kSplit) ? ~std::uint64_t(0)
                               : (volume.flags & kSplitFromArchive) ? volume.archive->getSplitSize()
                                                                    : m_splitSize;
    // A read placed at bufferOffset grows to whole read units when it may.
    auto ahead = [&](std::uint64_t bufferOffset, std::uint64_t length) {
        const std::uint64_t grown = roundUp(length, U);
        return aheadPossible && bufferOffset + grown <= bufferSize && grown <= most ? grown : length;
    };

    std::uint8_t* readInto = buffer;
    std::uint64_t readAt = A, readLength = L;
    std::uint64_t contentStart = A, contentSize = L;
    bool copyOnly = false;
    BufferedRead* R = recordWithTag(bufferTag);
    if (bufferTag == kNoTag) {
        readLength = contentSize = ahead(0, L);
    } else if (!R || (R->buffer == buffer && callerMemory)) {
        // read L bytes at A as they are
    } else {
        const std::uint64_t SP = R->position, SE = SP + R->size;
        const bool sameVolume = R->volume == V;
        const bool startInside = sameVolume && SP <= A && A < SE;
        const bool endInside = sameVolume && SP < E && E <= SE;
        if (!startInside && !endInside) {
            if (!callerMemory) readLength = contentSize = ahead(0, L);
        } else if (startInside && !endInside) {
            if (R->buffer == buffer && (A - SP) + L <= bufferSize) {
                dataOffset += static_cast<std::uint32_t>(A - SP);
                readInto = buffer + (SE - SP);
                readAt = SE;
                readLength = callerMemory ? E - SE : ahead(SE - SP, E - SE);
                contentStart = SP;
                contentSize = (SE - SP) + readLength;
            } else {
                std::memmove(buffer, R->buffer + (A - SP), SE - A);
                readInto = buffer + (SE - A);
                readAt = SE;
                readLength = callerMemory ? E - SE : ahead(SE - A, E - SE);
                contentSize = (SE - A) + readLength;
            }
        } else if (!startInside && endInside) {
            std::uint64_t extra = SE - E < bufferSize - L ? SE - E : bufferSize - L;
            extra -= extra % G;
            std::memmove(buffer + (SP - A), R->buffer, (E - SP) + extra);
            readLength = SP - A;
            contentSize = L + extra;
        } else if (callerMemory) {
            copyOnly = true;
            std::memmove(buffer, R->buffer + (A - SP), L);
        } else if (R->size <= bufferSize) {
            copyOnly = true;
            if (R->buffer != buffer) std::memcpy(buffer, R->buffer, R->size);
            dataOffset += static_cast<std::uint32_t>(A - SP);
            contentStart = SP;
            contentSize = R->size;
        } else {
            readLength = contentSize = ahead(0, L);  // more than this buffer holds: read afresh
        }
    }

    bufferTag = newTag();
    dataSize = static_cast<std::uint32_t>(S);
    if (!copyOnly) {
        VoIFileReader* reader = volume.reader;
        m_inFlight.store(reader);
        m_bytesRead = 0;
        // Bytes the request needs from this transfer; a volume shorter than
        // its table says must not pass as data.
        m_bytesRequired = P + S > readAt ? static_cast<std::uint32_t>(
                                               P + S - readAt < readLength ? P + S - readAt : readLength)
                                         : 0;
        const VOerrno started = reader->read(readInto, readAt, static_cast<std::uint32_t>(readLength),
                                             &m_bytesRead, &cancel);
        if (started != VO_EOK) {
            m_inFlight.store(nullptr);
            return started;
        }
        m_headPosition = readAt + readLength;
        m_headVolume = V;
    }
    if (!callerMemory) {
        BufferedRead& record = m_buffered[bufferType];
        record.tag = bufferTag;
        record.volume = V;
        record.position = contentStart;
        record.size = static_cast<std::uint32_t>(contentSize);
        record.buffer = buffer;
    }
    return copyOnly ? VO_EOK : VO_EINPROGRESS;
}

VOerrno VoFileStreamDeviceFileSystem::wait(std::uint32_t timeoutMs) {
    VoCriticalSectionLock hold(m_lock);
    return waitLocked(timeoutMs);
}

VOerrno VoFileStreamDeviceFileSystem::waitLocked(std::uint32_t timeoutMs) {
    VoIFileReader* reader = m_inFlight.load();
    if (!reader) return VO_EOK;
    const VOerrno waited = reader->wait(timeoutMs);
    if (waited == VO_ETIMEDOUT) return VO_EINPROGRESS;
    VOerrno result = waited != VO_EOK ? waited : reader->getResult();
    if (result == VO_EOK && m_bytesRead < m_bytesRequired) result = fail(VO_EIO);
    m_inFlight.store(nullptr);
    if (result != VO_EOK) {
        for (BufferedRead& record : m_buffered)
            if (record.tag == m_lastTag) record.tag = kNoTag;
    }
    return result;
}

// ---------------------------------------------------------------- decoding

void VoFileStreamDeviceFileSystem::releaseTransforms() {
    for (Decode& decode : m_decodes) {
        if (decode.op) decode.op->wait();
        decode.op = nullptr;
    }
    m_decodes.clear();
    m_decodeHandle = kNoHandle;
}

VOerrno VoFileStreamDeviceFileSystem::startTransform(std::uint32_t handle, std::uint8_t* out, std::uint32_t outSize,
                                                     const std::uint8_t* in, std::uint32_t firstBlock,
                                                     std::uint32_t blockCount, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    const Entry* entry = openEntry(handle);
    if (!entry) return fail(VO_EINVAL);
    if (!m_chains || !out || !in) return fail(VO_EINVAL);
    releaseTransforms();  // a decoding nobody ended
    const std::uint32_t blocks = m_fileSystem.getNumBlocks(*entry);
    if (blockCount == 0 || firstBlock >= blocks || blockCount > blocks - firstBlock) return fail(VO_EINVAL);
    if (m_decodes.capacity() < blockCount) {
        m_decodes.capacitySet(0, kVoContainerUnlimited);
        if (m_decodes.capacitySet(blockCount, kVoContainerUnlimited) != VO_EOK) return fail(VO_ENOMEM);
    }
    const std::uint32_t fileSize = m_fileSystem.getSize(*entry);
    m_decodeHandle = handle;
    VOerrno result = VO_EOK;
    for (std::uint32_t block = firstBlock; block < firstBlock + blockCount; ++block) {
        const std::uint32_t type = m_fileSystem.getBlockTransformationType(*entry, block);
        Transform::VoChain* chain = type < kChainCount ? m_chains[type] : nullptr;
        if (!chain) {
            result = fail(VO_EFTYPE);  // a transformation no chain decodes
            break;
        }
        const std::uint64_t offset = std::uint64_t(block) * m_blockSize;
        const std::uint32_t expected =
            static_cast<std::uint32_t>(fileSize - offset < m_blockSize ? fileSize - offset : m_blockSize);
        if (outSize < expected) {
            result = fail(VO_EINVAL);
            break;
        }
        const std::uint32_t stored = m_fileSystem.getBlockSize(*entry, block);
        m_decodes.pushBack(Decode());
        Decode& decode = m_decodes.back();
        decode.expected = expected;
        decode.destination = out;
        // One byte of room more than the block may give shows a block that
        // decodes too long; where the destination has no byte to spare the
        // block is decoded aside and copied.
        decode.aside = outSize == expected;
        std::uint8_t* target = decode.aside ? m_spare : out;
        decode.op = chain->transform(in, stored, target, expected + 1, &decode.produced);
        if (!decode.op) {
            result = fail(VO_ENOMEM);
            break;
        }
        out += expected;
        outSize -= expected;
        in += stored;
    }
    if (result != VO_EOK) releaseTransforms();
    return result;
}

VOerrno VoFileStreamDeviceFileSystem::endTransform(std::uint32_t handle, std::uint32_t& size, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (!openEntry(handle) || handle != m_decodeHandle) return fail(VO_EINVAL);
    size = 0;
    VOerrno result = VO_EOK;
    for (Decode& decode : m_decodes) {
        const VOerrno waited = decode.op->wait();
        VOerrno error = decode.op->getError();
        if (error == VO_EOK) error = waited;
        if (error == VO_EOK && decode.produced != decode.expected) error = fail(VO_EIO);
        if (error == VO_EOK && decode.aside) std::memcpy(decode.destination, m_spare, decode.expected);
        if (error != VO_EOK) result = error;
        size += decode.produced;
        decode.op = nullptr;
    }
    m_decodes.clear();
    m_decodeHandle = kNoHandle;
    return result;
}

// ---------------------------------------------------------------- cache hints

VOerrno VoFileStreamDeviceFileSystem::cache(VoFileCachePriority priority, const char* path, bool recursive,
                                            std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    ReadLock read(m_chainLock);
    char text[kPathCapacity];
    voStrCopy(text, path ? path : "", kPathCapacity);
    char* slash = std::strrchr(text, '/');
    if (!slash) return VO_EOK;
    *slash = 0;
    char* pattern = slash + 1;
    lowerCase(pattern);
    if (!text[0]) {
        cacheLocked(priority, m_fileSystem.getFirstRootEntry(), pattern, recursive, 0);  // "/name": the root
    } else if (const Entry* folder = m_fileSystem.getEntryByPath(text)) {
        if (m_fileSystem.isDirectory(*folder))
            cacheLocked(priority, m_fileSystem.getFirstChildEntry(*folder), pattern, recursive, 0);
    }
    return VO_EOK;
}

void VoFileStreamDeviceFileSystem::cacheLocked(VoFileCachePriority priority, const Entry* first,
                                               const char* pattern, bool recursive, std::uint32_t depth) {
    if (depth > kMaxCacheDepth) return;
    for (const Entry* entry = first; entry;
         entry = m_fileSystem.getNextSiblingEntry(*entry)) {
        char name[kPathCapacity];
        voStrCopy(name, m_fileSystem.getName(*entry), kPathCapacity);
        lowerCase(name);
        if (!voStrWildCmp(pattern, name)) continue;
        if (m_fileSystem.isDirectory(*entry)) {
            if (recursive) cacheLocked(priority, m_fileSystem.getFirstChildEntry(*entry), pattern, recursive, depth + 1);
            continue;
        }
        const std::uint32_t size = m_fileSystem.getSize(*entry);
        Located at;
        if (size == 0 || !locate(m_fileSystem.getVolume(*entry), m_fileSystem.getStart(*entry), at)) continue;
        m_volumes[at.volume].reader->cache(priority, at.position, size);
    }
}

VOerrno VoFileStreamDeviceFileSystem::cache(VoFileCachePriority priority, const char** paths, int count,
                                            bool recursive, std::uint32_t tag) {
    for (int i = 0; paths && i < count; ++i) cache(priority, paths[i], recursive, tag);
    return VO_EOK;
}

}  // namespace vorn
