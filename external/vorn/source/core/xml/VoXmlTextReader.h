#pragma once
// Pull reader of xml text. It reads the subset of xml that the engine's
// files use: elements, attributes, text, CDATA, comments and processing
// instructions; no document type declarations, and of the references only
// the five predefined entities (any other reference ends its text).

#include <cstddef>
#include <cstdint>

#include "core/xml/VoXmlRecordReader.h"

namespace vorn {

class VoXmlTextReader : public VoXmlRecordReader {
public:
    // A record stack of 2 x size bytes from the pool.
    VoXmlTextReader(VoIStream& stream, VoIAllocPool& pool, unsigned long size);
    ~VoXmlTextReader() override = default;

    void setStream(VoIStream& stream) override;
    VOerrno documentBegin() override;
    unsigned getLine() override { return m_line + 1; }
    unsigned getColumn() override { return m_column + 1; }
    std::uint64_t getStreamPosition() override;
    void reset() override;
    // Begins the next node and ends it at once.
    virtual VOerrno nodeSkip();

    // Bytes already taken from the stream, read before anything else.
    void primeReadAhead(const void* bytes, std::size_t size);

protected:
    VOerrno blockRead() override;
    bool endMatches(const std::uint8_t* element, const std::uint8_t* endRecord) const override;

private:
    int nextChar();
    void pushBack(int c);
    VOerrno readBody(VoXmlNodeType kind, std::uint32_t startLine, std::uint32_t startColumn);

    std::uint32_t m_line = 0;
    std::uint32_t m_column = 0;
    std::uint32_t m_previousColumn = 0;
    // 32-byte refills; the rest is room for characters pushed back.
    std::uint8_t m_readAhead[64];
    std::uint32_t m_cursor = 0;
    std::uint64_t m_left = 0;
};

}  // namespace vorn
