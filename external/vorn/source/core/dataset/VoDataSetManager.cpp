#include "core/dataset/VoDataSetManager.h"

#include <new>

namespace vorn {

VoDataSetManager::VoDataSetManager(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool,
                                   VoDataSetStreamingAllocate allocate, VoDataSetStreamingDeallocate deallocate)
    : m_workingPool(workingPool), m_temporaryPool(temporaryPool) {
    m_resources.workingPool = &workingPool;
    m_resources.streamingAllocate = allocate;
    m_resources.streamingDeallocate = deallocate;
    if (void* memory = workingPool.allocate(sizeof(VoDataSetProcessorMap), alignof(VoDataSetProcessorMap)))
        m_resources.processors = ::new (memory) VoDataSetProcessorMap(workingPool, 8, 65535, 4.0f, true);
    else
        voErrnoSilent(VO_ENOMEM);
}

VoDataSetManager::~VoDataSetManager() {
    if (!m_resources.processors) return;
    for (auto& entry : *m_resources.processors)
        if (entry.second && entry.second->m_manager == this) entry.second->m_manager = nullptr;
    m_resources.processors->~VoDataSetProcessorMap();
    m_workingPool.deallocate(m_resources.processors);
    m_resources.processors = nullptr;
}

VOerrno VoDataSetManager::registerProcessor(VoIDataSetDataProcessor& processor, const char* name) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return voErrnoSilent(VO_ENOMEM);
    const VoStringStatic<32u> key(name ? name : "");
    if (m_resources.processors->find(key) != m_resources.processors->end()) return VO_EDOOFUS;
    const VOerrno result = m_resources.processors->insert({key, &processor});
    // Set under the lock: whoever finds the processor sees it registered.
    if (result == VO_EOK) processor.m_manager = this;
    return result;
}

VOerrno VoDataSetManager::unregisterProcessor(VoIDataSetDataProcessor& processor) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return VO_ENOENT;
    VOerrno result = VO_ENOENT;
    for (auto entry = m_resources.processors->begin(); entry != m_resources.processors->end();) {
        if (entry->second == &processor) {
            entry = m_resources.processors->erase(entry);
            result = VO_EOK;
        } else {
            ++entry;
        }
    }
    if (processor.m_manager == this) processor.m_manager = nullptr;
    return result;
}

VoIDataSetDataProcessor* VoDataSetManager::findProcessor(const char* name) const {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return nullptr;
    const VoStringStatic<32u> key(name ? name : "");
    auto found = static_cast<const VoDataSetProcessorMap*>(m_resources.processors)->find(key);
    return found == m_resources.processors->end() ? nullptr : found->second;
}

VoDataSetManager* VoGlobalDataSetManager::m_manager = nullptr;
VoIAllocPool* VoGlobalDataSetManager::m_allocPool = nullptr;
VoIAllocPool* VoGlobalDataSetManager::s_streamingPool = nullptr;
std::uint64_t VoGlobalDataSetManager::s_streamingPoolAllocatedSize = 0;

void VoGlobalDataSetManager::initialise(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool,
                                        VoIAllocPool* streamingPool) {
    if (m_manager) return;
    if (void* memory = workingPool.allocate(sizeof(VoDataSetManager), alignof(VoDataSetManager)))
        m_manager = ::new (memory) VoDataSetManager(workingPool, temporaryPool, &streamingPoolAllocationCallback,
                                                    &streamingPoolDeallocationCallback);
    else
        voErrnoSilent(VO_ENOMEM);
    m_allocPool = &workingPool;
    s_streamingPool = streamingPool;
    s_streamingPoolAllocatedSize = 0;
}

void VoGlobalDataSetManager::shutdown() {
    if (!m_manager) return;
    VoDataSetManager* manager = m_manager;
    m_manager = nullptr;
    manager->~VoDataSetManager();
    if (m_allocPool) m_allocPool->deallocate(manager);
}

}  // namespace vorn
