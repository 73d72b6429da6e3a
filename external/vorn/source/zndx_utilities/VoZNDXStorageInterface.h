#pragma once
// The scene graph's way to the engine's storage. `read` hands a file to a
// job on the interface's worker set; the job asks the link resolver for the
// database "<interface name>:<full path>", whose stream (resource type of
// the interface's name, VoZNDXStream2) reads the file through the storage
// manager. Callers wait on or poll the operation that `read` gives.
// Any thread may call read and findOperation (under the interface's lock);
// jobs run on the workers of its set.

#include <cstdint>

#include "ZNDX/Core/PResourceType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoRefCount.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/memory/VoMemorySlot.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoStorageDevice.h"

namespace ZNDX {
class PRenderInterface;
}

namespace vorn {

class VoStorageManager;
class VoWorkerSet;
class VoZNDXStorageInterface;

// One scene-graph load: VO_EINPROGRESS until the job ends, then its code.
class VoZNDXStorageOp : public VoRefCountAlloc {
public:
    explicit VoZNDXStorageOp(VoIAllocPool* pool,
                             VoFilePriority::Priority priority = static_cast<VoFilePriority::Priority>(1))
        : VoRefCountAlloc(pool), m_priority(priority) {}

    // VO_ETIMEDOUT while the job runs.
    VOerrno wait(std::uint32_t milliseconds) const { return m_signal.wait(milliseconds); }
    void complete(VOerrno result) {
        m_result = result;
        m_signal.raise();
    }
    // Abandons the load: the stream reads nothing more and the operation
    // ends with VO_ECANCELED.
    void cancel() { m_cancelSignal.raise(); }
    bool isCancelled() const { return m_cancelSignal.wait(0) == VO_EOK; }

    // Done: manual reset, raised once when the job has stored its result.
    VoSignal m_signal{false, false};
    VoSignal m_cancelSignal{false, false};
    VOerrno m_result = VO_EINPROGRESS;
    VoFilePriority::Priority m_priority;
    std::uint32_t m_streamIdentifier = 0xFFFFFFFFu;
    // Set by the stream (on the job's thread) when the file could not be
    // read whole: a read failed, the gzip data is damaged or cut, or the
    // load was cancelled. A database parsed from such data is not kept.
    VOerrno m_streamResult = VO_EOK;
};

using VoZNDXStorageOpRef = VoRefPointerShared<VoZNDXStorageOp>;
using VoZNDXAllocateCallback = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
using VoZNDXReleaseCallback = void (*)(void*);

// One load, run on a worker of the interface's set. Free while it holds no
// operation; jobs are kept and reused.
class VoZNDXStorageJob : public VoIJob {
public:
    static constexpr std::uint32_t kMaxLoadedDatabases = 256;
    using Path = VoStringStatic<260>;

    explicit VoZNDXStorageJob(VoZNDXStorageInterface* owner = nullptr);
    // A blank job of the same interface: the list copies what it appends.
    VoZNDXStorageJob(const VoZNDXStorageJob& other);
    VoZNDXStorageJob& operator=(const VoZNDXStorageJob&) = delete;

    void setupForRead(const VoZNDXStorageOpRef& operation, const char* path, VoIAllocPool* pool,
                      std::uint32_t& databaseId, bool bindAfterLoad, bool bindIndicesAfterLoad,
                      bool bindTexturesAfterLoad, VoZNDXAllocateCallback textureAllocate,
                      VoZNDXReleaseCallback textureRelease, std::uint32_t replaceDatabaseId, bool resolveLinks,
                      std::uint32_t last);

    void doJob() override;
    const char* getId() const override { return "VoZNDXStorageJob"; }
    std::uint32_t getSize() const override { return sizeof(VoZNDXStorageJob); }

    // Loads the requested path unless a database of that name is loaded.
    VOerrno loadDatabase();
    // Finds the file of the requested path: absolute, next to the last full
    // path or under the current directory, then in the link resolver's
    // directory lists. VO_ENOENT when none exists.
    VOerrno findFullPath();
    // Loads what the loaded databases link to and completes those links.
    VOerrno resolveAllLinksForDatabase();

    bool isFree() const { return !m_operation; }
    const VoZNDXStorageOpRef& getOperation() const { return m_operation; }
    const char* getFullPath() const { return m_fullPath.c_str(); }
    std::uint32_t getLoadedCount() const { return m_loadedCount; }
    // A push that failed leaves the job marked pending: it never ran.
    void clearPending() { setPending(0); }

    // Where data blocks and index sources loaded with binding bind to.
    static ZNDX::PRenderInterface* s_targetRenderInterface;

