#pragma once
// Asked by a file reader or writer after every attempt, successful or not,
// whether to try again. The signals are those a handler that waits (for the
// user, for a disc) must watch as well: the owner's cancel signal first,
// then its abort signal if set, then (readers) the current read's abort.
// Called on the thread that makes the attempt, which it may block while it
// waits on the signals.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoSignal;

class VoFileErrorHandler {
public:
    struct Operation {
        enum Type : std::uint32_t { open = 0, read = 1, readResult = 2, write = 3, writeResult = 4 };
    };

    virtual ~VoFileErrorHandler() = default;

    // 1: try again; anything else ends the attempts with that result.
    virtual int handleError(VOerrno error, Operation::Type operation, const char* path, int attempt,
                            const VoSignal* const* signals, std::uint32_t signalCount) {
        (void)error, (void)operation, (void)path, (void)attempt, (void)signals, (void)signalCount;
        return 0;
    }
};

}  // namespace vorn
