#include "core/dataset/VoDataSetManager.h"

#include <new>

#include "Tovrash/WinBase.h"

#include "core/dataset/VoDataSet.h"
#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/memory/VoMemoryMapDirectory.h"

namespace vorn {

namespace {

template <class Map>
Map* makeMap(VoIAllocPool& pool) {
    void* memory = pool.allocate(sizeof(Map), alignof(Map));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    return ::new (memory) Map(pool, 8, 65535, 4.0f, true);
}

template <class Map>
void destroyMap(Map*& map, VoIAllocPool& pool) {
    if (!map) return;
    map->~Map();
    pool.deallocate(map);
    map = nullptr;
}

}  // namespace

VoDataSetManager::VoDataSetManager(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool,
                                   VoDataSetStreamingAllocate allocate, VoDataSetStreamingDeallocate deallocate)
    : m_workingPool(workingPool), m_temporaryPool(temporaryPool), m_dataSets(workingPool) {
    m_resources.processors = makeMap<VoDataSetProcessorMap>(workingPool);
    m_resources.memoryMaps = makeMap<VoDataSetMemoryMapMap>(workingPool);
    m_resources.workingPool = &workingPool;
    m_resources.streamingAllocate = allocate;
    m_resources.streamingDeallocate = deallocate;
    m_resources.tracker = &m_defaultTracker;
    m_resources.manager = this;
}

VoDataSetManager::~VoDataSetManager() {
    if (m_monitor) {
        // Nothing may run while the elements go.
        if (!m_monitor->isTerminated()) m_monitor->terminate();
        abandonHeld(*m_monitor);
        m_monitor->destroyElements();
        m_monitor->setManager(nullptr);
    }
    for (ElementInfo& info : m_dataSets)
        if (!info.held) VoDataSetElementFactory::destroy(info.root, m_workingPool);
    m_dataSets.removeAll();
    if (m_resources.processors) {
        for (auto& entry : *m_resources.processors) {
            VoDataSetManager* self = this;
            if (entry.second) entry.second->m_manager.compare_exchange_strong(self, nullptr);
        }
    }
    destroyMap(m_resources.processors, m_workingPool);
    destroyMap(m_resources.memoryMaps, m_workingPool);
}

VOerrno VoDataSetManager::registerStorageManager(VoStorageManager& storageManager) {
    m_resources.storageManager = &storageManager;
    return VO_EOK;
}

VOerrno VoDataSetManager::registerZNDXStorageInterface(VoZNDXStorageInterface& storageInterface) {
    m_resources.zndxStorageInterface = &storageInterface;
    return VO_EOK;
}

VOerrno VoDataSetManager::registerContentManager(VoContentManager& contentManager) {
    m_resources.contentManager = &contentManager;
    return VO_EOK;
}

VOerrno VoDataSetManager::registerMemoryMap(VoMemoryMapDirectory& directory) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.memoryMaps) return voErrnoSilent(VO_ENOMEM);
    return m_resources.memoryMaps->insert({VoStringStatic<32u>(directory.getMapName()), &directory});
}

VOerrno VoDataSetManager::registerMonitor(VoDataSetMonitor& monitor) {
    VoCriticalSectionLock hold(m_lock);
    if (m_monitor) return VO_EDOOFUS;
    m_monitor = &monitor;
    m_resources.monitor = &monitor;
    monitor.setManager(this);
    return VO_EOK;
}

void VoDataSetManager::abandonHeld(VoDataSetMonitor& monitor) {
    for (;;) {
        {
            VoCriticalSectionLock hold(m_lock);
            if (m_monitor != &monitor) return;
            bool pinned = false;
            for (ElementInfo& info : m_dataSets) {
                if (!info.held) continue;
                if (!info.abandoned && info.root->poll() != VO_EOK) {
                    info.abandoned = true;
                    static_cast<VoDataSetElementDataSet*>(info.root)->abandon(VO_ECANCELED);
                }
                pinned = pinned || info.waiters != 0;
            }
            if (!pinned) return;
        }
        // The waiters, woken, leave on their own.
        Tovrash::Sleep(1);
    }
}

