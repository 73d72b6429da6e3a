#include "ZNDX/Core/PXMLParser.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PStream.h"

// The element records and the "version" attribute id are defined with the
// library's schema, in its registration order.

namespace ZNDX {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\" ?>\n";

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

const PAttribute* findAttribute(const PElement* element, const char* name) {
    for (; element; element = element->getParent())
        for (int i = 0; i < element->getAttributeCount(); ++i)
            if (std::strcmp(element->getAttributes()[i].name, name) == 0) return &element->getAttributes()[i];
    return nullptr;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Whole-token numbers: anything left over is damage, not a value.
bool parseFloat(const char* text, float& value) {
    char* end = nullptr;
    value = std::strtof(text, &end);
    return end != text && *end == '\0';
}

bool parseInteger(const char* text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && errno == 0;
}

bool parseHex(const char* text, unsigned& value) {
    value = 0;
    const char* p = text;
    for (; *p; ++p) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            return false;
        value = (value << 4) | digit;
    }
    return p != text;
}

// Values per line of data content by kind; 0 for a kind with no text form.
unsigned valuesPerLine(unsigned kind) {
    switch (kind) {
        case 0:
        case 24:
            return 8;
        case 4:
        case 8:
        case 12:
        case 20:
            return 16;
        case 16:
            return 32;
        default:
            return 0;
    }
}

}  // namespace

PXMLParser::PXMLParser(PStream& stream, const PDatabase& database) : PParser(stream, database) {
    m_token = static_cast<char*>(PMALLOC(m_tokenCapacity));
    if (!m_token) m_status = PRESULT_OUT_OF_MEMORY;
}

PXMLParser::~PXMLParser() { PFree(m_token); }

float PXMLParser::halfToFloat(std::uint16_t half) {
    float magnitude = floatOf(std::uint32_t(half & 0x7fffu) << 13) * floatOf(0x77800000u);  // 2^112
    std::uint32_t bits = bitsOf(magnitude);
    if (magnitude >= 65536.0f) bits |= 0x7F800000u;
    return floatOf(bits | (std::uint32_t(half & 0x8000u) << 16));
}

std::uint16_t PXMLParser::floatToHalf(float value) {
    const std::uint32_t bits = bitsOf(value);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    const int exponent = int((bits >> 23) & 0xFF);
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0) return sign;
    if (exponent == 255) return std::uint16_t(sign | (mantissa ? 0x7C01 : 0x7C00));
    if (exponent >= 143) return std::uint16_t(sign | 0x7C00);
    if (exponent >= 113) return std::uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
    if (126 - exponent <= 23) return std::uint16_t(sign | ((mantissa | 0x800000u) >> (126 - exponent)));
    return sign;
}

// Reading.

bool PXMLParser::stop(PResult error) {
    fail(error);
    m_currentElement = nullptr;
    return false;
}

int PXMLParser::nextChar() {
    if (m_inputPosition == m_inputLength) {
        m_inputPosition = 0;
        m_inputLength = m_stream.get(m_input, sizeof m_input);
        if (m_inputLength == 0) return -1;
    }
    return m_input[m_inputPosition++];
}

bool PXMLParser::storeChar(char c) {
    if (m_tokenLength + 2 >= m_tokenCapacity) {
        if (m_tokenCapacity >= kMaxTokenLength) return stop(PRESULT_FORMAT_ERROR);
        auto* grown = static_cast<char*>(PMALLOC(std::size_t(m_tokenCapacity) * 2));
        if (!grown) return stop(PRESULT_OUT_OF_MEMORY);
        std::memcpy(grown, m_token, m_tokenLength);
        PFree(m_token);
        m_token = grown;
        m_tokenCapacity *= 2;
    }
    m_token[m_tokenLength++] = c;
    return true;
}

// One token: a quoted run (quotes dropped), or a run of other characters
// ended by white space, '=' or '>' (both kept), or before '<' or '"'.
PXMLParser::Token PXMLParser::nextToken() {
    m_tokenLength = 0;
    m_token[0] = '\0';
    for (;;) {
        if (m_inQuotes) {
            const int c = nextChar();
            if (c < 0) {
                stop(PRESULT_BAD_DATA);
                return Token::End;
            }
            if (c == '"') {
                m_inQuotes = false;
                m_token[m_tokenLength] = '\0';
                return Token::Quoted;
            }
            if (!storeChar(char(c))) return Token::End;
            continue;
        }
        if (m_inputPosition == m_inputLength) {
            m_inputPosition = 0;
            m_inputLength = m_stream.get(m_input, sizeof m_input);
        }
        if (m_inputLength == 0) {
            m_token[m_tokenLength] = '\0';
            // A word cut by the end inside the root is a cut file.
            if (m_tokenLength && (m_depth || m_skipDepth)) {
                stop(PRESULT_BAD_DATA);
                return Token::End;
            }
            return m_tokenLength ? Token::Word : Token::End;
        }
        const int c = m_input[m_inputPosition];
        if (m_tokenLength && (isSpace(c) || c == '"' || c == '<')) {
            m_token[m_tokenLength] = '\0';
            return Token::Word;
        }
        ++m_inputPosition;
        if (isSpace(c)) continue;
        if (c == '"') {
            m_inQuotes = true;
            continue;
        }
        if (!storeChar(char(c))) return Token::End;
        if (c == '=' || c == '>') {
            m_token[m_tokenLength] = '\0';
            return Token::Word;
        }
    }
}

