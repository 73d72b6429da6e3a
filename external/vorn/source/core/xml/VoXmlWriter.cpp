#include "core/xml/VoXmlWriter.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
constexpr std::size_t kFormatBuffer = 1024;
constexpr std::size_t kEscapeBuffer = 256;

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const char* const c_xmlCharMap[256] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 16
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 24
    nullptr, nullptr, "&quot;", nullptr, nullptr, nullptr, "&amp;", "&apos;",  // 32
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 40
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 48
    nullptr, nullptr, nullptr, nullptr, "&lt;", nullptr, "&gt;", nullptr,  // 56
};

VoXmlWriter::VoXmlWriter(VoIStream& stream, VoIAllocPool& pool, unsigned long size)
    : m_stream(stream), m_names(pool, size) {}

bool VoXmlWriter::isValidName(const char* name) {
    if (!name || !*name) return false;
    if (!isLetter(*name) && *name != ':' && *name != '_') return false;
    for (const char* c = name + 1; *c; ++c)
        if (!isLetter(*c) && !isDigit(*c) && *c != '-' && *c != '.' && *c != ':' && *c != '_') return false;
    return true;
}

VOerrno VoXmlWriter::abandon(VOerrno code) {
    m_state = 0;
    m_startTagOpen = false;
    m_names.clear();
    return voErrnoSilent(code);
}

VOerrno VoXmlWriter::put(const void* data, unsigned long size) {
    if (size == 0) return VO_EOK;
    const VOerrno result = m_stream.write(data, size);
    return result == VO_EOK ? VO_EOK : voErrnoSilent(result);
}

VOerrno VoXmlWriter::put(const char* text) { return put(text, static_cast<unsigned long>(std::strlen(text))); }

VOerrno VoXmlWriter::putEscaped(const char* text) {
    char buffer[kEscapeBuffer];
    std::size_t used = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        const char* reference = c_xmlCharMap[*c];
        const std::size_t length = reference ? std::strlen(reference) : 1;
        // A reference never straddles two writes.
        if (used + length > sizeof buffer) {
            const VOerrno result = put(buffer, static_cast<unsigned long>(used));
            if (result != VO_EOK) return result;
            used = 0;
        }
        if (reference) {
            std::memcpy(buffer + used, reference, length);
        } else {
            buffer[used] = static_cast<char>(*c);
        }
        used += length;
    }
    return put(buffer, static_cast<unsigned long>(used));
}

VOerrno VoXmlWriter::putLineBreak(std::uint32_t level) {
    if (!(m_formatFlags & 1)) return VO_EOK;
    char buffer[1 + kMaxIndent];
    std::size_t length = 1;
    buffer[0] = '\n';
    if (m_formatFlags & 2) {
        std::size_t indent = std::size_t(level) * m_indentCount;
        if (indent > kMaxIndent) indent = kMaxIndent;
        std::memset(buffer + 1, m_indentChar, indent);
        length += indent;
    }
    return put(buffer, static_cast<unsigned long>(length));
}

void VoXmlWriter::dropAttributeNames() {
    const std::uint64_t elements = m_state > 1 ? m_state - 1 : 0;
    while (m_names.getCount() > elements) m_names.pop();
    while (m_names.getCount() < elements) {
        if (m_names.push("") != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
            break;
        }
    }
}

VOerrno VoXmlWriter::documentBegin() {
    if (m_state != 0) return voErrnoSilent(VO_EALREADY);
    if (!m_stream.canWrite()) return voErrnoSilent(VO_EINVAL);
    if (put(kDeclaration) != VO_EOK) return abandon(VO_EIO);
    m_state = 1;
    m_startTagOpen = false;
    m_names.clear();
    return VO_EOK;
}

VOerrno VoXmlWriter::elementClose() {
    if (!m_startTagOpen) return VO_EOK;
    dropAttributeNames();
    m_startTagOpen = false;
    return put(">", 1);
}

