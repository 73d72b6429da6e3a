// LZSS with a 4096-byte window, coded resumably: every piece of state lives
// in the object, so any split of input and output gives the same stream.

#include <cstring>

#include "core/transform/VoTransforms.h"

namespace vorn::Transform {

namespace {

constexpr std::uint32_t kLZSSWindowMask = kLZSSWindow - 1;
constexpr std::uint32_t kLZSSStart = kLZSSWindow - kLZSSMaxMatch;  // 4078
constexpr std::uint32_t kLZSSThreshold = 2;                        // longer matches become references
constexpr std::uint32_t kLZSSMirror = kLZSSMaxMatch - 1;           // ring bytes repeated past the end

}  // namespace

// ---------------------------------------------------------------- decoder

template <class Base>
void VoLZSSDecompress<Base>::resetState() {
    std::memset(m_ring, ' ', sizeof m_ring);
    m_writePosition = kLZSSStart;
    m_flags = 0;
    m_heldByte = 0;
    m_held = false;
    m_copyCount = 0;
    m_copyPosition = 0;
}

template <class Base>
VOerrno VoLZSSDecompress<Base>::resetInternal() {
    resetState();
    return VO_EOK;
}

template <class Base>
VOerrno VoLZSSDecompress<Base>::decompressSegment(const std::uint8_t*& input, std::uint32_t& inputSize,
                                                  std::uint8_t*& output, std::uint32_t& outputSize) {
    while (outputSize > 0) {
        if (m_copyCount > 0) {
            const std::uint8_t c = m_ring[m_copyPosition];
            *output++ = c;
            --outputSize;
            m_ring[m_writePosition] = c;
            m_writePosition = (m_writePosition + 1) & kLZSSWindowMask;
            m_copyPosition = (m_copyPosition + 1) & kLZSSWindowMask;
            --m_copyCount;
            continue;
        }
        if (inputSize == 0) break;
        const std::uint8_t c = *input++;
        --inputSize;
        if (m_flags < 256) {
            m_flags = c | 0xFF00u;
        } else if (m_flags & 1) {
            *output++ = c;
            --outputSize;
            m_ring[m_writePosition] = c;
            m_writePosition = (m_writePosition + 1) & kLZSSWindowMask;
            m_flags >>= 1;
        } else if (!m_held) {
            m_heldByte = c;
            m_held = true;
        } else {
            m_copyPosition = m_heldByte | ((c & 0xF0u) << 4);
            m_copyCount = (c & 0x0Fu) + kLZSSThreshold + 1;
            m_held = false;
            m_flags >>= 1;
        }
    }
    return VO_EOK;
}

template <class Base>
VOerrno VoLZSSDecompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t space = outputSize;
    std::uint32_t left = this->m_remaining;
    const std::uint8_t* in = this->m_cursor;
    decompressSegment(in, left, out, space);
    this->consume(this->m_remaining - left);
    produced = outputSize - space;
    return VO_EOK;
}

template <class Base>
VOerrno VoLZSSDecompress<Base>::flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t space = outputSize, none = 0;
    const std::uint8_t* in = nullptr;
    decompressSegment(in, none, out, space);
    produced = outputSize - space;
    // An encoder never ends a stream between the two bytes of a reference.
    if (produced == 0 && m_held) return voErrnoSilent(VO_EINVAL);
    return VO_EOK;
}

// ---------------------------------------------------------------- encoder

template <class Base>
void VoLZSSCompress<Base>::resetState() {
    m_mask = 1;
    m_code[0] = 0;
    m_codeFill = 1;
    m_codeWritten = 0;
    m_r = kLZSSStart;
    m_s = 0;
    m_lookAhead = 0;
    m_gathered = 0;
    m_started = false;
    m_finished = false;
    m_matchPosition = kLZSSNone;
    m_matchLength = 0;
    m_owed = 0;
    for (std::uint32_t i = kLZSSWindow + 1; i <= kLZSSWindow + 256; ++i) m_right[i] = kLZSSNone;
    for (std::uint32_t i = 0; i < kLZSSWindow; ++i) m_parent[i] = kLZSSNone;
    std::memset(m_text, ' ', kLZSSStart);
    // Bytes past the look-ahead take part in comparisons near the end of a
    // stream: give them fixed values so that the output never depends on
    // what an earlier stream left there.
    std::memset(m_text + kLZSSStart, 0, sizeof m_text - kLZSSStart);
}

