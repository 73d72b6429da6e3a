#pragma once
// The scene graph's way to the engine's storage: loads and saves database
// files through the storage manager, its jobs running on a worker set.
// So far it keeps what it is built with; the loading jobs come with the
// scene-graph file readers.

#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoStorageManager;
class VoWorkerSet;

class VoZNDXStorageInterface {
public:
    VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet, const char* name,
                           unsigned int bufferSize, VoIAllocPool& pool);
    virtual ~VoZNDXStorageInterface() = default;
    VoZNDXStorageInterface(const VoZNDXStorageInterface&) = delete;
    VoZNDXStorageInterface& operator=(const VoZNDXStorageInterface&) = delete;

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
