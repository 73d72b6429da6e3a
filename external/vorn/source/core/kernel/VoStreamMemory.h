#pragma once
// Streams over caller memory; they never allocate nor copy the memory.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/xml/VoStreamNull.h"

namespace vorn {

class VoStreamMemoryRO : public VoStreamNull {
public:
    VoStreamMemoryRO() = default;
    VoStreamMemoryRO(const void* data, std::uint64_t size)
        : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}
    explicit VoStreamMemoryRO(const VoBufferRO& buffer) : VoStreamMemoryRO(buffer.data, buffer.size) {}
    VoStreamMemoryRO(const VoStreamMemoryRO&) = default;
    VoStreamMemoryRO& operator=(const VoStreamMemoryRO&) = default;

    VOerrno read(void* destination, unsigned long size) override;
    VOerrno read(void* destination, unsigned long size, unsigned long& got) override;
    VOerrno readByte(unsigned char& byte) override { return read(&byte, 1); }
    VOerrno write(const void* source, unsigned long size) override;
    VOerrno write(VoIStream& source, unsigned long size) override;
    VOerrno writeByte(unsigned char byte) override { return write(&byte, 1); }
    VOerrno skip(unsigned long size) override;
    VOerrno reset() override {
        m_position = 0;
        return VO_EOK;
    }
    VOerrno close() override;
    std::uint64_t getSize() const override { return m_size; }
    std::uint64_t getPosition() const override { return m_position; }
    bool isOpen() const override { return m_data != nullptr; }
    bool canSeek() const override { return true; }
    bool canRead() const override { return true; }
    VoBufferRO getBuffer() const override { return {m_data, m_size}; }
    const std::uint8_t* getData() const override { return m_data; }
    const std::uint8_t* getPositionPtr() const override { return m_data ? m_data + m_position : nullptr; }
    std::uint64_t getRemainingSize() const override { return m_size - m_position; }

protected:
    const std::uint8_t* m_data = nullptr;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

// Read-write over memory of a fixed length. It can also be filled in the
// background by another stream (beginWrite from a stream); wait or poll
// collects that transfer.
class VoStreamMemory : public VoStreamMemoryRO {
public:
    VoStreamMemory() = default;
    VoStreamMemory(void* data, std::uint64_t size) : VoStreamMemoryRO(data, size) {}
    explicit VoStreamMemory(const VoBuffer& buffer) : VoStreamMemoryRO(buffer.data, buffer.size) {}
    VoStreamMemory(const VoStreamMemory& other) : VoStreamMemoryRO(other) {}
    VoStreamMemory& operator=(const VoStreamMemory& other) {
        VoStreamMemoryRO::operator=(other);
        m_pending = nullptr;
        return *this;
    }

    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override;
    VOerrno write(const void* source, unsigned long size) override;
    VOerrno write(VoIStream& source, unsigned long size) override;
    VOerrno writeByte(unsigned char byte) override { return write(&byte, 1); }
    using VoStreamNull::beginWrite;
    VOerrno beginWrite(VoIStream& source, unsigned long size) override;
    VOerrno cancelPending() override;
    bool canWrite() const override { return true; }

    // The stream still filling this memory, or null.
    VoIStream* getPending() const { return m_pending; }

private:
    std::uint8_t* writable() const { return const_cast<std::uint8_t*>(m_data); }

    // wait and poll are const by the waitable interface, yet they end the
    // transfer they report.
    mutable VoIStream* m_pending = nullptr;
};

}  // namespace vorn
