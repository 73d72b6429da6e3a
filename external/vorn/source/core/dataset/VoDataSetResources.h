#pragma once
// What every data set and element of one manager shares. The registries
// are reached through the manager, whose lock guards them.

#include <cstdint>

#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoContentManager;
class VoDataSetManager;
class VoDataSetMonitor;
class VoIDataSetDataProcessor;
class VoIDataSetTracker;
class VoMemoryMapDirectory;
class VoStorageManager;
class VoZNDXStorageInterface;

using VoDataSetProcessorMap = VoHashMap<VoStringStatic<32u>, VoIDataSetDataProcessor*>;
using VoDataSetMemoryMapMap = VoHashMap<VoStringStatic<32u>, VoMemoryMapDirectory*>;
// Named numbers a data set carries to its processors.
using VoDataSetParameterMap = VoHashMap<VoStringStatic<32u>, unsigned long>;
// Text put in place of %name% in attribute values.
using VoDataSetTokenMap = VoHashMap<VoStringStatic<32u>, VoStringStatic<32u>>;

using VoDataSetStreamingAllocate = void* (*)(std::uint32_t, std::uint32_t, std::uint32_t);
using VoDataSetStreamingDeallocate = void (*)(void*);

struct VoDataSetResources {
    VoDataSetProcessorMap* processors = nullptr;
    VoDataSetMemoryMapMap* memoryMaps = nullptr;
    VoStorageManager* storageManager = nullptr;
    VoZNDXStorageInterface* zndxStorageInterface = nullptr;
    VoContentManager* contentManager = nullptr;
    VoDataSetMonitor* monitor = nullptr;
    VoIAllocPool* workingPool = nullptr;
    VoDataSetStreamingAllocate streamingAllocate = nullptr;
    VoDataSetStreamingDeallocate streamingDeallocate = nullptr;
    VoIDataSetTracker* tracker = nullptr;
    // The owner: element kinds look names up through it, under its lock.
    VoDataSetManager* manager = nullptr;
};

}  // namespace vorn
