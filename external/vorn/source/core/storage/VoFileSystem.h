#pragma once
// Packed archives (".vofs"): the table of contents (TOC) of a tree of files
// stored in volume files, its loading and verification, lookups by path,
// walks of the tree and chains of patch archives over a base archive.
//
// Every offset, count and link of a loaded TOC is checked against the TOC's
// size when it loads, and every walk is bounded, so a TOC that passes its
// digest but was built wrongly (or on purpose) cannot make the reader leave
// its memory or loop.
//
// No lock of its own: lookups and accessors may run on any number of
// threads at once while no patch or unpatch runs on the chain; those need
// the chain to themselves (the archive device holds a read-write lock).

#include <cstdint>

#include "core/cryptography/VoAES.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

class VoIAllocPool;
class VoIFileReader;
class VoRSAPublicKey;
class VoSignal;

// The records are stored packed and little-endian, at any byte offset.
#pragma pack(push, 1)

struct VoFileSystemHeader {
    static constexpr std::uint32_t kVersion = 0x00010600;
    static constexpr std::uint32_t kUnit = 32768;

    char magic[4];
    std::uint8_t digest[32];
    char key[64];
    std::uint32_t tocSize;
    std::uint32_t version;
    std::uint32_t entryCount;
    std::uint8_t reserved0[16];
    std::uint16_t volumeCount;
    std::uint16_t hashBlockUnits;
    std::uint16_t blockUnits;
    std::uint16_t splitUnits;
    std::uint32_t entryOffset;
    std::uint32_t entryAttributeOffset;
    std::uint32_t nodeOffset;
    std::uint32_t nodeLinkOffset;
    std::uint32_t stringOffset;
    std::uint32_t blockOffset;
    std::uint32_t volumeOffset;
    std::uint32_t hashOffset;
    std::uint8_t reserved1[88];
};

struct VoFileSystemTocEntry {
    std::uint64_t start;
    std::uint32_t node;
    std::uint32_t firstBlock;
    std::uint32_t nextDuplicate;
};

struct VoFileSystemTocEntryAttributes {
    enum : std::uint16_t {
        kTransformed = 0x01,
        kDirectory = 0x02,
        kDuplicated = 0x04,
        kCacheable = 0x08,
        kLastSibling = 0x10,
        kPatched = 0x20,
    };

    std::uint16_t volume;
    std::uint16_t flags;
};

struct VoFileSystemTocNode {
    std::uint32_t parent;
    std::uint32_t firstChild;
    std::uint32_t name;
    std::uint32_t size;
    std::uint32_t firstEntry;
};

struct VoFileSystemTocNodeLinks {
    std::uint32_t nextSibling;
    std::uint32_t patch;
};

struct VoFileSystemTocBlock {
    std::uint32_t end;
    std::uint16_t transformationType;
    std::uint16_t reserved;
};

struct VoFileSystemTocVolume {
    std::uint64_t size;
    std::uint32_t name;
    std::uint32_t dataOffset;
};

#pragma pack(pop)

static_assert(sizeof(VoFileSystemHeader) == 256, "header layout");
static_assert(sizeof(VoFileSystemTocEntry) == 20, "entry layout");
static_assert(sizeof(VoFileSystemTocEntryAttributes) == 4, "attribute layout");
static_assert(sizeof(VoFileSystemTocNode) == 20, "node layout");
static_assert(sizeof(VoFileSystemTocNodeLinks) == 8, "node link layout");
static_assert(sizeof(VoFileSystemTocBlock) == 8, "block layout");
static_assert(sizeof(VoFileSystemTocVolume) == 16, "volume layout");

// Lookups and accessors may run on many threads at once; patch and unpatch
// need the whole chain to themselves. Entries of any archive of the chain
// are accepted wherever an entry is taken; each is first resolved to its
// newest version.
class VoFileSystem {
public:
    using Entry = VoFileSystemTocEntry;

    // The key is not owned and must outlive the reader.
    VoFileSystem(VoIAllocPool& pool, const VoRSAPublicKey& key);
    explicit VoFileSystem(VoIAllocPool& pool);
    ~VoFileSystem();
    VoFileSystem(const VoFileSystem&) = delete;
    VoFileSystem& operator=(const VoFileSystem&) = delete;

