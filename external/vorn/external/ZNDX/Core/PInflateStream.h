#pragma once
// gzip-compressed scene-graph files read transparently: a read-only stream
// over another one that decodes the gzip members (RFC 1952) holding deflate
// data (RFC 1951). Output comes in bursts of at least 7,500 bytes into an
// area that keeps the 32 KiB history; nothing is allocated after
// construction. Damaged data ends the output and sets the status: the
// stream holds back its last byte until the member's CRC-32 and length
// have been checked, so a reader of the whole stream sees the damage as
// missing data. One thread reads a stream at a time.

#include <cstdint>

#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/PStream.h"
#include "ZNDX/Core/PUtility.h"

namespace ZNDX {

class PInflateStream;

// The canonical code of one alphabet: codes per length, symbols ordered by
// length then value, and a first-level table over the next ten bits.
struct PInflateCode {
    std::uint16_t count[16];
    std::uint16_t symbol[320];
    // (symbol << 4) | length for codes of at most ten bits; 0 otherwise.
    std::uint16_t fast[1024];
};

class PInflateStreamWrapper {
public:
    using RefreshFn = void (*)(PInflateStreamWrapper& wrapper);

    enum : unsigned {
        OUTPUT_SIZE = 40960,
        WINDOW_SIZE = 32768,
        // A burst ends once the output passes this: at least 7,500 new bytes.
        BURST_LIMIT = 40268,
    };

    PInflateStreamWrapper(PInflateStream* owner, RefreshFn refresh);
    PInflateStreamWrapper(const PInflateStreamWrapper&) = delete;
    PInflateStreamWrapper& operator=(const PInflateStreamWrapper&) = delete;

    // Decodes one burst; the first call (false) reads the gzip header.
    void process(bool resume);
    // Copies decoded bytes, decoding further bursts as needed.
    unsigned read(void* destination, unsigned count);

    // Where the refresh callback puts new input.
    void setInput(const unsigned char* begin, const unsigned char* end) {
        m_inputCursor = begin;
        m_inputEnd = end;
    }
    PInflateStream* getOwner() const { return m_owner; }
    bool isFinished() const { return m_finished; }
    // 0 while the data is sound; 6 for damaged data, 17 when it ends early.
    PResult getError() const { return m_error; }
    // 0x78 once a gzip header has been accepted, else the first byte read.
    unsigned getHeaderState() const { return m_headerState; }

private:
    enum Mode : std::uint8_t { MODE_HEADER, MODE_BLOCK_HEADER, MODE_STORED, MODE_CODES, MODE_TRAILER, MODE_DONE };

    bool m_finished = false;
    PInflateStream* m_owner;
    RefreshFn m_refresh;
    const unsigned char* m_inputCursor = nullptr;
    const unsigned char* m_inputEnd = nullptr;
    unsigned m_readPosition = 0;
    unsigned m_headerState = 0;
    std::uint64_t m_bitBuffer = 0;
    unsigned m_bitCount = 0;
    unsigned m_outputLength = 0;
    unsigned m_blockHeader = 0;
    Mode m_mode = MODE_HEADER;
    PResult m_error = PRESULT_OK;
    // Bytes left of the stored block being copied.
    unsigned m_storedLeft = 0;
    // CRC-32 and length of the member so far; output below the mark is in
    // the CRC already.
    std::uint32_t m_crc = 0;
    std::uint32_t m_memberLength = 0;
    std::uint64_t m_memberHistory = 0;
    unsigned m_crcMark = 0;
    PInflateCode m_literalCode;
    PInflateCode m_distanceCode;
    unsigned char m_output[OUTPUT_SIZE];

    bool fill(unsigned bits);
    bool getBits(unsigned bits, unsigned& value);
    void alignToByte();
    int decode(const PInflateCode& code);
    bool readMemberHeader(bool first);
    bool readDynamicTables();
    void setFixedTables();
    void decodeBurst();
    bool copyStored();
    bool decodeCodes();
    // The main loop while eight input bytes are at hand; true when the
    // block ended.
    bool decodeCodesFast();
    bool checkTrailer();
    void updateCrc();
    void fail(PResult error);
};

class PInflateStream : public PStream {
public:
    static const PElement s_element;
    // The filter record the "Inflate" utility registers.
    static PResourceType s_filterResourceType;
    static constexpr unsigned INPUT_SIZE = 8192;

    // Takes ownership of `stream`, reads the header and the first burst.
    explicit PInflateStream(PStream* stream);
    // Closes and destroys the wrapped stream.
    ~PInflateStream() override;

    // The filter: a new inflate stream over a stream that begins with the
    // gzip magic, the stream itself when it does not, null when fewer than
    // two bytes can be seen (or the inflate stream cannot be allocated).
    static PStream* create(PStream* stream);
    static void s_refresh(PInflateStreamWrapper& wrapper);

    const PElement& getType() const override { return s_element; }

    unsigned getInternal(void* destination, unsigned count) override;
    bool skipInternal(unsigned) override { return false; }
    bool putInternal(const void*, unsigned) override { return false; }
    bool closeInternal() override { return false; }
    bool isOpen() const override;
    bool open(const char*, const char*, bool) override { return false; }

    PStream* getWrappedStream() const { return m_stream; }
    // The status follows the decoder: 0, or the error that ended the output.
    void updateStatus();

private:
    PStream* m_stream;
    unsigned char m_input[INPUT_SIZE];
    PInflateStreamWrapper m_wrapper;
};

// Registers the inflate filter while the scene graph runs.
class PUtilityInflate : public PUtility {
public:
    PUtilityInflate() : PUtility(255) {}
    PResult initialize() override;
    void terminate() override;

    static PUtilityInflate s_utility;
};

// CRC-32 of RFC 1952 (reflected 0xEDB88320), continued from `crc`.
std::uint32_t PCrc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace ZNDX