VOerrno VoXmlWriter::elementBegin(const char* name) {
    if (m_state == 0) return voErrnoSilent(VO_EIO);
    if (!isValidName(name)) return abandon(VO_EINVAL);
    VOerrno result = elementClose();
    if (result == VO_EOK) result = putLineBreak(m_state - 1);
    if (result == VO_EOK) result = put("<", 1);
    if (result != VO_EOK) return abandon(VO_EIO);
    if (m_names.push(name) != VO_EOK) return abandon(VO_EOVERFLOW);
    if (put(name) != VO_EOK) return abandon(VO_EIO);
    ++m_state;
    m_startTagOpen = true;
    return VO_EOK;
}

VOerrno VoXmlWriter::elementAttribute(const char* name, const char* value) {
    if (!m_startTagOpen) return voErrnoSilent(VO_EIO);
    if (!isValidName(name)) return abandon(VO_EINVAL);
    for (std::uint64_t i = m_state - 1; i < m_names.getCount(); ++i)
        if (std::strcmp(m_names.get(i), name) == 0) return abandon(VO_EALREADY);
    if (m_names.push(name) != VO_EOK) return abandon(VO_EOVERFLOW);
    VOerrno result = put(" ", 1);
    if (result == VO_EOK) result = put(name);
    if (result == VO_EOK) result = put("=\"", 2);
    if (result == VO_EOK) result = putEscaped(value ? value : "");
    if (result == VO_EOK) result = put("\"", 1);
    return result == VO_EOK ? VO_EOK : abandon(VO_EIO);
}

VOerrno VoXmlWriter::elementAttribute(const char* name, float value) {
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return elementAttribute(name, static_cast<const char*>(buffer));
}

VOerrno VoXmlWriter::elementAttribute(const char* name, int value) {
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return elementAttribute(name, static_cast<const char*>(buffer));
}

VOerrno VoXmlWriter::elementAttribute(const char* name, unsigned int value) {
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%u", value);
    return elementAttribute(name, static_cast<const char*>(buffer));
}

VOerrno VoXmlWriter::elementAttribute(const char* name, bool value) {
    return elementAttribute(name, value ? "true" : "false");
}

VOerrno VoXmlWriter::elementEnd() {
    if (m_state < 2) return voErrnoSilent(VO_EIO);
    // Attribute names go first, so the element's own name is on top.
    if (m_startTagOpen) dropAttributeNames();
    --m_state;
    VOerrno result;
    if (m_startTagOpen) {
        m_startTagOpen = false;
        result = put(" />", 3);
    } else {
        result = putLineBreak(m_state - 1);
        if (result == VO_EOK) result = put("</", 2);
        if (result == VO_EOK) result = put(m_names.top());
        if (result == VO_EOK) result = put(">", 1);
    }
    if (result != VO_EOK) return abandon(VO_EIO);
    m_names.pop();
    return VO_EOK;
}

VOerrno VoXmlWriter::addText(bool comment, const char* format, va_list arguments) {
    if (m_state == 0) return voErrnoSilent(VO_EIO);
    char text[kFormatBuffer];
    if (!format || std::vsnprintf(text, sizeof text, format, arguments) < 0) text[0] = 0;
    VOerrno result = elementClose();
    if (result == VO_EOK) result = putLineBreak(m_state - 1);
    if (comment) {
        if (result == VO_EOK) result = put("<", 1);
        if (result == VO_EOK) result = put("!-- ", 4);
    }
    if (result == VO_EOK) result = put(text);
    if (comment && result == VO_EOK) result = put(" -->", 4);
    return result == VO_EOK ? VO_EOK : abandon(VO_EIO);
}

VOerrno VoXmlWriter::addComment(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const VOerrno result = addText(true, format, arguments);
    va_end(arguments);
    return result;
}

VOerrno VoXmlWriter::addCustom(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const VOerrno result = addText(false, format, arguments);
    va_end(arguments);
    return result;
}

VOerrno VoXmlWriter::documentEnd(bool terminate) {
    if (m_state == 0) return voErrnoSilent(VO_EIO);
    while (m_state >= 2) {
        const VOerrno result = elementEnd();
        if (result != VO_EOK) return result;
    }
    if (terminate && put("", 1) != VO_EOK) return abandon(VO_EIO);
    m_state = 0;
    m_startTagOpen = false;
    m_names.clear();
    return VO_EOK;
}

}  // namespace vorn