    static unsigned getHeaderSize() { return 256; }
    static unsigned getEncryptedHeaderSize(const VoRSAPublicKey&) { return 256; }
    static bool validHeader(const void* header);
    // 0 for an invalid header.
    static unsigned getTocSize(const void* header);
    // Decrypts a stored encrypted header (256 bytes) into header.
    static VOerrno decryptHeader(const VoRSAPublicKey& key, const void* stored, void* header);
    // The same, leaving the decrypted header's key string set in archiveKey.
    static VOerrno decryptHeader(const VoRSAPublicKey& key, VoAESKey& archiveKey, const void* stored, void* header);
    // Compares the TOC's digest with header bytes 4 .. 35. The plain rule
    // appends the writable part when there is one.
    template <bool Encrypted>
    static VOerrno checkHash(const void* toc, unsigned size, const void* writable, unsigned writableSize);

    // A TOC in one piece, copied into pool memory (Encrypted: decrypted into
    // it, which needs the public key).
    template <bool Encrypted>
    VOerrno processToc(const void* toc);
    // The two-part form, used where it lies and not owned; only the writable
    // part is ever written (by patching).
    VOerrno processToc(const void* readOnly, unsigned readOnlySize, void* writable, unsigned writableSize);

    // Chains a loaded, unchained archive after the last one of this chain
    // (called on the base). A refused patch leaves the chain as it was.
    VOerrno patch(VoFileSystem& patchArchive, bool directoriesOnly);
    // Unchains the newest patch, which its owner then destroys.
    VOerrno unpatch();
    unsigned getNumPatches() const;

    bool isLoaded() const { return m_header != nullptr; }
    // The loaded header (null before loading); its key string is the
    // archive's.
    const VoFileSystemHeader* getHeader() const { return m_header; }
    const VoAESKey& getArchiveKey() const { return m_key; }
    // Null for a reader made without one.
    const VoRSAPublicKey* getPublicKey() const { return m_publicKey; }

    // By chain-wide volume index; 0 or null past the chain.
    unsigned getNumVolumes() const;
    std::uint64_t getVolumeSize(unsigned volume) const;
    const char* getVolumeName(unsigned volume) const;
    std::uint32_t getVolumeDataOffset(unsigned volume) const;
    // This archive's own volumes only.
    unsigned getUnpatchedNumVolumes() const;
    std::uint64_t getUnpatchedVolumeSize(unsigned volume) const;
    const char* getUnpatchedVolumeName(unsigned volume) const;
    std::uint32_t getUnpatchedVolumeDataOffset(unsigned volume) const;

    std::uint32_t getUntransformedBlockSize() const;
    std::uint32_t getHashBlockSize() const;
    std::uint32_t getSplitSize() const;
    // Hash blocks of this archive's own volumes.
    std::uint64_t getNumHashBlocks() const { return m_hashBlockCount; }
    VOerrno getHashDigest(std::uint64_t index, unsigned char* out, unsigned outSize) const;

    const Entry* getFirstRootEntry() const;
    // Only "/" separates components; names compare ASCII case-insensitively.
    const Entry* getEntryByPath(const char* path) const;
    const char* getName(const Entry& entry) const;
    const Entry* getFirstChildEntry(const Entry& entry) const;
    const Entry* getNextSiblingEntry(const Entry& entry) const;
    const Entry* getFirstDuplicateEntry(const Entry& entry) const;
    const Entry* getNextDuplicateEntry(const Entry& entry) const;
    // The duplicate whose block starts nearest to position on volume.
    const Entry* findClosestDuplicateEntry(const Entry& entry, unsigned block, std::uint64_t position,
                                           unsigned volume) const;
    const Entry* getPatchedEntryAndFileSystemByIndex(unsigned index, const VoFileSystem*& owner) const;
    const Entry* getNextSiblingEntryAndFileSystem(const Entry& entry, const VoFileSystem*& owner) const;

    std::uint32_t getSize(const Entry& entry) const;
    std::uint32_t getSizeInVolume(const Entry& entry) const;
    unsigned getVolume(const Entry& entry) const;
    std::uint64_t getStart(const Entry& entry) const;
    bool isTransformed(const Entry& entry) const;
    bool isCacheable(const Entry& entry) const;
    bool isDirectory(const Entry& entry) const;
    bool isDuplicated(const Entry& entry) const;
    std::uint32_t getNumBlocks(const Entry& entry) const;
    // Blocks past the file's last give 0.
    std::uint64_t getBlockStart(const Entry& entry, unsigned block) const;
    std::uint32_t getBlockSize(const Entry& entry, unsigned block) const;
    std::uint32_t getBlockRangeSize(const Entry& entry, unsigned firstBlock, unsigned count) const;
    std::uint32_t getBlockTransformationType(const Entry& entry, unsigned block) const;
    // Whether the entry lies in this archive's own table.
    bool holds(const Entry* entry) const;

private:
    void setUp(std::uint8_t* toc, std::uint8_t* writable, bool owned);
    VOerrno checkTables(std::uint64_t readOnlySize, std::uint64_t writableSize);
    void release();

