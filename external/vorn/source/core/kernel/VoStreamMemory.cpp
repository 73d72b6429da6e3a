#include "core/kernel/VoStreamMemory.h"

#include <cstring>

namespace vorn {

VOerrno VoStreamMemoryRO::read(void* destination, unsigned long size, unsigned long& got) {
    const std::uint64_t left = m_size - m_position;
    got = static_cast<unsigned long>(size < left ? size : left);
    if (got) std::memcpy(destination, m_data + m_position, got);
    m_position += got;
    return VO_EOK;
}

VOerrno VoStreamMemoryRO::read(void* destination, unsigned long size) {
    unsigned long got = 0;
    read(destination, size, got);
    return got == size ? VO_EOK : voErrnoSilent(VO_EOVERFLOW);
}

VOerrno VoStreamMemoryRO::write(const void*, unsigned long) { return voErrnoSilent(VO_EIO); }
VOerrno VoStreamMemoryRO::write(VoIStream&, unsigned long) { return voErrnoSilent(VO_EIO); }

VOerrno VoStreamMemoryRO::skip(unsigned long size) {
    if (size > m_size - m_position) return voErrnoSilent(VO_EIO);
    m_position += size;
    return VO_EOK;
}

VOerrno VoStreamMemoryRO::close() {
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    return VO_EOK;
}

VOerrno VoStreamMemory::write(const void* source, unsigned long size) {
    if (size > m_size - m_position) return voErrnoSilent(VO_EOVERFLOW);
    if (size) std::memcpy(writable() + m_position, source, size);
    m_position += size;
    return VO_EOK;
}

VOerrno VoStreamMemory::write(VoIStream& source, unsigned long size) {
    if (size > m_size - m_position) return voErrnoSilent(VO_EOVERFLOW);
    const VOerrno result = source.read(writable() + m_position, size);
    if (result != VO_EOK) return result;
    m_position += size;
    return VO_EOK;
}

VOerrno VoStreamMemory::beginWrite(VoIStream& source, unsigned long size) {
    if (size > m_size - m_position) return voErrnoSilent(VO_EOVERFLOW);
    const VOerrno result = source.beginRead(writable() + m_position, size);
    if (result == VO_EOK) {
        m_position += size;
    } else if (result == VO_EINPROGRESS) {
        // The bytes are promised: later writes go behind them.
        m_pending = &source;
        m_position += size;
    }
    return result;
}

VOerrno VoStreamMemory::wait(std::uint32_t milliseconds) const {
    if (!m_pending) return VO_EOK;
    const VOerrno result = m_pending->wait(milliseconds);
    if (result == VO_EOK) m_pending = nullptr;
    return result;
}

VOerrno VoStreamMemory::poll() const {
    if (!m_pending) return VO_EOK;
    const VOerrno result = m_pending->poll();
    if (result == VO_EOK) m_pending = nullptr;
    return result;
}

VOerrno VoStreamMemory::cancelPending() {
    if (!m_pending) return VO_EOK;
    VoIStream* pending = m_pending;
    m_pending = nullptr;
    return pending->cancelPending();
}

}  // namespace vorn