// A token beginning with '<'. True when the tag is reported now.
bool PXMLParser::beginTag(bool reportEnds, bool& report) {
    report = false;
    bool closes = m_token[m_tokenLength - 1] == '>';
    if (closes) m_token[--m_tokenLength] = '\0';
    bool empty = false;
    if (closes && m_tokenLength > 2 && m_token[m_tokenLength - 1] == '/') {
        // "<NAME/>": an empty element, as XML reads it.
        m_token[--m_tokenLength] = '\0';
        empty = true;
    }
    const char* name = m_token + 1;
    m_tagIsEnd = name[0] == '/';
    m_valueAttribute = nullptr;
    if (m_skipDepth) {
        m_tagElement = nullptr;
        if (m_tagIsEnd)
            --m_skipDepth;
        else
            ++m_skipDepth;
    } else if (m_tagIsEnd) {
        if (m_depth == 0) return stop(PRESULT_FORMAT_ERROR);
        m_tagElement = &PElement::s_terminator;
        if (--m_depth == 0) m_rootClosed = true;
    } else {
        m_tagElement = PElement::tokeniseElement(name);
        if (!m_tagElement) {
            m_skipDepth = 1;
        } else {
            clearPresent();
            if (m_tagElement != &s_xmlElement) {
                if (m_depth > kMaxDepth) return stop(PRESULT_FORMAT_ERROR);
                ++m_depth;
            }
        }
    }
    if (!closes) {
        m_scan = Scan::InTag;
        return true;
    }
    return endTag(empty, reportEnds, report);
}

// The '>' of the current tag; `empty` when "/>" closed it.
bool PXMLParser::endTag(bool empty, bool reportEnds, bool& report) {
    m_scan = Scan::BetweenTags;
    report = false;
    if (!m_tagElement) {
        // Inside or at the start of a skipped element.
        if (empty && !m_tagIsEnd && m_skipDepth) --m_skipDepth;
        return true;
    }
    if (m_tagIsEnd) {
        report = reportEnds;
        if (report) m_currentElement = &PElement::s_terminator;
        return true;
    }
    if (empty && m_tagElement != &s_xmlElement) {
        m_pendingEnd = true;
        if (--m_depth == 0) m_rootClosed = true;
    }
    m_currentElement = m_tagElement;
    report = true;
    return true;
}

bool PXMLParser::storeValue() {
    const PAttribute* attribute = m_valueAttribute;
    m_valueAttribute = nullptr;
    Slot* slot = attribute && attribute->id ? slotOf(*attribute->id) : nullptr;
    if (!slot || !slot->value) return true;
    switch (attribute->type) {
        case PAttribute::PATTRIBUTE_INT: {
            long long value = 0;
            if (!parseInteger(m_token, value)) return stop(PRESULT_FORMAT_ERROR);
            const auto word = std::int32_t(std::uint32_t(value));
            std::memcpy(slot->value, &word, 4);
            break;
        }
        case PAttribute::PATTRIBUTE_STRING: {
            const unsigned length = m_tokenLength < kPParserMaxStringLength ? m_tokenLength : kPParserMaxStringLength;
            std::memcpy(slot->value, m_token, length);
            static_cast<char*>(slot->value)[length] = '\0';
            break;
        }
        case PAttribute::PATTRIBUTE_FLOAT: {
            float value = 0;
            if (!parseFloat(m_token, value)) return stop(PRESULT_FORMAT_ERROR);
            std::memcpy(slot->value, &value, 4);
            break;
        }
        case PAttribute::PATTRIBUTE_VEC2:
        case PAttribute::PATTRIBUTE_VEC3:
        case PAttribute::PATTRIBUTE_VEC4: {
            const int count = attribute->type - PAttribute::PATTRIBUTE_VEC2 + 2;
            float values[4];
            const char* p = m_token;
            for (int i = 0; i < count; ++i) {
                char* end = nullptr;
                values[i] = std::strtof(p, &end);
                if (end == p) return stop(PRESULT_FORMAT_ERROR);
                p = end;
            }
            while (isSpace(*p)) ++p;
            if (*p) return stop(PRESULT_FORMAT_ERROR);
            std::memcpy(slot->value, values, sizeof(float) * unsigned(count));
            break;
        }
        default:
            return stop(PRESULT_FORMAT_ERROR);
    }
    slot->present = true;
    return true;
}

