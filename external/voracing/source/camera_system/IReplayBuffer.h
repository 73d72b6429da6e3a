#pragma once
// The byte stream a replay frame is written to and read from, in the
// machine's byte order. Compact forms: a vector within +-range as three
// signed 16-bit fractions of the range, a unit quaternion as four signed
// 16-bit fractions of 1 (both rounded, out-of-range values clamped).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "paging/VoPagedBuffer.h"
#include "vectormath/vectormath_aos.h"

namespace voRacing {

class IReplayBuffer {
public:
    virtual ~IReplayBuffer() = default;
    virtual void write(const void* data, std::size_t size) = 0;
    // False (and the bytes zero) when the frame holds no more.
    virtual bool read(void* data, std::size_t size, vorn::VoPagedBuffer::DirectionHint hint) = 0;

    void writeVector3(const Vectormath::Aos::Vector3& v);
    void readVector3(Vectormath::Aos::Vector3& v, vorn::VoPagedBuffer::DirectionHint hint);
    void writeCompactVector3(const Vectormath::Aos::Vector3& v, float range);
    void readCompactVector3(Vectormath::Aos::Vector3& v, float range, vorn::VoPagedBuffer::DirectionHint hint);
    void writeCompactQuat(const Vectormath::Aos::Quat& q);
    void readCompactQuat(Vectormath::Aos::Quat& q, vorn::VoPagedBuffer::DirectionHint hint);
};

// A replay frame held in memory.
class ReplayBufferMemory : public IReplayBuffer {
public:
    void write(const void* data, std::size_t size) override;
    bool read(void* data, std::size_t size, vorn::VoPagedBuffer::DirectionHint hint) override;

    void rewind() { m_readPosition = 0; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    void assign(const std::vector<std::uint8_t>& bytes) {
        m_bytes = bytes;
        m_readPosition = 0;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_readPosition = 0;
};

}  // namespace voRacing
