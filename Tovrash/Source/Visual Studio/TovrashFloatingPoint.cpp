// Locale names, floating-point control in the Windows run-time's bit layout
// (over the real x87 control word and SSE MXCSR), cpuid and float classes.

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Carbon/Text/CString.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/CRT.h"

namespace Tovrash {
namespace {

// ---- locale names ----

struct LocaleRow {
    const char* windows;
    const char* posix;
};

constexpr LocaleRow kLocaleTable[] = {
    {"cht", "zh_TW.Big5"},        {"chs", "zh_CN.GBK"},         {"csy", "cs_CZ.ISO8859-2"},
    {"dan", "da_DK.ISO8859-15"},  {"nld", "nl_NL.ISO8859-15"},  {"nlb", "nl_BE.ISO8859-15"},
    {"enu", "en_US.ISO8859-15"},  {"eng", "en_GB.ISO8859-15"},  {"ena", "en_AU.ISO8859-15"},
    {"enc", "en_CA.ISO8859-15"},  {"enz", "en_NZ.ISO8859-15"},  {"eni", "en_GB.ISO8859-15"},
    {"fin", "fi_FI.ISO8859-15"},  {"fra", "fr_FR.ISO8859-15"},  {"frb", "fr_BE.ISO8859-15"},
    {"frc", "fr_CA.ISO8859-15"},  {"frs", "fr_CH.ISO8859-15"},  {"deu", "de_DE.ISO8859-15"},
    {"des", "de_CH.ISO8859-15"},  {"dea", "de_AT.ISO8859-15"},  {"ell", "el_GR.ISO8859-7"},
    {"hun", "hu_HU.ISO8859-2"},   {"isl", "is_IS.ISO8859-15"},  {"ita", "it_IT.ISO8859-15"},
    {"its", "it_CH.ISO8859-15"},  {"jpn", "ja_JP.SJIS"},        {"kor", "ko_KR.CP949"},
    {"nor", "no_NO.ISO8859-15"},  {"non", "no_NO.ISO8859-15"},  {"plk", "pl_PK.ISO8859-2"},
    {"ptg", "pt_PT.ISO8859-15"},  {"ptb", "pt_BR.ISO8859-1"},   {"rus", "ru_RU.CP1251"},
    {"sky", "sk_SK.ISO8859-2"},   {"esn", "es_ES.ISO8859-15"},  {"esm", "es_ES.ISO8859-15"},
    {"esp", "es_ES.ISO8859-15"},  {"sve", "sv_SE.ISO8859-15"},  {"trk", "tr_TR.ISO8859-9"},
};

// Only the exact table names translate ("DEU" passes unchanged).
const char* TranslateLocaleName(const char* locale) {
    CFStringEncoding encoding = GetVrashMultiByteEncodingCF();
    if (encoding == kCFStringEncodingInvalidId) encoding = kCFStringEncodingUTF8;
    CString name(locale, -2, encoding);
    if (name.GetUTF16CodeUnitCount() != 3) return locale;
    const char* utf8 = name.GetUTF8();
    for (const LocaleRow& row : kLocaleTable) {
        if (std::strcmp(row.windows, utf8) == 0) return row.posix;
    }
    return locale;
}

// ---- floating-point control ----

std::uint16_t ReadX87() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void WriteX87(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

std::uint32_t ReadSSE() {
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}

void WriteSSE(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

// Exception-mask bits in the abstract order invalid, denormal, zero-divide,
// overflow, underflow, inexact; the hardware keeps them in that order too.
constexpr unsigned int kAbstractMasks[6] = {_EM_INVALID, _EM_DENORMAL, _EM_ZERODIVIDE,
                                            _EM_OVERFLOW, _EM_UNDERFLOW, _EM_INEXACT};

unsigned int MasksFromHardware(std::uint32_t bits) {
    unsigned int value = 0;
    for (int i = 0; i < 6; ++i) {
        if (bits & (1u << i)) value |= kAbstractMasks[i];
    }
    return value;
}

std::uint32_t MasksToHardware(unsigned int value) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 6; ++i) {
        if (value & kAbstractMasks[i]) bits |= 1u << i;
    }
    return bits;
}

unsigned int AbstractFromX87(std::uint16_t word) {
    unsigned int value = MasksFromHardware(word & 0x3F);
    value |= ((word >> 10) & 3u) << 8;
    switch ((word >> 8) & 3u) {
    case 0: value |= _PC_24; break;
    case 2: value |= _PC_53; break;
    default: value |= _PC_64; break;  // 3, and the reserved 1
    }
    if (word & 0x1000) value |= _IC_AFFINE;
    return value;
}

std::uint16_t X87FromAbstract(unsigned int value) {
    std::uint32_t word = MasksToHardware(value) | 0x40;
    word |= ((value >> 8) & 3u) << 10;
    switch (value & _MCW_PC) {
    case _PC_24: break;
    case _PC_53: word |= 2u << 8; break;
    default: word |= 3u << 8; break;
    }
    if (value & _IC_AFFINE) word |= 0x1000;
    return static_cast<std::uint16_t>(word);
}

unsigned int AbstractFromSSE(std::uint32_t mxcsr) {
    unsigned int value = MasksFromHardware((mxcsr >> 7) & 0x3F);
    value |= ((mxcsr >> 13) & 3u) << 8;
    const bool daz = mxcsr & 0x40;
    const bool ftz = mxcsr & 0x8000;
    if (daz && ftz) value |= _DN_FLUSH;
    else if (daz) value |= _DN_FLUSH_OPERANDS_SAVE_RESULTS;
    else if (ftz) value |= _DN_SAVE_OPERANDS_FLUSH_RESULTS;
    return value;
}

std::uint32_t SSEFromAbstract(unsigned int value) {
    std::uint32_t mxcsr = MasksToHardware(value) << 7;
    mxcsr |= ((value >> 8) & 3u) << 13;
    switch (value & _MCW_DN) {
    case _DN_FLUSH: mxcsr |= 0x40 | 0x8000; break;
    case _DN_FLUSH_OPERANDS_SAVE_RESULTS: mxcsr |= 0x40; break;
    case _DN_SAVE_OPERANDS_FLUSH_RESULTS: mxcsr |= 0x8000; break;
    default: break;
    }
    return mxcsr;
}

}  // namespace

char* tovrash_setlocale(int category, const char* locale) {
    if (locale) locale = TranslateLocaleName(locale);
    return std::setlocale(category, locale);
}

int __control87_2(unsigned int newValue, unsigned int mask, unsigned int* x87Result, unsigned int* sseResult) {
    if (x87Result) {
        unsigned int current = AbstractFromX87(ReadX87());
        if (mask != 0 && current != 0) WriteX87(X87FromAbstract((current & ~mask) | (newValue & mask)));
        *x87Result = AbstractFromX87(ReadX87());
    }
    if (sseResult) {
        unsigned int current = AbstractFromSSE(ReadSSE());
        if (mask != 0 && current != 0) WriteSSE(SSEFromAbstract((current & ~mask) | (newValue & mask)));
        *sseResult = AbstractFromSSE(ReadSSE());
    }
    return 1;
}

unsigned int _controlfp(unsigned int newValue, unsigned int mask) {
    unsigned int x87 = 0;
    unsigned int sse = 0;
    __control87_2(newValue, mask & ~_EM_DENORMAL, &x87, &sse);
    return x87;
}

void __cpuid(int registers[4], int leaf) {
    std::uint32_t a, b, c, d;
    asm volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(0));
    registers[0] = static_cast<int>(a);
    registers[1] = static_cast<int>(b);
    registers[2] = static_cast<int>(c);
    registers[3] = static_cast<int>(d);
}

short _FDtest(float* value) {
    if (!value) return 0;
    switch (std::fpclassify(*value)) {
    case FP_NAN: return 2;
    case FP_INFINITE: return 1;
    case FP_NORMAL: return -1;
    case FP_SUBNORMAL: return -2;
    default: return 0;
    }
}

}  // namespace Tovrash
