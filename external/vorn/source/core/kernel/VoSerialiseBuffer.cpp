#include "core/kernel/VoSerialiseBuffer.h"

#include <cstring>

namespace vorn {

VOerrno VoSerialiseBuffer::write(void const* data, unsigned long length) {
    if (getSpaceRemaining() < length) return VO_ENOBUFS;
    if (length) std::memcpy(m_buffer + m_position, data, length);
    m_position += length;
    if (m_highestPosition < m_position) m_highestPosition = m_position;
    return VO_EOK;
}

VOerrno VoSerialiseBuffer::read(void* destination, unsigned long length) {
    if (!destination) return VO_ENOMEM;
    // Written so that a huge length cannot wrap the sum.
    if (m_position > m_highestPosition || length > m_highestPosition - m_position) return VO_ENOBUFS;
    if (length) std::memcpy(destination, m_buffer + m_position, length);
    m_position += length;
    return VO_EOK;
}

VOerrno VoSerialiseBuffer::peek(void* destination, unsigned long length) {
    const unsigned long position = getPosition();
    const VOerrno result = read(destination, length);
    if (result != VO_EOK) return result;
    return setPosition(position);
}

VOerrno VoSerialiseBuffer::setPosition(unsigned long position) {
    if (position >= m_bufferSize) return VO_EINVAL;
    m_position = position;
    if (m_highestPosition < position) m_highestPosition = position;
    return VO_EOK;
}

VOerrno VoSerialiseBuffer::setHighestPosition(unsigned long position) {
    if (position > m_bufferSize) return VO_EINVAL;
    m_highestPosition = position;
    return VO_EOK;
}

}  // namespace vorn
