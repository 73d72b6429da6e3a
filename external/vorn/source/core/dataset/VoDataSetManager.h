#pragma once
// The data-set manager's registry of processors by name, and the
// process-wide manager. Names are cut to 31 characters and compared
// case-sensitively; the first processor of a name keeps it.

#include <cstdint>

#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

using VoDataSetProcessorMap = VoHashMap<VoStringStatic<32u>, VoIDataSetDataProcessor*>;

using VoDataSetStreamingAllocate = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
using VoDataSetStreamingDeallocate = void (*)(void*);

// What every data set and element of a manager shares.
struct VoDataSetResources {
    VoDataSetProcessorMap* processors = nullptr;
    VoIAllocPool* workingPool = nullptr;
    VoDataSetStreamingAllocate streamingAllocate = nullptr;
    VoDataSetStreamingDeallocate streamingDeallocate = nullptr;
};

class VoDataSetManager {
public:
    VoDataSetManager(VoIAllocPool& workingPool, VoIAllocPool& temporaryPool, VoDataSetStreamingAllocate allocate,
                     VoDataSetStreamingDeallocate deallocate);
    // Processors still registered are told they are no longer.
    ~VoDataSetManager();
    VoDataSetManager(const VoDataSetManager&) = delete;
    VoDataSetManager& operator=(const VoDataSetManager&) = delete;

    // VO_EDOOFUS (not recorded) when the name is taken; the first stays.
    VOerrno registerProcessor(VoIDataSetDataProcessor& processor, const char* name);
    // Removes the processor wherever it is registered; VO_ENOENT if nowhere.
    VOerrno unregisterProcessor(VoIDataSetDataProcessor& processor);
    // The processor registered under the name (cut to 31 characters), or null.
    VoIDataSetDataProcessor* findProcessor(const char* name) const;

    const VoDataSetResources& getResources() const { return m_resources; }
    VoIAllocPool& getWorkingPool() const { return m_workingPool; }
    VoIAllocPool& getTemporaryPool() const { return m_temporaryPool; }

private:
    VoIAllocPool& m_workingPool;
    VoIAllocPool& m_temporaryPool;
    VoDataSetResources m_resources;
    VoCriticalSection m_lock;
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
