#include "ZNDX/Core/PInflateStream.h"

#include <array>
#include <cstring>

namespace ZNDX {

const PElement PInflateStream::s_element(&PStream::s_element);
PResourceType PInflateStream::s_filterResourceType(nullptr, nullptr, &PInflateStream::create);
PUtilityInflate PUtilityInflate::s_utility;

namespace {

// ---- CRC-32, eight bytes a step ----------------------------------------------------

using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][n] = c;
    }
    for (std::uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 8; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

// ---- The deflate alphabets ------------------------------------------------------------

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                             33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned kFastBits = 10;

unsigned reverseBits(unsigned code, unsigned length) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < length; ++i) {
        reversed = (reversed << 1) | (code & 1);
        code >>= 1;
    }
    return reversed;
}

// False for an over-subscribed set of lengths; an incomplete one is kept
// (its unused codes are refused when they are met).
bool buildCode(PInflateCode& code, const std::uint8_t* lengths, unsigned count) {
    std::memset(code.count, 0, sizeof code.count);
    for (unsigned s = 0; s < count; ++s) ++code.count[lengths[s]];
    code.count[0] = 0;
    int left = 1;
    for (unsigned length = 1; length < 16; ++length) {
        left = (left << 1) - code.count[length];
        if (left < 0) return false;
    }
    std::uint16_t offset[16];
    offset[1] = 0;
    for (unsigned length = 1; length < 15; ++length) offset[length + 1] = std::uint16_t(offset[length] + code.count[length]);
    for (unsigned s = 0; s < count; ++s)
        if (lengths[s]) code.symbol[offset[lengths[s]]++] = std::uint16_t(s);
    std::memset(code.fast, 0, sizeof code.fast);
    unsigned next = 0;
    unsigned index = 0;
    for (unsigned length = 1; length <= kFastBits; ++length) {
        for (unsigned k = 0; k < code.count[length]; ++k, ++next, ++index) {
            const auto entry = std::uint16_t((code.symbol[index] << 4) | length);
            for (unsigned slot = reverseBits(next, length); slot < (1u << kFastBits); slot += 1u << length)
                code.fast[slot] = entry;
        }
        next <<= 1;
    }
    return true;
}

}  // namespace

