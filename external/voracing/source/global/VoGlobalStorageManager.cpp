#include "global/VoGlobalStorageManager.h"

#include <atomic>
#include <new>

#include "core/storage/VoStorageManager.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"

namespace vorn {

namespace {

// Published after construction, so a reader on another thread sees a whole
// object or none.
std::atomic<VoStorageManager*> g_storageManager{nullptr};
VoIAllocPool* g_storageManagerPool = nullptr;
std::atomic<VoZNDXStorageInterface*> g_zndxStorageInterface{nullptr};
VoIAllocPool* g_zndxStorageInterfacePool = nullptr;

}  // namespace

void VoGlobalStorageManager::initialise(VoIAllocPool& pool, bool checkAlignment) {
    if (g_storageManager.load(std::memory_order_acquire)) return;
    void* memory = pool.allocate(sizeof(VoStorageManager), alignof(VoStorageManager));
    if (!memory) return;
    g_storageManagerPool = &pool;
    g_storageManager.store(new (memory) VoStorageManager(pool, checkAlignment), std::memory_order_release);
}

VoStorageManager* VoGlobalStorageManager::it() { return g_storageManager.load(std::memory_order_acquire); }

VoIAllocPool* VoGlobalStorageManager::getPool() { return g_storageManagerPool; }

void VoGlobalZNDXStorageInterface::initialise(VoIAllocPool& pool, VoStorageManager& storage, VoWorkerSet& workers,
                                              const char* name, unsigned int value, VoIAllocPool& dataPool) {
    if (g_zndxStorageInterface.load(std::memory_order_acquire)) return;
    void* memory = pool.allocate(sizeof(VoZNDXStorageInterface), alignof(VoZNDXStorageInterface));
    if (!memory) return;
    g_zndxStorageInterfacePool = &pool;
    g_zndxStorageInterface.store(new (memory) VoZNDXStorageInterface(storage, workers, name, value, dataPool),
                                 std::memory_order_release);
}

VoZNDXStorageInterface* VoGlobalZNDXStorageInterface::it() {
    return g_zndxStorageInterface.load(std::memory_order_acquire);
}

VoIAllocPool* VoGlobalZNDXStorageInterface::getPool() { return g_zndxStorageInterfacePool; }

}  // namespace vorn
