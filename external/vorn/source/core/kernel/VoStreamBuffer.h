#pragma once
// Collects small writes (and serves small reads) in caller memory in front of
// another stream, so that the wrapped stream sees few large asynchronous
// transfers. Only the asynchronous operations are supported; VO_EINPROGRESS
// means wait finishes the operation, VO_EBUSY that another one is pending.

#include <cstdint>

#include "core/kernel/VoIStream.h"

namespace vorn {

class VoStreamBuffer : public VoIStream {
public:
    VoStreamBuffer(VoIStream* stream, void* buffer, unsigned long bufferSize)
        : m_stream(stream), m_buffer(static_cast<std::uint8_t*>(buffer)), m_bufferSize(bufferSize) {}
    ~VoStreamBuffer() override = default;
    VoStreamBuffer(const VoStreamBuffer&) = delete;
    VoStreamBuffer& operator=(const VoStreamBuffer&) = delete;

    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return nullptr; }
    bool operator==(Tovrash::HANDLE const& handle) const override { return handle == nullptr; }

    VOerrno read(void*, unsigned long) override { return VO_EOPNOTSUPP; }
    VOerrno read(void*, unsigned long, unsigned long&) override { return VO_EOPNOTSUPP; }
    VOerrno readByte(unsigned char&) override { return VO_EOPNOTSUPP; }
    VOerrno write(const void*, unsigned long) override { return VO_EOPNOTSUPP; }
    VOerrno write(VoIStream&, unsigned long) override { return VO_EOPNOTSUPP; }
    VOerrno writeByte(unsigned char) override { return VO_EOPNOTSUPP; }
    VOerrno skip(unsigned long) override { return VO_EOPNOTSUPP; }
    VOerrno reset() override;
    VOerrno flush() override;
    VOerrno close() override;
    VOerrno beginRead(void* destination, unsigned long length) override {
        return continueRead(destination, length, s_VoStreamBufferBytesReadScratch);
    }
    VOerrno beginRead(void* destination, unsigned long length, unsigned long& count) override {
        count = 0;
        return continueRead(destination, length, count);
    }
    VOerrno beginWrite(const void* data, unsigned long length) override;
    VOerrno beginWrite(VoIStream&, unsigned long) override { return VO_EOPNOTSUPP; }
    VOerrno cancelPending() override;
    std::uint64_t getSize() const override { return m_bufferSize; }
    std::uint64_t getPosition() const override { return m_buffered; }
    bool isOpen() const override { return m_stream->isOpen(); }
    bool canSeek() const override { return false; }
    bool canRead() const override { return m_stream->canRead(); }
    bool canWrite() const override { return m_stream->canWrite(); }

    // Delivers buffered bytes first, then refills or reads straight into the
    // caller's memory; `count` grows by what was delivered.
    VOerrno continueRead(void* destination, unsigned long length, unsigned long& count);

    // Counts of reads whose caller asked for none.
    static thread_local unsigned long s_VoStreamBufferBytesReadScratch;

private:
    enum PendingState : std::uint32_t { None = 0, Reading = 1, Writing = 2 };

    VOerrno waitInternal(std::uint32_t milliseconds);
    void clearPending();

    VoIStream* m_stream;
    std::uint8_t* m_buffer;
    unsigned long m_bufferSize;
    unsigned long m_buffered = 0;
    std::uint8_t* m_pendingData = nullptr;
    unsigned long m_pendingLength = 0;
    unsigned long* m_pendingCount = nullptr;
    unsigned long m_directCount = 0;
    PendingState m_pendingState = None;
};

}  // namespace vorn
