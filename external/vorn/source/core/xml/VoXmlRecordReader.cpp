#include "core/xml/VoXmlRecordReader.h"

#include <cstring>

namespace vorn {

std::uint8_t VoXmlRecordReader::s_emptyBase[2] = {0, 0};

VoXmlRecordReader::VoXmlRecordReader(VoIStream& stream, VoIAllocPool& pool, std::size_t stackBytes)
    : m_stream(&stream), m_pool(&pool) {
    if (stackBytes >= 2) m_base = static_cast<std::uint8_t*>(pool.allocate(stackBytes, 2));
    if (m_base) {
        m_capacity = stackBytes;
        m_base[0] = m_base[1] = 0;
    } else {
        // No stack: every record is refused as too large.
        if (stackBytes >= 2) voErrnoSilent(VO_ENOMEM);
        m_base = s_emptyBase;
        m_capacity = sizeof s_emptyBase;
    }
    m_top = m_base;
}

VoXmlRecordReader::~VoXmlRecordReader() {
    if (m_base != s_emptyBase) m_pool->deallocate(m_base);
}

std::uint16_t VoXmlRecordReader::recordLength(const std::uint8_t* record) {
    std::uint16_t length;
    std::memcpy(&length, record, 2);
    return length;
}

std::uint16_t VoXmlRecordReader::recordCount(const std::uint8_t* record) {
    std::uint16_t count;
    std::memcpy(&count, record + 4, 2);
    return count;
}

std::uint8_t* VoXmlRecordReader::recordBelow(const std::uint8_t* record) const {
    std::uint8_t* previous = m_base;
    for (std::uint8_t* at = m_base; at != record; at += 2 + recordLength(at)) previous = at;
    return previous;
}

void VoXmlRecordReader::commitRecord(std::uint8_t* record, VoXmlNodeType kind, bool open, std::uint16_t count,
                                     std::size_t textBytes) {
    const std::uint16_t length = static_cast<std::uint16_t>(4 + textBytes);
    std::memcpy(record, &length, 2);
    record[2] = static_cast<std::uint8_t>(kind);
    record[3] = open ? 1 : 0;
    std::memcpy(record + 4, &count, 2);
    m_top = record;
    ++m_records;
}

VOerrno VoXmlRecordReader::pushEndOfDocument() {
    if (freeBytes() < kHeader + 2) return voErrnoSilent(VO_EOVERFLOW);
    std::uint8_t* record = nextSlot();
    record[kHeader] = record[kHeader + 1] = 0;
    commitRecord(record, VoXmlNodeType::EndOfDocument, false, 0, 2);
    return VO_EOK;
}

void VoXmlRecordReader::reset() {
    m_documentState = 0;
    m_openElement = nullptr;
    m_pending = 0;
    m_top = m_base;
    m_records = 0;
    m_attributeIndex = 0;
    m_attributeName = nullptr;
    m_attributeNext = nullptr;
}

VOerrno VoXmlRecordReader::fail(VOerrno code) {
    reset();
    return voErrnoSilent(code);
}

VOerrno VoXmlRecordReader::structureFail(const char* message) {
    onStructureError(message);
    return fail(VO_EILSEQ);
}

void VoXmlRecordReader::open() {
    // Only the stack: the text reader may hold bytes already taken for it.
    VoXmlRecordReader::reset();
    m_documentState = 1;
}

void VoXmlRecordReader::giveBack() {
    m_pending = 1;
    m_openElement = nullptr;
    m_attributeIndex = 0;
    m_attributeName = nullptr;
    m_attributeNext = nullptr;
}

void VoXmlRecordReader::describe(const std::uint8_t* record, VoXmlNode& node) const {
    node.type = recordKind(record);
    node.text = recordText(record);
    node.isOpen = node.type == VoXmlNodeType::Element && recordOpen(record);
    node.hasAttributes = recordCount(record) != 0;
}

VOerrno VoXmlRecordReader::nodeBegin(VoXmlNode& node) {
    if (!m_documentState) return voErrnoSilent(VO_EIO);
    const std::uint64_t level = depth();
    if (level != 0) {
        const std::uint8_t* current = currentRecord();
        if (recordKind(current) != VoXmlNodeType::Element || !recordOpen(current)) return voErrnoSilent(VO_ENOMSG);
    }
    if (!m_pending) {
        const VOerrno result = blockRead();
        if (result != VO_EOK) return result;
        m_pending = 1;
    }
    const VoXmlNodeType kind = recordKind(m_top);
    if (kind == VoXmlNodeType::EndTag || kind == VoXmlNodeType::EndOfDocument) {
        if (kind == VoXmlNodeType::EndTag && level == 0) return structureFail("End tag at document level");
        return voErrnoSilent(VO_ENOMSG);
    }
    describe(m_top, node);
    m_attributeIndex = 0;
    m_attributeName = nullptr;
    m_attributeNext = node.text + std::strlen(node.text) + 1;
    m_openElement = node.isOpen ? node.text : nullptr;
    m_pending = 0;
    return VO_EOK;
}

VOerrno VoXmlRecordReader::nodeFind(VoXmlNode& node, VoXmlNodeType type, const char* name) {
    for (;;) {
        VOerrno result = nodeBegin(node);
        if (result != VO_EOK) return result;
        if (node.type == type && (!name || std::strcmp(node.text, name) == 0)) return VO_EOK;
        result = nodeEnd();
        if (result != VO_EOK) return result;
    }
}

VOerrno VoXmlRecordReader::nodeFind(VoXmlNode& node, VoXmlNodeType type) { return nodeFind(node, type, nullptr); }

VOerrno VoXmlRecordReader::nodeCurrent(VoXmlNode& node) {
    if (!m_documentState) return voErrnoSilent(VO_EIO);
    if (depth() == 0 || m_pending) return voErrnoSilent(VO_ENOMSG);
    const VoXmlNodeType kind = recordKind(m_top);
    if (kind == VoXmlNodeType::EndTag || kind == VoXmlNodeType::EndOfDocument) return voErrnoSilent(VO_ENOMSG);
    describe(m_top, node);
    return VO_EOK;
}

VOerrno VoXmlRecordReader::closeElement() {
    std::uint8_t* element = currentRecord();
    if (!m_pending || recordKind(m_top) != VoXmlNodeType::EndTag || !endMatches(element, m_top))
        return structureFail("Missing or unmatched end tag");
    m_top = recordBelow(element);
    m_records -= 2;
    m_pending = 0;
    return VO_EOK;
}

void VoXmlRecordReader::afterEnd() {
    m_openElement = nullptr;
    if (depth() != 0 && recordKind(m_top) == VoXmlNodeType::Element && recordOpen(m_top))
        m_openElement = recordText(m_top);
    m_attributeIndex = 0;
    m_attributeName = nullptr;
    m_attributeNext = nullptr;
}

VOerrno VoXmlRecordReader::skipLevel() {
    const std::uint64_t level = depth();
    VoXmlNode node;
    for (;;) {
        VOerrno result = nodeBegin(node);
        if (result == VO_EOK) {
            if (node.isOpen) continue;
            m_top = recordBelow(m_top);
            --m_records;
            continue;
        }
        if (result != VO_ENOMSG) return result;
        if (depth() <= level) return VO_EOK;
        result = closeElement();
        if (result != VO_EOK) return result;
    }
}

VOerrno VoXmlRecordReader::nodeEnd() {
    if (!m_documentState || depth() == 0) return voErrnoSilent(VO_EIO);
    const std::uint8_t* current = currentRecord();
    if (recordKind(current) == VoXmlNodeType::Element && recordOpen(current)) {
        VOerrno result = skipLevel();
        if (result == VO_EOK) result = closeElement();
        if (result != VO_EOK) return result;
    } else {
        if (m_pending) {
            // Cannot happen through nodeBegin: a read-ahead follows only open elements.
            m_top = recordBelow(m_top);
            --m_records;
            m_pending = 0;
        }
        m_top = recordBelow(m_top);
        --m_records;
    }
    afterEnd();
    return VO_EOK;
}

VOerrno VoXmlRecordReader::attributeNext(VoXmlAttr& attr) {
    if (!m_documentState || depth() == 0) return voErrnoSilent(VO_EIO);
    const std::uint8_t* current = currentRecord();
    if (m_attributeIndex >= recordCount(current)) return voErrnoSilent(VO_ENOMSG);
    if (!m_attributeNext) {
        const char* text = recordText(current);
        m_attributeNext = text + std::strlen(text) + 1;
        for (std::uint32_t i = 0; i < m_attributeIndex; ++i) {
            m_attributeNext += std::strlen(m_attributeNext) + 1;
            m_attributeNext += std::strlen(m_attributeNext) + 1;
        }
    }
    attr.name = m_attributeNext;
    attr.value = attr.name + std::strlen(attr.name) + 1;
    m_attributeName = attr.name;
    m_attributeNext = attr.value + std::strlen(attr.value) + 1;
    ++m_attributeIndex;
    return VO_EOK;
}

VOerrno VoXmlRecordReader::attributeFind(VoXmlAttr& attr, const char* name) {
    for (;;) {
        const VOerrno result = attributeNext(attr);
        if (result != VO_EOK) return result;
        if (std::strcmp(attr.name, name) == 0) return VO_EOK;
    }
}

VOerrno VoXmlRecordReader::attributeCurrent(VoXmlAttr& attr) {
    if (!m_documentState || !m_attributeName) return voErrnoSilent(VO_EIO);
    attr.name = m_attributeName;
    attr.value = m_attributeName + std::strlen(m_attributeName) + 1;
    return VO_EOK;
}

VOerrno VoXmlRecordReader::documentEnd() {
    if (!m_documentState) return voErrnoSilent(VO_EIO);
    while (depth() != 0) {
        if (nodeEnd() != VO_EOK) return fail(VO_EILSEQ);
    }
    const VOerrno result = skipLevel();
    if (result != VO_EOK) return fail(VO_EILSEQ);
    if (!m_pending || recordKind(m_top) != VoXmlNodeType::EndOfDocument)
        return structureFail("Content after the document");
    reset();
    return VO_EOK;
}

}  // namespace vorn
