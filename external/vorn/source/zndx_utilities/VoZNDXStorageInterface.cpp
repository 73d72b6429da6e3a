#include "zndx_utilities/VoZNDXStorageInterface.h"

namespace vorn {

VoZNDXStorageInterface::VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet,
                                               const char* name, unsigned int bufferSize, VoIAllocPool& pool)
    : m_storageManager(storageManager), m_workerSet(workerSet), m_name(name ? name : ""), m_bufferSize(bufferSize),
      m_pool(pool) {}

}  // namespace vorn
