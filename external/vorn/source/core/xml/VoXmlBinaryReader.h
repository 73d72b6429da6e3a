#pragma once
// Reader and writer of the binary xml form: a byte-order byte, "BXML", then
// the node records of the pull readers one after another (lengths and counts
// in the document's byte order), ended by an end-of-document record or a
// length of 0.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoStackText.h"
#include "core/xml/VoXmlRecordReader.h"

namespace vorn {

class VoXmlBinaryReader : public VoXmlRecordReader {
public:
    // A record stack of `stackBytes` bytes from the pool.
    VoXmlBinaryReader(VoIStream& stream, VoIAllocPool& pool, std::size_t stackBytes);
    ~VoXmlBinaryReader() override = default;

    VOerrno documentBegin() override;
    unsigned getLine() override { return 0; }
    unsigned getColumn() override { return 0; }
    std::uint64_t getStreamPosition() override { return m_stream->getPosition(); }
    // The header has been read by the caller.
    virtual VOerrno documentBeginNoHeader(VoEndianType::Type byteOrder);

    // Skips what is left of the current level.
    VOerrno nodeSkip() { return skipLevel(); }
    // The record stack to the trace log.
    void printStack(const char* message) const;

protected:
    VOerrno blockRead() override;
    bool endMatches(const std::uint8_t*, const std::uint8_t*) const override { return true; }
    void onStructureError(const char*) override { printStack("Error Stack"); }

private:
    VoEndianType::Type m_byteOrder = VoEndianType::Little;
};

class VoXmlBinaryWriter {
public:
    // A name stack of `size` bytes from the pool.
    VoXmlBinaryWriter(VoIStream& stream, VoIAllocPool& pool, unsigned long size);
    ~VoXmlBinaryWriter() = default;
    VoXmlBinaryWriter(const VoXmlBinaryWriter&) = delete;
    VoXmlBinaryWriter& operator=(const VoXmlBinaryWriter&) = delete;

    VOerrno documentBegin(VoEndianType::Type byteOrder);
    VOerrno elementBegin(const char* name);
    VOerrno elementAttribute(const char* name, const char* value);
    VOerrno elementEnd();
    VOerrno documentEnd(bool);

    static constexpr std::size_t kRecordText = 512;

private:
    VOerrno elementClose();
    VOerrno bufferFlush();
    void abandon();
    bool appendText(const char* text);

    struct Header {
        std::uint8_t kind;
        std::uint8_t open;
        std::uint16_t count;
    };

    VoIStream& m_stream;
    VoEndianType::Type m_byteOrder = VoEndianType::Little;
    std::uint32_t m_state = 0;
    char m_text[kRecordText];
    std::size_t m_textPosition = 0;
    Header m_header{std::uint8_t(VoXmlNodeType::EndOfDocument), 0, 0};
    VoIAllocPool& m_pool;
    // Open elements' names, then the attribute names of an open start tag.
    VoStackText<char> m_names;
};

}  // namespace vorn
