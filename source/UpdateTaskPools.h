#pragma once
// Making and taking apart the update task's systems in their named pools.
// A pool the memory map lacks, or one without room, leaves the system
// unmade: one line on "UPDATE" and a null the task tests from then on.

#include <new>
#include <utility>

#include "core/kernel/VoLog.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryMapDirectory.h"

namespace TZK4::pools {

template <class T, class... Args>
T* create(vorn::VoMemoryMapDirectory& directory, vorn::VoILog* log, const char* poolName, const char* what,
          Args&&... args) {
    vorn::VoIAllocPool* pool = directory.getPoolByName(poolName);
    if (!pool) {
        if (log) log->print("UPDATE", "%s not made: no pool \"%s\"\n", what, poolName);
        return nullptr;
    }
    void* memory = pool->allocate(sizeof(T), alignof(T));
    if (!memory) {
        if (log) log->print("UPDATE", "%s not made: pool \"%s\" is full\n", what, poolName);
        return nullptr;
    }
    return new (memory) T(std::forward<Args>(args)...);
}

// Gives the object back to the pool it was made in and clears the member.
template <class T>
void destroy(vorn::VoMemoryMapDirectory& directory, const char* poolName, T*& object) {
    if (!object) return;
    object->~T();
    if (vorn::VoIAllocPool* pool = directory.getPoolByName(poolName)) pool->deallocate(object);
    object = nullptr;
}

// The same for an object made in a pool the caller holds; a null pool only
// destroys it.
template <class T>
void destroyIn(vorn::VoIAllocPool* pool, T*& object) {
    if (!object) return;
    object->~T();
    if (pool) pool->deallocate(object);
    object = nullptr;
}

}  // namespace TZK4::pools
