#include "Main/CStartupConfiguration.h"

#include <cstring>
#include <new>
#include <string>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Text/CString.h"
#include "Dizi/NData.h"
#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemoryBucket.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoJcJobChain.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/xml/VoXmlTreeFactory.h"

const char* const CStartupConfiguration::kMemoryMapFiles[] = {
    "system/applicationMemoryMap64.xml",
    "system/updateMemoryMap64.xml",
    "system/renderMemoryMap64.xml",
    nullptr,
};

const char CStartupConfiguration::kWorkerMapFile[] = "system/workerMap.xml";

const char CStartupConfiguration::kStorageMemoryMap[] =
    "<?xml version='1.0' encoding='utf-8'?><memorymap name='STORAGE'>"
    "<memorypool name='STORAGE_TEMPORARY' type='HEAP' size='5mb' align='16' virtual='1' shared='1' assertOnFail='1' />"
    "<memorypool name='STORAGE_MANAGER' type='HEAP' size='256kb' align='16' virtual='1' shared='1' assertOnFail='1' />"
    "<memorypool name='FILE_STREAM_DEVICE' type='HEAP' size='784kb' align='16' shared='1' assertOnFail='1' />"
    "<memorypool name='FILE_STREAM' type='HEAP' size='1536kb' align='16' shared='1' assertOnFail='1' />"
    "<memorypool name='SPEECH_STORAGE_DEVICE' type='HEAP' size='600kb' align='16' shared='1' assertOnFail='1' />"
    "<memorypool name='DATA_SERIALISER_WORKING' type='HEAP' size='15mb' align='16' virtual='1' shared='1' "
    "assertOnFail='1' />"
    "<memorypool name='CONTENT_MANAGER' type='HEAP' size='64kb' align='16' shared='1' assertOnFail='1' />"
    "<memorypool name='STORAGE_DEVICE' type='HEAP' size='1mb' align='16' virtual='1' shared='1' assertOnFail='1' />"
    "<memorypool name='PATCH_MANAGER' type='HEAP' size='64kb' align='16' shared='1' assertOnFail='1' />"
    "<memorypool name='NETWORK_FILE_STREAM_DEVICE' type='HEAP' size='1mb' align='16' virtual='1' shared='1' "
    "assertOnFail='1' />"
    "<memorypool name='NETWORK_FILE_STREAM' type='HEAP' size='2mb' align='16' virtual='1' shared='1' "
    "assertOnFail='1' />"
    "<memorypool name='NETWORK_STORAGE_DEVICE' type='HEAP' size='350kb' align='16' virtual='1' shared='1' "
    "assertOnFail='1' />"
    "<memorypool name='SAVE_STORAGE_DEVICE' type='HEAP' size='350kb' align='16' virtual='1' shared='1' "
    "assertOnFail='1' />"
    "<memorypool name='NETWORK' type='HEAP' size='1mb' align='16' virtual='1' shared='1' assertOnFail='1' />"
    "</memorymap>";