std::uint32_t PCrc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    crc = ~crc;
    while (size >= 8) {
        const std::uint32_t a = crc ^ (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                       std::uint32_t(p[3]) << 24);
        crc = kCrc[7][a & 0xFF] ^ kCrc[6][(a >> 8) & 0xFF] ^ kCrc[5][(a >> 16) & 0xFF] ^ kCrc[4][a >> 24] ^
              kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
        p += 8;
        size -= 8;
    }
    while (size--) crc = kCrc[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// ---- Decoder ----------------------------------------------------------------------------

PInflateStreamWrapper::PInflateStreamWrapper(PInflateStream* owner, RefreshFn refresh)
    : m_owner(owner), m_refresh(refresh) {}

void PInflateStreamWrapper::fail(PResult error) {
    if (m_mode == MODE_DONE) return;
    m_error = error;
    m_mode = MODE_DONE;
    m_finished = true;
    // Nothing of a damaged burst is delivered.
    m_outputLength = m_readPosition;
}

bool PInflateStreamWrapper::fill(unsigned bits) {
    if (m_bitCount >= bits) return true;
    if (m_inputEnd - m_inputCursor >= 8) {
        // Eight bytes at once; those not counted are loaded again later, so
        // the bits above the count are always the input's next bits.
        const unsigned char* p = m_inputCursor;
        const std::uint64_t word = std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8 | std::uint64_t(p[2]) << 16 |
                                   std::uint64_t(p[3]) << 24 | std::uint64_t(p[4]) << 32 | std::uint64_t(p[5]) << 40 |
                                   std::uint64_t(p[6]) << 48 | std::uint64_t(p[7]) << 56;
        m_bitBuffer |= word << m_bitCount;
        const unsigned bytes = (63 - m_bitCount) >> 3;
        m_inputCursor += bytes;
        m_bitCount += bytes * 8;
        return true;
    }
    while (m_bitCount < bits) {
        if (m_inputCursor == m_inputEnd) {
            if (m_refresh) m_refresh(*this);
            if (m_inputCursor == m_inputEnd) return false;
        }
        m_bitBuffer |= std::uint64_t(*m_inputCursor++) << m_bitCount;
        m_bitCount += 8;
    }
    return true;
}

bool PInflateStreamWrapper::getBits(unsigned bits, unsigned& value) {
    if (!fill(bits)) return false;
    value = unsigned(m_bitBuffer & ((std::uint64_t(1) << bits) - 1));
    m_bitBuffer >>= bits;
    m_bitCount -= bits;
    return true;
}

void PInflateStreamWrapper::alignToByte() {
    const unsigned drop = m_bitCount & 7;
    m_bitBuffer >>= drop;
    m_bitCount -= drop;
}

// The next symbol; -1 when the input ends inside a code, -2 for a code
// that matches nothing.
int PInflateStreamWrapper::decode(const PInflateCode& code) {
    fill(15);
    const unsigned entry = code.fast[m_bitBuffer & ((1u << kFastBits) - 1)];
    if (entry) {
        const unsigned length = entry & 15;
        if (length > m_bitCount) return -1;
        m_bitBuffer >>= length;
        m_bitCount -= length;
        return int(entry >> 4);
    }
    // Longer codes, one bit at a time against the codes of each length.
    int value = 0, first = 0, index = 0;
    for (unsigned length = 1; length < 16; ++length) {
        if (length > m_bitCount) return -1;
        value |= int((m_bitBuffer >> (length - 1)) & 1);
        const int count = code.count[length];
        if (value - count < first) {
            m_bitBuffer >>= length;
            m_bitCount -= length;
            return code.symbol[index + (value - first)];
        }
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return -2;
}

bool PInflateStreamWrapper::readMemberHeader(bool first) {
    enum : unsigned { FHCRC = 2, FEXTRA = 4, FNAME = 8, FCOMMENT = 16, RESERVED = 0xE0 };
    unsigned char fixed[10];
    unsigned value = 0;
    alignToByte();
    if (!getBits(8, value)) {
        fail(PRESULT_BAD_DATA);
        return false;
    }
    if (first) m_headerState = value;
    if (value != 0x1F) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    fixed[0] = std::uint8_t(value);
    for (unsigned i = 1; i < 10; ++i) {
        if (!getBits(8, value)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        fixed[i] = std::uint8_t(value);
    }
    const unsigned flags = fixed[3];
    if (fixed[1] != 0x8B || fixed[2] != 8 || (flags & RESERVED)) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    std::uint32_t headerCrc = PCrc32(0, fixed, sizeof fixed);
    auto byte = [&](unsigned& out) {
        if (!getBits(8, out)) return false;
        const unsigned char b = std::uint8_t(out);
        headerCrc = PCrc32(headerCrc, &b, 1);
        return true;
    };
    if (flags & FEXTRA) {
        unsigned lo = 0, hi = 0;
        if (!byte(lo) || !byte(hi)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        for (unsigned left = lo | hi << 8; left; --left)
            if (!byte(value)) {
                fail(PRESULT_BAD_DATA);
                return false;
            }
    }
    for (unsigned flag : {unsigned(FNAME), unsigned(FCOMMENT)}) {
        if (!(flags & flag)) continue;
        do {
            if (!byte(value)) {
                fail(PRESULT_BAD_DATA);
                return false;
            }
        } while (value);
    }
    if (flags & FHCRC) {
        unsigned lo = 0, hi = 0;
        if (!getBits(8, lo) || !getBits(8, hi)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        if ((lo | hi << 8) != (headerCrc & 0xFFFF)) {
            fail(PRESULT_FORMAT_ERROR);
            return false;
        }
    }
    m_headerState = 0x78;
    m_crc = 0;
    m_memberLength = 0;
    m_memberHistory = 0;
    m_crcMark = m_outputLength;
    m_mode = MODE_BLOCK_HEADER;
    return true;
}

void PInflateStreamWrapper::setFixedTables() {
    std::uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    buildCode(m_literalCode, lengths, 288);
    std::memset(lengths, 5, 30);
    buildCode(m_distanceCode, lengths, 30);
}

bool PInflateStreamWrapper::readDynamicTables() {
    unsigned hlit = 0, hdist = 0, hclen = 0;
    if (!getBits(5, hlit) || !getBits(5, hdist) || !getBits(4, hclen)) {
        fail(PRESULT_BAD_DATA);
        return false;
    }
    hlit += 257;
    hdist += 1;
    hclen += 4;
    if (hlit > 286 || hdist > 30) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    std::uint8_t lengths[320] = {};
    for (unsigned i = 0; i < hclen; ++i) {
        unsigned value = 0;
        if (!getBits(3, value)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        lengths[kCodeLengthOrder[i]] = std::uint8_t(value);
    }
    PInflateCode lengthCode;
    if (!buildCode(lengthCode, lengths, 19)) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    std::memset(lengths, 0, sizeof lengths);
    for (unsigned i = 0; i < hlit + hdist;) {
        const int symbol = decode(lengthCode);
        if (symbol < 0) {
            fail(symbol == -1 ? PRESULT_BAD_DATA : PRESULT_FORMAT_ERROR);
            return false;
        }
        if (symbol < 16) {
            lengths[i++] = std::uint8_t(symbol);
            continue;
        }
        unsigned repeat = 0, extra = 0;
        std::uint8_t value = 0;
        bool read;
        if (symbol == 16) {
            if (!i) {
                fail(PRESULT_FORMAT_ERROR);
                return false;
            }
            value = lengths[i - 1];
            read = getBits(2, extra);
            repeat = 3 + extra;
        } else if (symbol == 17) {
            read = getBits(3, extra);
            repeat = 3 + extra;
        } else {
            read = getBits(7, extra);
            repeat = 11 + extra;
        }
        if (!read) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        if (i + repeat > hlit + hdist) {
            fail(PRESULT_FORMAT_ERROR);
            return false;
        }
        while (repeat--) lengths[i++] = value;
    }
    // A block without an end-of-block code could never end.
    if (!lengths[256] || !buildCode(m_literalCode, lengths, hlit) || !buildCode(m_distanceCode, lengths + hlit, hdist)) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    return true;
}

bool PInflateStreamWrapper::copyStored() {
    while (m_storedLeft && m_outputLength < OUTPUT_SIZE) {
        if (m_bitCount >= 8) {
            m_output[m_outputLength++] = std::uint8_t(m_bitBuffer);
            m_bitBuffer >>= 8;
            m_bitCount -= 8;
            --m_storedLeft;
            continue;
        }
        if (m_inputCursor == m_inputEnd) {
            if (m_refresh) m_refresh(*this);
            if (m_inputCursor == m_inputEnd) {
                fail(PRESULT_BAD_DATA);
                return false;
            }
        }
        // Bytes now go past the bit buffer: what it holds beyond its count
        // is no longer the input's next bits.
        m_bitBuffer = 0;
        std::size_t n = std::size_t(m_inputEnd - m_inputCursor);
        if (n > m_storedLeft) n = m_storedLeft;
        if (n > OUTPUT_SIZE - m_outputLength) n = OUTPUT_SIZE - m_outputLength;
        std::memcpy(m_output + m_outputLength, m_inputCursor, n);
        m_inputCursor += n;
        m_outputLength += unsigned(n);
        m_storedLeft -= unsigned(n);
    }
    if (!m_storedLeft) m_mode = (m_blockHeader & 1) ? MODE_TRAILER : MODE_BLOCK_HEADER;
    return true;
}

bool PInflateStreamWrapper::decodeCodesFast() {
    // Locals, not members: every byte written to the output area could
    // otherwise alias them.
    std::uint64_t bits = m_bitBuffer;
    unsigned count = m_bitCount;
    const unsigned char* cursor = m_inputCursor;
    const unsigned char* const end = m_inputEnd;
    unsigned char* const output = m_output;
    unsigned length = m_outputLength;
    const std::uint64_t history = m_memberHistory;
    const unsigned mark = m_crcMark;
    bool blockEnded = false;
    while (length <= BURST_LIMIT && end - cursor >= 8) {
        const std::uint64_t word = std::uint64_t(cursor[0]) | std::uint64_t(cursor[1]) << 8 |
                                   std::uint64_t(cursor[2]) << 16 | std::uint64_t(cursor[3]) << 24 |
                                   std::uint64_t(cursor[4]) << 32 | std::uint64_t(cursor[5]) << 40 |
                                   std::uint64_t(cursor[6]) << 48 | std::uint64_t(cursor[7]) << 56;
        bits |= word << count;
        const unsigned bytes = (63 - count) >> 3;
        cursor += bytes;
        count += bytes * 8;  // at least 56: enough for a whole length and distance
        const unsigned entry = m_literalCode.fast[bits & ((1u << kFastBits) - 1)];
        if (!entry) break;  // a long code: the careful path
        const unsigned codeLength = entry & 15;
        const unsigned symbol = entry >> 4;
        if (symbol < 256) {
            bits >>= codeLength;
            count -= codeLength;
            output[length++] = std::uint8_t(symbol);
            continue;
        }
        if (symbol == 256) {
            bits >>= codeLength;
            count -= codeLength;
            blockEnded = true;
            break;
        }
        // A match is taken whole here or left whole to the careful path,
        // which also reports what is wrong with it.
        const unsigned lengthSymbol = symbol - 257;
        if (lengthSymbol >= 29) break;
        const unsigned lengthExtra = kLengthExtra[lengthSymbol];
        const unsigned distanceEntry =
            m_distanceCode.fast[(bits >> (codeLength + lengthExtra)) & ((1u << kFastBits) - 1)];
        if (!distanceEntry || (distanceEntry >> 4) >= 30) break;
        const unsigned distanceSymbol = distanceEntry >> 4;
        const unsigned distanceCodeLength = distanceEntry & 15;
        const unsigned distanceExtra = kDistanceExtra[distanceSymbol];
        const unsigned matchLength =
            kLengthBase[lengthSymbol] + unsigned((bits >> codeLength) & ((1u << lengthExtra) - 1));
        const unsigned distance =
            kDistanceBase[distanceSymbol] +
            unsigned((bits >> (codeLength + lengthExtra + distanceCodeLength)) & ((1u << distanceExtra) - 1));
        if (distance > length || distance > history + (length - mark)) break;
        const unsigned used = codeLength + lengthExtra + distanceCodeLength + distanceExtra;
        bits >>= used;
        count -= used;
        unsigned char* to = output + length;
        const unsigned char* from = to - distance;
        if (distance >= matchLength) {
            std::memcpy(to, from, matchLength);
        } else {
            for (unsigned i = 0; i < matchLength; ++i) to[i] = from[i];
        }
        length += matchLength;
    }
    m_bitBuffer = bits;
    m_bitCount = count;
    m_inputCursor = cursor;
    m_outputLength = length;
    if (blockEnded) m_mode = (m_blockHeader & 1) ? MODE_TRAILER : MODE_BLOCK_HEADER;
    return blockEnded;
}

bool PInflateStreamWrapper::decodeCodes() {
    while (m_outputLength <= BURST_LIMIT) {
        if (m_inputEnd - m_inputCursor >= 8) {
            if (decodeCodesFast()) return true;
            if (m_outputLength > BURST_LIMIT) break;
        }
        // One symbol the careful way: near the end of the input, for long
        // codes, and for faults.
        const int symbol = decode(m_literalCode);
        if (symbol < 0) {
            fail(symbol == -1 ? PRESULT_BAD_DATA : PRESULT_FORMAT_ERROR);
            return false;
        }
        if (symbol < 256) {
            m_output[m_outputLength++] = std::uint8_t(symbol);
            continue;
        }
        if (symbol == 256) {
            m_mode = (m_blockHeader & 1) ? MODE_TRAILER : MODE_BLOCK_HEADER;
            return true;
        }
        const unsigned lengthSymbol = unsigned(symbol) - 257;
        if (lengthSymbol >= 29) {
            fail(PRESULT_FORMAT_ERROR);
            return false;
        }
        unsigned extra = 0;
        if (!getBits(kLengthExtra[lengthSymbol], extra)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        const unsigned length = kLengthBase[lengthSymbol] + extra;
        const int distanceSymbol = decode(m_distanceCode);
        if (distanceSymbol < 0 || distanceSymbol >= 30) {
            fail(distanceSymbol == -1 ? PRESULT_BAD_DATA : PRESULT_FORMAT_ERROR);
            return false;
        }
        if (!getBits(kDistanceExtra[distanceSymbol], extra)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
        const unsigned distance = kDistanceBase[distanceSymbol] + extra;
        // Only this member's output is history, and at most the window.
        if (distance > m_outputLength || distance > m_memberHistory + (m_outputLength - m_crcMark)) {
            fail(PRESULT_FORMAT_ERROR);
            return false;
        }
        unsigned char* to = m_output + m_outputLength;
        const unsigned char* from = to - distance;
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            for (unsigned i = 0; i < length; ++i) to[i] = from[i];  // overlapping: repeats the pattern
        }
        m_outputLength += length;
    }
    return true;
}

void PInflateStreamWrapper::updateCrc() {
    const unsigned produced = m_outputLength - m_crcMark;
    m_crc = PCrc32(m_crc, m_output + m_crcMark, produced);
    m_memberLength += produced;
    m_memberHistory += produced;
    m_crcMark = m_outputLength;
}

bool PInflateStreamWrapper::checkTrailer() {
    updateCrc();
    alignToByte();
    unsigned bytes[8];
    for (unsigned& b : bytes)
        if (!getBits(8, b)) {
            fail(PRESULT_BAD_DATA);
            return false;
        }
    const std::uint32_t crc = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
    const std::uint32_t length = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | std::uint32_t(bytes[7]) << 24;
    if (crc != m_crc || length != m_memberLength) {
        fail(PRESULT_FORMAT_ERROR);
        return false;
    }
    // Another member may follow; anything else after a member is ignored,
    // as gzip ignores trailing garbage.
    unsigned next = 0;
    if (!fill(8)) {
        m_mode = MODE_DONE;
        m_finished = true;
        return true;
    }
    next = unsigned(m_bitBuffer & 0xFF);
    if (next != 0x1F) {
        m_mode = MODE_DONE;
        m_finished = true;
        return true;
    }
    return readMemberHeader(false);
}

void PInflateStreamWrapper::decodeBurst() {
    while (m_mode != MODE_DONE && m_outputLength <= BURST_LIMIT) {
        switch (m_mode) {
        case MODE_HEADER:
            if (!readMemberHeader(true)) return;
            break;
        case MODE_BLOCK_HEADER: {
            if (!getBits(3, m_blockHeader)) {
                fail(PRESULT_BAD_DATA);
                return;
            }
            const unsigned type = m_blockHeader >> 1;
            if (type == 0) {
                alignToByte();
                unsigned length = 0, complement = 0;
                if (!getBits(16, length) || !getBits(16, complement)) {
                    fail(PRESULT_BAD_DATA);
                    return;
                }
                if ((length ^ 0xFFFF) != complement) {
                    fail(PRESULT_FORMAT_ERROR);
                    return;
                }
                m_storedLeft = length;
                m_mode = MODE_STORED;
            } else if (type == 1) {
                setFixedTables();
                m_mode = MODE_CODES;
            } else if (type == 2) {
                if (!readDynamicTables()) return;
                m_mode = MODE_CODES;
            } else {
                fail(PRESULT_FORMAT_ERROR);  // type 3 is reserved
                return;
            }
            break;
        }
        case MODE_STORED:
            if (!copyStored()) return;
            break;
        case MODE_CODES:
            if (!decodeCodes()) return;
            break;
        case MODE_TRAILER:
            if (!checkTrailer()) return;
            break;
        case MODE_DONE:
            break;
        }
    }
    if (m_mode != MODE_DONE || !m_error) updateCrc();
}

void PInflateStreamWrapper::process(bool) {
    if (m_finished) return;
    if (m_outputLength > WINDOW_SIZE) {
        // Keep the 32 KiB history at the start; the reader has taken all
        // but at most the held-back byte.
        const unsigned moved = m_outputLength - WINDOW_SIZE;
        std::memmove(m_output, m_output + moved, WINDOW_SIZE);
        m_outputLength = WINDOW_SIZE;
        m_readPosition -= moved;
        m_crcMark -= moved;
    }
    decodeBurst();
}

unsigned PInflateStreamWrapper::read(void* destination, unsigned count) {
    if (m_headerState != 0x78) return 0;
    auto* out = static_cast<unsigned char*>(destination);
    unsigned delivered = 0;
    while (delivered < count) {
        // The last byte waits until the member's trailer has been checked.
        const unsigned limit = m_finished ? m_outputLength : (m_outputLength ? m_outputLength - 1 : 0);
        if (m_readPosition < limit) {
            unsigned n = limit - m_readPosition;
            if (n > count - delivered) n = count - delivered;
            std::memcpy(out + delivered, m_output + m_readPosition, n);
            m_readPosition += n;
            delivered += n;
            continue;
        }
        if (m_finished) break;
        // A slide moves both ends alike: compare what is left to deliver.
        const unsigned before = m_outputLength - m_readPosition;
        process(true);
        if (m_outputLength - m_readPosition == before && !m_finished) break;
    }
    return delivered;
}

// ---- The stream ---------------------------------------------------------------------------

PInflateStream::PInflateStream(PStream* stream)
    : PStream("", "", 2048, 1), m_stream(stream), m_wrapper(this, &PInflateStream::s_refresh) {
    const unsigned got = m_stream ? m_stream->get(m_input, INPUT_SIZE) : 0;
    m_wrapper.setInput(m_input, m_input + got);
    m_wrapper.process(false);
    updateStatus();
}

PInflateStream::~PInflateStream() { closeAndDestroy(m_stream); }

void PInflateStream::s_refresh(PInflateStreamWrapper& wrapper) {
    PInflateStream* owner = wrapper.getOwner();
    const unsigned got = owner->m_stream ? owner->m_stream->get(owner->m_input, INPUT_SIZE) : 0;
    wrapper.setInput(owner->m_input, owner->m_input + got);
}

PStream* PInflateStream::create(PStream* stream) {
    if (!stream) return nullptr;
    unsigned char magic[2];
    unsigned seen = 0;
    stream->peek(magic, 2, &seen);
    if (seen < 2) return nullptr;
    if (magic[0] != 0x1F || magic[1] != 0x8B) return stream;
    return new PInflateStream(stream);
}

void PInflateStream::updateStatus() {
    if (m_status == PRESULT_OUT_OF_MEMORY) return;
    if (m_wrapper.getError())
        m_status = m_wrapper.getError();
    else if (m_wrapper.getHeaderState() == 0x78)
        m_status = PRESULT_OK;
}

unsigned PInflateStream::getInternal(void* destination, unsigned count) {
    const unsigned delivered = m_wrapper.read(destination, count);
    updateStatus();
    return delivered;
}

bool PInflateStream::isOpen() const { return m_stream && m_stream->isOpen(); }

// ---- The utility ----------------------------------------------------------------------------

PResult PUtilityInflate::initialize() {
    // Registered once however often the scene graph starts.
    PResourceType::unregisterResourceType(PInflateStream::s_filterResourceType);
    return PResourceType::registerResourceType(PInflateStream::s_filterResourceType);
}

void PUtilityInflate::terminate() { PResourceType::unregisterResourceType(PInflateStream::s_filterResourceType); }

}  // namespace ZNDX
