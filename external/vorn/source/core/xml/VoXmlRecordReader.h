#pragma once
// What the text and the binary pull readers share: the record stack of begun
// nodes and every node and attribute operation over it. A record is a 16-bit
// length L, then L bytes: kind, open flag, 16-bit attribute count, the node
// text (name or character data, a zero, then name, zero, value, zero per
// attribute; the text reader adds a final zero, the binary reader keeps the
// record's own bytes, and a record of L = 4 has an empty text). The stack
// starts with an empty entry (L = 0); records are found again only by
// walking from the base.

#include <cstddef>
#include <cstdint>

#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

class VoXmlRecordReader : public VoXmlReader {
public:
    ~VoXmlRecordReader() override;

    void setStream(VoIStream& stream) override { m_stream = &stream; }
    VoIStream& getStream() override { return *m_stream; }
    VOerrno documentEnd() override;
    VOerrno nodeBegin(VoXmlNode& node) override;
    VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type, const char* name) override;
    VOerrno nodeFind(VoXmlNode& node, VoXmlNodeType type) override;
    VOerrno nodeCurrent(VoXmlNode& node) override;
    VOerrno nodeEnd() override;
    VOerrno attributeNext(VoXmlAttr& attr) override;
    VOerrno attributeFind(VoXmlAttr& attr, const char* name) override;
    VOerrno attributeCurrent(VoXmlAttr& attr) override;
    unsigned getDepth() override { return static_cast<unsigned>(depth()); }
    void setSkipComments(bool skip) override { m_skipComments = skip; }
    void reset() override;

    std::size_t getStackCapacity() const { return m_capacity; }

protected:
    static constexpr std::size_t kHeader = 6;  // length, kind, open flag, count

    VoXmlRecordReader(VoIStream& stream, VoIAllocPool& pool, std::size_t stackBytes);

    // Reads one construct and pushes its record; on failure the reader has
    // been reset and the code recorded.
    virtual VOerrno blockRead() = 0;
    virtual bool endMatches(const std::uint8_t* element, const std::uint8_t* endRecord) const = 0;
    // Structure failures (end records out of place, trailing content).
    virtual void onStructureError(const char*) {}

    static std::uint16_t recordLength(const std::uint8_t* record);
    static VoXmlNodeType recordKind(const std::uint8_t* record) { return VoXmlNodeType(record[2]); }
    static bool recordOpen(const std::uint8_t* record) { return record[3] != 0; }
    static std::uint16_t recordCount(const std::uint8_t* record);
    static const char* recordText(const std::uint8_t* record) {
        return recordLength(record) > 4 ? reinterpret_cast<const char*>(record + kHeader) : "";
    }

    std::uint64_t depth() const { return m_records - (m_pending ? 1 : 0); }
    // Where the next record goes, and the bytes free from there.
    std::uint8_t* nextSlot() const { return m_top + 2 + recordLength(m_top); }
    std::size_t freeBytes() const { return std::size_t(m_base + m_capacity - nextSlot()); }
    void commitRecord(std::uint8_t* record, VoXmlNodeType kind, bool open, std::uint16_t count,
                      std::size_t textBytes);
    // Pushes an end-of-document record; VO_EOVERFLOW when there is no room.
    VOerrno pushEndOfDocument();
    // Records a failure, resets the reader and returns the code.
    VOerrno fail(VOerrno code);
    VOerrno structureFail(const char* message);
    // The document opened: state 1 and an empty stack.
    void open();
    // Begins the pending first node again later (the text reader's start).
    void giveBack();

    // Begin and end what is left of the current level, iteratively, so that
    // nesting depth costs no machine stack.
    VOerrno skipLevel();

    VoIStream* m_stream;
    std::uint32_t m_documentState = 0;
    const char* m_openElement = nullptr;
    std::int32_t m_pending = 0;
    VoIAllocPool* m_pool;
    std::uint8_t* m_base = nullptr;
    std::uint8_t* m_top = nullptr;
    std::size_t m_capacity = 0;
    std::uint64_t m_records = 0;
    bool m_skipComments = true;
    std::uint32_t m_attributeIndex = 0;
    const char* m_attributeName = nullptr;
    const char* m_attributeNext = nullptr;

private:
    std::uint8_t* recordBelow(const std::uint8_t* record) const;
    std::uint8_t* currentRecord() const { return m_pending ? recordBelow(m_top) : m_top; }
    void describe(const std::uint8_t* record, VoXmlNode& node) const;
    void afterEnd();
    VOerrno closeElement();
    static std::uint8_t s_emptyBase[2];
};

}  // namespace vorn
