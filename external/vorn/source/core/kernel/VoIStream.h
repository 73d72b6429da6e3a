#pragma once
// The engine's stream interface. Files, archives, memory and network buffers
// implement it; the slot order is fixed.

#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoIWaitable.h"

namespace vorn {

class VoIStream : public VoIWaitable {
public:
    ~VoIStream() override = default;

    // Exactly `size` bytes, or an error.
    virtual VOerrno read(void* destination, unsigned long size) = 0;
    // Up to `size` bytes; `got` is 0 at the end of the data.
    virtual VOerrno read(void* destination, unsigned long size, unsigned long& got) = 0;
    virtual VOerrno readByte(unsigned char& byte) = 0;
    virtual VOerrno write(const void* source, unsigned long size) = 0;
    virtual VOerrno write(VoIStream& source, unsigned long size) = 0;
    virtual VOerrno writeByte(unsigned char byte) = 0;
    virtual VOerrno skip(unsigned long size) = 0;
    virtual VOerrno reset() = 0;
    virtual VOerrno flush() = 0;
    virtual VOerrno close() = 0;
    // VO_EOK when done, VO_EINPROGRESS when it goes on (collect with wait).
    virtual VOerrno beginRead(void* destination, unsigned long size) = 0;
    virtual VOerrno beginRead(void* destination, unsigned long size, unsigned long& got) = 0;
    virtual VOerrno beginWrite(const void* source, unsigned long size) = 0;
    virtual VOerrno beginWrite(VoIStream& source, unsigned long size) = 0;
    virtual VOerrno cancelPending() = 0;
    virtual std::uint64_t getSize() const = 0;
    virtual std::uint64_t getPosition() const = 0;
    virtual bool isOpen() const = 0;
    virtual bool canSeek() const = 0;
    virtual bool canRead() const = 0;
    virtual bool canWrite() const = 0;
    // Streams over memory expose it; others give nothing.
    virtual VoBufferRO getBuffer() const { return {}; }
    virtual const std::uint8_t* getData() const { return nullptr; }
    virtual const std::uint8_t* getPositionPtr() const { return nullptr; }
    virtual std::uint64_t getRemainingSize() const { return 0; }
};

}  // namespace vorn
