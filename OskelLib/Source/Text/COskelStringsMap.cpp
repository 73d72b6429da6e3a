#include "Text/COskelStringsMap.h"

#include <regex.h>

#include <cstdint>
#include <string>

#include "Carbon/Files/CFile.h"
#include "Carbon/Files/CFileUtilities.h"
#include "Dizi/NData.h"

namespace {

// "key" = "text";  -- the text runs to the last quotation mark that only
// blanks, a semicolon and blanks follow; one entry per line at most.
const regex_t* EntryExpression() {
    static regex_t expression;
    static const bool compiled =
        regcomp(&expression, "\"\\([^\"]*\\)\"[ \t]*=[ \t]*\"\\(.*\\)\"[ \t]*;[ \t]*$", REG_NEWLINE) == 0;
    return compiled ? &expression : nullptr;
}

std::string Unescape(const char* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < length) {
            c = text[++i];
            if (c == 'n') {
                c = '\n';
            } else if (c == 't') {
                c = '\t';
            }
        }
        out += c;
    }
    return out;
}

void AppendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::string FromUTF16(const unsigned char* bytes, std::size_t length, bool bigEndian) {
    std::string out;
    out.reserve(length);
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
    };
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < length) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        AppendUTF8(out, code);
    }
    return out;
}

bool IsValidUTF8(const unsigned char* p, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= length) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && (code < 0x800 || (code >= 0xD800 && code < 0xE000))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string COskelStringsMap::DecodeText(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return std::string(reinterpret_cast<const char*>(bytes) + 3, length - 3);
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return FromUTF16(bytes + 2, length - 2, false);
    if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return FromUTF16(bytes + 2, length - 2, true);
    if (IsValidUTF8(bytes, length)) return std::string(reinterpret_cast<const char*>(bytes), length);
    if (length >= 2 && length % 2 == 0 && (bytes[0] == 0 || bytes[1] == 0))
        return FromUTF16(bytes, length, bytes[0] == 0);
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) AppendUTF8(out, bytes[i]);
    return out;
}

void COskelStringsMap::ParseText(std::string_view text) {
    const regex_t* expression = EntryExpression();
    if (expression == nullptr) return;
    const std::string copy(text);  // regexec wants a terminated text
    regoff_t start = 0;
    const auto end = static_cast<regoff_t>(copy.size());
    while (start < end) {
        regmatch_t match[3];
        match[0].rm_so = start;
        match[0].rm_eo = end;
        // REG_STARTEND: no strlen per search, and embedded zeros are text.
        if (regexec(expression, copy.c_str(), 3, match, REG_STARTEND) != 0) break;
        NString key(std::string_view(copy.data() + match[1].rm_so, match[1].rm_eo - match[1].rm_so));
        mEntries[key] = NString(Unescape(copy.data() + match[2].rm_so, match[2].rm_eo - match[2].rm_so));
        start = match[0].rm_eo > start ? match[0].rm_eo : start + 1;
    }
}

void COskelStringsMap::ParseData(const void* bytes, std::size_t length) { ParseText(DecodeText(bytes, length)); }

bool COskelStringsMap::ParseFile(const CFile& file) {
    if (!file.IsSpecified() || !file.FileExists()) return false;
    CFile reader(file);
    NData bytes;
    if (CFileUtilities::ReadData(reader, bytes) != 0) return false;
    ParseData(bytes.GetData(), bytes.GetSize());
    return true;
}

bool COskelStringsMap::ParsePath(const NString& path) {
    return ParseFile(CFile(CString(path.GetUTF8(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle));
}

const NString* COskelStringsMap::Find(const NString& key) const {
    auto found = mEntries.find(key);
    return found == mEntries.end() ? nullptr : &found->second;
}