namespace {

constexpr int kMapCount = 4;

// The application keeps its directories for the whole run.
vorn::VoMemoryMapDirectory* sMemoryMaps[kMapCount] = {};
vorn::VoWorkerMap* sWorkerMap = nullptr;

const char* const kPriorityNames[] = {"idle",    "lowest",       "belowNormal", "normal",
                                      "aboveNormal", "highest", "timeCritical"};

const char* PriorityName(vorn::VoThread::Priority priority) {
    const auto index = static_cast<std::uint32_t>(priority);
    return index < sizeof kPriorityNames / sizeof kPriorityNames[0] ? kPriorityNames[index] : "?";
}

// A data file through the file functions; false when it cannot be read.
// The bundle's resources hold the data root "Data", whose names the build
// lower-cases (as the virtual file system looks them up); any other folder
// is read as it is.
bool ReadDataFile(const CFile& dataFolder, const char* relativePath, NData& data) {
    CFile file = dataFolder.GetChild(CString("Data"));
    std::string path = relativePath;
    if (file.DirectoryExists()) {
        for (char& c : path)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
        file = dataFolder;
    }
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        file = file.GetChild(CString(part.c_str()));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return CFileUtilities::ReadData(file, data) == 0 && data.GetSize() > 0;
}

const char* PoolName(const vorn::VoMemoryMapDirectory& map, const vorn::VoIAllocPool* pool) {
    for (const auto* record : map.getPoolRecords())
        if (record->m_pool == pool) return record->getId().getCStr();
    return "?";
}

void LogMemoryMap(std::FILE* log, const vorn::VoMemoryMapDirectory& map, const char* source) {
    std::fprintf(log, "tzk4: memory map %s from %s: %llu pools\n", map.getMapName(), source,
                 static_cast<unsigned long long>(map.getPoolRecords().size()));
    vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
    for (const auto* record : map.getPoolRecords()) {
        const vorn::VoIAllocPool* pool = record->m_pool;
        std::string where;
        for (const auto& child : map.getChildPools())
            if (child.m_pool == pool) where = std::string(" in ") + PoolName(map, child.m_parent);
        if (const auto* bucket = dynamic_cast<const vorn::VoMemoryBucket*>(pool)) {
            std::string routes;
            for (std::uint32_t b = 0; b < bucket->getBucketCount(); ++b) {
                const auto& entry = bucket->getBuckets()[b];
                routes += (b ? ", " : "") + std::to_string(entry.m_min) + ".." + std::to_string(entry.m_max) +
                          " to " + PoolName(map, entry.m_pool);
            }
            std::fprintf(log, "tzk4:   pool %s: %s, routes %s, else to %s\n", record->getId().getCStr(),
                         record->m_factory->getTypeName(), routes.c_str(), PoolName(map, bucket->getDefaultPool()));
        } else if (pool == system) {
            std::fprintf(log, "tzk4:   pool %s: %s, virtual (the memory system)%s\n", record->getId().getCStr(),
                         record->m_factory->getTypeName(), where.c_str());
        } else {
            std::fprintf(log, "tzk4:   pool %s: %s, %llu bytes, %s%s\n", record->getId().getCStr(),
                         record->m_factory->getTypeName(), static_cast<unsigned long long>(pool->getSize()),
                         pool->isThreadSafe() ? "shared" : "single-threaded", where.c_str());
        }
    }
}

void LogWorkerMap(std::FILE* log, const vorn::VoWorkerMap& map) {
    std::fprintf(log, "tzk4: worker map from %s: %llu worker threads, %llu worker sets, %llu job chains\n",
                 CStartupConfiguration::kWorkerMapFile,
                 static_cast<unsigned long long>(map.getWorkersByThread().size()),
                 static_cast<unsigned long long>(map.getWorkerSets().size()),
                 static_cast<unsigned long long>(map.getJobChains().size()));
    for (const auto& entry : map.getWorkersByThread()) {
        const vorn::VoWorker* worker = entry.second;
        std::fprintf(log, "tzk4:   worker thread %s: priority %s, serves %u sets\n", entry.first->getThreadName(),
                     PriorityName(static_cast<vorn::VoThread::Priority>(worker->getPriority())),
                     worker->getNumWorkerSets());
    }
    for (const auto& entry : map.getWorkerSets()) {
        const vorn::VoWorkerSet* set = entry.second;
        std::string workers;
        for (unsigned int i = 0; i < set->getNumWorkers(); ++i)
            workers += std::string(i ? ", " : "") + set->getWorker(i)->getName();
        std::fprintf(log, "tzk4:   worker set %s: job pool %lu bytes, workers: %s\n", entry.first,
                     set->getJobPoolSize(), workers.empty() ? "none (runs jobs where they are pushed)" : workers.c_str());
    }
    for (const auto& entry : map.getJobChains()) {
        const vorn::VoJcJobChain* chain = entry.second;
        std::fprintf(log, "tzk4:   job chain %s: %u job threads, command thread %s\n", entry.first,
                     chain->getJobThreadCount(),
                     chain->getCommandThread() ? chain->getCommandThread()->getThreadName() : "(none)");
    }
}

vorn::VoMemoryMapDirectory* NewDirectory(const char* fileName) {
    vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
    void* memory = system->allocate(sizeof(vorn::VoMemoryMapDirectory), alignof(vorn::VoMemoryMapDirectory));
    if (!memory) return nullptr;
    return new (memory) vorn::VoMemoryMapDirectory(*system, nullptr, system, nullptr, false, fileName);
}

}  // namespace

