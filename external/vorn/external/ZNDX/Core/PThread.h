#pragma once
// Threads the scene graph starts, each recorded on one process-wide list
// with its handle.

#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PResult.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

class PThread {
public:
    using Function = unsigned (*)(void* argument);

    // Starts `function(argument)` at once with a stack of at least
    // `stackSize` bytes (the platform raises sizes below its floor, 16 KiB
    // on Linux). 9 when the thread cannot be made, 13 when its list node
    // cannot (nothing is started then); `element` is null on failure.
    static PResult create(PListElement*& element, unsigned stackSize, Function function, void* argument,
                          void** handle = nullptr);
    // Waits until the thread has returned, closes its handle and takes its
    // element off the list. 1 for null, 19 when it is not on the list.
    static PResult join(PListElement* element);

    // s_list: every thread created and not yet joined or forgotten.
    static PListHead& getList();
    static unsigned getCount();
};

}  // namespace ZNDX
