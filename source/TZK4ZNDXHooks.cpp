// The scene graph leaves its memory to the program: the game serves it from
// the engine's aligned allocator, which is safe on every thread, the scene
// graph's workers included.

#include "ZNDX/Core/PMemory.h"
#include "TZK4ZNDXHooks.h"

#include "ApplicationLog.h"
#include "core/memory/VoAllocPoolBase.h"

namespace ZNDX {

void* PMalloc(std::size_t size, std::size_t alignment, const char*, int) {
    // Small blocks keep their own alignment; larger ones get at least 16.
    const std::size_t used = size < 16 ? alignment : (alignment > 16 ? alignment : 16);
    return vorn::voAllocAligned(size, used);
}

void* PMalloc(std::size_t size, const char*, int) { return vorn::voAllocAligned(size, 16); }

void PFree(void* address) {
    if (address) vorn::voFreeAligned(address);
}

void* PMallocName(std::size_t size) { return vorn::voAllocAligned(size, 1); }

void PFreeName(void* address) {
    if (address) vorn::voFreeAligned(address);
}

void* PMallocObject(std::size_t size) { return vorn::voAllocAligned(size, 16); }

void PFreeObject(void* address) {
    if (address) vorn::voFreeAligned(address);
}

}  // namespace ZNDX

// The game keeps the scene graph quiet: its errors and print output are dropped.
void zndxErrorCallback(const char*, const char*, unsigned) {}

void TZK4PrintfCallback::printPrintf(const char*) {}

TZK4PrintfCallback printfCallback;

void NodeAllocatorErrorHandler::error(unsigned size) {
    TZK4::appLog("ERROR: Run out of PBTreeNodes in allocator. Consider making this allocator larger (current size: %d)\n\n",
                 static_cast<int>(size));
}

void NodeAllocatorErrorHandler::report(unsigned size) { gNodeAllocatorErrorHandler.error(size); }

NodeAllocatorErrorHandler gNodeAllocatorErrorHandler;
