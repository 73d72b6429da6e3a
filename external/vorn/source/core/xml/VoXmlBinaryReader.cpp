#include "core/xml/VoXmlBinaryReader.h"

#include <cstring>

#include "core/kernel/VoBinaryReader.h"
#include "core/kernel/VoLog.h"

namespace vorn {

namespace {

// Exactly `size` bytes or VO_EIO: a short read is a truncated document.
VOerrno readExactly(VoIStream& stream, void* destination, unsigned long size) {
    unsigned long got = 0;
    if (stream.read(destination, size, got) != VO_EOK || got != size) return VO_EIO;
    return VO_EOK;
}

}  // namespace

VoXmlBinaryReader::VoXmlBinaryReader(VoIStream& stream, VoIAllocPool& pool, std::size_t stackBytes)
    : VoXmlRecordReader(stream, pool, stackBytes) {}

VOerrno VoXmlBinaryReader::documentBegin() {
    if (m_documentState) return voErrnoSilent(VO_EALREADY);
    if (!m_stream->canRead()) return voErrnoSilent(VO_EINVAL);
    std::uint8_t header[5];
    unsigned long got = 0;
    if (m_stream->read(header, sizeof header, got) != VO_EOK || got < sizeof header) return VO_EILSEQ;
    if (std::memcmp(header + 1, c_binaryXmlFileID, 4) != 0 || header[0] > 1) return voErrnoSilent(VO_EIO);
    open();
    m_byteOrder = header[0] == 1 ? VoEndianType::Little : VoEndianType::Big;
    return VO_EOK;
}

VOerrno VoXmlBinaryReader::documentBeginNoHeader(VoEndianType::Type byteOrder) {
    if (m_documentState) return voErrnoSilent(VO_EALREADY);
    if (!m_stream->canRead()) return voErrnoSilent(VO_EINVAL);
    open();
    m_byteOrder = byteOrder;
    return VO_EOK;
}

VOerrno VoXmlBinaryReader::blockRead() {
    VoBinaryReader in(*m_stream, m_byteOrder);
    for (;;) {
        std::uint16_t length = 0;
        if (in.readUint16(length) != VO_EOK) return fail(VO_EIO);
        if (length == 0) {
            if (pushEndOfDocument() != VO_EOK) return fail(VO_EOVERFLOW);
            return VO_EOK;
        }
        if (length < 4) return structureFail("Record shorter than its header");
        std::uint8_t kind = 0, flag = 0;
        std::uint16_t count = 0;
        if (in.readUint8(kind) != VO_EOK || in.readUint8(flag) != VO_EOK || in.readUint16(count) != VO_EOK)
            return fail(VO_EIO);
        if (kind > std::uint8_t(VoXmlNodeType::EndOfDocument)) return structureFail("Unknown record kind");
        const std::size_t textBytes = length - 4u;
        if (kind == std::uint8_t(VoXmlNodeType::Comment) && m_skipComments) {
            if (textBytes && m_stream->skip(textBytes) != VO_EOK) return fail(VO_EIO);
            continue;
        }
        const bool open = kind == std::uint8_t(VoXmlNodeType::Element);
        // The record goes onto the stack as it is: L bytes after its length.
        if (kHeader + textBytes > freeBytes()) return fail(VO_EOVERFLOW);
        std::uint8_t* record = nextSlot();
        char* text = reinterpret_cast<char*>(record + kHeader);
        if (textBytes && readExactly(*m_stream, text, static_cast<unsigned long>(textBytes)) != VO_EOK)
            return fail(VO_EIO);
        // A text that does not end with its zero gets one, room permitting.
        std::size_t stored = textBytes;
        if (textBytes && text[textBytes - 1] != 0) {
            if (4 + textBytes + 1 > 0xFFFF || kHeader + textBytes + 1 > freeBytes()) return fail(VO_EOVERFLOW);
            text[stored++] = 0;
        }
        // The name and every attribute name and value must lie inside the
        // record; an empty text is an empty name.
        std::size_t strings = stored ? 0 : 1;
        for (std::size_t i = 0; i < stored; ++i)
            if (text[i] == 0) ++strings;
        if (strings < 1 + 2 * std::size_t(count)) return structureFail("Attribute count beyond the record");
        commitRecord(record, VoXmlNodeType(kind), open, count, stored);
        return VO_EOK;
    }
}

void VoXmlBinaryReader::printStack(const char* message) const {
    voTrace("\n[VoXmlBinaryReader] : %s\n", message);
    voTrace("-----------------------------\n");
    int number = 0;
    for (const std::uint8_t* record = m_base; record != m_top;) {
        record += 2 + recordLength(record);
        voTrace("%02d: %s, t=%d, o=%s, a=%d\n", number++, recordText(record), int(recordKind(record)),
                recordOpen(record) ? "true" : "false", int(recordCount(record)));
    }
    voTrace("\n");
}

// ---- writer ---------------------------------------------------------------------

VoXmlBinaryWriter::VoXmlBinaryWriter(VoIStream& stream, VoIAllocPool& pool, unsigned long size)
    : m_stream(stream), m_pool(pool), m_names(pool, size) {
    std::memset(m_text, 0, sizeof m_text);
}

VOerrno VoXmlBinaryWriter::documentBegin(VoEndianType::Type byteOrder) {
    if (m_state) return voErrnoSilent(VO_EALREADY);
    if (!m_stream.canWrite()) return voErrnoSilent(VO_EINVAL);
    m_state = 1;
    m_byteOrder = byteOrder;
    const std::uint8_t order = static_cast<std::uint8_t>(byteOrder & 0xFF);
    VOerrno result = m_stream.write(&order, 1);
    const VOerrno magic = m_stream.write(c_binaryXmlFileID, 4);
    if (result == VO_EOK) result = magic;
    return result;
}

bool VoXmlBinaryWriter::appendText(const char* text) {
    const std::size_t length = std::strlen(text) + 1;
    if (length > kRecordText - m_textPosition) return false;
    std::memcpy(m_text + m_textPosition, text, length);
    m_textPosition += length;
    return true;
}

VOerrno VoXmlBinaryWriter::elementBegin(const char* name) {
    if (!m_state) return voErrnoSilent(VO_EIO);
    if (m_header.open) elementClose();
    if (m_names.push(name) != VO_EOK) {
        abandon();
        return voErrnoSilent(VO_EOVERFLOW);
    }
    m_header = {std::uint8_t(VoXmlNodeType::Element), 1, 0};
    m_textPosition = 0;
    if (!appendText(name)) {
        abandon();
        return voErrnoSilent(VO_EIO);
    }
    ++m_state;
    return VO_EOK;
}

VOerrno VoXmlBinaryWriter::elementAttribute(const char* name, const char* value) {
    if (!m_header.open || m_state < 2) return voErrnoSilent(VO_EIO);
    const std::uint64_t elements = m_state - 1;
    for (std::uint64_t i = elements; i < m_names.getCount(); ++i) {
        if (std::strcmp(m_names.get(i), name) == 0) {
            abandon();
            return voErrnoSilent(VO_EALREADY);
        }
    }
    if (m_names.push(name) != VO_EOK) {
        abandon();
        return voErrnoSilent(VO_EOVERFLOW);
    }
    const std::size_t saved = m_textPosition;
    if (!appendText(name) || !appendText(value ? value : "")) {
        m_textPosition = saved;
        abandon();
        return voErrnoSilent(VO_EIO);
    }
    ++m_header.count;
    return VO_EOK;
}

VOerrno VoXmlBinaryWriter::elementClose() {
    const std::uint64_t elements = m_state > 1 ? m_state - 1 : 0;
    VOerrno result = VO_EOK;
    while (m_names.getCount() > elements) m_names.pop();
    while (m_names.getCount() < elements)
        if (m_names.push("") != VO_EOK) {
            result = voErrnoSilent(VO_ENOMEM);
            break;
        }
    m_header.open = 0;
    const VOerrno flushed = bufferFlush();
    return result != VO_EOK ? result : flushed;
}

VOerrno VoXmlBinaryWriter::elementEnd() {
    if (m_state < 2) return voErrnoSilent(VO_EIO);
    VOerrno result = VO_EOK;
    if (m_header.open) result = elementClose();
    --m_state;
    m_header = {std::uint8_t(VoXmlNodeType::EndTag), 0, 0};
    m_textPosition = 0;
    const VOerrno flushed = bufferFlush();
    if (result == VO_EOK) result = flushed;
    if (result != VO_EOK) {
        abandon();
        return voErrnoSilent(VO_EIO);
    }
    m_names.pop();
    return VO_EOK;
}

VOerrno VoXmlBinaryWriter::documentEnd(bool) {
    if (!m_state) return voErrnoSilent(VO_EIO);
    while (m_state >= 2)
        if (elementEnd() != VO_EOK) break;
    if (m_state) {
        for (int i = 0; i < 2; ++i) {
            m_header = {std::uint8_t(VoXmlNodeType::EndOfDocument), 0, 0};
            m_textPosition = 0;
            bufferFlush();
        }
    }
    m_state = 0;
    m_names.clear();
    return VO_EOK;
}

VOerrno VoXmlBinaryWriter::bufferFlush() {
    VoBinaryWriter out(m_stream, m_byteOrder);
    const VOerrno results[] = {
        out.writeUint16(static_cast<std::uint16_t>(m_textPosition + 4)), out.writeUint8(m_header.kind),
        out.writeUint8(m_header.open), out.writeUint16(m_header.count),
        m_textPosition ? m_stream.write(m_text, static_cast<unsigned long>(m_textPosition)) : VO_EOK};
    std::memset(m_text, 0, m_textPosition);
    m_textPosition = 0;
    m_header = {std::uint8_t(VoXmlNodeType::EndOfDocument), 0, 0};
    for (const VOerrno result : results)
        if (result != VO_EOK) return result;
    return VO_EOK;
}

void VoXmlBinaryWriter::abandon() {
    bufferFlush();
    m_state = 0;
    m_header.open = 0;
    m_names.clear();
}

}  // namespace vorn
