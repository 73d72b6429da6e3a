#include "core/xml/VoXmlTree.h"

#include <strings.h>

#include <cstring>
#include <new>

#include "core/kernel/VoString.h"

namespace vorn {

const char VoXmlTreeNode::k_documentName[] = "#document";
const char VoXmlTreeNode::k_textName[] = "#text";
const char VoXmlTreeNode::k_cdataName[] = "#cdata-section";
const char VoXmlTreeNode::k_commentName[] = "#comment";

namespace {

bool matches(const VoXmlTreeNode* node, VoXmlTreeNodeType type, const char* name) {
    return (type == VoXmlTreeNodeType::Any || node->type == type) &&
           (!name || (node->name && std::strcmp(node->name, name) == 0));
}

bool sameValue(const VoXmlTreeNode* node, const char* value) {
    return node->value && value && std::strcmp(node->value, value) == 0;
}

// Pre-order over the children (and, when recursive, their descendants) with
// an explicit stack, so deep documents cost no machine stack.
template <class Test>
unsigned collect(const VoXmlTreeNode* parent, VoArray<VoXmlTreeNode*>& out, bool recursive, Test test) {
    unsigned count = 0;
    VoArray<VoXmlTreeNode*> pending(out.getPool());
    VoXmlTreeNode* node = parent->firstChild;
    while (node) {
        if (test(node)) {
            if (out.pushBack(node) == VO_EOK)
                ++count;
            else
                voErrnoSilent(VO_ENOMEM);
        }
        if (recursive && node->firstChild) {
            if (node->nextSibling && pending.pushBack(node->nextSibling) != VO_EOK) {
                voErrnoSilent(VO_ENOMEM);
                break;
            }
            node = node->firstChild;
            continue;
        }
        node = node->nextSibling;
        if (!node && !pending.empty()) {
            node = pending.back();
            pending.resize(pending.size() - 1);
        }
    }
    return count;
}

}  // namespace

// ---- iterator -----------------------------------------------------------------------

VoXmlTreeIterator::VoXmlTreeIterator(const VoXmlTreeIterator& other)
    : m_tree(other.m_tree),
      m_typeFilter(other.m_typeFilter),
      m_nodeRef(other.m_nodeRef),
      m_index(other.m_index),
      m_nameFilter(other.m_nameFilter) {
    if (m_tree) m_tree->refInc(*this);
}

VoXmlTreeIterator& VoXmlTreeIterator::operator=(const VoXmlTreeIterator& other) {
    if (m_tree) m_tree->refDec(*this);
    m_tree = other.m_tree;
    m_typeFilter = other.m_typeFilter;
    m_nodeRef = other.m_nodeRef;
    m_index = other.m_index;
    m_nameFilter = other.m_nameFilter;
    if (m_tree) m_tree->refInc(*this);
    return *this;
}

VoXmlTreeIterator::~VoXmlTreeIterator() {
    if (m_tree) m_tree->refDec(*this);
    m_tree = nullptr;
}

void VoXmlTreeIterator::clear() {
    if (m_tree) m_tree->refDec(*this);
    m_tree = nullptr;
    m_typeFilter = VoXmlTreeNodeType::Element;
    m_nodeRef = nullptr;
    m_index = 0;
    m_nameFilter = nullptr;
}

bool VoXmlTreeIterator::next() {
    if (!m_tree) return false;
    m_tree->advance(*this);
    return isValid();
}

VoXmlTreeIterator& VoXmlTreeIterator::operator++() {
    if (m_tree) m_tree->advance(*this);
    return *this;
}

VoXmlTreeIterator& VoXmlTreeIterator::operator++(int) { return ++*this; }

VoXmlTreeIterator VoXmlTreeIterator::enumChildren(VoXmlTreeNodeType type, const char* name) const {
    if (!m_tree) return VoXmlTreeIterator();
    return m_tree->enumChildren(*this, type, name);
}

const char* VoXmlTreeIterator::getName() const { return m_tree ? m_tree->getName(*this) : nullptr; }
const char* VoXmlTreeIterator::getValue() const { return m_tree ? m_tree->getValue(*this) : nullptr; }

VOerrno VoXmlTreeIterator::getValue(int& out) const {
    const char* text = getValue();
    if (!text) return voErrnoSilent(VO_ENOENT);
    out = static_cast<int>(static_cast<std::uint32_t>(voStrToL(text, nullptr, 0)));
    return VO_EOK;
}

VOerrno VoXmlTreeIterator::getValue(unsigned int& out) const {
    const char* text = getValue();
    if (!text) return voErrnoSilent(VO_ENOENT);
    out = static_cast<unsigned int>(voStrToUL(text, nullptr, 0));
    return VO_EOK;
}

VOerrno VoXmlTreeIterator::getValue(float& out) const {
    const char* text = getValue();
    if (!text) return voErrnoSilent(VO_ENOENT);
    out = voStrToFF(text);
    return VO_EOK;
}

VOerrno VoXmlTreeIterator::getValue(bool& out) const {
    const char* text = getValue();
    if (!text) return voErrnoSilent(VO_ENOENT);
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "1") == 0) {
        out = true;
        return VO_EOK;
    }
    if (strcasecmp(text, "false") == 0 || strcasecmp(text, "0") == 0) {
        out = false;
        return VO_EOK;
    }
    return voErrnoSilent(VO_EDOOFUS);
}

