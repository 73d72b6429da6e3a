#pragma once
// The big-endian binary form ("ZNDX"): a header, the writer's schema of
// element and attribute names with their numbers, then a tree of nodes
// {element index, node size, attribute-block size, attribute records,
// content}. Readers map the file's numbers through the schema by name, so
// files from a program with other numbering read correctly. Writing runs
// the same calls twice: a measuring pass that records every length, then
// the pass that writes them, so the output is one forward sequential run.
// A parser lives for one load or save, on the thread that holds the
// database's lock.

#include <cstdint>

#include "ZNDX/Core/PFreeList.h"
#include "ZNDX/Core/PParser.h"

namespace ZNDX {

class PBinaryParser : public PParser {
public:
    static PElement s_element;
    static constexpr unsigned kMaxNameLength = 1023;

    PBinaryParser(PStream& stream, const PDatabase& database);
    ~PBinaryParser() override;

    const PElement& getType() const override { return s_element; }

    PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const void* value) override;
    PResult putAttributeFn(int id, PAttribute::PAttributeType kind, const PLinkProxyBase& link) override;
    PResult get(const PDataType* type, void* buffer, unsigned count) override;
    // 17 for a short or out-of-bounds header or schema, 6 for the wrong
    // magic, 13 when the maps cannot be made.
    PResult checkFormat() override;
    bool processTag(bool reportEnds) override;
    PResult openOutput(int measuring) override;
    PResult closeOutput() override;
    PResult openElement(const PElement& element) override;
    PResult closeElement(const PElement& element) override;
    PResult closeElement() override;
    PResult put(const PDataType* type, const void* data, unsigned count) override;
    bool canHoldContent(std::uint64_t bytes) const override;

    // 9 when a write to the stream failed during the writing pass.
    PResult getWriteError() const { return m_writeFailed ? PRESULT_FAILED : PRESULT_OK; }

private:
    const PAttribute** m_attributeMap = nullptr;
    const PElement** m_elementMap = nullptr;
    int m_measuring = 0;
    std::int64_t m_counter = 0;
    PExtendingIntArray m_stack;
    unsigned m_stackDepth = 0;
    PExtendingIntArray m_lengths;
    unsigned m_lengthCount = 0;
    unsigned m_lengthPosition = 0;
    unsigned m_attributeCount = 0;
    unsigned m_elementCount = 0;
    bool m_attributeBlockOpen = false;
    bool m_writeFailed = false;

    bool push(std::uint64_t value);
    bool pop(std::uint64_t& value);
    bool readWord(std::uint32_t& value);
    bool readName(char* name, unsigned& length);
    void freeMaps();
    bool buildElementTable();
    unsigned findElementIndex(const PElement& element) const;
    void putBytes(const void* data, unsigned count);
    void putWord(std::uint32_t value);
    void openLength();
    void closeLength();
};

}  // namespace ZNDX
