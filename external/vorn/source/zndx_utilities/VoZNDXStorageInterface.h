#pragma once
// The scene graph's way to the engine's storage: loads and saves database
// files through the storage manager, its jobs running on a worker set.
// Until the scene-graph file readers land, a read finds out whether the
// file is there and answers VO_ENOENT or VO_EIO: nothing is loaded.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoRefCount.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoStorageManager;
class VoWorkerSet;

// One scene-graph load: VO_EINPROGRESS until the job ends, then its code.
class VoZNDXStorageOp : public VoRefCountAlloc {
public:
    explicit VoZNDXStorageOp(VoIAllocPool* pool) : VoRefCountAlloc(pool) {}

    // VO_ETIMEDOUT while the job runs.
    VOerrno wait(std::uint32_t milliseconds) const { return m_signal.wait(milliseconds); }
    void complete(VOerrno result) {
        m_result = result;
        m_signal.raise();
    }

    VoSignal m_signal{false, false};
    VOerrno m_result = VO_EINPROGRESS;
};

using VoZNDXStorageOpRef = VoRefPointerShared<VoZNDXStorageOp>;
using VoZNDXAllocateCallback = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
using VoZNDXReleaseCallback = void (*)(void*);

class VoZNDXStorageInterface {
public:
    VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet, const char* name,
                           unsigned int bufferSize, VoIAllocPool& pool);
    virtual ~VoZNDXStorageInterface() = default;
    VoZNDXStorageInterface(const VoZNDXStorageInterface&) = delete;
    VoZNDXStorageInterface& operator=(const VoZNDXStorageInterface&) = delete;

    // Meant to load the file into a database (reused when loaded) and write
    // its id through `database`. For now the operation ends at once, before
    // returning, with VO_ENOENT (no such file) or VO_EIO (there, but nothing
    // reads it yet); `database` is left as it was. Null when no operation
    // can be had.
    virtual VoZNDXStorageOpRef read(const char* path, VoIAllocPool* pool, std::uint32_t& database,
                                    std::uint32_t replaceDatabase, bool bindAfterLoad, bool bindIndicesAfterLoad,
                                    bool bindTexturesAfterLoad, VoZNDXAllocateCallback allocate,
                                    VoZNDXReleaseCallback release, bool resolveLinks,
                                    VoFilePriority::Priority priority, std::uint32_t tracker);

    VoStorageManager& getStorageManager() const { return m_storageManager; }
    VoWorkerSet& getWorkerSet() const { return m_workerSet; }
    const char* getName() const { return m_name.c_str(); }
    unsigned int getBufferSize() const { return m_bufferSize; }
    VoIAllocPool& getPool() const { return m_pool; }

private:
    VoStorageManager& m_storageManager;
    VoWorkerSet& m_workerSet;
    VoStringStatic<64> m_name;
    unsigned int m_bufferSize;
    VoIAllocPool& m_pool;
};

}  // namespace vorn
