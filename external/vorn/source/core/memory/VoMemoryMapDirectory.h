#pragma once
// Named memory pools built from a memory map document:
//
//   <memorymap name="APPLICATION">
//     <memorypool name="WORKERS" type="HEAP" size="4mb" align="16">
//       <memorypool name="WORKER_SCRATCH" type="CYCLIC" size="256kb"/>
//       <override platform="win" size="8mb"/>
//     </memorypool>
//   </memorymap>
//
// Each pool element goes to the allocator factory registered for its type;
// nested pools take their memory from the enclosing pool. Pools are found
// by name for the rest of the directory's life.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoDirectory.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

class VoAllocatorFactory;
class VoStorageManager;
class VoVirtualMemoryManager;

// What a factory may ask of the directory that is building the pools.
class VoMemoryMapDirectoryQuery {
public:
    virtual VoIAllocPool* getPoolByName(const char* name) = 0;
    virtual ~VoMemoryMapDirectoryQuery() = default;
};

// Process-wide switch; while false, the `virtual` options are not read.
struct VirtualMemoryAllowed {
    bool m_allowed = true;
};

// The options every pool element has; factories read their own.
struct PoolAttributes {
    static constexpr std::size_t kTypeNameCapacity = 32;
    static constexpr std::size_t kPoolNameCapacity = 64;

    PoolAttributes() = default;
    // Reads the element's common options and its "win" overrides.
    explicit PoolAttributes(const VoXmlTreeIterator& element);

    // Sizes: an integer (decimal, 0x hexadecimal, leading-0 octal) that a
    // directly following "kb" or "mb" (any case) scales; anything else after
    // the number is ignored. Read in 64 bits: a negative value or one that
    // does not fit is refused (false).
    static bool parseSize(const char* text, std::int64_t& value);
    // False when the element has no `size` (the size is left as it was) or
    // when its value is refused (then `refused` is set when given).
    static bool calculateSize(const VoXmlTreeIterator& element, std::uint64_t& size, bool* refused = nullptr);
    // Reads `min`, then `max`; false as soon as one is missing or does not
    // fit in 64 bits. A negative value is not stored.
    static bool calculateMinMax(const VoXmlTreeIterator& element, std::uint64_t& min, std::uint64_t& max);

    std::uint64_t m_size = 0;
    std::uint64_t m_align = 16;
    char m_typeName[kTypeNameCapacity] = {};
    char m_poolName[kPoolNameCapacity] = {};
    bool m_virtual = false;
    bool m_shared = true;
    bool m_track = false;
    bool m_assertOnFail = false;
    bool m_boundsCheck = false;
    bool m_breakFailure = false;
    // A size (of the element or an applying override) that was refused:
    // the element cannot be built.
    bool m_sizeRefused = false;
};

class VoMemoryMapDirectory : public VoMemoryMapDirectoryQuery {
public:
    static constexpr std::size_t kMapNameCapacity = 64;
    static constexpr std::size_t kErrorCapacity = 256;
    // Name storage of the pool directory.
    static constexpr std::uint32_t kNameTableMemory = 10240;
    static constexpr std::uint32_t kNameStringMemory = 32768;

    struct ChildPoolListable {
        VoIAllocPool* m_pool;
        VoIAllocPool* m_parent;
    };

    // The record registered under a pool's name.
    class MemoryPoolInfo : public VoDirectoryObject {
    public:
        MemoryPoolInfo(VoDirectory* directory, const char* name, VoIAllocPool* pool, VoAllocatorFactory* factory)
            : VoDirectoryObject(directory, name), m_pool(pool), m_factory(factory) {}
        ~MemoryPoolInfo() override = default;

        VoIAllocPool* m_pool;
        VoAllocatorFactory* m_factory;
    };

    // Registers the default factories, each given `assertAllowed` (they are
    // process-wide: the last directory built decides for all). A null
    // virtual parent makes virtual top-level pools take the root's place.
    VoMemoryMapDirectory(VoIAllocPool& objectPool, VoVirtualMemoryManager* manager, VoIAllocPool* virtualParentPool,
                         VoIAllocTracker* tracker, bool assertAllowed, const char* fileName);
    // Releases the pool records, the name directory and the lists; the
    // pools themselves stay, and their memory stays taken.
    ~VoMemoryMapDirectory() override;
    VoMemoryMapDirectory(const VoMemoryMapDirectory&) = delete;
    VoMemoryMapDirectory& operator=(const VoMemoryMapDirectory&) = delete;

    // Loads the file through the storage manager into the object pool and
    // parses it as parseDocument does: the read's error, VO_ENOMEM when no
    // read could be started, VO_EINPROGRESS when the wait gave up.
    VOerrno readXML(const char* path, VoStorageManager& storage);
    // Opens the document held in memory (text or binary xml, through the xml
    // tree factory and its pool) and parses it: VO_EDOOFUS when it cannot
    // be opened, else parseLoadedData's result.
    VOerrno parseDocument(const void* data, std::size_t size);
    // Parses a document already opened; the iterator stands on its root.
    VOerrno parseLoadedData(VoXmlTreeIterator& root);

    // Null before a document was parsed or for a name no pool has.
    VoIAllocPool* getPoolByName(const char* name) override;

    // Appends a factory unless one of the same type name is listed.
    VOerrno addFactory(VoAllocatorFactory& factory);
    VoAllocatorFactory* findFactory(const char* typeName) const;

    // Before parsing: the default of every pool's `track` option, and a size
    // that replaces the named pool's.
    void setTrackAll(bool trackAll) { m_trackAll = trackAll; }
    void setSizeOverride(const char* poolName, std::uint32_t size) {
        m_sizeOverrideName = poolName;
        m_sizeOverride = size;
    }

    const char* getMapName() const { return m_mapName.c_str(); }
    const char* getFileName() const { return m_fileName; }
    const VoArray<VoIAllocPool*>& getRootPools() const { return m_rootPools; }
    const VoArray<ChildPoolListable>& getChildPools() const { return m_childPools; }
    // Every registered pool in creation order; getId() gives its name.
    const VoArray<MemoryPoolInfo*>& getPoolRecords() const { return m_records; }
    // What stopped the last parse, for the log; empty after a success.
    const char* getLastError() const { return m_lastError; }

private:
    VOerrno parseElementsRecursive(const VoXmlTreeIterator& parentElement, VoIAllocPool* parent);
    VOerrno createPool(VoIAllocPool*& pool, VoIAllocPool* parent, VoXmlTreeIterator& element);
    VOerrno fail(VOerrno code, const char* format, ...);
    // Opens the text (terminated one byte past `size`) and parses it.
    VOerrno parseTerminated(const char* text, std::size_t size);

    VoIAllocPool* m_rootPool;
    VoIAllocPool& m_objectPool;
    VoDirectory* m_directory = nullptr;
    VoStringStatic<kMapNameCapacity> m_mapName;
    VoList<VoAllocatorFactory*> m_factories;
    VoVirtualMemoryManager* m_virtualMemoryManager;
    VoIAllocPool* m_virtualParentPool;
    VoIAllocTracker* m_tracker;
    VoArray<VoIAllocPool*> m_rootPools;
    VoArray<ChildPoolListable> m_childPools;
    // The records, so the directory can release them before the names go.
    VoArray<MemoryPoolInfo*> m_records;
    bool m_trackAll = false;
    std::uint32_t m_sizeOverride = 0;
    const char* m_sizeOverrideName = nullptr;
    const char* m_fileName;
    char m_lastError[kErrorCapacity] = {};
};

}  // namespace vorn
