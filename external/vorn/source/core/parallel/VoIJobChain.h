#pragma once
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

// A program of 64-bit command words run by a command thread that hands job
// records to a fixed group of job threads.
class VoIJobChain {
public:
    virtual ~VoIJobChain() = default;

    virtual VOerrno run() = 0;
    virtual VOerrno waitForFinished() = 0;
    virtual VOerrno shutdown() = 0;
    virtual VOerrno waitForShutdown() = 0;
    virtual std::uint64_t* getCommandList() = 0;
    virtual std::uint32_t getCommandListSize() const = 0;
    virtual std::uint64_t getGuardCommand() const = 0;
    virtual std::uint64_t getResetPcCommand() const = 0;
    virtual std::uint64_t getSignalFinishedCommand() const = 0;
    virtual VOerrno aquireOwnership() = 0;
    virtual VOerrno releaseOwnership() = 0;
    virtual VOerrno jtsCleared() = 0;
};

}  // namespace vorn
