#include "ZNDX/Core/PBinaryParser.h"

#include <algorithm>
#include <cstring>

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PStream.h"

namespace ZNDX {

PElement PBinaryParser::s_element(&PParser::s_element);

namespace {

constexpr unsigned kNodeHeaderSize = 12;
// Schema counts past this are damage, not schemas: the maps are sized by
// them before a byte of the schema is read.
constexpr unsigned kMostSchemaEntries = 1u << 20;

std::uint32_t fromBigEndian(const unsigned char* bytes) {
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

void toBigEndian(std::uint32_t value, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
}

// Value size of an attribute kind's record; 0 for a kind with no fixed size.
unsigned fixedValueSize(PAttribute::PAttributeType kind) {
    switch (kind) {
        case PAttribute::PATTRIBUTE_INT:
        case PAttribute::PATTRIBUTE_FLOAT:
            return 4;
        case PAttribute::PATTRIBUTE_VEC2:
            return 8;
        case PAttribute::PATTRIBUTE_VEC3:
            return 12;
        case PAttribute::PATTRIBUTE_VEC4:
            return 16;
        default:
            return 0;
    }
}

const PAttribute* findAttribute(const PElement* element, const char* name) {
    for (; element; element = element->getParent())
        for (int i = 0; i < element->getAttributeCount(); ++i)
            if (std::strcmp(element->getAttributes()[i].name, name) == 0) return &element->getAttributes()[i];
    return nullptr;
}

// Big-endian components of `width` bytes, swapped in place.
void swapComponents(unsigned char* data, std::size_t bytes, unsigned width) {
    if (width == 2) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2) std::swap(data[i], data[i + 1]);
    } else if (width == 4) {
        for (std::size_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    }
}

}  // namespace

PBinaryParser::PBinaryParser(PStream& stream, const PDatabase& database) : PParser(stream, database) {}

PBinaryParser::~PBinaryParser() { freeMaps(); }

void PBinaryParser::freeMaps() {
    PFree(m_attributeMap);
    PFree(m_elementMap);
    m_attributeMap = nullptr;
    m_elementMap = nullptr;
}

bool PBinaryParser::push(std::uint64_t value) {
    unsigned* slot = m_stack.at(m_stackDepth);
    if (!slot) return false;
    *slot = static_cast<unsigned>(value);
    ++m_stackDepth;
    return true;
}

bool PBinaryParser::pop(std::uint64_t& value) {
    if (m_stackDepth == 0) return false;
    --m_stackDepth;
    value = *m_stack.find(m_stackDepth);
    return true;
}

bool PBinaryParser::readWord(std::uint32_t& value) {
    unsigned char bytes[4];
    if (m_stream.get(bytes, 4) != 4) return false;
    value = fromBigEndian(bytes);
    return true;
}

// Reading.

PResult PBinaryParser::checkFormat() {
    if (m_status != PRESULT_OK) return m_status;
    freeMaps();
    m_stackDepth = 0;
    unsigned char header[8];
    if (m_stream.get(header, 8) != 8) return PRESULT_BAD_DATA;
    if (std::memcmp(header, "ZNDX", 4) != 0) return PRESULT_FORMAT_ERROR;
    m_counter = fromBigEndian(header + 4);
    std::uint32_t attributeCount = 0, elementCount = 0;
    if (!readWord(attributeCount) || !readWord(elementCount) || m_counter < 8) return PRESULT_BAD_DATA;
    m_counter -= 8;
    // Counts whose maps would not fit what the file can describe.
    if (attributeCount > kMostSchemaEntries || elementCount > kMostSchemaEntries ||
        elementCount > m_counter / kNodeHeaderSize)
        return PRESULT_BAD_DATA;
    m_attributeCount = attributeCount;
    m_elementCount = elementCount;
    m_attributeMap = static_cast<const PAttribute**>(PMALLOC(sizeof(PAttribute*) * (std::size_t(attributeCount) + 1)));
    m_elementMap = static_cast<const PElement**>(PMALLOC(sizeof(PElement*) * (std::size_t(elementCount) + 1)));
    if (!m_attributeMap || !m_elementMap) {
        freeMaps();
        return PRESULT_OUT_OF_MEMORY;
    }
    std::memset(m_attributeMap, 0, sizeof(PAttribute*) * (std::size_t(attributeCount) + 1));
    std::memset(m_elementMap, 0, sizeof(PElement*) * (std::size_t(elementCount) + 1));
    char name[kMaxNameLength + 1];
    for (unsigned e = 0; e < elementCount; ++e) {
        std::uint32_t index = 0, length = 0, count = 0;
        if (!readWord(index) || !readWord(length) || length > kMaxNameLength) return PRESULT_BAD_DATA;
        if (index < 1 || index > elementCount || m_counter < std::int64_t(kNodeHeaderSize) + length)
            return PRESULT_BAD_DATA;
        if (m_stream.get(name, length) != length || !readWord(count)) return PRESULT_BAD_DATA;
        name[length] = '\0';
        m_counter -= kNodeHeaderSize + length;
        const PElement* element = PElement::tokeniseElement(name);
        // A schema entry never stands for the end marker.
        if (element == &PElement::s_terminator) element = nullptr;
        m_elementMap[index] = element;
        for (std::uint32_t a = 0; a < count; ++a) {
            std::uint32_t id = 0;
            if (!readWord(id) || !readWord(length) || length > kMaxNameLength) return PRESULT_BAD_DATA;
            if (id < 1 || id > attributeCount || m_counter < 8 + std::int64_t(length)) return PRESULT_BAD_DATA;
            if (m_stream.get(name, length) != length) return PRESULT_BAD_DATA;
            name[length] = '\0';
            m_counter -= 8 + length;
            m_attributeMap[id] = findAttribute(element, name);
        }
    }
    return PRESULT_OK;
}

bool PBinaryParser::processTag(bool reportEnds) {
    if (m_error != PRESULT_OK || !m_elementMap) return false;
    for (;;) {
        while (m_counter == 0) {
            std::uint64_t enclosing = 0;
            if (!pop(enclosing)) {
                m_currentElement = nullptr;
                return false;
            }
            m_counter = std::int64_t(enclosing);
            if (reportEnds) {
                m_currentElement = &PElement::s_terminator;
                return true;
            }
        }
        std::uint32_t index = 0, nodeSize = 0, blockSize = 0;
        if (m_counter < kNodeHeaderSize || !readWord(index) || !readWord(nodeSize) || !readWord(blockSize) ||
            index < 1 || index > m_elementCount || nodeSize < 4 || std::int64_t(nodeSize) + 8 > m_counter ||
            blockSize > nodeSize - 4) {
            fail(PRESULT_BAD_DATA);
            m_currentElement = nullptr;
            return false;
        }
        m_counter -= std::int64_t(nodeSize) + 8;
        const PElement* element = m_elementMap[index];
        if (!element) {
            if (!m_stream.skip(nodeSize - 4)) {
                fail(PRESULT_BAD_DATA);
                m_currentElement = nullptr;
                return false;
            }
            continue;
        }
        if (!push(std::uint64_t(m_counter))) {
            fail(PRESULT_OUT_OF_MEMORY);
            m_currentElement = nullptr;
            return false;
        }
        m_counter = std::int64_t(nodeSize) - 4 - blockSize;
        m_currentElement = element;
        clearPresent();
        std::uint32_t left = blockSize;
        while (left > 0) {
            std::uint32_t id = 0, valueSize = 0;
            if (left < 8 || !readWord(id) || !readWord(valueSize) || valueSize > left - 8 || id < 1 ||
                id > m_attributeCount) {
                fail(PRESULT_BAD_DATA);
                m_currentElement = nullptr;
                return false;
            }
            left -= valueSize + 8;
            const PAttribute* attribute = m_attributeMap[id];
            Slot* slot = attribute && attribute->id ? slotOf(*attribute->id) : nullptr;
            bool read = false;
            if (slot && slot->value) {
                if (attribute->type == PAttribute::PATTRIBUTE_STRING) {
                    std::uint32_t length = 0;
                    if (valueSize >= 4) {
                        if (!readWord(length)) {
                            fail(PRESULT_BAD_DATA);
                            m_currentElement = nullptr;
                            return false;
                        }
                        if (length > kPParserMaxStringLength) {
                            fail(PRESULT_BAD_DATA);
                            m_currentElement = nullptr;
                            return false;
                        }
                        if (length == valueSize - 4) {
                            auto* text = static_cast<char*>(slot->value);
                            if (m_stream.get(text, length) != length) {
                                fail(PRESULT_BAD_DATA);
                                m_currentElement = nullptr;
                                return false;
                            }
                            text[length] = '\0';
                            slot->present = true;
                        } else if (!m_stream.skip(valueSize - 4)) {
                            // A string whose length disagrees with its record is skipped.
                            fail(PRESULT_BAD_DATA);
                            m_currentElement = nullptr;
                            return false;
                        }
                        read = true;
                    }
                } else if (const unsigned size = fixedValueSize(attribute->type); size == valueSize) {
                    unsigned char bytes[16];
                    if (m_stream.get(bytes, size) != size) {
                        fail(PRESULT_BAD_DATA);
                        m_currentElement = nullptr;
                        return false;
                    }
                    swapComponents(bytes, size, 4);
                    std::memcpy(slot->value, bytes, size);
                    slot->present = true;
                    read = true;
                } else if (size == 0) {
                    fail(PRESULT_FORMAT_ERROR);
                    m_currentElement = nullptr;
                    return false;
                }
            }
            // Unknown attributes and records that do not fit the kind are
            // passed by their size.
            if (!read && valueSize && !m_stream.skip(valueSize)) {
                fail(PRESULT_BAD_DATA);
                m_currentElement = nullptr;
                return false;
            }
        }
        return true;
    }
}

PResult PBinaryParser::get(const PDataType* type, void* buffer, unsigned count) {
    if (!type || !buffer) return PRESULT_INVALID_ARGUMENT;
    if (m_error != PRESULT_OK) return m_error;
    const std::uint64_t bytes = std::uint64_t(count) * type->componentCount * type->componentSize;
    if (bytes > std::uint64_t(m_counter) || bytes > 0xFFFFFFFFu ||
        m_stream.get(buffer, unsigned(bytes)) != unsigned(bytes)) {
        fail(PRESULT_BAD_DATA);
        return PRESULT_BAD_DATA;
    }
    m_counter -= std::int64_t(bytes);
    m_currentElement = nullptr;
    swapComponents(static_cast<unsigned char*>(buffer), std::size_t(bytes), type->componentSize);
    return PRESULT_OK;
}

bool PBinaryParser::canHoldContent(std::uint64_t bytes) const { return bytes <= std::uint64_t(m_counter); }

// Writing.

void PBinaryParser::putBytes(const void* data, unsigned count) {
    if (m_measuring) {
        m_counter += count;
    } else if (count && !m_stream.put(data, count)) {
        m_writeFailed = true;
    }
}

void PBinaryParser::putWord(std::uint32_t value) {
    unsigned char bytes[4];
    toBigEndian(value, bytes);
    putBytes(bytes, 4);
}

void PBinaryParser::openLength() {
    if (m_measuring) {
        unsigned* slot = m_lengths.at(m_lengthCount);
        if (!slot || !push(std::uint64_t(m_counter) + 4) || !push(m_lengthCount)) {
            m_writeFailed = true;
            return;
        }
        *slot = 0;
        ++m_lengthCount;
        m_counter = 0;
        return;
    }
    const unsigned* length = m_lengthPosition < m_lengthCount ? m_lengths.find(m_lengthPosition) : nullptr;
    // The writing pass must repeat the measuring pass's calls.
    if (!length) m_writeFailed = true;
    ++m_lengthPosition;
    putWord(length ? *length : 0);
}

void PBinaryParser::closeLength() {
    if (!m_measuring) return;
    std::uint64_t slot = 0, enclosing = 0;
    if (!pop(slot) || !pop(enclosing)) {
        m_writeFailed = true;
        return;
    }
    if (unsigned* length = m_lengths.at(unsigned(slot))) *length = static_cast<unsigned>(m_counter);
    m_counter += std::int64_t(enclosing);
}

bool PBinaryParser::buildElementTable() {
    PFree(m_elementMap);
    m_elementMap = nullptr;
    unsigned count = 0;
    for (const PElement* e = PElement::s_first; e; e = e->getNext())
        if (e->getName()) ++count;
    m_elementMap = static_cast<const PElement**>(PMALLOC(sizeof(PElement*) * (std::size_t(count) + 1)));
    if (!m_elementMap) return false;
    m_elementMap[0] = nullptr;
    unsigned i = 1;
    for (const PElement* e = PElement::s_first; e; e = e->getNext())
        if (e->getName()) m_elementMap[i++] = e;
    std::sort(m_elementMap + 1, m_elementMap + 1 + count, std::less<const PElement*>());
    m_elementCount = count;
    return true;
}

unsigned PBinaryParser::findElementIndex(const PElement& element) const {
    unsigned low = 1, high = m_elementCount;
    while (low <= high) {
        const unsigned middle = low + (high - low) / 2;
        const PElement* found = m_elementMap[middle];
        if (found == &element) return middle;
        if (std::less<const PElement*>()(found, &element))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

PResult PBinaryParser::openOutput(int measuring) {
    if (m_status != PRESULT_OK) return m_status;
    m_measuring = measuring;
    m_counter = 0;
    m_stackDepth = 0;
    m_lengthPosition = 0;
    if (measuring) m_lengthCount = 0;
    m_attributeBlockOpen = false;
    m_writeFailed = false;
    if (!buildElementTable()) return PRESULT_OUT_OF_MEMORY;
    putBytes("ZNDX", 4);
    openLength();
    putWord(PElement::s_curAttribID - 1);
    putWord(m_elementCount);
    for (unsigned i = 1; i <= m_elementCount; ++i) {
        const PElement& element = *m_elementMap[i];
        const unsigned length = unsigned(std::strlen(element.getName()));
        putWord(i);
        putWord(length);
        putBytes(element.getName(), length);
        unsigned attributes = 0;
        for (int a = 0; a < element.getAttributeCount(); ++a)
            if (element.getAttributes()[a].id) ++attributes;
        putWord(attributes);
        for (int a = 0; a < element.getAttributeCount(); ++a) {
            const PAttribute& attribute = element.getAttributes()[a];
            if (!attribute.id) continue;
            const unsigned nameLength = unsigned(std::strlen(attribute.name));
            putWord(*attribute.id);
            putWord(nameLength);
            putBytes(attribute.name, nameLength);
        }
    }
    return m_writeFailed ? PRESULT_FAILED : PRESULT_OK;
}

PResult PBinaryParser::closeOutput() {
    closeLength();
    if (!m_measuring && (m_lengthPosition != m_lengthCount || m_stackDepth != 0)) m_writeFailed = true;
    return m_writeFailed ? PRESULT_FAILED : PRESULT_OK;
}

PResult PBinaryParser::openElement(const PElement& element) {
    if (m_attributeBlockOpen) {
        m_attributeBlockOpen = false;
        closeLength();
    }
    const unsigned index = findElementIndex(element);
    if (index == 0 || std::strcmp(m_elementMap[index]->getName(), element.getName() ? element.getName() : "") != 0)
        return PRESULT_NOT_FOUND;
    putWord(index);
    openLength();
    m_attributeBlockOpen = true;
    openLength();
    return PRESULT_OK;
}

PResult PBinaryParser::putAttributeFn(int id, PAttribute::PAttributeType kind, const void* value) {
    if (!value) return PRESULT_INVALID_ARGUMENT;
    // A record outside the attribute block, or of a kind with no form,
    // would corrupt the file: nothing is written.
    if (!m_attributeBlockOpen || kind < PAttribute::PATTRIBUTE_INT || kind > PAttribute::PATTRIBUTE_VEC4)
        return PRESULT_UNSUPPORTED;
    unsigned length = 0;
    if (kind == PAttribute::PATTRIBUTE_STRING) {
        length = unsigned(strnlen(static_cast<const char*>(value), kPParserMaxStringLength + 1));
        if (length > kPParserMaxStringLength) return PRESULT_BAD_DATA;
    }
    putWord(std::uint32_t(id));
    openLength();
    if (kind == PAttribute::PATTRIBUTE_STRING) {
        putWord(length);
        putBytes(value, length);
    } else {
        const auto* words = static_cast<const std::uint32_t*>(value);
        for (unsigned i = 0, n = fixedValueSize(kind) / 4; i < n; ++i) {
            std::uint32_t word;
            std::memcpy(&word, words + i, 4);
            putWord(word);
        }
    }
    closeLength();
    return PRESULT_OK;
}

PResult PBinaryParser::putAttributeFn(int id, PAttribute::PAttributeType kind, const PLinkProxyBase& link) {
    if (kind != PAttribute::PATTRIBUTE_LINK || !m_attributeBlockOpen) return PRESULT_UNSUPPORTED;
    char text[kPParserMaxStringLength + 1];
    const char* parts[3] = {"", "#", ""};
    if (const PObject* target = link.get()) {
        if (!target->getName()) return PRESULT_NOT_FOUND;
        if (&target->getDatabase() != &m_database) {
            if (!target->getDatabase().getName()) return PRESULT_NOT_FOUND;
            parts[0] = target->getDatabase().getName();
        }
        parts[2] = target->getName();
    } else {
        const PResult result = PLinkResolver::getLinkString(text, sizeof text, link);
        if (result != PRESULT_OK) return result;
        parts[1] = text;
    }
    const std::size_t length = std::strlen(parts[0]) + std::strlen(parts[1]) + std::strlen(parts[2]);
    if (length > kPParserMaxStringLength) return PRESULT_BAD_DATA;
    putWord(std::uint32_t(id));
    openLength();
    putWord(unsigned(length));
    for (const char* part : parts) putBytes(part, unsigned(std::strlen(part)));
    closeLength();
    return PRESULT_OK;
}

PResult PBinaryParser::put(const PDataType* type, const void* data, unsigned count) {
    if (!type || (!data && count)) return PRESULT_INVALID_ARGUMENT;
    if (m_attributeBlockOpen) {
        m_attributeBlockOpen = false;
        closeLength();
    }
    const std::uint64_t bytes = std::uint64_t(count) * type->componentCount * type->componentSize;
    if (bytes > 0x7FFFFFFFu) return PRESULT_BAD_DATA;
    if (m_measuring || type->componentSize == 1) {
        putBytes(data, unsigned(bytes));
        return PRESULT_OK;
    }
    unsigned char chunk[4096];
    const auto* in = static_cast<const unsigned char*>(data);
    for (std::uint64_t done = 0; done < bytes;) {
        const unsigned n = unsigned(std::min<std::uint64_t>(sizeof chunk, bytes - done));
        std::memcpy(chunk, in + done, n);
        swapComponents(chunk, n, type->componentSize);
        putBytes(chunk, n);
        done += n;
    }
    return PRESULT_OK;
}

PResult PBinaryParser::closeElement() {
    if (m_attributeBlockOpen) {
        m_attributeBlockOpen = false;
        closeLength();
    }
    closeLength();
    return PRESULT_OK;
}

PResult PBinaryParser::closeElement(const PElement&) { return closeElement(); }

}  // namespace ZNDX