bool PXMLParser::processTag(bool reportEnds) {
    if (m_status != PRESULT_OK || m_error != PRESULT_OK) return stop(PRESULT_OK);
    if (m_pendingEnd) {
        m_pendingEnd = false;
        if (reportEnds) {
            m_currentElement = &PElement::s_terminator;
            return true;
        }
    }
    m_currentElement = nullptr;
    for (;;) {
        if (m_rootClosed) return false;
        const Token token = nextToken();
        if (m_error != PRESULT_OK) return stop(PRESULT_OK);
        if (token == Token::End) {
            // The root opened and never closed: the file was cut.
            if (m_depth || m_skipDepth || m_scan != Scan::BetweenTags) return stop(PRESULT_BAD_DATA);
            return false;
        }
        switch (m_scan) {
            case Scan::BetweenTags:
                if (token == Token::Word && m_token[0] == '<') {
                    bool report = false;
                    if (!beginTag(reportEnds, report)) return false;
                    if (report) return true;
                } else if (!m_skipDepth) {
                    // Text: the token stays for get.
                    return true;
                }
                break;
            case Scan::InTag:
                if (token == Token::Quoted) return stop(PRESULT_FORMAT_ERROR);
                if (m_token[m_tokenLength - 1] == '>') {
                    const bool empty = m_tokenLength >= 2 && m_token[m_tokenLength - 2] == '/';
                    bool report = false;
                    endTag(empty, reportEnds, report);
                    if (report) return true;
                } else {
                    if (m_token[m_tokenLength - 1] == '=') m_token[--m_tokenLength] = '\0';
                    m_valueAttribute = m_tagElement && m_tokenLength ? findAttribute(m_tagElement, m_token) : nullptr;
                    m_scan = Scan::ReadingValue;
                }
                break;
            case Scan::ReadingValue:
                if (token == Token::Word) {
                    // "name = value": the lone '=' is not the value.
                    if (std::strcmp(m_token, "=") == 0) break;
                    return stop(PRESULT_FORMAT_ERROR);
                }
                if (!storeValue()) return false;
                m_scan = Scan::InTag;
                break;
        }
    }
}

PResult PXMLParser::checkFormat() {
    if (m_status != PRESULT_OK) return m_status;
    // A UTF-8 byte-order mark may lead the declaration.
    if (m_inputLength == 0) m_inputLength = m_stream.get(m_input, sizeof m_input);
    if (m_inputLength >= 3 && m_input[0] == 0xEF && m_input[1] == 0xBB && m_input[2] == 0xBF) m_inputPosition = 3;
    // A declaration cut short is a cut file; anything else is not this form.
    if (!processTag(false) || m_currentElement != &s_xmlElement)
        return m_error != PRESULT_OK ? m_error : PRESULT_FORMAT_ERROR;
    if (!processTag(false) || m_currentElement != &s_fileElement)
        return m_error != PRESULT_OK ? m_error : PRESULT_FORMAT_ERROR;
    return PRESULT_OK;
}

