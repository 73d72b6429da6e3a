#pragma once
// A byte cursor over caller memory for serialisers. The highest position ever
// reached is the size of the serialised data. Never allocates, records no
// error code.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoSerialiseBuffer {
public:
    VoSerialiseBuffer() = default;
    // For writing: nothing valid yet.
    VoSerialiseBuffer(unsigned char* buffer, unsigned long size) : m_buffer(buffer), m_bufferSize(size) {}
    // For reading `highest` bytes of data.
    VoSerialiseBuffer(unsigned char* buffer, unsigned long size, unsigned long highest)
        : m_buffer(buffer), m_bufferSize(size), m_highestPosition(highest) {}
    virtual ~VoSerialiseBuffer() = default;

    // VO_ENOBUFS (nothing written) when it does not fit.
    virtual VOerrno write(void const* data, unsigned long length);
    // VO_ENOMEM for no destination, VO_ENOBUFS (nothing read) past the data.
    virtual VOerrno read(void* destination, unsigned long length);
    // A read that leaves the position where it was.
    virtual VOerrno peek(void* destination, unsigned long length);
    // VO_EINVAL at or past the buffer size.
    virtual VOerrno setPosition(unsigned long position);
    virtual unsigned long getPosition() const { return m_position; }
    // VO_EINVAL past the buffer size; may lower the mark.
    virtual VOerrno setHighestPosition(unsigned long position);
    virtual unsigned long getHighestPosition() const { return m_highestPosition; }
    virtual unsigned long getBufferSize() const { return m_bufferSize; }
    virtual unsigned long getSpaceRemaining() const { return m_bufferSize - m_position; }
    virtual const unsigned char* getBuffer() const { return m_buffer; }
    virtual unsigned char* getWritableBuffer() { return m_buffer; }
    virtual void reset() {
        m_position = 0;
        m_highestPosition = 0;
    }

protected:
    unsigned char* m_buffer = nullptr;
    unsigned long m_bufferSize = 0;
    unsigned long m_position = 0;
    unsigned long m_highestPosition = 0;
};

// Counts what a serialiser writes and stores nothing: the size of a save
// before it is written. Reading from it is refused.
class VoDummySerialiseBuffer : public VoSerialiseBuffer {
public:
    VoDummySerialiseBuffer() = default;

    VOerrno write(void const*, unsigned long length) override {
        m_total += length;
        return VO_EOK;
    }
    VOerrno read(void*, unsigned long) override { return VO_EPERM; }
    VOerrno peek(void*, unsigned long) override { return VO_EPERM; }
    // Never full.
    unsigned long getBufferSize() const override { return ~0ul; }
    unsigned long getSpaceRemaining() const override { return ~0ul; }

    unsigned long long getTotal() const { return m_total; }

private:
    unsigned long long m_total = 0;
};

}  // namespace vorn