    const VoFileSystemTocEntryAttributes& attributes(const Entry* entry) const {
        return m_attributes[entry - m_entries];
    }
    const VoFileSystemTocNode& node(const Entry* entry) const { return m_nodes[entry->node]; }
    VoFileSystemTocNodeLinks& links(const Entry* entry) const { return m_nodeLinks[entry->node]; }
    std::uint32_t indexOf(const Entry* entry) const { return static_cast<std::uint32_t>(entry - m_entries); }
    std::uint32_t entryCount() const;
    std::uint32_t blocksOf(const Entry* entry) const;
    // The archive of this chain (from this one on) that holds the entry.
    const VoFileSystem* ownerOf(const Entry* entry) const;
    const VoFileSystem* lastArchive() const;
    // The entry at a chain-wide index, from this archive on; null past it.
    const Entry* atIndex(std::uint32_t index, const VoFileSystem*& owner) const;
    // The newest version of an entry held by holder.
    const Entry* resolve(const Entry* entry, const VoFileSystem*& holder) const;
    // resolve for an entry of this chain; null for a foreign one.
    const Entry* resolved(const Entry& entry, const VoFileSystem*& holder) const;
    // The next visible entry of the list after a resolved entry.
    const Entry* nextVisible(const Entry* entry, const VoFileSystem* holder, const VoFileSystem*& owner) const;
    const Entry* firstChild(const Entry* entry, const VoFileSystem* holder) const;
    const VoFileSystem* volumeOwner(unsigned volume) const;
    std::uint64_t blockStart(const Entry* entry, std::uint32_t block) const;
    std::uint32_t blockEnd(const Entry* entry, std::uint32_t block) const;

    VOerrno merge(const Entry* baseList, const VoFileSystem* baseOwner, VoFileSystem& patch, const Entry* patchList,
                  bool directoriesOnly, std::uint32_t depth);
    void restoreLinks(std::uint32_t firstRemoved, const VoFileSystem* last);

    std::uint8_t* m_toc = nullptr;
    std::uint8_t* m_writable = nullptr;
    const VoFileSystemHeader* m_header = nullptr;
    const Entry* m_entries = nullptr;
    VoFileSystemTocEntryAttributes* m_attributes = nullptr;
    const VoFileSystemTocNode* m_nodes = nullptr;
    VoFileSystemTocNodeLinks* m_nodeLinks = nullptr;
    const char* m_strings = nullptr;
    const VoFileSystemTocBlock* m_blocks = nullptr;
    const VoFileSystemTocVolume* m_volumes = nullptr;
    const std::uint8_t* m_hashes = nullptr;
    VoIAllocPool& m_pool;
    const VoRSAPublicKey* m_publicKey = nullptr;
    VoAESKey m_key;
    std::uint64_t m_hashBlockCount = 0;
    bool m_patching = false;
    VoFileSystem* m_next = nullptr;
    std::uint16_t m_volumeBase = 0;
    std::uint32_t m_entryBase = 0;
    std::uint16_t m_chainVolumeCount = 0;
    std::uint32_t m_chainEntryCount = 0;
    const Entry* m_firstRoot = nullptr;
    // The archive this one is chained after (null for a base or an
    // unchained archive), so that ending a chained archive unchains it.
    VoFileSystem* m_previous = nullptr;
    bool m_owned = false;
    // Bounds found at load: records of the node and block tables.
    std::uint32_t m_nodeCount = 0;
    std::uint32_t m_blockCount = 0;
};

extern template VOerrno VoFileSystem::checkHash<false>(const void*, unsigned, const void*, unsigned);
extern template VOerrno VoFileSystem::checkHash<true>(const void*, unsigned, const void*, unsigned);
template <>
VOerrno VoFileSystem::processToc<false>(const void* toc);
template <>
VOerrno VoFileSystem::processToc<true>(const void* storedToc);

// Reads the TOC that starts at offset of the file open in reader and loads it
// into archive. Reads are made at multiples of granularity into buffers of
// alignment taken from bufferPool.
VOerrno voReadFileSystem(VoFileSystem& archive, VoIFileReader& reader, VoIAllocPool& bufferPool,
                         unsigned long long offset, unsigned granularity, unsigned alignment,
                         const VoSignal* abortSignal);
// The same for an encrypted TOC (the archive needs its public key).
VOerrno voReadEncryptedFileSystem(VoFileSystem& archive, VoIFileReader& reader, VoIAllocPool& bufferPool,
                                  unsigned long long offset, unsigned granularity, unsigned alignment,
                                  const VoSignal* abortSignal);

}  // namespace vorn