PResult PXMLParser::get(const PDataType* type, void* buffer, unsigned count) {
    if (!type || !buffer) return PRESULT_INVALID_ARGUMENT;
    if (m_error != PRESULT_OK) return m_error;
    m_currentElement = nullptr;
    const std::uint64_t values = std::uint64_t(count) * type->componentCount;
    auto* out = static_cast<unsigned char*>(buffer);
    if (type->kind == 28) {
        // Characters between two quotes; at most `values` of them, the rest
        // of the buffer zeroed.
        if (m_pendingEnd || m_scan != Scan::BetweenTags) {
            fail(PRESULT_FORMAT_ERROR);
            return PRESULT_FORMAT_ERROR;
        }
        int c;
        while ((c = nextChar()) >= 0 && isSpace(c)) {
        }
        if (c != '"') {
            fail(c < 0 ? PRESULT_BAD_DATA : PRESULT_FORMAT_ERROR);
            return PRESULT_FORMAT_ERROR;
        }
        std::uint64_t length = 0;
        while ((c = nextChar()) >= 0 && c != '"') {
            if (length == values) {
                fail(PRESULT_FORMAT_ERROR);
                return PRESULT_FORMAT_ERROR;
            }
            out[length++] = static_cast<unsigned char>(c);
        }
        if (c < 0) {
            fail(PRESULT_BAD_DATA);
            return PRESULT_FORMAT_ERROR;
        }
        std::memset(out + length, 0, std::size_t(values - length));
        return PRESULT_OK;
    }
    if (!valuesPerLine(type->kind)) return PRESULT_INVALID_TYPE;
    const unsigned width = type->componentSize;
    for (std::uint64_t i = 0; i < values; ++i, out += width) {
        bool good = processTag(true) && !m_currentElement;
        if (good) {
            switch (type->kind) {
                case 0: {
                    float value = 0;
                    good = parseFloat(m_token, value);
                    std::memcpy(out, &value, 4);
                    break;
                }
                case 4:
                case 20: {
                    long long value = 0;
                    good = parseInteger(m_token, value);
                    const auto word = std::uint32_t(value);
                    std::memcpy(out, &word, 4);
                    break;
                }
                case 8:
                case 12: {
                    long long value = 0;
                    good = parseInteger(m_token, value);
                    const auto half = std::uint16_t(value);
                    std::memcpy(out, &half, 2);
                    break;
                }
                case 16: {
                    unsigned value = 0;
                    good = parseHex(m_token, value);
                    *out = static_cast<unsigned char>(value);
                    break;
                }
                case 24: {
                    float value = 0;
                    good = parseFloat(m_token, value);
                    const std::uint16_t half = floatToHalf(value);
                    std::memcpy(out, &half, 2);
                    break;
                }
            }
        }
        if (!good) {
            // What was not read is left zero.
            std::memset(out, 0, std::size_t((values - i) * width));
            m_currentElement = nullptr;
            fail(PRESULT_FORMAT_ERROR);
            return PRESULT_FORMAT_ERROR;
        }
    }
    m_currentElement = nullptr;
    return PRESULT_OK;
}

// Writing.

void PXMLParser::write(const char* text, unsigned length) {
    if (length && !m_stream.put(text, length)) m_writeFailed = true;
}

void PXMLParser::write(const char* text) { write(text, unsigned(std::strlen(text))); }

void PXMLParser::finishStartTag() {
    if (!m_startTagOpen) return;
    write(">\n", 2);
    m_startTagOpen = false;
}

PResult PXMLParser::openOutput(int) {
    if (m_status != PRESULT_OK) return m_status;
    m_writeFailed = false;
    m_startTagOpen = false;
    write(kDeclaration, sizeof kDeclaration - 1);
    PResult result = openElement(s_fileElement);
    if (result == PRESULT_OK) result = putString(s_versionAttributeIndex, "1.0.0.0");
    if (result == PRESULT_OK && m_writeFailed) result = PRESULT_FAILED;
    return result;
}

PResult PXMLParser::closeOutput() {
    closeElement(s_fileElement);
    return m_writeFailed ? PRESULT_FAILED : PRESULT_OK;
}

PResult PXMLParser::openElement(const PElement& element) {
    if (!element.getName()) return PRESULT_NOT_FOUND;
    finishStartTag();
    write("<", 1);
    write(element.getName());
    write(" ", 1);
    m_startTagOpen = true;
    return PRESULT_OK;
}

PResult PXMLParser::closeElement() {
    // The empty-element form needs the start tag still open.
    if (!m_startTagOpen) return PRESULT_FORMAT_ERROR;
    write(" />\n", 4);
    m_startTagOpen = false;
    return PRESULT_OK;
}

PResult PXMLParser::closeElement(const PElement& element) {
    if (!element.getName()) return PRESULT_NOT_FOUND;
    finishStartTag();
    write("</", 2);
    write(element.getName());
    write(">\n", 2);
    return PRESULT_OK;
}