void VoDataSetManager::onMonitorGone(VoDataSetMonitor& monitor) {
    VoCriticalSectionLock hold(m_lock);
    if (m_monitor != &monitor) return;
    // The monitor destroyed the roots it held.
    for (auto it = m_dataSets.begin(); it != m_dataSets.end();) {
        if (it->held)
            it = m_dataSets.remove(it);
        else
            ++it;
    }
    m_monitor = nullptr;
    m_resources.monitor = nullptr;
}

void VoDataSetManager::setDataSetTracker(VoIDataSetTracker* tracker) {
    m_resources.tracker = tracker ? tracker : &m_defaultTracker;
}

VOerrno VoDataSetManager::registerProcessor(VoIDataSetDataProcessor& processor, const char* name) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return voErrnoSilent(VO_ENOMEM);
    const VoStringStatic<32u> key(name ? name : "");
    if (m_resources.processors->find(key) != m_resources.processors->end()) return VO_EDOOFUS;
    const VOerrno result = m_resources.processors->insert({key, &processor});
    // Set under the lock: whoever finds the processor sees it registered.
    if (result == VO_EOK) processor.m_manager.store(this, std::memory_order_release);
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
    VoDataSetManager* self = this;
    processor.m_manager.compare_exchange_strong(self, nullptr);
    return result;
}

VoIDataSetDataProcessor* VoDataSetManager::findProcessor(const char* name) const {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return nullptr;
    const VoStringStatic<32u> key(name ? name : "");
    auto found = static_cast<const VoDataSetProcessorMap*>(m_resources.processors)->find(key);
    return found == m_resources.processors->end() ? nullptr : found->second;
}

VoIDataSetDataProcessor* VoDataSetManager::acquireProcessor(const char* name,
                                                            const VoIDataSetDataProcessor* expected) const {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.processors) return nullptr;
    const VoStringStatic<32u> key(name ? name : "");
    auto found = static_cast<const VoDataSetProcessorMap*>(m_resources.processors)->find(key);
    if (found == m_resources.processors->end()) return nullptr;
    VoIDataSetDataProcessor* processor = found->second;
    if (!processor || (expected && processor != expected)) return nullptr;
    processor->m_calls.fetch_add(1, std::memory_order_acq_rel);
    return processor;
}

void VoDataSetManager::releaseProcessor(VoIDataSetDataProcessor* processor) {
    if (processor) processor->m_calls.fetch_sub(1, std::memory_order_acq_rel);
}

VoMemoryMapDirectory* VoDataSetManager::findMemoryMap(const char* name) const {
    VoCriticalSectionLock hold(m_lock);
    if (!m_resources.memoryMaps) return nullptr;
    const VoStringStatic<32u> key(name ? name : "");
    auto found = static_cast<const VoDataSetMemoryMapMap*>(m_resources.memoryMaps)->find(key);
    return found == m_resources.memoryMaps->end() ? nullptr : found->second;
}

VoDataSetElementDataSet* VoDataSetManager::makeRoot(const char* name, VoFilePriority::Priority priority,
                                                    const VoDataSetTokenMap* tokens,
                                                    const VoDataSetParameterMap* parameters, bool ordered) {
    void* memory = m_workingPool.allocate(sizeof(VoDataSetElementDataSet), alignof(VoDataSetElementDataSet));
    if (!memory) {
        voErrnoSilent(VO_ENOMEM);
        return nullptr;
    }
    return ::new (memory)
        VoDataSetElementDataSet(name, m_temporaryPool, m_resources, priority, tokens, parameters, ordered);
}

std::uint32_t VoDataSetManager::enter(VoDataSetElementDataSet* root) {
    const std::uint32_t number = m_loadCounter;
    ElementInfo info;
    info.number = number;
    info.root = root;
    info.held = m_monitor != nullptr;
    if (m_dataSets.pushBack(info) != VO_EOK) {
        VoDataSetElementFactory::destroy(root, m_workingPool);
        return 0;
    }
    if (m_monitor)
        m_monitor->registerElement(root);
    else
        root->abandon(VO_ENXIO);
    return number;
}