    // Held from setting the scene graph's load-wide options (bind targets,
    // texture callbacks and flag, overwrite database) until they are
    // cleared, so that one load's options never reach another's.
    static VoCriticalSection& loadSettingsLock();

private:
    // Loads the database "<interface name>:<full path>"; its id is added to
    // the loaded list. VO_ENOMEM when the list is full.
    VOerrno loadByFullPath(bool applyTextureOptions, std::uint32_t& id);
    VOerrno exists(const char* path);
    void setFullPath(const char* path);

    VoZNDXStorageInterface* m_owner;
    VoStorageManager* m_storageManager = nullptr;
    VoStringStatic<260> m_interfaceName;
    VoZNDXStorageOpRef m_operation;
    Path m_requestedPath;
    Path m_fullPath;
    bool m_bindDataBlocks = false;
    bool m_bindIndexSources = false;
    bool m_bindTexturesAfterLoad = false;
    VoZNDXAllocateCallback m_textureAllocate = nullptr;
    VoZNDXReleaseCallback m_textureRelease = nullptr;
    std::uint32_t m_replaceDatabaseId = 0;
    VoIAllocPool* m_pool = nullptr;
    std::uint32_t* m_databaseId = nullptr;
    bool m_resolveLinks = false;
    std::uint32_t m_loadedDatabases[kMaxLoadedDatabases] = {};
    std::uint32_t m_loadedCount = 0;
};

class VoZNDXStorageInterface {
public:
    static constexpr std::uint64_t kJobLimit = 1024;
    // Every busy job holds an operation: one slot more than there are jobs
    // lets a read report that no job is free.
    static constexpr std::uint32_t kOperationSlots = kJobLimit + 1;
    static constexpr std::size_t kPathCapacity = 260;

    // Registers the resource type `name` and enters itself in the register
    // (a register error is reported, not returned).
    VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet, const char* name,
                           unsigned int bufferSize, VoIAllocPool& pool);
    // Waits for the jobs that are queued or running, then leaves the
    // register and the resource types.
    virtual ~VoZNDXStorageInterface();
    VoZNDXStorageInterface(const VoZNDXStorageInterface&) = delete;
    VoZNDXStorageInterface& operator=(const VoZNDXStorageInterface&) = delete;

    // Loads the file into a database on a worker (reused when one of that
    // name is loaded) and writes its id through `databaseId`, which must
    // outlive the operation. Null when no operation slot is free; an
    // operation ended at once with VO_EMFILE when every one of the 1,024
    // jobs is busy, VO_ENAMETOOLONG for a path of 260 characters or more.
    virtual VoZNDXStorageOpRef read(const char* path, VoIAllocPool* pool, std::uint32_t& databaseId,
                                    std::uint32_t replaceDatabaseId, bool bindAfterLoad, bool bindIndicesAfterLoad,
                                    bool bindTexturesAfterLoad, VoZNDXAllocateCallback textureAllocate,
                                    VoZNDXReleaseCallback textureRelease, bool resolveLinks,
                                    VoFilePriority::Priority priority, std::uint32_t last);

    // A free job, one more when all are busy; null when the list may not
    // grow. Called under the interface lock.
    VoZNDXStorageJob* getNewJob();
    // A new reference to the operation of the first job whose full path is
    // `path`; null when none or that job is free.
    VoZNDXStorageOpRef findOperation(const char* path);

    VoStorageManager& getStorageManager() const { return m_storageManager; }
    VoWorkerSet& getWorkerSet() const { return m_workerSet; }
    const char* getName() const { return m_name.c_str(); }
    unsigned int getBufferSize() const { return m_bufferSize; }
    unsigned int getBufferAlignment() const { return m_bufferAlignment; }
    VoIAllocPool& getPool() const { return m_pool; }
    std::uint64_t getJobCount() const;
    const VoCriticalSection& getLock() const { return m_lock; }

private:
    using OperationPool = VoMemoryChild<VoMemoryShared<VoMemorySlot>>;

    VoIAllocPool& m_pool;
    VoStorageManager& m_storageManager;
    VoWorkerSet& m_workerSet;
    VoStringStatic<kPathCapacity> m_name;
    unsigned int m_bufferSize;
    unsigned int m_bufferAlignment = 4;
    std::uint32_t* m_bookkeeping = nullptr;
    OperationPool* m_operations = nullptr;
    VoList<VoZNDXStorageJob> m_jobs;
    ZNDX::PResourceType m_resourceType;
    VoCriticalSection m_lock;
    bool m_registered = false;
};

}  // namespace vorn
