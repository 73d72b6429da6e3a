#pragma once
// What the game installs into the scene graph: its error and print
// callbacks, which keep the scene graph quiet.

#include "ZNDX/Core/PPrintf.h"

// Installed as ZNDX::PError::s_userCallback: scene-graph errors produce no output.
void zndxErrorCallback(const char* text, const char* file, unsigned line);

class TZK4PrintfCallback : public ZNDX::PPrintfCallback {
public:
    ~TZK4PrintfCallback() override = default;
    // Discards the scene graph's print output.
    void printPrintf(const char* text) override;
};

extern TZK4PrintfCallback printfCallback;

// Reports a scene-graph render-list node allocator that ran out of nodes on
// channel "APP". Nothing installs it; `report` has the shape of
// ZNDX::PBTreeNodeAllocator::s_errorHandler for whoever wants it there.
class NodeAllocatorErrorHandler {
public:
    virtual ~NodeAllocatorErrorHandler() = default;
    virtual void error(unsigned size);
    static void report(unsigned size);
};

extern NodeAllocatorErrorHandler gNodeAllocatorErrorHandler;
