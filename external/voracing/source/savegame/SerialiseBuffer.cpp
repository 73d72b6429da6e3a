#include "savegame/SerialiseBuffer.h"

#include <limits>

namespace voRacing::savegame {

using namespace vorn;
using namespace vorn::Transform;

namespace {
constexpr std::uint32_t kMaxStep = std::numeric_limits<std::uint32_t>::max();
}

SerialiseBuffer::~SerialiseBuffer() {
    if (m_encoder) voZlibDeinitialiseEncoder(*m_encoder);
    if (m_decoder) voZlibDeinitialiseDecoder(*m_decoder);
}

VOerrno SerialiseBuffer::initialiseEncoder() {
    if (m_encoder || m_decoder) return VO_EEXIST;
    return voZlibInitialiseEncoder(m_encoder, m_workPool, -1, 15, 8, ZLIB_COMPRESSION_RAW);
}

VOerrno SerialiseBuffer::initialiseDecoder() {
    if (m_encoder || m_decoder) return VO_EEXIST;
    return voZlibInitialiseDecoder(m_decoder, m_workPool, 15, ZLIB_COMPRESSION_RAW);
}

VOerrno SerialiseBuffer::finish() {
    if (!m_encoder) return VO_EINVAL;
    const unsigned long room = m_bufferSize - m_position;
    if (room == 0) return VO_ENOBUFS;
    std::uint32_t produced = room > kMaxStep ? kMaxStep : std::uint32_t(room);
    std::uint32_t taken = 0;
    const VOerrno result = voZlibEncode(*m_encoder, m_buffer + m_position, produced, nullptr, taken);
    m_position += produced;
    if (m_position > m_highestPosition) m_highestPosition = m_position;
    return result;
}

VOerrno SerialiseBuffer::write(void const* data, unsigned long length) {
    if (!m_encoder) return VO_EINVAL;
    if (length == 0) return VO_EOK;
    const auto* input = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const unsigned long room = m_bufferSize - m_position;
        // zlib calls a full output no progress, not a full buffer.
        if (room == 0) return VO_ENOBUFS;
        std::uint32_t produced = room > kMaxStep ? kMaxStep : std::uint32_t(room);
        std::uint32_t taken = length > kMaxStep ? kMaxStep : std::uint32_t(length);
        const std::uint32_t offered = taken;
        const VOerrno result = voZlibEncode(*m_encoder, m_buffer + m_position, produced, input, taken);
        m_position += produced;
        if (m_position > m_highestPosition) m_highestPosition = m_position;
        if (result) return result;
        input += taken;
        length -= taken;
        if (taken < offered) return VO_ENOBUFS;
    }
    return VO_EOK;
}

VOerrno SerialiseBuffer::read(void* destination, unsigned long length) {
    if (!m_decoder) return VO_EINVAL;
    if (!destination) return VO_ENOMEM;
    if (length == 0) return VO_EOK;
    auto* output = static_cast<unsigned char*>(destination);
    while (length > 0) {
        const unsigned long available = m_highestPosition > m_position ? m_highestPosition - m_position : 0;
        std::uint32_t taken = available > kMaxStep ? kMaxStep : std::uint32_t(available);
        std::uint32_t produced = length > kMaxStep ? kMaxStep : std::uint32_t(length);
        // With no input left the decoder is asked to finish, which still
        // hands out what it holds back.
        const VOerrno result = voZlibDecode(*m_decoder, output, produced, m_buffer + m_position, taken);
        m_position += taken;
        if (result) return result;
        output += produced;
        length -= produced;
        if (produced == 0 && length > 0) return VO_ENOBUFS;
    }
    return VO_EOK;
}

VOerrno SerialiseBuffer::peek(void*, unsigned long) { return VO_EOPNOTSUPP; }

VOerrno SerialiseBuffer::setPosition(unsigned long position) {
    if (position >= m_bufferSize) return VO_EINVAL;
    m_position = position;
    resetContext();
    return VO_EOK;
}

void SerialiseBuffer::reset() {
    VoSerialiseBuffer::reset();
    resetContext();
}

void SerialiseBuffer::resetContext() {
    if (m_encoder) voZlibResetEncoder(*m_encoder);
    if (m_decoder) voZlibResetDecoder(*m_decoder);
}

}  // namespace voRacing::savegame