std::uint32_t VoDataSetManager::load(const char* fileName, VoFilePriority::Priority priority,
                                     const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters,
                                     bool ordered) {
    VoCriticalSectionLock hold(m_lock);
    ++m_loadCounter;
    VoDataSetElementDataSet* root = makeRoot(fileName, priority, tokens, parameters, ordered);
    if (!root) return 0;
    return enter(root);
}

std::uint32_t VoDataSetManager::load(const char* text, std::uint32_t length, const char* name,
                                     VoFilePriority::Priority priority, const VoDataSetTokenMap* tokens,
                                     const VoDataSetParameterMap* parameters) {
    VoCriticalSectionLock hold(m_lock);
    ++m_loadCounter;
    VoDataSetElementDataSet* root = makeRoot(name, priority, tokens, parameters, false);
    if (!root) return 0;
    if (m_monitor) root->beginProcessing(text ? text : "", text ? length : 0);
    return enter(root);
}

VOerrno VoDataSetManager::update() {
    VoCriticalSectionLock hold(m_lock);
    for (auto it = m_dataSets.begin(); it != m_dataSets.end();) {
        if (it->waiters == 0 && it->root->poll() == VO_EOK) {
            if (it->held && m_monitor)
                m_monitor->deregisterElement(it->root, m_workingPool);
            else
                VoDataSetElementFactory::destroy(it->root, m_workingPool);
            it = m_dataSets.remove(it);
        } else {
            ++it;
        }
    }
    return VO_EOK;
}

VOerrno VoDataSetManager::wait(std::uint32_t number, std::uint32_t timeoutMs) {
    ElementInfo* info = nullptr;
    {
        VoCriticalSectionLock hold(m_lock);
        for (ElementInfo& entry : m_dataSets) {
            if (entry.number == number) {
                info = &entry;
                ++entry.waiters;
                break;
            }
        }
    }
    if (!info) return VO_EOK;
    VOerrno result = info->root->wait(timeoutMs);
    // A root that failed (a definition missing or not read) has ended, but
    // nothing of the set loaded: the caller must hear why.
    if (result == VO_EOK && info->root->getState() == VoIDataSetElement::Failed) result = info->root->getFailure();
    VoCriticalSectionLock hold(m_lock);
    if (info->abandoned) result = VO_ECANCELED;
    --info->waiters;
    return result;
}

VOerrno VoDataSetManager::waitForMultiple(const std::uint32_t* numbers, std::uint32_t count,
                                          std::uint32_t timeoutMs) {
    if (count == 0 || !numbers) return VO_EOK;
    constexpr std::uint32_t kLimit = 64;
    ElementInfo* infos[kLimit];
    const VoIWaitable* roots[kLimit];
    std::uint32_t found = 0;
    {
        VoCriticalSectionLock hold(m_lock);
        std::uint32_t known = 0;
        for (ElementInfo& entry : m_dataSets)
            for (std::uint32_t i = 0; i < count; ++i)
                if (numbers[i] == entry.number) {
                    ++known;
                    break;
                }
        if (known > kLimit) return voErrnoSilent(VO_EDOM);
        for (ElementInfo& entry : m_dataSets) {
            for (std::uint32_t i = 0; i < count; ++i) {
                if (numbers[i] != entry.number) continue;
                ++entry.waiters;
                infos[found] = &entry;
                roots[found] = entry.root;
                ++found;
                break;
            }
        }
    }
    if (found == 0) return VO_EOK;
    VOerrno result = voWaitForMultiple(roots, found, timeoutMs, true, nullptr);
    for (std::uint32_t i = 0; result == VO_EOK && i < found; ++i)
        if (infos[i]->root->getState() == VoIDataSetElement::Failed) result = infos[i]->root->getFailure();
    VoCriticalSectionLock hold(m_lock);
    for (std::uint32_t i = 0; i < found; ++i) {
        if (infos[i]->abandoned) result = VO_ECANCELED;
        --infos[i]->waiters;
    }
    return result;
}

std::uint64_t VoDataSetManager::getDataSetCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_dataSets.size();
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
