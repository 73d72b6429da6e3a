#include "core/xml/VoXmlTreePreProcessed.h"

#include <cstring>

namespace vorn {

namespace {

std::uint32_t loadWord(const std::uint8_t* at) {
    // Little-endian words at any alignment.
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

template <class R>
R loadRecord(const R* at) {
    std::int32_t fields[sizeof(R) / 4];
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(at);
    for (std::size_t i = 0; i < sizeof(R) / 4; ++i) fields[i] = static_cast<std::int32_t>(loadWord(bytes + 4 * i));
    R record;
    std::memcpy(&record, fields, sizeof record);
    return record;
}

// Calls visit(id, payload, size) for each whole chunk in [begin, begin + size).
template <class F>
void scanChunks(const std::uint8_t* begin, std::uint32_t size, F&& visit) {
    std::uint32_t position = 0;
    while (size - position > 8) {
        const std::uint32_t id = loadWord(begin + position);
        const std::uint32_t payload = loadWord(begin + position + 4);
        if (payload > size - position - 8) break;
        visit(id, begin + position + 8, payload);
        position += 8 + payload;
    }
}

}  // namespace

void VoXmlTreePreProcessed::clear() {
    m_stringCount = 0;
    m_stringData = nullptr;
    m_stringOffsets = nullptr;
    m_stringDataSize = 0;
    m_nodeCount = 0;
    m_nodes = nullptr;
    m_attributeCount = 0;
    m_attributes = nullptr;
}

VOerrno VoXmlTreePreProcessed::open(const void* data, unsigned long size) {
    clear();
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!bytes || size <= 8 || loadWord(bytes) != kChunkImage || size - 8 < loadWord(bytes + 4))
        return voErrnoSilent(VO_EIO);
    scanChunks(bytes + 8, loadWord(bytes + 4), [this](std::uint32_t id, const std::uint8_t* payload, std::uint32_t length) {
        switch (id) {
            case kChunkStrings:
                scanChunks(payload, length, [this](std::uint32_t inner, const std::uint8_t* at, std::uint32_t n) {
                    if (inner == kChunkStringData) {
                        m_stringData = reinterpret_cast<const char*>(at);
                        m_stringDataSize = n;
                    } else if (inner == kChunkStringOffsets && n % 4 == 0) {
                        m_stringOffsets = reinterpret_cast<const std::uint32_t*>(at);
                        m_stringCount = n / 4;
                    }
                });
                break;
            case kChunkNodes:
                if (length % sizeof(NodeRecord) == 0) {
                    m_nodes = reinterpret_cast<const NodeRecord*>(payload);
                    m_nodeCount = length / sizeof(NodeRecord);
                }
                break;
            case kChunkAttributes:
                if (length % sizeof(AttributeRecord) == 0) {
                    m_attributes = reinterpret_cast<const AttributeRecord*>(payload);
                    m_attributeCount = length / sizeof(AttributeRecord);
                }
                break;
            default:
                break;
        }
    });
    if (!m_stringData || m_stringCount == 0 || m_nodeCount == 0) {
        clear();
        return voErrnoSilent(VO_EIO);
    }
    return VO_EOK;
}

const char* VoXmlTreePreProcessed::getString(std::int32_t index) const {
    if (index < 0 || std::uint32_t(index) >= m_stringCount) return nullptr;
    const std::uint32_t offset = loadWord(reinterpret_cast<const std::uint8_t*>(m_stringOffsets + index));
    // A string must end inside the string data.
    if (offset >= m_stringDataSize || !std::memchr(m_stringData + offset, 0, m_stringDataSize - offset))
        return nullptr;
    return m_stringData + offset;
}

bool VoXmlTreePreProcessed::recordsInRange(std::int32_t first, std::int32_t count, std::uint32_t total) const {
    return first >= 0 && count >= 0 && std::uint32_t(first) <= total && std::uint32_t(count) <= total - first;
}

template <class R>
const R* VoXmlTreePreProcessed::find(const R* first, std::uint32_t count, const char* name,
                                     std::uint32_t& left) const {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (name) {
            const R record = loadRecord(first + i);
            const char* recordName = getString(record.name);
            if (!recordName) {
                voErrnoSilent(VO_EDOOFUS);
                continue;
            }
            if (std::strcmp(recordName, name) != 0) continue;
        }
        left = count - i;
        return first + i;
    }
    return nullptr;
}

