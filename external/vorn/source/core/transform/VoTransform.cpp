#include "core/transform/VoTransform.h"

namespace vorn {

VOerrno VoTransform::transform(void* output, std::uint32_t outputLength, std::uint32_t& produced) {
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t space = outputLength;
    std::uint32_t total = 0;
    while (space > 0) {
        if (m_source && m_remaining == 0) {
            const std::uint8_t* piece = nullptr;
            std::uint32_t count = 0;
            const VOerrno result = m_source->prepareBuffer(piece, count);
            if (result != VO_EOK) return result;
            m_cursor = m_inputStart = piece;
            m_remaining = m_inputLength = count;
        }
        std::uint32_t n = 0;
        if (m_remaining > 0) {
            const std::uint32_t before = m_remaining;
            const VOerrno result = transformInput(out, space, n);
            if (result != VO_EOK) return result;
            // A step that takes nothing and gives nothing would be called
            // for ever with the same input.
            if (n == 0 && m_remaining == before) return voErrnoSilent(VO_EIO);
        } else {
            const VOerrno result = flushInput(out, space, n);
            if (result != VO_EOK) return result;
            if (n == 0) break;
        }
        if (n > space) return voErrnoSilent(VO_EIO);  // a step claiming more than it was given
        out += n;
        space -= n;
        total += n;
    }
    produced = total;
    return VO_EOK;
}

VOerrno VoTransform::reset() {
    if (m_source) {
        // The piece lives in the source's buffer, which the source's own
        // reset makes stale: start from a fresh pull instead of old bytes.
        m_cursor = m_inputStart = nullptr;
        m_remaining = m_inputLength = 0;
    } else {
        m_cursor = m_inputStart;
        m_remaining = m_inputLength;
    }
    return resetInternal();
}

VOerrno VoTransform::setSource(VoTransformSource& source) {
    m_source = &source;
    m_cursor = m_inputStart = nullptr;
    m_remaining = m_inputLength = 0;
    return resetInternal();
}

VOerrno VoTransform::setSource(const void* data, std::uint32_t length) {
    m_cursor = m_inputStart = static_cast<const std::uint8_t*>(data);
    m_remaining = m_inputLength = data ? length : 0;
    return resetInternal();
}

VOerrno VoTransform::flushInput(void*, std::uint32_t, std::uint32_t& produced) {
    produced = 0;
    return VO_EOK;
}

VOerrno VoTransformSource::reset() {
    const VOerrno result = VoTransform::reset();
    if (result != VO_EOK || !m_source) return result;
    return m_source->reset();
}

VOerrno VoTransformSource::setBuffer(void* buffer, std::uint32_t size) {
    m_buffer = static_cast<std::uint8_t*>(buffer);
    m_bufferSize = buffer ? size : 0;
    return VO_EOK;
}

VOerrno VoTransformSource::prepareBuffer(const std::uint8_t*& data, std::uint32_t& count) {
    if (!m_buffer || m_bufferSize == 0) return voErrnoSilent(VO_EINVAL);
    std::uint32_t n = 0;
    const VOerrno result = transform(m_buffer, m_bufferSize, n);
    if (result != VO_EOK) return result;
    data = m_buffer;
    count = n;
    return VO_EOK;
}

}  // namespace vorn
