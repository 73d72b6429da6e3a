#include "core/kernel/VoStreamBuffer.h"

#include <cstring>

namespace vorn {

thread_local unsigned long VoStreamBuffer::s_VoStreamBufferBytesReadScratch = 0;

void VoStreamBuffer::clearPending() {
    m_pendingData = nullptr;
    m_pendingLength = 0;
    m_pendingCount = nullptr;
    m_directCount = 0;
    m_pendingState = None;
}

VOerrno VoStreamBuffer::continueRead(void* destination, unsigned long length, unsigned long& count) {
    if (!destination || !length) return voErrnoSilent(VO_EINVAL);
    if (m_pendingData || m_stream->poll() == VO_ETIMEDOUT) return VO_EBUSY;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    for (;;) {
        const unsigned long n = m_buffered < length ? m_buffered : length;
        if (n) {
            std::memcpy(out, m_buffer, n);
            std::memmove(m_buffer, m_buffer + n, m_buffered - n);
            m_buffered -= n;
            count += n;
            out += n;
            length -= n;
        }
        if (!length) return VO_EOK;

        VOerrno result;
        if (length < m_bufferSize) {
            result = m_stream->beginRead(m_buffer, m_bufferSize, m_buffered);
            // A refill done at once is delivered at once, so that VO_EOK
            // always means the whole length (or the end of the data).
            if (result == VO_EOK) {
                if (m_buffered == 0) return VO_EOK;
                continue;
            }
        } else {
            result = m_stream->beginRead(out, length, m_directCount);
            if (result == VO_EOK) {
                count += m_directCount;
                m_directCount = 0;
                return VO_EOK;
            }
        }
        if (result != VO_EINPROGRESS) return result;
        m_pendingData = out;
        m_pendingLength = length;
        m_pendingCount = &count;
        m_pendingState = Reading;
        return VO_EINPROGRESS;
    }
}

VOerrno VoStreamBuffer::beginWrite(const void* data, unsigned long length) {
    for (;;) {
        if (!data || !length) return voErrnoSilent(VO_EINVAL);
        if (m_pendingData || m_stream->poll() == VO_ETIMEDOUT) return VO_EBUSY;
        if (length <= m_bufferSize - m_buffered) {
            std::memcpy(m_buffer + m_buffered, data, length);
            m_buffered += length;
            return VO_EOK;
        }
        if (m_buffered) {
            const VOerrno result = m_stream->beginWrite(m_buffer, m_buffered);
            if (result == VO_EOK) {
                m_buffered = 0;
                continue;
            }
            if (result == VO_EINPROGRESS) {
                m_buffered = 0;
                m_pendingData = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(data));
                m_pendingLength = length;
                m_pendingCount = nullptr;
                m_pendingState = Writing;
            }
            return result;
        }
        // Too large for the buffer: straight through; the caller's memory
        // must stay valid until the write completes.
        const VOerrno result = m_stream->beginWrite(data, length);
        if (result == VO_EINPROGRESS) m_pendingState = Writing;
        return result;
    }
}

VOerrno VoStreamBuffer::wait(std::uint32_t milliseconds) const {
    // Waiting finishes the pending operation; the interface makes it const.
    return const_cast<VoStreamBuffer*>(this)->waitInternal(milliseconds);
}

VOerrno VoStreamBuffer::waitInternal(std::uint32_t milliseconds) {
    for (;;) {
        if (m_pendingState == None) return VO_EOK;
        const VOerrno waited = m_stream->wait(milliseconds);
        if (waited == VO_ETIMEDOUT) return waited;
        if (waited != VO_EOK) {
            // The transfer failed: resuming would report the lost bytes as
            // written (or read).
            clearPending();
            return waited;
        }
        if (m_pendingState == Reading && m_directCount) {
            m_pendingData += m_directCount;
            if (m_pendingCount) *m_pendingCount += m_directCount;
            m_pendingLength -= m_directCount;
            m_directCount = 0;
        }
        if (!m_pendingData) {
            m_pendingState = None;
            return waited;
        }
        std::uint8_t* data = m_pendingData;
        const unsigned long length = m_pendingLength;
        unsigned long* count = m_pendingCount;
        const PendingState state = m_pendingState;
        m_pendingData = nullptr;
        m_pendingLength = 0;
        m_pendingCount = nullptr;

        VOerrno result;
        if (state == Reading) {
            if (!length) {
                m_pendingState = None;
                return VO_EOK;
            }
            m_pendingState = None;
            result = continueRead(data, length, count ? *count : s_VoStreamBufferBytesReadScratch);
        } else {
            m_pendingState = None;
            result = beginWrite(data, length);
        }
        if (result == VO_EINPROGRESS) continue;
        if (result != VO_EOK) return result;
        m_pendingState = None;
        return VO_EOK;
    }
}

VOerrno VoStreamBuffer::cancelPending() {
    const VOerrno result = m_pendingState != None ? m_stream->cancelPending() : VO_EOK;
    clearPending();
    return result;
}

VOerrno VoStreamBuffer::flush() {
    if (!m_stream->canWrite()) return VO_EOK;
    if (m_pendingState != None) return VO_EBUSY;
    if (m_buffered) {
        const VOerrno result = m_stream->beginWrite(m_buffer, m_buffered);
        m_buffered = 0;
        if (result == VO_EINPROGRESS) {
            m_pendingState = Writing;
            return result;
        }
        if (result != VO_EOK) return result;
    }
    return m_stream->flush();
}

VOerrno VoStreamBuffer::close() {
    if (m_pendingState != None && cancelPending() == VO_ETIMEDOUT) return VO_EINPROGRESS;
    const VOerrno flushed = flush();
    if (flushed == VO_EBUSY) return cancelPending();
    if (flushed != VO_EOK) return flushed;
    m_buffered = 0;
    return m_stream->close();
}

VOerrno VoStreamBuffer::reset() {
    if (m_pendingState != None) {
        const VOerrno result = cancelPending();
        return result != VO_EOK ? result : VO_EINPROGRESS;
    }
    m_buffered = 0;
    return m_stream->reset();
}

}  // namespace vorn
