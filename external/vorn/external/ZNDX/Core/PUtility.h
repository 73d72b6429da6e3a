#pragma once
// Utilities registered at static initialisation, ordered by priority, that
// start and end with the scene graph.

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

class PUtility {
public:
    // Registers itself; a lower priority comes first, and among equal
    // priorities the later registration.
    explicit PUtility(int priority = 0);
    virtual ~PUtility();
    PUtility(const PUtility&) = delete;
    PUtility& operator=(const PUtility&) = delete;

    virtual PResult initialize() { return PRESULT_OK; }
    virtual void terminate() {}

    int getPriority() const { return m_priority; }
    PUtility* getNext() const { return m_next; }

    static PUtility* s_utilities;

private:
    PUtility* m_next = nullptr;
    int m_priority;
};

}  // namespace ZNDX
