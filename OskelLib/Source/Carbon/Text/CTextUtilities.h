#pragma once
// Text conversions that stand beside CString: escaping for XML, URLs and
// shell commands, file-name wildcards, lists, Windows printf templates and
// font metrics.

#include <string>
#include <vector>

#include "Carbon/Text/CString.h"

class CFile;

class CTextUtilities {
public:
    // '"', '&', '\'', '<' and '>' as XML entities; everything else unchanged.
    static CString XMLEncodeString(CString const& text);
    // The same over UTF-8 bytes (other bytes pass unchanged).
    static std::string XMLEncodeUTF8(std::string const& text);

    // Percent-encodes the UTF-8 bytes; letters, digits, "-._~" and `keep`
    // (when not zero) stay as they are.
    static CString URLEncodeString(CString const& text, char keep);

    // Whole-text match where only '*' is special (any run of units). An empty
    // pattern matches nothing.
    static bool MatchPattern(CString const& pattern, CString const& text, bool caseSensitive);

    // Pieces between one-character separators (found ignoring case); a
    // trailing separator adds no empty piece, an empty text gives none.
    static std::vector<CString> SplitString(CString const& text, CString const& separator);
    static CString ConcatenateList(std::vector<CString> const& items, CString const& separator);

    // wcsncmp over at most n characters, wcscmp when n is 0.
    static int Compare4ByteStrings(unsigned int const* first, unsigned int const* second, unsigned long n);

    static unsigned int GetDefaultTextEncoding();

    // Rewrites a Windows printf template in place into one the CString
    // formatter understands ("%S" = two-byte string there).
    static void ConvertFromMSFormatString(CString& format, bool wide);

    // One shell word: outside text never becomes shell syntax.
    static CString GetEscapedString(CString const& text);

    // x-height, ascender, descender (negative) and leading in points; false
    // and all four 0 when no font has that name.
    static bool GetBasicFontMetrics(CString fontName, float size, float& xHeight, float& ascender,
                                    float& descender, float& leading);

    // Kept only; nothing reads it yet. A null pointer is ignored.
    static void SetGameStringsOverrideFile(CFile* file);
    static CFile* GetGameStringsOverrideFile();
};