template <class Base>
VOerrno VoLZSSCompress<Base>::resetInternal() {
    resetState();
    return VO_EOK;
}

template <class Base>
void VoLZSSCompress<Base>::insertNode(std::uint32_t r, std::uint32_t* matchPosition, std::uint32_t* matchLength) {
    const std::uint8_t* key = &m_text[r];
    std::uint32_t p = kLZSSWindow + 1 + key[0];
    int cmp = 1;
    std::uint32_t bestLength = 0, bestPosition = kLZSSNone;
    m_right[r] = m_left[r] = kLZSSNone;
    for (;;) {
        if (cmp >= 0) {
            if (m_right[p] != kLZSSNone) {
                p = m_right[p];
            } else {
                m_right[p] = static_cast<std::uint16_t>(r);
                m_parent[r] = static_cast<std::uint16_t>(p);
                break;
            }
        } else {
            if (m_left[p] != kLZSSNone) {
                p = m_left[p];
            } else {
                m_left[p] = static_cast<std::uint16_t>(r);
                m_parent[r] = static_cast<std::uint16_t>(p);
                break;
            }
        }
        std::uint32_t i = 1;
        cmp = 0;
        for (; i < kLZSSMaxMatch; ++i) {
            cmp = key[i] - m_text[p + i];
            if (cmp != 0) break;
        }
        if (i > bestLength) {
            bestPosition = p;
            bestLength = i;
            if (i >= kLZSSMaxMatch) {
                // r replaces p: the same string, and the newer copy.
                m_parent[r] = m_parent[p];
                m_left[r] = m_left[p];
                m_right[r] = m_right[p];
                m_parent[m_left[p]] = static_cast<std::uint16_t>(r);
                m_parent[m_right[p]] = static_cast<std::uint16_t>(r);
                if (m_right[m_parent[p]] == p)
                    m_right[m_parent[p]] = static_cast<std::uint16_t>(r);
                else
                    m_left[m_parent[p]] = static_cast<std::uint16_t>(r);
                m_parent[p] = kLZSSNone;
                break;
            }
        }
    }
    if (matchPosition) *matchPosition = bestPosition;
    if (matchLength) *matchLength = bestLength;
}