PResult PXMLParser::putAttributeFn(int id, PAttribute::PAttributeType kind, const void* value) {
    if (!value) return PRESULT_INVALID_ARGUMENT;
    const PAttribute* attribute = PElement::getAttributeByID(id);
    if (!m_startTagOpen || !attribute) return PRESULT_FORMAT_ERROR;
    char text[1024];
    const char* out = text;
    const auto* floats = static_cast<const float*>(value);
    switch (kind) {
        case PAttribute::PATTRIBUTE_INT:
            std::snprintf(text, sizeof text, "%d", *static_cast<const int*>(value));
            break;
        case PAttribute::PATTRIBUTE_STRING: {
            out = static_cast<const char*>(value);
            const std::size_t length = strnlen(out, kPParserMaxStringLength + 1);
            if (length > kPParserMaxStringLength) return PRESULT_BAD_DATA;
            // The form has no escapes: a quote would end the value early.
            if (std::memchr(out, '"', length)) return PRESULT_FORMAT_ERROR;
            break;
        }
        case PAttribute::PATTRIBUTE_FLOAT:
            std::snprintf(text, sizeof text, "%.9e", double(floats[0]));
            break;
        case PAttribute::PATTRIBUTE_VEC2:
            std::snprintf(text, sizeof text, "%.9e %.9e", double(floats[0]), double(floats[1]));
            break;
        case PAttribute::PATTRIBUTE_VEC3:
            std::snprintf(text, sizeof text, "%.9e %.9e %.9e", double(floats[0]), double(floats[1]),
                          double(floats[2]));
            break;
        case PAttribute::PATTRIBUTE_VEC4:
            std::snprintf(text, sizeof text, "%.9e %.9e %.9e %.9e", double(floats[0]), double(floats[1]),
                          double(floats[2]), double(floats[3]));
            break;
        default:
            return PRESULT_UNSUPPORTED;
    }
    write(attribute->name);
    write("=\"", 2);
    write(out);
    write("\" ", 2);
    return PRESULT_OK;
}

PResult PXMLParser::putAttributeFn(int id, PAttribute::PAttributeType kind, const PLinkProxyBase& link) {
    const PAttribute* attribute = PElement::getAttributeByID(id);
    if (!m_startTagOpen || !attribute) return PRESULT_FORMAT_ERROR;
    if (kind != PAttribute::PATTRIBUTE_LINK) return PRESULT_UNSUPPORTED;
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
    std::size_t length = 0;
    for (const char* part : parts) {
        if (std::strchr(part, '"')) return PRESULT_FORMAT_ERROR;
        length += std::strlen(part);
    }
    if (length > kPParserMaxStringLength) return PRESULT_BAD_DATA;
    write(attribute->name);
    write("=\"", 2);
    for (const char* part : parts) write(part);
    write("\" ", 2);
    return PRESULT_OK;
}

PResult PXMLParser::put(const PDataType* type, const void* data, unsigned count) {
    if (!type || (!data && count)) return PRESULT_INVALID_ARGUMENT;
    const std::uint64_t values = std::uint64_t(count) * type->componentCount;
    const auto* in = static_cast<const unsigned char*>(data);
    if (type->kind == 28) {
        const std::size_t length = values ? strnlen(reinterpret_cast<const char*>(in), std::size_t(values)) : 0;
        if (length && std::memchr(in, '"', length)) return PRESULT_FORMAT_ERROR;
        finishStartTag();
        write("\"", 1);
        write(reinterpret_cast<const char*>(in), unsigned(length));
        write("\"", 1);
        return m_writeFailed ? PRESULT_FAILED : PRESULT_OK;
    }
    const unsigned perLine = valuesPerLine(type->kind);
    if (!perLine) return PRESULT_INVALID_TYPE;
    finishStartTag();
    char out[4096];
    unsigned used = 0;
    const unsigned width = type->componentSize;
    for (std::uint64_t i = 0; i < values; ++i, in += width) {
        if (used > sizeof out - 64) {
            write(out, used);
            used = 0;
        }
        if (i && i % perLine == 0) out[used++] = '\n';
        char* at = out + used;
        const std::size_t room = sizeof out - used;
        int n = 0;
        switch (type->kind) {
            case 0: {
                float value;
                std::memcpy(&value, in, 4);
                n = std::snprintf(at, room, "%.9e ", double(value));
                break;
            }
            case 4:
            case 20: {
                std::int32_t value;
                std::memcpy(&value, in, 4);
                n = std::snprintf(at, room, "%d ", int(value));
                break;
            }
            case 8: {
                std::int16_t value;
                std::memcpy(&value, in, 2);
                n = std::snprintf(at, room, "%d ", int(value));
                break;
            }
            case 12: {
                std::uint16_t value;
                std::memcpy(&value, in, 2);
                n = std::snprintf(at, room, "%d ", int(value));
                break;
            }
            case 16:
                n = std::snprintf(at, room, "%x ", unsigned(*in));
                break;
            case 24: {
                std::uint16_t value;
                std::memcpy(&value, in, 2);
                n = std::snprintf(at, room, "%.9e ", double(halfToFloat(value)));
                break;
            }
        }
        used += unsigned(n);
    }
    write(out, used);
    return m_writeFailed ? PRESULT_FAILED : PRESULT_OK;
}

}  // namespace ZNDX