VoXmlTreeIterator VoXmlTreePreProcessed::getIterator() {
    if (!isValid()) return VoXmlTreeIterator();
    return createIterator(VoXmlTreeNodeType::Element, m_nodes, 1, nullptr);
}

VoXmlTreeIterator VoXmlTreePreProcessed::enumChildren(const VoXmlTreeIterator& iterator, VoXmlTreeNodeType type,
                                                      const char* name) {
    VoXmlTreeNodeType kind;
    const void* ref;
    std::uint32_t index;
    const char* filter;
    getIteratorRef(iterator, kind, ref, index, filter);
    if (kind != VoXmlTreeNodeType::Element || !ref) return VoXmlTreeIterator();
    const NodeRecord node = loadRecord(static_cast<const NodeRecord*>(ref));
    std::uint32_t left = 0;
    switch (type) {
        case VoXmlTreeNodeType::Text:
            return createIterator(VoXmlTreeNodeType::Text, ref, 1, nullptr);
        case VoXmlTreeNodeType::Attribute: {
            // Records outside the image are treated as absent.
            if (!recordsInRange(node.firstAttribute, node.attributeCount, m_attributeCount)) return VoXmlTreeIterator();
            const AttributeRecord* found =
                find(m_attributes + node.firstAttribute, std::uint32_t(node.attributeCount), name, left);
            return found ? createIterator(type, found, left, name) : VoXmlTreeIterator();
        }
        case VoXmlTreeNodeType::Element: {
            if (!recordsInRange(node.firstChild, node.childCount, m_nodeCount)) return VoXmlTreeIterator();
            const NodeRecord* found = find(m_nodes + node.firstChild, std::uint32_t(node.childCount), name, left);
            return found ? createIterator(type, found, left, name) : VoXmlTreeIterator();
        }
        default:
            return VoXmlTreeIterator();
    }
}

void VoXmlTreePreProcessed::advance(VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType kind;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, kind, ref, index, name);
    std::uint32_t left = 0;
    if (kind == VoXmlTreeNodeType::Element && index > 1) {
        if (const NodeRecord* found = find(static_cast<const NodeRecord*>(ref) + 1, index - 1, name, left)) {
            iterator = createIterator(kind, found, left, name);
            return;
        }
    } else if (kind == VoXmlTreeNodeType::Attribute && index > 1) {
        if (const AttributeRecord* found = find(static_cast<const AttributeRecord*>(ref) + 1, index - 1, name, left)) {
            iterator = createIterator(kind, found, left, name);
            return;
        }
    }
    iterator = VoXmlTreeIterator();
}

VoXmlTreeNodeType VoXmlTreePreProcessed::getType(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType kind;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, kind, ref, index, name);
    return kind;
}

const char* VoXmlTreePreProcessed::getName(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType kind;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, kind, ref, index, name);
    if (kind == VoXmlTreeNodeType::Element) return getString(loadRecord(static_cast<const NodeRecord*>(ref)).name);
    if (kind == VoXmlTreeNodeType::Attribute)
        return getString(loadRecord(static_cast<const AttributeRecord*>(ref)).name);
    return nullptr;
}

const char* VoXmlTreePreProcessed::getValue(const VoXmlTreeIterator& iterator) {
    VoXmlTreeNodeType kind;
    const void* ref;
    std::uint32_t index;
    const char* name;
    getIteratorRef(iterator, kind, ref, index, name);
    if (kind == VoXmlTreeNodeType::Attribute)
        return getString(loadRecord(static_cast<const AttributeRecord*>(ref)).value);
    if (kind == VoXmlTreeNodeType::Text) return getString(loadRecord(static_cast<const NodeRecord*>(ref)).value);
    return nullptr;
}

}  // namespace vorn