template <class Base>
void VoLZSSCompress<Base>::deleteNode(std::uint32_t p) {
    if (m_parent[p] == kLZSSNone) return;
    std::uint32_t q;
    if (m_right[p] == kLZSSNone) {
        q = m_left[p];
    } else if (m_left[p] == kLZSSNone) {
        q = m_right[p];
    } else {
        q = m_left[p];
        if (m_right[q] != kLZSSNone) {
            do q = m_right[q];
            while (m_right[q] != kLZSSNone);
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = static_cast<std::uint16_t>(q);
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = static_cast<std::uint16_t>(q);
    }
    m_parent[q] = m_parent[p];
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = static_cast<std::uint16_t>(q);
    else
        m_left[m_parent[p]] = static_cast<std::uint16_t>(q);
    m_parent[p] = kLZSSNone;
}

template <class Base>
bool VoLZSSCompress<Base>::writeCode(std::uint8_t*& output, std::uint32_t& outputSize) {
    while (m_codeWritten < m_codeFill && outputSize > 0) {
        *output++ = m_code[m_codeWritten++];
        --outputSize;
    }
    return m_codeWritten == m_codeFill;
}

template <class Base>
VOerrno VoLZSSCompress<Base>::compressSegment(const std::uint8_t*& input, std::uint32_t& inputSize,
                                              std::uint8_t*& output, std::uint32_t& outputSize) {
    const bool flushing = input == nullptr;
    if (!m_started) {
        while (!flushing && m_gathered < kLZSSMaxMatch && inputSize > 0) {
            m_text[m_r + m_gathered++] = *input++;
            --inputSize;
        }
        if (m_gathered == kLZSSMaxMatch) {
            m_lookAhead = kLZSSMaxMatch;
            for (std::uint32_t i = 1; i <= kLZSSMaxMatch; ++i) insertNode(m_r - i, nullptr, nullptr);
            insertNode(m_r, &m_matchPosition, &m_matchLength);
            m_started = true;
        } else if (!flushing) {
            return VO_EOK;  // wait for more input, or the flush
        } else {
            // A stream shorter than the look-ahead: its first item is a literal.
            m_lookAhead = m_gathered;
            m_started = true;
            m_finished = m_lookAhead == 0;
        }
    }
    while (!m_finished) {
        if (outputSize == 0) return VO_EOK;
        if (m_owed > 0) {
            if (!flushing) {
                while (m_owed > 0 && inputSize > 0) {
                    deleteNode(m_s);
                    const std::uint8_t c = *input++;
                    --inputSize;
                    m_text[m_s] = c;
                    if (m_s < kLZSSMirror) m_text[m_s + kLZSSWindow] = c;
                    m_s = (m_s + 1) & kLZSSWindowMask;
                    m_r = (m_r + 1) & kLZSSWindowMask;
                    insertNode(m_r, &m_matchPosition, &m_matchLength);
                    --m_owed;
                }
                if (m_owed > 0) return VO_EOK;
            } else {
                while (m_owed > 0) {
                    deleteNode(m_s);
                    m_s = (m_s + 1) & kLZSSWindowMask;
                    m_r = (m_r + 1) & kLZSSWindowMask;
                    --m_owed;
                    if (--m_lookAhead != 0) insertNode(m_r, &m_matchPosition, &m_matchLength);
                }
                if (m_lookAhead == 0) {
                    m_finished = true;
                    break;
                }
            }
        }
        if (!flushing && inputSize == 0) return VO_EOK;
        if ((m_mask & 0xFFu) == 0) {
            if (!writeCode(output, outputSize)) return VO_EOK;
            m_code[0] = 0;
            m_codeFill = 1;
            m_codeWritten = 0;
            m_mask = 1;
        }
        if (m_matchLength > m_lookAhead) m_matchLength = m_lookAhead;
        if (m_matchLength <= kLZSSThreshold) {
            m_matchLength = 1;
            m_code[0] = static_cast<std::uint8_t>(m_code[0] | m_mask);
            m_code[m_codeFill++] = m_text[m_r];
        } else {
            m_code[m_codeFill++] = static_cast<std::uint8_t>(m_matchPosition);
            m_code[m_codeFill++] =
                static_cast<std::uint8_t>(((m_matchPosition >> 4) & 0xF0u) | (m_matchLength - (kLZSSThreshold + 1)));
        }
        m_owed = m_matchLength;
        m_mask <<= 1;
    }
    // Coding is done: the last group, as the output allows.
    writeCode(output, outputSize);
    return VO_EOK;
}

template <class Base>
VOerrno VoLZSSCompress<Base>::transformInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t space = outputSize;
    std::uint32_t left = this->m_remaining;
    const std::uint8_t* in = this->m_cursor;
    if (m_finished) {
        produced = 0;  // nothing is taken after the end: the caller sees no progress
        return VO_EOK;
    }
    compressSegment(in, left, out, space);
    this->consume(this->m_remaining - left);
    produced = outputSize - space;
    return VO_EOK;
}

template <class Base>
VOerrno VoLZSSCompress<Base>::flushInput(void* output, std::uint32_t outputSize, std::uint32_t& produced) {
    if (!output || outputSize == 0) return voErrnoSilent(VO_EINVAL);
    auto* out = static_cast<std::uint8_t*>(output);
    std::uint32_t space = outputSize, none = 0;
    const std::uint8_t* in = nullptr;
    compressSegment(in, none, out, space);
    produced = outputSize - space;
    return VO_EOK;
}

template class VoLZSSCompress<VoTransformSource>;
template class VoLZSSDecompress<VoTransformSource>;

}  // namespace vorn::Transform
