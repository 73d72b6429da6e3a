#pragma once
// The read-only document model: a tree built once from a pull reader and
// walked with small copyable iterators that carry a type and name filter.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoStackText.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

enum class VoXmlTreeNodeType : std::uint32_t {
    Element = 0,
    Attribute = 1,
    Text = 2,
    CDataSection = 3,
    ProcessingInstruction = 6,
    Comment = 7,
    Document = 8,
    // A filter only: matches every type.
    Any = 11,
};

class VoIXmlTree;

class VoXmlTreeIterator {
public:
    VoXmlTreeIterator() = default;
    VoXmlTreeIterator(const VoXmlTreeIterator& other);
    VoXmlTreeIterator& operator=(const VoXmlTreeIterator& other);
    ~VoXmlTreeIterator();

    bool isValid() const { return m_tree != nullptr; }
    bool next();
    // Both forms advance and return this iterator (the postfix form does not
    // give the previous position).
    VoXmlTreeIterator& operator++();
    VoXmlTreeIterator& operator++(int);

    VoXmlTreeIterator enumChildren(VoXmlTreeNodeType type, const char* name) const;
    const char* getName() const;
    const char* getValue() const;
    VOerrno getValue(int& out) const;
    VOerrno getValue(unsigned int& out) const;
    VOerrno getValue(float& out) const;
    VOerrno getValue(bool& out) const;
    const char* getAttribute(const char* name) const;
    VOerrno getAttribute(const char* name, int& out) const;
    VOerrno getAttribute(const char* name, unsigned int& out) const;
    VOerrno getAttribute(const char* name, short& out) const;
    VOerrno getAttribute(const char* name, unsigned short& out) const;
    const char* getElementText() const;

private:
    friend class VoIXmlTree;
    void clear();

    VoIXmlTree* m_tree = nullptr;
    VoXmlTreeNodeType m_typeFilter = VoXmlTreeNodeType::Element;
    const void* m_nodeRef = nullptr;
    std::uint32_t m_index = 0;
    // Not copied: must outlive the advancing of the iterator.
    const char* m_nameFilter = nullptr;
};

class VoIXmlTree {
public:
    virtual ~VoIXmlTree() = default;
    virtual VoXmlTreeIterator getIterator() = 0;
    virtual void refInc(const VoXmlTreeIterator& iterator) = 0;
    virtual void refDec(const VoXmlTreeIterator& iterator) = 0;
    virtual VoXmlTreeIterator enumChildren(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType type,
                                           const char* name) = 0;
    virtual void advance(VoXmlTreeIterator& iterator) = 0;
    virtual VoXmlTreeNodeType getType(const VoXmlTreeIterator& iterator) = 0;
    virtual const char* getName(const VoXmlTreeIterator& iterator) = 0;
    virtual const char* getValue(const VoXmlTreeIterator& iterator) = 0;

protected:
    VoXmlTreeIterator createIterator(VoXmlTreeNodeType type, const void* nodeRef, std::uint32_t index,
                                     const char* name);
    static void getIteratorRef(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType& type, const void*& nodeRef,
                               std::uint32_t& index, const char*& name);
};

struct VoXmlTreeNode {
    static const char k_documentName[];
    static const char k_textName[];
    static const char k_cdataName[];
    static const char k_commentName[];

    const char* name;
    const char* value;
    VoXmlTreeNodeType type;
    VoXmlTreeNode* firstChild;
    VoXmlTreeNode* nextSibling;

    VoXmlTreeNode* getChild() const { return firstChild; }
    VoXmlTreeNode* getSibling() const { return nextSibling; }
    const char* getName() const { return name; }
    const char* getValue() const { return value; }
    VoXmlTreeNodeType getType() const { return type; }

    unsigned getChildrenByType(VoXmlTreeNodeType type, VoArray<VoXmlTreeNode*>& out, bool recursive) const;
    unsigned getChildrenByTypeAndValue(VoXmlTreeNodeType type, VoArray<VoXmlTreeNode*>& out, const char* value,
                                       bool recursive) const;
    unsigned getNamedChildElements(const char* name, VoArray<VoXmlTreeNode*>& out, bool recursive) const;
    VoXmlTreeNode* getFirstNamedChild(const char* name) const;
    VoXmlTreeNode* getFirstNamedSibling(const char* name) const;
    const char* getAttribute(const char* name) const;
    // VO_EINVAL, not recorded, when there is none.
    VOerrno getAttribute(const char* name, VoXmlAttr& attr) const;
};

class VoXmlTree : public VoIXmlTree {
public:
    VoXmlTree(VoIAllocPool& pool, unsigned long textCapacity, bool shareValues);
    // Parses at once; a failure has only been recorded.
    VoXmlTree(VoIAllocPool& pool, VoXmlReader& reader, unsigned long textCapacity);
    ~VoXmlTree() override;
    VoXmlTree(const VoXmlTree&) = delete;
    VoXmlTree& operator=(const VoXmlTree&) = delete;

    // Replaces whatever the tree held; what was read before a failure stays.
    VOerrno parseDocument(VoXmlReader& reader);
    VoXmlTreeNode* getRootElement() const;

    VoXmlTreeIterator getIterator() override;
    void refInc(const VoXmlTreeIterator&) override {}
    void refDec(const VoXmlTreeIterator&) override {}
    VoXmlTreeIterator enumChildren(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType type,
                                   const char* name) override;
    void advance(VoXmlTreeIterator& iterator) override;
    VoXmlTreeNodeType getType(const VoXmlTreeIterator& iterator) override;
    const char* getName(const VoXmlTreeIterator& iterator) override;
    const char* getValue(const VoXmlTreeIterator& iterator) override;

    static constexpr unsigned kBlockNodes = 64;

private:
    struct Block {
        std::uint64_t used;
        Block* previous;
        VoXmlTreeNode nodes[kBlockNodes];
    };

    VoXmlTreeNode* newNode(VoXmlTreeNodeType type, const char* name);
    bool addBlock();
    void releaseBlocks();
    const char* store(const char* text, bool intern);

    VoIAllocPool& m_pool;
    VoStackText<char> m_text;
    VoXmlTreeNode* m_document = nullptr;
    Block* m_blocks = nullptr;
    bool m_shareValues;
};

}  // namespace vorn
