#pragma once
// Helpers behind CString's printf-style formatting (CString::VFormat, the
// Format overloads and CString::VFormatMessage, defined in CStringFormatter.cpp).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace CStringFormatter {

// "%S" (a two-byte Windows string) is something vsnprintf cannot print, so the
// template is rewritten to print the pointer behind this marker instead, and
// the result is patched afterwards.
inline constexpr std::string_view kWrapperString = "OSKEL_WSTR||";
inline constexpr std::string_view kWideStringReplacement = "OSKEL_WSTR||%018p%";
inline constexpr std::string_view kNullPointerString = "(null)";
// Characters "%018p" prints for a pointer on LP64: "0x" and 16 digits.
inline constexpr std::size_t kPointerTextLength = 18;

struct TemplateScan {
    // Where kWideStringReplacement was inserted, in the rewritten template.
    std::vector<std::size_t> wideMarkers;
    // The '%' of a conversion the template ends inside, or npos.
    std::size_t unfinishedConversion = std::string::npos;
};

// Inserts kWideStringReplacement in front of every "%S" conversion of the
// UTF-8 template. Stops at the end of the text, also inside a conversion.
TemplateScan MarkWideConversions(std::string& utf8Template);

// Positions of every occurrence of kWrapperString in the text, ignoring case.
// Occurrences cannot overlap: the marker has no border.
std::vector<std::size_t> FindWrapperStrings(std::string_view text);

// Rewrites Windows message-insert syntax ("%1", "%1!d!", "%n", "%%") into
// printf syntax.
std::u16string RewriteMessageInserts(std::u16string_view text);

// Size in bytes of the shared output buffer kept between calls (0: none).
// For tests and diagnostics.
long GetSharedBufferSize();

} // namespace CStringFormatter
