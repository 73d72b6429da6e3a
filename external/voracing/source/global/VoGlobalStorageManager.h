#pragma once
// The process-wide storage manager and scene-graph storage interface:
// created once, early, and reached from anywhere afterwards.

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoStorageManager;
class VoWorkerSet;
class VoZNDXStorageInterface;

class VoGlobalStorageManager {
public:
    // Creates the manager from the pool with (pool, checkAlignment) unless
    // one exists; a failed allocation leaves none.
    static void initialise(VoIAllocPool& pool, bool checkAlignment);
    // Null before initialise.
    static VoStorageManager* it();
    static VoIAllocPool* getPool();
};

class VoGlobalZNDXStorageInterface {
public:
    static void initialise(VoIAllocPool& pool, VoStorageManager& storage, VoWorkerSet& workers, const char* name,
                           unsigned int value, VoIAllocPool& dataPool);
    static VoZNDXStorageInterface* it();
    static VoIAllocPool* getPool();
};

}  // namespace vorn
