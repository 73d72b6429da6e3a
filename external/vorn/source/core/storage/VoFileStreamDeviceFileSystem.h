#pragma once
// The file-stream device over packed archives: one base archive whose table
// of contents lies in memory (two-part form), its volumes opened as content
// files, and patch archives applied over it from volume files, encrypted
// volume files or files of the mounted archives. Reads are whole granules,
// widened to read units when the buffer and the volume allow, and reuse what
// the stream's buffers already hold; each block is decoded by the chain of
// its transformation type. Read-only. The file stream's thread reads;
// any thread may look up, list and patch (two locks, see the members).

#include <atomic>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoReadWriteLock.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoFileSystem.h"
#include "core/storage/VoIFileStreamDevice.h"

namespace vorn {

class VoContentManager;
class VoIFileReader;
class VoRSAPublicKey;

namespace Transform {
class VoAESKey;
class VoChain;
class VoChainOp;
}  // namespace Transform

class VoFileStreamDeviceFileSystem : public VoIFileStreamDevice {
public:
    using Entry = VoFileSystemTocEntry;

    static constexpr std::uint32_t kGranularity = 32768;
    static constexpr std::uint32_t kReadUnit = 131072;
    static constexpr std::uint32_t kChainCount = 8;

    // Bits choosing the readers of an archive's volumes.
    enum SetUpFlags : std::uint32_t {
        kSplitFromArchive = 0x1,  // the pieces are opened as content files
        kSplit = 0x2,             // each volume read from pieces of the split size
        kCached = 0x4,            // content readers wrapped in cached readers
        kNested = 0x8,            // each volume is a file of the mounted archives
    };

    // What a stream buffer (type 0 or 1) holds: stored bytes of one volume.
    struct BufferedRead {
        std::uint32_t tag = kNoTag;
        std::uint32_t volume = 0;
        std::uint64_t position = 0;
        std::uint32_t size = 0;
        std::uint8_t* buffer = nullptr;
    };

    struct VolumeRecord {
        VoIFileReader* reader = nullptr;  // null for a nested volume
        std::uint32_t flags = 0;
        VoFileSystem* archive = nullptr;
        // Nested: the chain-wide volume holding the volume's file; else the
        // record's own index.
        std::uint32_t volume = 0;
        const Entry* entry = nullptr;  // nested: the volume's file
        std::uint64_t start = 0;       // nested: where that file starts
        VoContentID contentId;
    };

    // The key must outlive the device.
    VoFileStreamDeviceFileSystem(const VoRSAPublicKey& key, VoIAllocPool& pool, VoIAllocPool& bufferPool,
                                 std::uint32_t maxOpenFiles, VoContentManager& contentManager);
    ~VoFileStreamDeviceFileSystem() override;
    VoFileStreamDeviceFileSystem(const VoFileStreamDeviceFileSystem&) = delete;
    VoFileStreamDeviceFileSystem& operator=(const VoFileStreamDeviceFileSystem&) = delete;

    // Mounts the base archive from a two-part table of contents in memory;
    // its volumes are content files named relative to directory.
    VOerrno initialiseFromVolume(const std::uint8_t* readOnly, std::uint32_t readOnlySize, std::uint8_t* writable,
                                 std::uint32_t writableSize, const char* directory, const VoContentID& contentId,
                                 bool cached, std::uint32_t openFlags, std::uint32_t splitSize);
    VOerrno patchFromVolume(const char* path, const VoContentID& contentId, std::uint32_t openFlags,
                            const VoSignal* abortSignal, bool directoriesOnly, VoFileSystem** patched);
    VOerrno patchFromEncryptedVolume(const char* path, const VoContentID& contentId, std::uint32_t openFlags,
                                     const VoSignal* abortSignal, bool directoriesOnly, VoFileSystem** patched);
    VOerrno patchFromNestedVolume(const char* path, const VoSignal* abortSignal, bool directoriesOnly,
                                  VoFileSystem** patched);
    // Removes the last-applied patch; patch is null or that archive.
    // VO_EBUSY while the read in flight or an open handle uses it.
    VOerrno unpatch(VoFileSystem* patch);
    void deinitialise();

    // The volume (folder and name) whose open failed last, "" when none did:
    // a mount that fails for a missing volume can then say which.
    const char* getFailedVolume() const { return m_failedVolume; }

