#include "core/xml/VoXmlTextReader.h"

#include <cstring>

namespace vorn {

namespace {

constexpr std::size_t kRefill = 32;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Empty passes: some callers look for unnamed nodes.
bool validName(const char* name) {
    if (!*name) return true;
    if (!isLetter(*name) && *name != ':' && *name != '_') return false;
    for (++name; *name; ++name) {
        const char c = *name;
        if (!isLetter(c) && !isDigit(c) && c != '-' && c != '.' && c != ':' && c != '_') return false;
    }
    return true;
}

struct Delimiter {
    const char* opening;
    const char* closing;
    VoXmlNodeType kind;
};

const Delimiter kDelimiters[] = {
    {"<!--", "-->", VoXmlNodeType::Comment},
    {"<![CDATA[", "]]>", VoXmlNodeType::CDataSection},
    {"<?", "?>", VoXmlNodeType::ProcessingInstruction},
    {"</", ">", VoXmlNodeType::EndTag},
    {"<", ">", VoXmlNodeType::Element},
};

bool beginsSomeDelimiter(const char* read, std::size_t length) {
    for (const Delimiter& d : kDelimiters)
        if (std::strlen(d.opening) >= length && std::memcmp(d.opening, read, length) == 0) return true;
    return false;
}

// The five predefined entities, decoded once, in place. Any other reference
// ending in ';' ends the text; an '&' without ';' in the next six characters
// stays as it is. Returns the new length.
std::size_t decodeReferences(char* text, std::size_t length) {
    static const struct {
        const char* name;
        char c;
    } kEntities[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    char* out = text;
    std::size_t i = 0;
    while (i < length) {
        if (text[i] != '&') {
            *out++ = text[i++];
            continue;
        }
        std::size_t end = i + 1;
        while (end < length && end <= i + 6 && text[end] != ';') ++end;
        if (end >= length || end > i + 6) {
            *out++ = text[i++];
            continue;
        }
        const std::size_t nameLength = end - i - 1;
        char decoded = 0;
        for (const auto& entity : kEntities)
            if (std::strlen(entity.name) == nameLength && std::memcmp(entity.name, text + i + 1, nameLength) == 0)
                decoded = entity.c;
        if (!decoded) break;
        *out++ = decoded;
        i = end + 1;
    }
    *out = 0;
    return std::size_t(out - text);
}

// Rewrites "name a = 'v' b="w"" as name\0a\0v\0b\0w\0 in place. `used`
// receives the bytes of the result with its zeros.
bool parseAttributes(char* text, std::size_t length, std::uint16_t& count, std::size_t& used) {
    count = 0;
    std::size_t r = 0;
    while (r < length && !isSpace(text[r])) ++r;
    if (r == length) {
        text[length] = 0;
        used = length + 1;
        return true;
    }
    text[r++] = 0;
    std::size_t w = r;
    for (;;) {
        while (r < length && isSpace(text[r])) ++r;
        if (r == length) break;
        const std::size_t nameStart = r;
        while (r < length && !isSpace(text[r]) && text[r] != '=') ++r;
        const std::size_t nameLength = r - nameStart;
        while (r < length && isSpace(text[r])) ++r;
        if (r == length || text[r] != '=') return false;
        ++r;
        if (nameLength == 0) return false;
        while (r < length && isSpace(text[r])) ++r;
        if (r == length) return false;
        const char quote = text[r++];
        while (r < length && isSpace(text[r])) ++r;
        const std::size_t valueStart = r;
        while (r < length && text[r] != quote) ++r;
        if (r == length) return false;
        const std::size_t valueLength = r - valueStart;
        ++r;
        std::memmove(text + w, text + nameStart, nameLength);
        text[w + nameLength] = 0;
        if (!validName(text + w)) return false;
        w += nameLength + 1;
        std::memmove(text + w, text + valueStart, valueLength);
        w += decodeReferences(text + w, valueLength) + 1;
        if (count == 0xFFFF) return false;
        ++count;
    }
    used = w;
    return true;
}

}  // namespace

VoXmlTextReader::VoXmlTextReader(VoIStream& stream, VoIAllocPool& pool, unsigned long size)
    : VoXmlRecordReader(stream, pool, size <= (~0ul >> 1) ? 2 * size : 0) {}

void VoXmlTextReader::setStream(VoIStream& stream) {
    VoXmlRecordReader::setStream(stream);
    m_left = 0;
    m_cursor = 0;
}

void VoXmlTextReader::reset() {
    VoXmlRecordReader::reset();
    m_left = 0;
    m_cursor = 0;
}

std::uint64_t VoXmlTextReader::getStreamPosition() { return m_stream->getPosition() - m_left; }

void VoXmlTextReader::primeReadAhead(const void* bytes, std::size_t size) {
    if (size > kRefill) size = kRefill;
    std::memcpy(m_readAhead, bytes, size);
    m_cursor = 0;
    m_left = size;
}

int VoXmlTextReader::nextChar() {
    if (m_left == 0) {
        m_cursor = 0;
        unsigned long got = 0;
        if (m_stream->read(m_readAhead, kRefill, got) != VO_EOK || got > kRefill) got = 0;
        m_left = got;
        if (got == 0) return -1;
    }
    const int c = m_readAhead[m_cursor++];
    --m_left;
    if (c == '\n') {
        ++m_line;
        m_previousColumn = m_column;
        m_column = 0;
    } else if (c != '\r') {
        ++m_column;
    }
    return c;
}

void VoXmlTextReader::pushBack(int c) {
    if (c < 0) return;
    if (m_cursor == 0) {
        // Make room in front; at most a refill plus a few characters wait here.
        std::memmove(m_readAhead + 16, m_readAhead, m_left);
        m_cursor = 16;
    }
    m_readAhead[--m_cursor] = static_cast<std::uint8_t>(c);
    ++m_left;
    if (c == '\n') {
        --m_line;
        m_column = m_previousColumn;
    } else if (c != '\r') {
        --m_column;
    }
}

bool VoXmlTextReader::endMatches(const std::uint8_t* element, const std::uint8_t* endRecord) const {
    return std::strcmp(recordText(element), recordText(endRecord)) == 0;
}

VOerrno VoXmlTextReader::readBody(VoXmlNodeType kind, std::uint32_t startLine, std::uint32_t startColumn) {
    const char* closing = ">";
    for (const Delimiter& d : kDelimiters)
        if (d.kind == kind) closing = d.closing;
    if (kind == VoXmlNodeType::Text) closing = "<";
    const std::size_t closingLength = std::strlen(closing);

    std::uint8_t* record = nextSlot();
    char* text = reinterpret_cast<char*>(record + kHeader);
    std::size_t room = freeBytes();
    if (room > 2 + 0xFFFF) room = 2 + 0xFFFF;
    // Room for the header, the text's zero and the final zero.
    const std::size_t limit = room >= kHeader + 2 ? room - kHeader - 2 : 0;

    std::size_t length = 0;
    for (;;) {
        const int c = nextChar();
        if (c <= 0) return fail(VO_EIO);
        if (kind == VoXmlNodeType::Text && c == '<') {
            pushBack(c);
            break;
        }
        if (length == limit) {
            voErrnoSilent(VO_EOVERFLOW);
            return fail(VO_EIO);
        }
        text[length++] = static_cast<char>(c);
        if (c == closing[closingLength - 1] && length >= closingLength && std::memcmp(text + length - closingLength, closing, closingLength) == 0) {
            length -= closingLength;
            break;
        }
    }
    text[length] = 0;

    bool open = false;
    if (kind == VoXmlNodeType::Element) {
        open = true;
        if (length && text[length - 1] == '/') {
            open = false;
            text[--length] = 0;
        }
    }

    std::uint16_t count = 0;
    std::size_t used = length + 1;
    bool good = true;
    switch (kind) {
    case VoXmlNodeType::Element:
    case VoXmlNodeType::ProcessingInstruction:
        good = parseAttributes(text, length, count, used) && validName(text);
        break;
    case VoXmlNodeType::EndTag: {
        std::size_t start = 0;
        while (start < length && isSpace(text[start])) ++start;
        std::size_t end = start;
        while (end < length && !isSpace(text[end])) ++end;
        std::memmove(text, text + start, end - start);
        text[end - start] = 0;
        used = end - start + 1;
        good = validName(text);
        break;
    }
    case VoXmlNodeType::Text:
    case VoXmlNodeType::Comment:
        used = decodeReferences(text, length) + 1;
        break;
    default:
        break;
    }
    if (!good) {
        m_line = startLine;
        m_column = startColumn;
        return fail(VO_EILSEQ);
    }
    text[used] = 0;
    commitRecord(record, kind, open, count, used + 1);
    return VO_EOK;
}

VOerrno VoXmlTextReader::blockRead() {
    for (;;) {
        int c;
        std::uint32_t line, column;
        do {
            line = m_line;
            column = m_column;
            c = nextChar();
        } while (isSpace(c));
        if (c <= 0) {
            if (pushEndOfDocument() != VO_EOK) return fail(VO_EIO);
            return VO_EOK;
        }

        VoXmlNodeType kind = VoXmlNodeType::Text;
        if (c != '<') {
            pushBack(c);
        } else {
            char read[16] = {'<'};
            std::size_t length = 1;
            while (length < 13) {
                const int d = nextChar();
                if (d < 0) break;
                read[length] = static_cast<char>(d);
                if (!beginsSomeDelimiter(read, length + 1)) {
                    pushBack(d);
                    break;
                }
                ++length;
            }
            bool found = false;
            for (const Delimiter& d : kDelimiters) {
                if (std::strlen(d.opening) == length && std::memcmp(d.opening, read, length) == 0) {
                    kind = d.kind;
                    found = true;
                    break;
                }
            }
            if (!found) {
                m_line = line;
                m_column = column;
                return fail(VO_EILSEQ);
            }
        }

        if (kind == VoXmlNodeType::Comment && m_skipComments) {
            static const char kEnd[] = "-->";
            int matched = 0;
            while (matched < 3) {
                const int d = nextChar();
                if (d <= 0) return fail(VO_EIO);
                matched = d == kEnd[matched] ? matched + 1 : 0;
            }
            continue;
        }
        return readBody(kind, line, column);
    }
}

VOerrno VoXmlTextReader::documentBegin() {
    if (m_documentState) return voErrnoSilent(VO_EALREADY);
    if (!m_stream->canRead()) return voErrnoSilent(VO_EINVAL);
    open();
    m_line = m_column = 0;
    int bytes[3];
    for (int& b : bytes) b = nextChar();
    if (bytes[0] < 0 || bytes[1] < 0 || bytes[2] < 0) return fail(VO_EILSEQ);
    if (!(bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)) {
        pushBack(bytes[2]);
        pushBack(bytes[1]);
        pushBack(bytes[0]);
    }
    m_line = m_column = 0;

    VoXmlNode node;
    const VOerrno result = nodeBegin(node);
    if (result == VO_ENOMSG) return VO_EOK;
    if (result != VO_EOK) return fail(VO_EILSEQ);
    if (node.type == VoXmlNodeType::ProcessingInstruction) {
        if (std::strncmp(node.text, "xml", 3) != 0) return fail(VO_EILSEQ);
        return nodeEnd();
    }
    giveBack();
    return VO_EOK;
}

VOerrno VoXmlTextReader::nodeSkip() {
    VoXmlNode node;
    const VOerrno result = nodeBegin(node);
    if (result != VO_EOK) return result;
    return nodeEnd();
}

}  // namespace vorn
