#pragma once
// The data-set manager: registries of processors and memory-map directories
// by name (cut to 31 characters, case-sensitive; the first processor of a
// name keeps it), and the data sets started with load, each known by a
// number until update reaps it. One lock guards the registries, the map of
// data sets and the counter; nothing blocks while holding it. Any thread
// may load and wait; update runs on the main thread once per frame.

#include <cstdint>

#include "core/dataset/VoDataSetResources.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoIDataSetElement;
class VoDataSetElementDataSet;

class VoDataSetManager {
public:
    struct ElementInfo {
        std::uint32_t number = 0;
        VoIDataSetElement* root = nullptr;
        // Pins the entry against update while someone waits on it.
        std::int32_t waiters = 0;
        // The monitor holds the root and destroys it.
        bool held = false;
        // Ended by a monitor that stopped before the set finished.
        bool abandoned = false;
    };

    VoDataSetManager(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool, VoDataSetStreamingAllocate allocate,
                     VoDataSetStreamingDeallocate deallocate);
    // Waits for every data set still held and destroys it: run it only
    // after the monitor has been terminated. Processors still registered
    // are told they are no longer.
    ~VoDataSetManager();
    VoDataSetManager(const VoDataSetManager&) = delete;
    VoDataSetManager& operator=(const VoDataSetManager&) = delete;

    VOerrno registerStorageManager(VoStorageManager& storageManager);
    VOerrno registerZNDXStorageInterface(VoZNDXStorageInterface& storageInterface);
    VOerrno registerContentManager(VoContentManager& contentManager);
    // Under the name of the directory's map.
    VOerrno registerMemoryMap(VoMemoryMapDirectory& directory);
    // VO_EDOOFUS (not recorded) when one is registered already.
    VOerrno registerMonitor(VoDataSetMonitor& monitor);
    // Null restores the do-nothing tracker.
    void setDataSetTracker(VoIDataSetTracker* tracker);

    // VO_EDOOFUS (not recorded) when the name is taken; the first stays.
    VOerrno registerProcessor(VoIDataSetDataProcessor& processor, const char* name);
    // Removes the processor wherever it is registered; VO_ENOENT if nowhere.
    VOerrno unregisterProcessor(VoIDataSetDataProcessor& processor);
    // The processor registered under the name (cut to 31 characters), or null.
    VoIDataSetDataProcessor* findProcessor(const char* name) const;
    // The processor of the name, when it is still `expected` (any, when
    // null), held for a call: it cannot finish destruction until
    // releaseProcessor. Null when the name has no processor or another one.
    VoIDataSetDataProcessor* acquireProcessor(const char* name, const VoIDataSetDataProcessor* expected) const;
    static void releaseProcessor(VoIDataSetDataProcessor* processor);
    // The directory registered under the name, or null.
    VoMemoryMapDirectory* findMemoryMap(const char* name) const;

    // Starts a data set read from a definition file; its number (from 1).
    // 0 when the root element could not be made (every wait on 0 returns).
    std::uint32_t load(const char* fileName, VoFilePriority::Priority priority, const VoDataSetTokenMap* tokens,
                       const VoDataSetParameterMap* parameters, bool ordered);
    // Starts a data set from a definition in memory, parsed on this thread;
    // the text is used only during the call.
    std::uint32_t load(const char* text, std::uint32_t length, const char* name, VoFilePriority::Priority priority,
                       const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters);
    // Reaps finished data sets nobody waits on; 0.
    VOerrno update();
    // 0 when the data set has finished (or is not known), VO_ETIMEDOUT.
    // VO_ECANCELED when the monitor stopped before the set finished; the
    // root's error when its definition failed (missing, not read).
    VOerrno wait(std::uint32_t number, std::uint32_t timeoutMs);
    // As wait, the first failed root's error; VO_EDOM for more than 64 known
    // data sets.
    VOerrno waitForMultiple(const std::uint32_t* numbers, std::uint32_t count, std::uint32_t timeoutMs);

    const VoDataSetResources& getResources() const { return m_resources; }
    VoIAllocPool& getWorkingPool() const { return m_workingPool; }
    VoIAllocPool& getTemporaryPool() const { return m_temporaryPool; }
    VoDataSetMonitor* getMonitor() const { return m_monitor; }
    // The monitor, stopped, is about to destroy the roots it holds: those
    // not finished end with VO_ECANCELED, and this returns once nobody
    // waits on any of them any more.
    void abandonHeld(VoDataSetMonitor& monitor);
    // The monitor is being destroyed, with every element it held.
    void onMonitorGone(VoDataSetMonitor& monitor);
    // The number of data sets in the map.
    std::uint64_t getDataSetCount() const;

private:
    // Under the lock: a new root element, or null.
    VoDataSetElementDataSet* makeRoot(const char* name, VoFilePriority::Priority priority,
                                      const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters,
                                      bool ordered);
    // Under the lock: enters the root under a new number and hands it to
    // the monitor (or fails it when there is none).
    std::uint32_t enter(VoDataSetElementDataSet* root);

    VoIAllocPool& m_workingPool;
    VoIAllocPool& m_temporaryPool;
    VoDataSetResources m_resources;
    VoDataSetMonitor* m_monitor = nullptr;
    VoList<ElementInfo> m_dataSets;
    VoCriticalSection m_lock;
    std::uint32_t m_loadCounter = 0;
    VoIDataSetTracker m_defaultTracker;
};

// The one manager of the program, made by the game's storage start-up.
class VoGlobalDataSetManager {
public:
    // Does nothing when a manager exists.
    static void initialise(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool, VoIAllocPool* streamingPool);
    // Destroys the manager (if any) and returns it to its pool.
    static void shutdown();
    // Null before initialise.
    static VoDataSetManager* it() { return m_manager; }

    static void* streamingPoolAllocationCallback(std::uint32_t, std::uint32_t, std::uint32_t) { return nullptr; }
    static void streamingPoolDeallocationCallback(void*) {}

    static VoDataSetManager* m_manager;
    static VoIAllocPool* m_allocPool;
    static VoIAllocPool* s_streamingPool;
    static std::uint64_t s_streamingPoolAllocatedSize;
};

}  // namespace vorn
