#pragma once
// A tree over a pre-processed image: chunks of node records, attribute
// records and a string table, read in place from the caller's block (which
// must outlive the tree and stay unchanged).

#include <cstdint>

#include "core/xml/VoXmlTree.h"

namespace vorn {

class VoXmlTreePreProcessed : public VoIXmlTree {
public:
    static constexpr std::uint32_t kChunkImage = 0x7252221A;
    static constexpr std::uint32_t kChunkStrings = 0x72522217;
    static constexpr std::uint32_t kChunkStringData = 0x7252221D;
    static constexpr std::uint32_t kChunkStringOffsets = 0x7252221E;
    static constexpr std::uint32_t kChunkNodes = 0x7252221B;
    static constexpr std::uint32_t kChunkAttributes = 0x7252221C;

    struct NodeRecord {
        std::int32_t name;
        std::int32_t value;
        std::int32_t attributeCount;
        std::int32_t firstAttribute;
        std::int32_t childCount;
        std::int32_t firstChild;
    };
    struct AttributeRecord {
        std::int32_t name;
        std::int32_t value;
    };

    VoXmlTreePreProcessed() = default;
    ~VoXmlTreePreProcessed() override = default;
    VoXmlTreePreProcessed(const VoXmlTreePreProcessed&) = delete;
    VoXmlTreePreProcessed& operator=(const VoXmlTreePreProcessed&) = delete;

    // VO_EIO (recorded) when the block is not a valid image.
    VOerrno open(const void* data, unsigned long size);
    bool isValid() const { return m_nodeCount != 0; }

    VoXmlTreeIterator getIterator() override;
    void refInc(const VoXmlTreeIterator&) override {}
    void refDec(const VoXmlTreeIterator&) override {}
    VoXmlTreeIterator enumChildren(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType type,
                                   const char* name) override;
    void advance(VoXmlTreeIterator& iterator) override;
    VoXmlTreeNodeType getType(const VoXmlTreeIterator& iterator) override;
    const char* getName(const VoXmlTreeIterator& iterator) override;
    const char* getValue(const VoXmlTreeIterator& iterator) override;

private:
    void clear();
    const char* getString(std::int32_t index) const;
    // The first of `count` records from `first` whose name matches, with
    // the number of records left from it; null when none.
    template <class R>
    const R* find(const R* first, std::uint32_t count, const char* name, std::uint32_t& left) const;
    bool recordsInRange(std::int32_t first, std::int32_t count, std::uint32_t total) const;

    std::uint32_t m_stringCount = 0;
    const char* m_stringData = nullptr;
    const std::uint32_t* m_stringOffsets = nullptr;
    std::uint32_t m_stringDataSize = 0;
    std::uint32_t m_nodeCount = 0;
    const NodeRecord* m_nodes = nullptr;
    std::uint32_t m_attributeCount = 0;
    const AttributeRecord* m_attributes = nullptr;
};

}  // namespace vorn