const char* VoXmlTreeIterator::getAttribute(const char* name) const {
    return enumChildren(VoXmlTreeNodeType::Attribute, name).getValue();
}

VOerrno VoXmlTreeIterator::getAttribute(const char* name, int& out) const {
    return enumChildren(VoXmlTreeNodeType::Attribute, name).getValue(out);
}

VOerrno VoXmlTreeIterator::getAttribute(const char* name, unsigned int& out) const {
    return enumChildren(VoXmlTreeNodeType::Attribute, name).getValue(out);
}

VOerrno VoXmlTreeIterator::getAttribute(const char* name, short& out) const {
    int wide = 0;
    const VOerrno result = getAttribute(name, wide);
    if (result == VO_EOK) out = static_cast<short>(wide);
    return result;
}

VOerrno VoXmlTreeIterator::getAttribute(const char* name, unsigned short& out) const {
    unsigned int wide = 0;
    const VOerrno result = getAttribute(name, wide);
    if (result == VO_EOK) out = static_cast<unsigned short>(wide);
    return result;
}

const char* VoXmlTreeIterator::getElementText() const {
    return enumChildren(VoXmlTreeNodeType::Text, nullptr).getValue();
}

// ---- tree interface helpers ---------------------------------------------------------------

VoXmlTreeIterator VoIXmlTree::createIterator(VoXmlTreeNodeType type, const void* nodeRef, std::uint32_t index,
                                             const char* name) {
    VoXmlTreeIterator iterator;
    iterator.m_tree = this;
    iterator.m_typeFilter = type;
    iterator.m_nodeRef = nodeRef;
    iterator.m_index = index;
    iterator.m_nameFilter = name;
    refInc(iterator);
    return iterator;
}

void VoIXmlTree::getIteratorRef(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType& type, const void*& nodeRef,
                                std::uint32_t& index, const char*& name) {
    type = iterator.m_typeFilter;
    nodeRef = iterator.m_nodeRef;
    index = iterator.m_index;
    name = iterator.m_nameFilter;
}

// ---- nodes --------------------------------------------------------------------------

unsigned VoXmlTreeNode::getChildrenByType(VoXmlTreeNodeType wanted, VoArray<VoXmlTreeNode*>& out,
                                          bool recursive) const {
    return collect(this, out, recursive, [wanted](const VoXmlTreeNode* node) { return node->type == wanted; });
}

unsigned VoXmlTreeNode::getChildrenByTypeAndValue(VoXmlTreeNodeType wanted, VoArray<VoXmlTreeNode*>& out,
                                                  const char* wantedValue, bool recursive) const {
    return collect(this, out, recursive, [wanted, wantedValue](const VoXmlTreeNode* node) {
        return node->type == wanted && sameValue(node, wantedValue);
    });
}

unsigned VoXmlTreeNode::getNamedChildElements(const char* wantedName, VoArray<VoXmlTreeNode*>& out,
                                              bool recursive) const {
    return getChildrenByTypeAndValue(VoXmlTreeNodeType::Element, out, wantedName, recursive);
}

