#pragma once
// The calling thread's call stack as text lines, symbols demangled.

#include <vector>

#include "Dizi/NString.h"
#include "Dizi/NTypes.h"

// White space, a captured symbol beginning with "_", a space and "+".
extern const char* const OskelDebugger_ManglePattern;

class COskelDebugger {
public:
    virtual ~COskelDebugger() = default;

    // At most `maxFrames` lines (kNIndexMax: as many as fit in 1,024 frames),
    // leaving out this function and the `skipFrames` frames above it.
    static std::vector<NString> GetCallStack(long maxFrames, long skipFrames, bool demangle);
    // The line with its one mangled symbol replaced by the demangled name;
    // unchanged without exactly one match or when the name does not demangle.
    static NString DemangleSymbol(const NString& line);
};
