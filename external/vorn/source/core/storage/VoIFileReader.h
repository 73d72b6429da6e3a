#pragma once
// Asynchronous reads of one file: open, then read and wait (or poll) in
// turn, then close; a read may be cancelled at any time.
// A reader is used by one thread at a time; cancel and the abort signals may
// come from other threads.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoSignal;

class VoIFileReader : public VoIWaitable {
public:
    // Mode bit 2 (value 4) asks for the system's buffered I/O.
    static constexpr std::uint32_t kModeBuffered = 4;

    ~VoIFileReader() override = default;

    virtual VOerrno open(const char* path, std::uint32_t mode) = 0;
    virtual VOerrno openUncached(const char* path) { return open(path, 2); }
    // VO_EPERM (not recorded) when closed.
    virtual VOerrno getOpenFileSize(std::uint64_t* size) = 0;
    virtual VOerrno read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                         std::uint32_t* bytesRead, const VoSignal* abort) = 0;
    virtual VOerrno close() = 0;
    virtual VOerrno cancel() = 0;
    // VO_EINPROGRESS while a read is outstanding, else the last read's result.
    virtual VOerrno getResult() const = 0;
    virtual void setErrorHandlerAbortSignal(const VoSignal* signal) = 0;
    virtual const VoSignal* getErrorHandlerAbortSignal() const = 0;
    virtual VOerrno cache(VoFileCachePriority priority, std::uint64_t offset, std::uint32_t size) = 0;
};

}  // namespace vorn
