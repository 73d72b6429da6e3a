#pragma once
// The emulation's narrow ("multi-byte") encoding, taken from the run-time
// locale's character-set suffix, and conversions into it.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

// The porting layer's own encoding numbers (the command line uses these).
enum VrashEncoding : unsigned int {
    kVrashEncodingUTF8 = 1,
    kVrashEncodingUTF16 = 2,
    kVrashEncodingUTF16BE = 3,
    kVrashEncodingUTF16LE = 4,
    kVrashEncodingUTF32 = 5,
    kVrashEncodingUTF32BE = 6,
    kVrashEncodingUTF32LE = 7,
    kVrashEncodingASCII = 8,
    kVrashEncodingMacRoman = 9,
    kVrashEncodingISOLatin1 = 10,
    kVrashEncodingWindowsLatin1 = 11,
};

// CoreFoundation's encoding for the locale's suffix; Windows Latin 1 when the
// locale name has no suffix, kCFStringEncodingInvalidId for an unknown one.
CFStringEncoding GetVrashMultiByteEncodingCF();
// The same choice in the porting layer's numbers (11 when unknown).
unsigned int GetVrashMultiByteEncoding();
CFStringEncoding GetCFEncodingForVrashEncoding(unsigned int encoding);

// Appends `count` UTF-16 units in the encoding; unconvertible characters
// become '?'. An invalid encoding appends nothing.
void AppendInEncoding(std::string& out, const char16_t* units, std::size_t count, CFStringEncoding encoding);

// Bytes of the character that starts `bytes` (`count` bytes left) in the
// encoding: a double-byte code page's trail byte may equal '\\' or '/', so
// narrow text is searched and cut a character at a time. A byte that begins
// no whole character counts as one.
std::size_t MultiByteCharacterLength(const char* bytes, std::size_t count, CFStringEncoding encoding);
// The longest start of `bytes`, at most `limit` bytes, that ends between
// two characters.
std::size_t MultiByteCutLength(const char* bytes, std::size_t count, std::size_t limit, CFStringEncoding encoding);

// Narrow text of the "A" functions (object names, paths) decoded with the
// multi-byte encoding; null gives an empty string.
CString DecodeVrashMultiByte(const char* text);

// The message text FormatMessageA writes.
CString _FormatMessageCore(DWORD flags, const void* source, DWORD messageId, va_list* arguments);

}  // namespace Tovrash