VoXmlTreeNode* VoXmlTreeNode::getFirstNamedChild(const char* wantedName) const {
    for (VoXmlTreeNode* node = firstChild; node; node = node->nextSibling)
        if (node->type == VoXmlTreeNodeType::Element && sameValue(node, wantedName)) return node;
    return nullptr;
}

VoXmlTreeNode* VoXmlTreeNode::getFirstNamedSibling(const char* wantedName) const {
    for (VoXmlTreeNode* node = nextSibling; node; node = node->nextSibling)
        if (node->type == VoXmlTreeNodeType::Element && sameValue(node, wantedName)) return node;
    return nullptr;
}

const char* VoXmlTreeNode::getAttribute(const char* wantedName) const {
    for (const VoXmlTreeNode* node = firstChild; node; node = node->nextSibling)
        if (node->type == VoXmlTreeNodeType::Attribute && node->name && std::strcmp(node->name, wantedName) == 0)
            return node->value;
    return nullptr;
}

VOerrno VoXmlTreeNode::getAttribute(const char* wantedName, VoXmlAttr& attr) const {
    for (const VoXmlTreeNode* node = firstChild; node; node = node->nextSibling) {
        if (node->type == VoXmlTreeNodeType::Attribute && node->name && std::strcmp(node->name, wantedName) == 0) {
            attr.name = node->name;
            attr.value = node->value;
            return VO_EOK;
        }
    }
    return VO_EINVAL;
}

// ---- tree -----------------------------------------------------------------------------

VoXmlTree::VoXmlTree(VoIAllocPool& pool, unsigned long textCapacity, bool shareValues)
    : m_pool(pool), m_text(pool, textCapacity), m_shareValues(shareValues) {
    addBlock();
}

VoXmlTree::VoXmlTree(VoIAllocPool& pool, VoXmlReader& reader, unsigned long textCapacity)
    : VoXmlTree(pool, textCapacity, true) {
    parseDocument(reader);
}

VoXmlTree::~VoXmlTree() { releaseBlocks(); }

bool VoXmlTree::addBlock() {
    void* memory = m_pool.allocate(sizeof(Block), alignof(Block));
    if (!memory) return false;
    Block* block = ::new (memory) Block;
    block->used = 0;
    block->previous = m_blocks;
    m_blocks = block;
    return true;
}

void VoXmlTree::releaseBlocks() {
    while (m_blocks) {
        Block* previous = m_blocks->previous;
        m_pool.deallocate(m_blocks);
        m_blocks = previous;
    }
}

VoXmlTreeNode* VoXmlTree::newNode(VoXmlTreeNodeType type, const char* name) {
    if ((!m_blocks || m_blocks->used == kBlockNodes) && !addBlock()) return nullptr;
    VoXmlTreeNode* node = &m_blocks->nodes[m_blocks->used++];
    *node = VoXmlTreeNode{name, nullptr, type, nullptr, nullptr};
    return node;
}

// A string that does not fit reads as the last one that did.
const char* VoXmlTree::store(const char* text, bool intern) {
    if (intern) {
        if (const char* found = m_text.find(text)) return found;
    }
    const char* stored = nullptr;
    if (m_text.push(text, stored) != VO_EOK) return m_text.top();
    return stored;
}