    std::uint32_t getBlockSize() const override { return m_blockSize; }
    VOerrno exists(const char* path, std::uint32_t tag) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t tag) override;
    VOerrno getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize, std::uint32_t& blockCount,
                    bool& transformed, std::uint32_t tag) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, std::uint32_t tag) override;
    std::uint64_t getBufferAlignment() const override { return 4; }
    std::uint32_t getGranularity() const override { return kGranularity; }
    std::uint32_t getNumGranulesPerBlock() const override { return m_granulesPerBlock; }
    VOerrno getReadInfo(const char* path, std::uint32_t firstBlock, std::uint32_t blockCount,
                        std::uint32_t bufferTag, VoFileStreamBufferedData::State& state,
                        std::uint64_t& seekDistance, bool& forward, bool& aligned, std::uint32_t tag) override;
    VOerrno open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle, std::uint32_t tag) override;
    VOerrno read(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                 VoFileStreamBuffer::Type buffer, std::uint32_t firstBlock, std::uint32_t blockCount,
                 std::uint32_t& bufferTag, std::uint32_t& dataOffset, std::uint32_t& dataSize,
                 const VoSignal& cancel, std::uint32_t tag) override;
    VOerrno write(std::uint32_t handle, std::uint8_t* data, std::uint32_t size, std::uint32_t tag) override;
    VOerrno close(std::uint32_t handle, std::uint32_t tag) override;
    VOerrno rm(const char* path, std::uint32_t tag) override;
    VOerrno getTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t& storedSize,
                                    VoFileTransformationTypes::TransformationTypes& type,
                                    std::uint32_t tag) override;
    VOerrno setTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t storedSize,
                                    VoFileTransformationTypes::TransformationTypes type, std::uint32_t tag) override;
    VOerrno poll() override { return wait(0); }
    VOerrno wait(std::uint32_t timeoutMs) override;
    VOerrno startTransform(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                           const std::uint8_t* source, std::uint32_t firstBlock, std::uint32_t blockCount,
                           std::uint32_t tag) override;
    VOerrno endTransform(std::uint32_t handle, std::uint32_t& producedSize, std::uint32_t tag) override;
    VOerrno cache(VoFileCachePriority priority, const char* path, bool recursive, std::uint32_t tag) override;
    VOerrno cache(VoFileCachePriority priority, const char** paths, int count, bool recursive,
                  std::uint32_t tag) override;
    void terminate() override { m_abortSignal.raise(); }

    const VolumeRecord* getVolumeRecords() const { return m_volumes.begin(); }
    std::uint32_t getNumVolumeRecords() const { return static_cast<std::uint32_t>(m_volumes.size()); }
    const BufferedRead& getBufferedRead(std::uint32_t type) const { return m_buffered[type & 1]; }
    // The key of enciphered archives (the save system enciphers with it
    // too); null before one is set.
    const Transform::VoAESKey* getAESKey() const { return m_aesKey; }

    // The base archive; its users read getNumPatches from it.
    VoFileSystem m_fileSystem;

private:
    using Path = char[260];
    using ChainOpRef = VoRefPointerShared<Transform::VoChainOp>;

    struct Located {
        std::uint32_t volume;
        std::uint64_t position;
    };

    VOerrno openVolumes(VoFileSystem& archive, const char* directory, const VoContentID& contentId,
                        std::uint32_t openFlags, std::uint32_t splitSize, std::uint32_t flags);
    void closeVolumes(const VoFileSystem& archive);
    VOerrno patchFromFile(const char* path, const VoContentID& contentId, std::uint32_t openFlags,
                          const VoSignal* abortSignal, bool directoriesOnly, VoFileSystem** patched,
                          bool encrypted);
    // Chains a loaded archive whose volumes are open; undoes everything on
    // failure.
    VOerrno applyPatch(VoFileSystem* archive, bool directoriesOnly, VoFileSystem** patched);
    void destroyArchive(VoFileSystem* archive);
    void destroyReader(VoIFileReader* reader);
    void releaseTransforms();

    // Where position of volume lies once nested volumes are followed; false
    // when the chain of records is broken.
    bool locate(std::uint32_t volume, std::uint64_t position, Located& out) const;
    std::uint64_t realVolumeSize(std::uint32_t volume) const;
    const Entry* closestDuplicate(const Entry& entry, std::uint32_t block);
    const Entry* openEntry(std::uint32_t handle) const;
    std::uint32_t newTag();
    BufferedRead* recordWithTag(std::uint32_t tag);
    VOerrno waitLocked(std::uint32_t timeoutMs);
    // Hints for the files of the list that begins at first.
    void cacheLocked(VoFileCachePriority priority, const Entry* first, const char* pattern, bool recursive,
                     std::uint32_t depth);

    VoIAllocPool& m_pool;
    VoMemoryChild<VoMemoryHeap> m_heap;
    VoIAllocPool& m_bufferPool;
    VoArray<VolumeRecord> m_volumes;
    std::uint32_t m_maxOpenFiles;
    VoContentManager& m_contentManager;
    std::uint64_t m_headPosition = 0;
    std::uint32_t m_headVolume = 0;
    std::uint32_t m_granulesPerBlock = 0;
    std::uint32_t m_blockSize = 0;
    char m_failedVolume[260] = {};
    std::uint32_t m_splitSize = 0;  // the base archive's volumes', when split
    VoArray<std::uint32_t> m_freeHandles;
    // By handle; null where the handle is free.
    VoArray<const Entry*> m_openFiles;
    std::uint32_t m_lastTag = kNoTag;
    BufferedRead m_buffered[2];
    // Read by a nested patch, which holds only the write lock.
    std::atomic<VoIFileReader*> m_inFlight{nullptr};
    std::uint32_t m_bytesRead = 0;
    std::uint32_t m_bytesRequired = 0;
    const VoRSAPublicKey* m_publicKey;
    Transform::VoChain** m_chains = nullptr;
    Transform::VoAESKey* m_aesKey = nullptr;
    VoSignal m_abortSignal{false, false};
    VoFileErrorHandler m_errorHandler;
    VoArray<VoFileSystem*> m_patches;
    VoCriticalSection m_lock;
    VoReadWriteLock m_chainLock;
    // Blocks being decoded: one chain operation, its output size, the size
    // the block must have and where it goes.
    struct Decode {
        ChainOpRef op;
        std::uint32_t produced = 0;
        std::uint32_t expected = 0;
        std::uint8_t* destination = nullptr;
        bool aside = false;  // decoded into m_spare
    };
    VoArray<Decode> m_decodes;
    std::uint32_t m_decodeHandle = kNoHandle;
    // A block that fills its destination exactly is decoded here, so that
    // one byte too many is seen rather than written past the destination.
    std::uint8_t* m_spare = nullptr;
};

}  // namespace vorn