int CStartupConfiguration::Build(const CFile& dataFolder, std::FILE* log) {
    static bool sCreatorsRegistered = false;
    if (!sCreatorsRegistered) {
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed);
        sCreatorsRegistered = true;
    }
    int failures = 0;

    for (int i = 0; i < kMapCount; ++i) {
        if (sMemoryMaps[i]) continue;
        const char* file = kMemoryMapFiles[i];
        const char* source = file ? file : "memory";
        NData data;
        const void* text = kStorageMemoryMap;
        std::size_t size = sizeof kStorageMemoryMap - 1;
        if (file) {
            if (!ReadDataFile(dataFolder, file, data)) {
                std::fprintf(log, "tzk4: memory map %s cannot be read\n", file);
                ++failures;
                continue;
            }
            text = data.GetData();
            size = data.GetSize();
        }
        vorn::VoMemoryMapDirectory* map = NewDirectory(file);
        if (!map) {
            std::fprintf(log, "tzk4: no memory for the memory map of %s\n", source);
            ++failures;
            continue;
        }
        const vorn::VOerrno result = map->parseDocument(text, size);
        if (result != vorn::VO_EOK) {
            std::fprintf(log, "tzk4: memory map %s failed (%s): %s\n", source, vorn::voErrnoString(result),
                         map->getLastError());
            ++failures;
        }
        // Pools made before a failure stay usable, so the map is kept.
        sMemoryMaps[i] = map;
        LogMemoryMap(log, *map, source);
    }

    if (!sWorkerMap) {
        vorn::VoIAllocPool* workers = nullptr;
        vorn::VoIAllocPool* temporary = nullptr;
        for (vorn::VoMemoryMapDirectory* map : sMemoryMaps) {
            if (!map) continue;
            if (!workers) workers = map->getPoolByName("WORKERS");
            if (!temporary) temporary = map->getPoolByName("APP_TEMPORARY");
        }
        vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
        NData data;
        if (!ReadDataFile(dataFolder, kWorkerMapFile, data)) {
            std::fprintf(log, "tzk4: worker map %s cannot be read: no workers\n", kWorkerMapFile);
            ++failures;
        } else {
            sWorkerMap = vorn::VoWorkerMap::createFromDocument(data.GetData(), data.GetSize(),
                                                               temporary ? *temporary : *system,
                                                               workers ? *workers : *system, nullptr);
            if (sWorkerMap) {
                LogWorkerMap(log, *sWorkerMap);
            } else {
                std::fprintf(log, "tzk4: worker map %s has no root element: no workers\n", kWorkerMapFile);
                ++failures;
            }
        }
    }
    std::fflush(log);
    return failures;
}

void CStartupConfiguration::Shutdown() {
    vorn::VoWorkerMap::destroy(sWorkerMap);
    sWorkerMap = nullptr;
}

vorn::VoMemoryMapDirectory* CStartupConfiguration::GetMemoryMap(const char* mapName) {
    for (vorn::VoMemoryMapDirectory* map : sMemoryMaps)
        if (map && mapName && std::strcmp(map->getMapName(), mapName) == 0) return map;
    return nullptr;
}

vorn::VoWorkerMap* CStartupConfiguration::GetWorkerMap() { return sWorkerMap; }
