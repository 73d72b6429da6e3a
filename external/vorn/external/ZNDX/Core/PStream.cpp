#include "ZNDX/Core/PStream.h"

#include <cstdint>
#include <cstring>

namespace ZNDX {

const PElement PStream::s_element(&PBase::s_element);

namespace {

constexpr unsigned kMinimumBufferSize = 2048;
constexpr unsigned kParseChunkSize = 2048;

bool isPowerOfTwo(unsigned value) { return value && !(value & (value - 1)); }

// One piece of parseToBuffer's chain.
struct ParseChunk {
    ParseChunk* next;
    unsigned length;
    unsigned char data[kParseChunkSize];
};

}  // namespace

PStream::PStream(const char* name, const char* type, unsigned size, unsigned alignment)
    : m_bufferSize(size > kMinimumBufferSize ? size : kMinimumBufferSize), m_alignment(alignment ? alignment : size) {
    // The allocator takes powers of two only; anything else falls back to
    // the allocator's own alignment, which every copy tolerates.
    if (!isPowerOfTwo(m_alignment)) m_alignment = 16;
    m_name = PStrdup(name);
    m_type = PStrdup(type);
    m_buffer = static_cast<unsigned char*>(PMALLOC_ALIGNED(m_bufferSize, m_alignment));
    if ((name && !m_name) || (type && !m_type) || !m_buffer) m_status = PRESULT_OUT_OF_MEMORY;
}

PStream::~PStream() {
    PFree(m_name);
    PFree(m_type);
    PFree(m_buffer);
}

bool PStream::isAligned(const void* address) const {
    return reinterpret_cast<std::uintptr_t>(address) % m_alignment == 0;
}

void PStream::resetBuffer() {
    m_bytesInBuffer = 0;
    m_readPosition = 0;
    m_pending = 0;
}

bool PStream::refill() {
    m_bytesInBuffer = m_buffer ? getInternal(m_buffer, m_bufferSize) : 0;
    if (m_bytesInBuffer > m_bufferSize) m_bytesInBuffer = 0;  // a primitive that overstates is not trusted
    m_readPosition = 0;
    return m_bytesInBuffer != 0;
}

unsigned PStream::get(void* destination, unsigned count) {
    if (!count || !destination) return 0;
    auto* out = static_cast<unsigned char*>(destination);
    unsigned total = 0;
    for (;;) {
        if (isAligned(out) && m_readPosition >= m_bufferSize && count >= m_bufferSize) {
            // The buffer is spent: whole buffers go straight to the caller.
            const unsigned asked = count - count % m_bufferSize;
            unsigned delivered = getInternal(out, asked);
            if (delivered > asked) delivered = 0;
            if (!delivered) break;
            total += delivered;
            if (delivered == count) break;
            out += delivered;
            count -= delivered;
            continue;
        }
        if (m_readPosition >= m_bytesInBuffer && !refill()) break;
        const unsigned available = m_bytesInBuffer - m_readPosition;
        const unsigned n = count < available ? count : available;
        std::memcpy(out, m_buffer + m_readPosition, n);
        m_readPosition += n;
        total += n;
        out += n;
        count -= n;
        if (!count || m_bytesInBuffer < m_bufferSize) break;
    }
    return total;
}

bool PStream::put(const void* source, unsigned count) {
    if (!m_buffer) return false;
    if (!count) return true;
    if (!source) return false;
    const auto* in = static_cast<const unsigned char*>(source);
    if (count < m_bufferSize - m_pending) {
        std::memcpy(m_buffer + m_pending, in, count);
        m_pending += count;
        return true;
    }
    bool result = true;
    if (m_pending) {
        const unsigned fill = m_bufferSize - m_pending;
        std::memcpy(m_buffer + m_pending, in, fill);
        result = putInternal(m_buffer, m_bufferSize);
        m_pending = 0;
        in += fill;
        count -= fill;
    }
    while (count >= m_bufferSize) {
        bool written;
        if (isAligned(in)) {
            written = putInternal(in, m_bufferSize);
        } else {
            std::memcpy(m_buffer, in, m_bufferSize);
            written = putInternal(m_buffer, m_bufferSize);
        }
        result = result && written;
        in += m_bufferSize;
        count -= m_bufferSize;
    }
    std::memcpy(m_buffer, in, count);
    m_pending = count;
    return result;
}

PResult PStream::peek(void* destination, unsigned count, unsigned* delivered) {
    if (!destination && count) return PRESULT_INVALID_ARGUMENT;
    if (m_readPosition >= m_bytesInBuffer) refill();
    const unsigned available = m_bytesInBuffer - m_readPosition;
    const unsigned n = count < available ? count : available;
    if (n) std::memcpy(destination, m_buffer + m_readPosition, n);
    if (delivered) *delivered = n;
    return (!m_bytesInBuffer || available < count) ? PRESULT_BAD_DATA : PRESULT_OK;
}

bool PStream::skip(unsigned count) {
    while (count) {
        if (m_readPosition < m_bufferSize || count < m_bufferSize) {
            if (m_readPosition >= m_bytesInBuffer && !refill()) return false;
            const unsigned available = m_bytesInBuffer - m_readPosition;
            const unsigned n = count < available ? count : available;
            m_readPosition += n;
            count -= n;
            // A short buffer means the data has ended: what is left of the
            // request cannot be skipped.
            if (m_bytesInBuffer < m_bufferSize) return count == 0;
        } else {
            const unsigned whole = count - count % m_bufferSize;
            if (!skipInternal(whole)) return false;
            count -= whole;
        }
    }
    return true;
}

void* PStream::parseToBuffer(unsigned* size, bool terminate) {
    ParseChunk* first = nullptr;
    ParseChunk** link = &first;
    std::uint64_t total = 0;
    bool failed = false;
    for (;;) {
        auto* chunk = static_cast<ParseChunk*>(PMallocObject(sizeof(ParseChunk)));
        if (!chunk) {
            failed = true;
            break;
        }
        chunk->next = nullptr;
        chunk->length = get(chunk->data, kParseChunkSize);
        if (!chunk->length) {
            PFreeObject(chunk);
            break;
        }
        *link = chunk;
        link = &chunk->next;
        total += chunk->length;
    }
    const std::uint64_t bufferSize = total + (terminate ? 1 : 0);
    // The size is reported in 32 bits: a longer stream cannot be described.
    if (bufferSize > 0xFFFFFFFFu) failed = true;
    unsigned char* buffer = nullptr;
    if (!failed) {
        buffer = static_cast<unsigned char*>(PMALLOC(bufferSize ? bufferSize : 1));
        if (buffer) {
            unsigned char* out = buffer;
            for (const ParseChunk* chunk = first; chunk; chunk = chunk->next) {
                std::memcpy(out, chunk->data, chunk->length);
                out += chunk->length;
            }
            if (terminate) *out = 0;
            if (size) *size = static_cast<unsigned>(bufferSize);
        }
    }
    while (first) {
        ParseChunk* next = first->next;
        PFreeObject(first);
        first = next;
    }
    return buffer;
}

bool PStream::flushPending() {
    if (!m_pending) return true;
    const bool written = putInternal(m_buffer, m_pending);
    m_pending = 0;
    return written;
}

void PStream::closeAndDestroy(PStream* stream) {
    if (!stream) return;
    stream->flushPending();
    stream->closeInternal();
    delete stream;
}

}  // namespace ZNDX