VOerrno VoXmlTree::parseDocument(VoXmlReader& reader) {
    if (m_document) {
        m_document = nullptr;
        m_text.clear();
        releaseBlocks();
        addBlock();
    }
    if (!m_text.isAllocated()) return voErrnoSilent(VO_ENOMEM);
    m_document = newNode(VoXmlTreeNodeType::Document, VoXmlTreeNode::k_documentName);
    if (!m_document) return voErrnoSilent(VO_ENOMEM);

    VOerrno result = reader.documentBegin();
    if (result != VO_EOK) return voErrnoSilent(result);

    // Open parents with their last child, instead of recursion.
    struct Frame {
        VoXmlTreeNode* parent;
        VoXmlTreeNode* last;
    };
    VoArray<Frame> frames(m_pool);
    if (frames.pushBack({m_document, nullptr}) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
    for (;;) {
        VoXmlNode read;
        read.type = VoXmlNodeType::EndOfDocument;
        read.text = "";
        result = reader.nodeBegin(read);
        if (result == VO_ENOMSG) {
            if (frames.size() == 1) break;
            frames.resize(frames.size() - 1);
            reader.nodeEnd();
            continue;
        }
        if (result != VO_EOK) return voErrnoSilent(result);

        VoXmlTreeNode* node = nullptr;
        switch (read.type) {
        case VoXmlNodeType::Element:
            node = newNode(VoXmlTreeNodeType::Element, store(read.text, true));
            break;
        case VoXmlNodeType::Text:
            node = newNode(VoXmlTreeNodeType::Text, VoXmlTreeNode::k_textName);
            break;
        case VoXmlNodeType::CDataSection:
            node = newNode(VoXmlTreeNodeType::CDataSection, VoXmlTreeNode::k_cdataName);
            break;
        case VoXmlNodeType::Comment:
            node = newNode(VoXmlTreeNodeType::Comment, VoXmlTreeNode::k_commentName);
            break;
        case VoXmlNodeType::ProcessingInstruction:
            node = newNode(VoXmlTreeNodeType::ProcessingInstruction, nullptr);
            break;
        default:
            // The readers hand out no other kind; keep it as text.
            voErrnoSilent(VO_EINVAL);
            node = newNode(VoXmlTreeNodeType::Text, VoXmlTreeNode::k_textName);
            break;
        }
        if (!node) return voErrnoSilent(VO_ENOMEM);
        node->value = store(read.text, m_shareValues);

        VoXmlTreeNode* last = nullptr;
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK) {
            VoXmlTreeNode* attribute = newNode(VoXmlTreeNodeType::Attribute, store(attr.name, true));
            if (!attribute) return voErrnoSilent(VO_ENOMEM);
            attribute->value = store(attr.value, m_shareValues);
            (last ? last->nextSibling : node->firstChild) = attribute;
            last = attribute;
        }

        Frame& frame = frames.back();
        (frame.last ? frame.last->nextSibling : frame.parent->firstChild) = node;
        frame.last = node;

        if (read.isOpen) {
            if (frames.pushBack({node, last}) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
        } else {
            reader.nodeEnd();
        }
    }
    result = reader.documentEnd();
    return result == VO_EOK ? VO_EOK : voErrnoSilent(result);
}

VoXmlTreeNode* VoXmlTree::getRootElement() const {
    if (!m_document) return nullptr;
    for (VoXmlTreeNode* node = m_document->firstChild; node; node = node->nextSibling)
        if (node->type == VoXmlTreeNodeType::Element) return node;
    return nullptr;
}

VoXmlTreeIterator VoXmlTree::getIterator() {
    if (!m_document || !m_document->firstChild) return VoXmlTreeIterator();
    return createIterator(VoXmlTreeNodeType::Element, m_document->firstChild, 0, nullptr);
}

VoXmlTreeIterator VoXmlTree::enumChildren(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType type,
                                          const char* name) {
    VoXmlTreeNodeType filter;
    const void* ref;
    std::uint32_t index;
    const char* filterName;
    getIteratorRef(iterator, filter, ref, index, filterName);
    const auto* parent = static_cast<const VoXmlTreeNode*>(ref);
    for (const VoXmlTreeNode* node = parent ? parent->firstChild : nullptr; node; node = node->nextSibling)
        if (matches(node, type, name)) return createIterator(type, node, 0, name);
    return VoXmlTreeIterator();
}

void VoXmlTree::advance(VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType filter;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, filter, ref, index, name);
    const auto* current = static_cast<const VoXmlTreeNode*>(ref);
    for (const VoXmlTreeNode* node = current ? current->nextSibling : nullptr; node; node = node->nextSibling) {
        if (matches(node, filter, name)) {
            iterator = createIterator(filter, node, 0, name);
            return;
        }
    }
    iterator = VoXmlTreeIterator();
}

VoXmlTreeNodeType VoXmlTree::getType(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType filter;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, filter, ref, index, name);
    return static_cast<const VoXmlTreeNode*>(ref)->type;
}

const char* VoXmlTree::getName(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType filter;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, filter, ref, index, name);
    return static_cast<const VoXmlTreeNode*>(ref)->name;
}

const char* VoXmlTree::getValue(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType filter;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, filter, ref, index, name);
    return static_cast<const VoXmlTreeNode*>(ref)->value;
}

}  // namespace vorn
