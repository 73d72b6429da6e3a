#include "Carbon/Text/CTextUtilities.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "CoreFoundation/CFString.h"
#include "NSWrappers.h"

namespace {

std::u16string Units(CString const& text) {
    long const count = text.GetUTF16CodeUnitCount();
    if (count <= 0) {
        return {};
    }
    return std::u16string(text.GetUTF16(), static_cast<size_t>(count));
}

CString FromUnits(std::u16string const& units) {
    return CString(units.data(), static_cast<long>(units.size()));
}

bool IsAsciiAlnum(char16_t u) {
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::atomic<CFile*> gGameStringsOverrideFile{nullptr};

} // namespace

CString CTextUtilities::XMLEncodeString(CString const& text) {
    std::u16string const in = Units(text);
    std::u16string out;
    out.reserve(in.size());
    for (char16_t u : in) {
        switch (u) {
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\'': out += u"&apos;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        default: out += u; break;
        }
    }
    return FromUnits(out);
}

std::string CTextUtilities::XMLEncodeUTF8(std::string const& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

CString CTextUtilities::URLEncodeString(CString const& text, char keep) {
    long const size = text.GetSizeForEncoding(kCFStringEncodingUTF8);
    if (size <= 0) {
        return CString();
    }
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.GetUTF8());
    static char const kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(static_cast<size_t>(size) * 3 + 1);
    for (long i = 0; i < size; ++i) {
        unsigned char const b = bytes[i];
        bool const plain = (b < 0x80 && IsAsciiAlnum(b)) || b == '-' || b == '.' || b == '_' || b == '~' ||
                           (keep != 0 && b == static_cast<unsigned char>(keep));
        if (plain) {
            out += static_cast<char>(b);
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return CString(out.data(), static_cast<long>(out.size()), kCFStringEncodingUTF8);
}

bool CTextUtilities::MatchPattern(CString const& pattern, CString const& text, bool caseSensitive) {
    std::u16string const p = Units(caseSensitive ? pattern : pattern.GetLower());
    std::u16string const t = Units(caseSensitive ? text : text.GetLower());
    if (p.empty()) {
        return false;
    }
    // Greedy walk that backs up only to the latest '*': the same answers as
    // trying every split at every star, without the exponential cost of
    // patterns with many stars.
    size_t i = 0;
    size_t j = 0;
    size_t star = std::u16string::npos;
    size_t mark = 0;
    while (j < t.size()) {
        if (i < p.size() && p[i] == u'*') {
            star = i++;
            mark = j;
        } else if (i < p.size() && p[i] == t[j]) {
            ++i;
            ++j;
        } else if (star != std::u16string::npos) {
            i = star + 1;
            j = ++mark;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == u'*') {
        ++i;
    }
    return i == p.size();
}

std::vector<CString> CTextUtilities::SplitString(CString const& text, CString const& separator) {
    std::vector<CString> pieces;
    CString rest(text);
    while (!rest.IsEmpty()) {
        long const at = rest.Find(separator, 0);
        CString piece = at < 0 ? rest : rest.Left(at);
        long const used = piece.GetUTF16CodeUnitCount() + 1;
        pieces.push_back(std::move(piece));
        rest.TrimLeftCount(used);
    }
    return pieces;
}

CString CTextUtilities::ConcatenateList(std::vector<CString> const& items, CString const& separator) {
    CString result;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            result.Append(separator);
        }
        result.Append(items[i]);
    }
    return result;
}

int CTextUtilities::Compare4ByteStrings(unsigned int const* first, unsigned int const* second, unsigned long n) {
    static_assert(sizeof(wchar_t) == sizeof(unsigned int), "four-byte wchar_t expected");
    auto const* a = reinterpret_cast<wchar_t const*>(first);
    auto const* b = reinterpret_cast<wchar_t const*>(second);
    return n == 0 ? std::wcscmp(a, b) : std::wcsncmp(a, b, n);
}

unsigned int CTextUtilities::GetDefaultTextEncoding() {
    return kCFStringEncodingMacRoman;
}

void CTextUtilities::ConvertFromMSFormatString(CString& format, bool wide) {
    static CString const* const sI32 = new CString("I32", -2);
    static CString const* const sI64 = new CString("I64", -2);
    static CString const* const sEmpty = new CString();
    static CString const* const sLl = new CString("ll", -2);

    format.ReplaceAll(*sI32, *sEmpty, false);
    format.ReplaceAll(*sI64, *sLl, false);

    enum class Modifier { None, Short, Long };
    std::u16string t = Units(format);
    bool open = false;
    Modifier modifier = Modifier::None;
    size_t modifierAt = 0;
    bool changed = false;

    for (size_t i = 0; i < t.size(); ++i) {
        char16_t const unit = t[i];
        if (!open) {
            if (unit == u'%') {
                open = true;
                modifier = Modifier::None;
            }
            continue;
        }
        // Narrow templates keep the plain conversions: only sized ones swap.
        bool const swap = wide || modifier != Modifier::None;
        switch (unit) {
        case u'%':
            break;
        case u's':
            if (swap && modifier == Modifier::None) {
                t[i] = u'S';
                changed = true;
            } else if (swap && modifier == Modifier::Long) {
                // "ls" and "ws" shrink to "S"; scanning goes on behind it.
                t.erase(modifierAt, 1);
                --i;
                t[i] = u'S';
                changed = true;
            }
            break;
        case u'S':
            if (swap && modifier != Modifier::Long) {
                t[i] = u's';
                changed = true;
            }
            break;
        case u'c':
            if (swap && modifier != Modifier::Short) {
                t[i] = u'C';
                changed = true;
            }
            break;
        case u'C':
            if (swap && modifier != Modifier::Long) {
                t[i] = u'c';
                changed = true;
            }
            break;
        case u'h':
            modifier = Modifier::Short;
            modifierAt = i;
            break;
        case u'l':
        case u'w':
            modifier = Modifier::Long;
            modifierAt = i;
            break;
        case u'I':
            if (i + 1 < t.size()) {
                char16_t const next = t[i + 1];
                if (next == u'X' || next == u'o' || next == u'u' || next == u'x') {
                    t[i] = u'z';
                    changed = true;
                } else if (next == u'd' || next == u'i') {
                    t[i] = u't';
                    changed = true;
                } else if (next == u'f') {
                    t[i] = u'L';
                    changed = true;
                }
            }
            break;
        default:
            break;
        }
        // Judged by the unit as it was before the rewrite.
        switch (unit) {
        case u'%':
        case u'A': case u'C': case u'E': case u'G': case u'S': case u'X':
        case u'a': case u'c': case u'd': case u'e': case u'f': case u'g':
        case u'i': case u'n': case u'o': case u'p': case u's': case u'u': case u'x':
            open = false;
            modifier = Modifier::None;
            break;
        default:
            break;
        }
    }
    if (changed) {
        format = FromUnits(t);
    }
}

CString CTextUtilities::GetEscapedString(CString const& text) {
    std::u16string const in = Units(text);
    std::u16string out;
    out.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t const u = in[i];
        if (IsAsciiAlnum(u) || u == u'.' || u == u'/') {
            out += u;
        } else if (u == u'\n') {
            // A backslash before a line break is a line continuation that the
            // shell deletes; quoted, the break stays part of the word.
            out += u"'\n'";
        } else {
            out += u'\\';
            out += u;
            if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
                out += in[++i];
            }
        }
    }
    return FromUnits(out);
}

bool CTextUtilities::GetBasicFontMetrics(CString fontName, float size, float& xHeight, float& ascender,
                                         float& descender, float& leading) {
    FWFontMetric metric{};
    if (!FWGetNSFontMetrics(fontName.GetCFString(), size, &metric)) {
        xHeight = ascender = descender = leading = 0.0f;
        return false;
    }
    xHeight = static_cast<float>(metric.xHeight);
    ascender = static_cast<float>(metric.ascender);
    descender = static_cast<float>(metric.descender);
    leading = static_cast<float>(metric.leading);
    return true;
}

void CTextUtilities::SetGameStringsOverrideFile(CFile* file) {
    if (file != nullptr) {
        gGameStringsOverrideFile.store(file);
    }
}

CFile* CTextUtilities::GetGameStringsOverrideFile() {
    return gGameStringsOverrideFile.load();
}
