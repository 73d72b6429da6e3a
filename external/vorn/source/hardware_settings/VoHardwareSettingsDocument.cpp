#include "hardware_settings/VoHardwareSettingsDocument.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlReader.h"
#include "core/xml/VoXmlWriter.h"

namespace vorn::hardwareSettings {

namespace {

constexpr int kNameCompare = 31;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

template <class T, class... Args>
T* make(VoIAllocPool& pool, Args&&... args) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void destroy(VoIAllocPool& pool, T* object) {
    if (!object) return;
    object->~T();
    pool.deallocate(object);
}

bool textToBool(const char* text) {
    const char* word = "true";
    for (int i = 0; i < 5; ++i)
        if (lowerAscii(text[i]) != word[i]) return false;
    return true;
}

}  // namespace

bool namesMatch(const char* a, const char* b) {
    if (!a || !b) return false;
    for (int i = 0; i < kNameCompare; ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}

// ---- Node

Node::Node(const char* name, VoIAllocPool& pool)
    : m_name(name ? name : ""), m_pool(&pool), m_attributes(pool), m_children(pool) {}

Node::~Node() { clear(); }

void Node::clear() {
    for (std::uint64_t i = 0; i < m_attributes.size(); ++i) destroy(*m_pool, m_attributes[i]);
    for (std::uint64_t i = 0; i < m_children.size(); ++i) destroy(*m_pool, m_children[i]);
    m_attributes.clear();
    m_children.clear();
}

VOerrno Node::takeContent(Node& other) {
    if (&other == this) return VO_EOK;
    if (other.m_pool != m_pool) return voErrnoSilent(VO_EINVAL);
    // Room first, so that nothing is freed when it cannot be had.
    if (m_attributes.reserve(m_attributes.size() + other.m_attributes.size()) != VO_EOK ||
        m_children.reserve(m_children.size() + other.m_children.size()) != VO_EOK)
        return voErrnoSilent(VO_ENOMEM);
    clear();
    for (std::uint64_t i = 0; i < other.m_attributes.size(); ++i) m_attributes.pushBack(other.m_attributes[i]);
    for (std::uint64_t i = 0; i < other.m_children.size(); ++i) m_children.pushBack(other.m_children[i]);
    other.m_attributes.clear();
    other.m_children.clear();
    m_name = other.m_name;
    return VO_EOK;
}

Node* Node::addNode(const char* name) {
    Node* child = make<Node>(*m_pool, name, *m_pool);
    if (!child) return nullptr;
    if (m_children.pushBack(child)) {
        destroy(*m_pool, child);
        return nullptr;
    }
    return child;
}

Node* Node::findNode(const char* name) const {
    for (std::uint64_t i = 0; i < m_children.size(); ++i)
        if (namesMatch(m_children[i]->getName(), name)) return m_children[i];
    return nullptr;
}

Node* Node::findNode(const char* name, const char* attribute, const char* value) const {
    for (std::uint64_t i = 0; i < m_children.size(); ++i) {
        Node* child = m_children[i];
        if (!namesMatch(child->getName(), name)) continue;
        const Attribute* first = child->findAttribute(attribute);
        if (first && namesMatch(first->getValue(), value)) return child;
    }
    return nullptr;
}

Node* Node::findOrAddNode(const char* name) {
    if (Node* found = findNode(name)) return found;
    return addNode(name);
}

Attribute* Node::findAttribute(const char* name) const {
    for (std::uint64_t i = 0; i < m_attributes.size(); ++i)
        if (namesMatch(m_attributes[i]->getName(), name)) return m_attributes[i];
    return nullptr;
}

Attribute* Node::findOrAddAttribute(const char* name) {
    if (Attribute* found = findAttribute(name)) return found;
    Attribute* attribute = make<Attribute>(*m_pool, name);
    if (!attribute) return nullptr;
    if (m_attributes.pushBack(attribute)) {
        destroy(*m_pool, attribute);
        return nullptr;
    }
    return attribute;
}

const char* Node::getAttribute(const char* name) const {
    const Attribute* attribute = findAttribute(name);
    return attribute ? attribute->getValue() : nullptr;
}

bool Node::getIntAttribute(const char* name, int& value) const {
    const char* text = getAttribute(name);
    if (!text) return false;
    value = std::atoi(text);
    return true;
}

bool Node::getUintAttribute(const char* name, unsigned& value) const {
    const char* text = getAttribute(name);
    if (!text) return false;
    value = static_cast<unsigned>(std::atoi(text));
    return true;
}

bool Node::getFloatAttribute(const char* name, float& value) const {
    const char* text = getAttribute(name);
    if (!text) return false;
    value = static_cast<float>(std::atof(text));
    return true;
}

bool Node::getBoolAttribute(const char* name, bool& value) const {
    const char* text = getAttribute(name);
    if (!text) return false;
    value = textToBool(text);
    return true;
}

void Node::setIntAttribute(const char* name, int value) {
    NodeTrotter(this).setInt(name, value);
}

VOerrno Node::serialise(VoXmlWriter& writer) const {
    if (VOerrno result = writer.elementBegin(m_name.c_str())) return result;
    for (std::uint64_t i = 0; i < m_attributes.size(); ++i)
        if (VOerrno result = writer.elementAttribute(m_attributes[i]->getName(), m_attributes[i]->getValue()))
            return result;
    for (std::uint64_t i = 0; i < m_children.size(); ++i)
        if (VOerrno result = m_children[i]->serialise(writer)) return result;
    return writer.elementEnd();
}

VOerrno Node::deserialiseChild(VoXmlReader& reader) {
    VoXmlNode current;
    if (VOerrno result = reader.nodeCurrent(current)) return result;
    setName(current.text);
    VoXmlAttr attr;
    VOerrno result;
    while ((result = reader.attributeNext(attr)) == VO_EOK)
        if (Attribute* attribute = findOrAddAttribute(attr.name)) attribute->setValue(attr.value);
    if (result != VO_ENOMSG) return result;
    if (!current.isOpen) return VO_EOK;
    VoXmlNode node;
    while ((result = reader.nodeBegin(node)) == VO_EOK) {
        if (node.type == VoXmlNodeType::Element) {
            if (Node* child = addNode("empty"))
                if (VOerrno childResult = child->deserialiseChild(reader)) return childResult;
        }
        if (VOerrno endResult = reader.nodeEnd()) return endResult;
    }
    // No further node inside the element is the end; anything else is the
    // reader's verdict on the text.
    return result == VO_ENOMSG ? VO_EOK : result;
}

// ---- NodeTrotter

NodeTrotter& NodeTrotter::get(const char* name) {
    m_node = m_node && name ? m_node->findNode(name) : nullptr;
    return *this;
}

bool NodeTrotter::getBool(const char* name, bool& value) const { return m_node && m_node->getBoolAttribute(name, value); }
bool NodeTrotter::getInt(const char* name, int& value) const { return m_node && m_node->getIntAttribute(name, value); }
bool NodeTrotter::getUint(const char* name, unsigned& value) const {
    return m_node && m_node->getUintAttribute(name, value);
}
bool NodeTrotter::getFloat(const char* name, float& value) const {
    return m_node && m_node->getFloatAttribute(name, value);
}
bool NodeTrotter::getString(const char* name, const char*& value) const {
    const char* text = m_node ? m_node->getAttribute(name) : nullptr;
    if (!text) return false;
    value = text;
    return true;
}

void NodeTrotter::setString(const char* name, const char* value) {
    if (!m_node) return;
    if (Attribute* attribute = m_node->findOrAddAttribute(name)) attribute->setValue(value);
}
void NodeTrotter::setBool(const char* name, bool value) { setString(name, value ? "true" : "false"); }
void NodeTrotter::setInt(const char* name, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    setString(name, text);
}
void NodeTrotter::setUint(const char* name, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    setString(name, text);
}
void NodeTrotter::setFloat(const char* name, float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    setString(name, text);
}

// ---- Document

Document::~Document() { init(nullptr); }

void Document::init(VoIAllocPool* pool) {
    if (m_root) destroy(*m_pool, m_root);
    m_root = nullptr;
    m_pool = pool;
    if (m_pool) m_root = make<Node>(*m_pool, m_rootName, *m_pool);
}

VOerrno Document::take(Document& other) {
    if (!m_root || !other.m_root || m_pool != other.m_pool) return voErrnoSilent(VO_EINVAL);
    return m_root->takeContent(*other.m_root);
}

void Document::clear() {
    if (m_root) m_root->clear();
}

VOerrno Document::read(VoXmlReader& reader) {
    if (!m_root) return voErrnoSilent(VO_ENXIO);
    if (VOerrno result = reader.documentBegin()) return result;
    VoXmlNode node;
    VOerrno result;
    // Comments ahead of the root element are passed over.
    while ((result = reader.nodeBegin(node)) == VO_EOK && node.type != VoXmlNodeType::Element)
        if ((result = reader.nodeEnd()) != VO_EOK) return result;
    if (result == VO_EOK) {
        result = m_root->deserialiseChild(reader);
        if (result == VO_EOK) result = reader.nodeEnd();
    } else if (result == VO_ENOMSG) {
        // A text without root element holds no document.
        result = VO_EILSEQ;
    }
    if (result != VO_EOK) return result;
    return reader.documentEnd();
}

VOerrno Document::write(VoXmlWriter& writer) {
    if (!m_root) return voErrnoSilent(VO_ENXIO);
    if (VOerrno result = writer.documentBegin()) return result;
    if (VOerrno result = m_root->serialise(writer)) return result;
    return writer.documentEnd(true);
}

VOerrno Document::writeRootNode(VoXmlWriter& writer) {
    if (!m_root) return voErrnoSilent(VO_ENXIO);
    return m_root->serialise(writer);
}

NodeTrotter Document::get(const char* name) const {
    if (!m_root || !name) return NodeTrotter();
    return NodeTrotter(m_root->findNode(name));
}

}  // namespace vorn::hardwareSettings
