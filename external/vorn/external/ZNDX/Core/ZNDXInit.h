#pragma once
// Start-up and shut-down of the scene graph.

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

struct PListElement;
class PThreadPoolQueued;

// 0 on success or when already started, else the first failure.
PResult ZNDXInit();
// Does nothing unless started.
void ZNDXExit();
bool ZNDXIsInitialised();
// The worker pool start-up fetched for modifier work; null with one processor.
PThreadPoolQueued* ZNDXGetThreadPool();

// Seconds of the performance counter at start-up.
class PTimer {
public:
    static double s_startTime;
};

}  // namespace ZNDX
