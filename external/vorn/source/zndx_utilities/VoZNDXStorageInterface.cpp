#include "zndx_utilities/VoZNDXStorageInterface.h"

#include <new>

#include "core/storage/VoStorageManager.h"

namespace vorn {

VoZNDXStorageInterface::VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet,
                                               const char* name, unsigned int bufferSize, VoIAllocPool& pool)
    : m_storageManager(storageManager), m_workerSet(workerSet), m_name(name ? name : ""), m_bufferSize(bufferSize),
      m_pool(pool) {}

VoZNDXStorageOpRef VoZNDXStorageInterface::read(const char* path, VoIAllocPool*, std::uint32_t&, std::uint32_t,
                                                bool, bool, bool, VoZNDXAllocateCallback, VoZNDXReleaseCallback,
                                                bool, VoFilePriority::Priority, std::uint32_t) {
    void* memory = m_pool.allocate(sizeof(VoZNDXStorageOp), alignof(VoZNDXStorageOp));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return VoZNDXStorageOpRef();
    }
    VoZNDXStorageOpRef op(::new (memory) VoZNDXStorageOp(&m_pool));
    // No scene-graph reader yet: a file that is there still cannot load.
    VOerrno found = VO_ENOENT;
    if (path && *path) {
        VoStorageOpRef probe = m_storageManager.exists(path, 0xFFFFFFFFu);
        if (probe && probe->wait(0xFFFFFFFFu) == VO_EOK) found = probe->m_result;
    }
    op->complete(voErrnoSilent(found == VO_EOK ? VO_EIO : VO_ENOENT));
    return op;
}

}  // namespace vorn
