#pragma once
#include <cstdio>

#include "Carbon/Files/CFile.h"

namespace vorn {
class VoMemoryMapDirectory;
class VoWorkerMap;
}  // namespace vorn

// The start-up step that configures the engine from the game's data: the
// named memory pools of the memory maps, then the threads, worker sets and
// job chains of the worker map. Both are logged as they are built.
class CStartupConfiguration {
public:
    CStartupConfiguration() = delete;

    // The documents under the data folder, in the order they are built.
    static const char* const kMemoryMapFiles[];
    static const char kWorkerMapFile[];
    // The storage map, built from memory as the application always has.
    static const char kStorageMemoryMap[];

    // Builds the four memory maps and the worker map from `dataFolder`,
    // writing one line per map, pool, thread, set and chain to `log`.
    // Returns how many documents failed (0 when everything was built).
    static int Build(const CFile& dataFolder, std::FILE* log);
    // Ends the worker threads before the process ends; the memory maps stay
    // for the rest of the run.
    static void Shutdown();

    // Null until built (or when it could not be built).
    static vorn::VoMemoryMapDirectory* GetMemoryMap(const char* mapName);
    static vorn::VoWorkerMap* GetWorkerMap();
};
