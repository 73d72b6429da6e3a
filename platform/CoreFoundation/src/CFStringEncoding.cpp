// Encoding conversions: Unicode forms, ASCII, Latin-1 and the non-lossy ASCII
// escape form by hand; 8-bit character sets through tables built once from
// glibc's iconv; multi-byte character sets through iconv directly.

#include "CFInternal.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

enum class Kind { UTF8, UTF16, UTF16BE, UTF16LE, UTF32, UTF32BE, UTF32LE, ASCII, Latin1, NonLossy, Table, Iconv };

struct Entry {
    CFStringEncoding encoding;
    Kind kind;
    const char* iana;       // name handed out by CFStringConvertEncodingToIANACharSetName
    const char* iconvName;  // glibc name (Table and Iconv kinds)
    UInt32 codepage;        // Windows code page, 0 when none
    const char* display;
};

constexpr Entry kEntries[] = {
    // Most used first: the look-up is a linear scan.
    {kCFStringEncodingUTF8, Kind::UTF8, "utf-8", nullptr, 65001, "Unicode (UTF-8)"},
    {kCFStringEncodingUTF16, Kind::UTF16, "utf-16", nullptr, 0, "Unicode (UTF-16)"},
    {kCFStringEncodingUTF16BE, Kind::UTF16BE, "utf-16be", nullptr, 1201, "Unicode (UTF-16BE)"},
    {kCFStringEncodingUTF16LE, Kind::UTF16LE, "utf-16le", nullptr, 1200, "Unicode (UTF-16LE)"},
    {kCFStringEncodingUTF32, Kind::UTF32, "utf-32", nullptr, 0, "Unicode (UTF-32)"},
    {kCFStringEncodingUTF32BE, Kind::UTF32BE, "utf-32be", nullptr, 12001, "Unicode (UTF-32BE)"},
    {kCFStringEncodingUTF32LE, Kind::UTF32LE, "utf-32le", nullptr, 12000, "Unicode (UTF-32LE)"},
    {kCFStringEncodingMacRoman, Kind::Table, "macintosh", "MACINTOSH", 10000, "Western (Mac OS Roman)"},
    {kCFStringEncodingMacCyrillic, Kind::Table, "x-mac-cyrillic", "MAC-CYRILLIC", 10007, "Cyrillic (Mac OS)"},
    {kCFStringEncodingMacCentralEurRoman, Kind::Table, "x-mac-centraleurroman", "MAC-CENTRALEUROPE", 10029,
     "Central European (Mac OS)"},
    {kCFStringEncodingMacIcelandic, Kind::Table, "x-mac-icelandic", "MAC-IS", 10079, "Icelandic (Mac OS)"},
    {kCFStringEncodingMacUkrainian, Kind::Table, "x-mac-ukrainian", "MAC-UK", 10017, "Ukrainian (Mac OS)"},

    {kCFStringEncodingWindowsLatin1, Kind::Table, "windows-1252", "CP1252", 1252, "Western (Windows Latin 1)"},
    {kCFStringEncodingWindowsLatin2, Kind::Table, "windows-1250", "CP1250", 1250, "Central European (Windows Latin 2)"},
    {kCFStringEncodingWindowsCyrillic, Kind::Table, "windows-1251", "CP1251", 1251, "Cyrillic (Windows)"},
    {kCFStringEncodingWindowsGreek, Kind::Table, "windows-1253", "CP1253", 1253, "Greek (Windows)"},
    {kCFStringEncodingWindowsLatin5, Kind::Table, "windows-1254", "CP1254", 1254, "Turkish (Windows Latin 5)"},
    {kCFStringEncodingWindowsHebrew, Kind::Table, "windows-1255", "CP1255", 1255, "Hebrew (Windows)"},
    {kCFStringEncodingWindowsArabic, Kind::Table, "windows-1256", "CP1256", 1256, "Arabic (Windows)"},
    {kCFStringEncodingWindowsBalticRim, Kind::Table, "windows-1257", "CP1257", 1257, "Baltic (Windows)"},
    {kCFStringEncodingWindowsVietnamese, Kind::Iconv, "windows-1258", "CP1258", 1258, "Vietnamese (Windows)"},

    {kCFStringEncodingISOLatin1, Kind::Latin1, "iso-8859-1", nullptr, 28591, "Western (ISO Latin 1)"},
    {kCFStringEncodingISOLatin2, Kind::Table, "iso-8859-2", "ISO-8859-2", 28592, "Central European (ISO Latin 2)"},
    {kCFStringEncodingISOLatin3, Kind::Table, "iso-8859-3", "ISO-8859-3", 28593, "Western (ISO Latin 3)"},
    {kCFStringEncodingISOLatin4, Kind::Table, "iso-8859-4", "ISO-8859-4", 28594, "Central European (ISO Latin 4)"},
    {kCFStringEncodingISOLatinCyrillic, Kind::Table, "iso-8859-5", "ISO-8859-5", 28595, "Cyrillic (ISO 8859-5)"},
    {kCFStringEncodingISOLatinArabic, Kind::Table, "iso-8859-6", "ISO-8859-6", 28596, "Arabic (ISO 8859-6)"},
    {kCFStringEncodingISOLatinGreek, Kind::Table, "iso-8859-7", "ISO-8859-7", 28597, "Greek (ISO 8859-7)"},
    {kCFStringEncodingISOLatinHebrew, Kind::Table, "iso-8859-8", "ISO-8859-8", 28598, "Hebrew (ISO 8859-8)"},
    {kCFStringEncodingISOLatin5, Kind::Table, "iso-8859-9", "ISO-8859-9", 28599, "Turkish (ISO Latin 5)"},
    {kCFStringEncodingISOLatin6, Kind::Table, "iso-8859-10", "ISO-8859-10", 0, "Nordic (ISO Latin 6)"},
    {kCFStringEncodingISOLatinThai, Kind::Table, "iso-8859-11", "ISO-8859-11", 0, "Thai (ISO 8859-11)"},
    {kCFStringEncodingISOLatin7, Kind::Table, "iso-8859-13", "ISO-8859-13", 28603, "Baltic (ISO Latin 7)"},
    {kCFStringEncodingISOLatin8, Kind::Table, "iso-8859-14", "ISO-8859-14", 0, "Celtic (ISO Latin 8)"},
    {kCFStringEncodingISOLatin9, Kind::Table, "iso-8859-15", "ISO-8859-15", 28605, "Western (ISO Latin 9)"},
    {kCFStringEncodingISOLatin10, Kind::Table, "iso-8859-16", "ISO-8859-16", 0, "Romanian (ISO Latin 10)"},

    {kCFStringEncodingDOSLatinUS, Kind::Table, "cp437", "CP437", 437, "Latin-US (DOS)"},
    {kCFStringEncodingDOSLatin1, Kind::Table, "cp850", "CP850", 850, "Western (DOS Latin 1)"},
    {kCFStringEncodingDOSLatin2, Kind::Table, "cp852", "CP852", 852, "Central European (DOS Latin 2)"},
    {kCFStringEncodingDOSCyrillic, Kind::Table, "cp855", "CP855", 855, "Cyrillic (DOS)"},
    {kCFStringEncodingDOSTurkish, Kind::Table, "cp857", "CP857", 857, "Turkish (DOS)"},
    {kCFStringEncodingDOSPortuguese, Kind::Table, "cp860", "CP860", 860, "Portuguese (DOS)"},
    {kCFStringEncodingDOSIcelandic, Kind::Table, "cp861", "CP861", 861, "Icelandic (DOS)"},
    {kCFStringEncodingDOSHebrew, Kind::Table, "cp862", "CP862", 862, "Hebrew (DOS)"},
    {kCFStringEncodingDOSCanadianFrench, Kind::Table, "cp863", "CP863", 863, "Canadian French (DOS)"},
    {kCFStringEncodingDOSArabic, Kind::Table, "cp864", "CP864", 864, "Arabic (DOS)"},
    {kCFStringEncodingDOSNordic, Kind::Table, "cp865", "CP865", 865, "Nordic (DOS)"},
    {kCFStringEncodingDOSRussian, Kind::Table, "cp866", "CP866", 866, "Russian (DOS)"},
    {kCFStringEncodingDOSGreek2, Kind::Table, "cp869", "CP869", 869, "Greek (DOS Greek 2)"},
    {kCFStringEncodingDOSThai, Kind::Table, "windows-874", "CP874", 874, "Thai (Windows, DOS)"},
    {kCFStringEncodingDOSJapanese, Kind::Iconv, "cp932", "CP932", 932, "Japanese (Windows, DOS)"},
    {kCFStringEncodingDOSChineseSimplif, Kind::Iconv, "cp936", "CP936", 936, "Simplified Chinese (Windows, DOS)"},
    {kCFStringEncodingDOSKorean, Kind::Iconv, "cp949", "CP949", 949, "Korean (Windows, DOS)"},
    {kCFStringEncodingDOSChineseTrad, Kind::Iconv, "cp950", "CP950", 950, "Traditional Chinese (Windows, DOS)"},

    {kCFStringEncodingASCII, Kind::ASCII, "us-ascii", nullptr, 20127, "Western (ASCII)"},
    {kCFStringEncodingNonLossyASCII, Kind::NonLossy, nullptr, nullptr, 0, "Non-lossy ASCII"},
    {kCFStringEncodingGBK_95, Kind::Iconv, "gbk", "GBK", 0, "Simplified Chinese (GBK)"},
    {kCFStringEncodingGB_18030_2000, Kind::Iconv, "gb18030", "GB18030", 54936, "Simplified Chinese (GB 18030)"},
    {kCFStringEncodingISO_2022_JP, Kind::Iconv, "iso-2022-jp", "ISO-2022-JP", 50220, "Japanese (ISO 2022-JP)"},
    {kCFStringEncodingISO_2022_CN, Kind::Iconv, "iso-2022-cn", "ISO-2022-CN", 50227, "Chinese (ISO 2022-CN)"},
    {kCFStringEncodingISO_2022_KR, Kind::Iconv, "iso-2022-kr", "ISO-2022-KR", 50225, "Korean (ISO 2022-KR)"},
    {kCFStringEncodingEUC_JP, Kind::Iconv, "euc-jp", "EUC-JP", 51932, "Japanese (EUC)"},
    {kCFStringEncodingEUC_CN, Kind::Iconv, "gb2312", "EUC-CN", 51936, "Simplified Chinese (GB 2312)"},
    {kCFStringEncodingEUC_KR, Kind::Iconv, "euc-kr", "EUC-KR", 51949, "Korean (EUC)"},
    {kCFStringEncodingShiftJIS, Kind::Iconv, "shift_jis", "SHIFT_JIS", 0, "Japanese (Shift JIS)"},
    {kCFStringEncodingKOI8_R, Kind::Table, "koi8-r", "KOI8-R", 20866, "Cyrillic (KOI8-R)"},
    {kCFStringEncodingKOI8_U, Kind::Table, "koi8-u", "KOI8-U", 21866, "Ukrainian (KOI8-U)"},
    {kCFStringEncodingBig5, Kind::Iconv, "big5", "BIG5", 0, "Traditional Chinese (Big 5)"},
    {kCFStringEncodingBig5_HKSCS_1999, Kind::Iconv, "big5-hkscs", "BIG5-HKSCS", 0,
     "Traditional Chinese (Big 5 HKSCS)"},

};

constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

const Entry* FindEntry(CFStringEncoding encoding) {
    for (const Entry& e : kEntries) {
        if (e.encoding == encoding) return &e;
    }
    return nullptr;
}

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// ---- 8-bit tables ---------------------------------------------------------

struct ByteTable {
    bool available = false;
    bool asciiIdentity = false; // bytes 0-127 are ASCII
    UniChar decode[256] = {};
    bool valid[256] = {};
    struct Pair {
        UniChar unit;
        UInt8 byte;
    };
    std::vector<Pair> encode; // sorted by unit

    int Encode(UniChar u) const {
        auto it = std::lower_bound(encode.begin(), encode.end(), u,
                                   [](const Pair& p, UniChar v) { return p.unit < v; });
        return it != encode.end() && it->unit == u ? it->byte : -1;
    }
};

ByteTable gTables[kEntryCount];
std::once_flag gTableOnce[kEntryCount];

void BuildTable(const Entry& entry, ByteTable& table) {
    iconv_t cd = iconv_open(kHostLittleEndian ? "UTF-16LE" : "UTF-16BE", entry.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        UniChar out[4];
        char* inp = &in;
        size_t inLeft = 1;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        if (r != static_cast<size_t>(-1) && inLeft == 0 && sizeof out - outLeft == 2) {
            table.decode[b] = out[0];
            table.valid[b] = true;
        }
    }
    iconv_close(cd);
    if (entry.encoding == kCFStringEncodingMacRoman) {
        // Apple's own mapping differs from glibc's in two places.
        table.decode[0xC6] = 0x2206; // INCREMENT (glibc: GREEK CAPITAL DELTA)
        table.decode[0xF0] = 0xF8FF; // Apple logo (glibc: a private-use code)
    }
    for (int b = 0; b < 256; ++b) {
        if (table.valid[b]) table.encode.push_back({table.decode[b], static_cast<UInt8>(b)});
    }
    if (entry.encoding == kCFStringEncodingMacRoman) table.encode.push_back({0x0394, 0xC6});
    std::sort(table.encode.begin(), table.encode.end(), [](const ByteTable::Pair& a, const ByteTable::Pair& b) {
        return a.unit < b.unit || (a.unit == b.unit && a.byte < b.byte);
    });
    table.encode.erase(std::unique(table.encode.begin(), table.encode.end(),
                                   [](const ByteTable::Pair& a, const ByteTable::Pair& b) { return a.unit == b.unit; }),
                       table.encode.end());
    table.asciiIdentity = true;
    for (int b = 0; b < 0x80; ++b) table.asciiIdentity = table.asciiIdentity && table.valid[b] && table.decode[b] == b;
    table.available = true;
}

const ByteTable* GetTable(const Entry& entry) {
    size_t index = static_cast<size_t>(&entry - kEntries);
    std::call_once(gTableOnce[index], [&] { BuildTable(entry, gTables[index]); });
    return gTables[index].available ? &gTables[index] : nullptr;
}

bool IconvAvailable(const Entry& entry) {
    iconv_t cd = iconv_open(kHostLittleEndian ? "UTF-16LE" : "UTF-16BE", entry.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

// ---- helpers ----------------------------------------------------------------

UInt16 Load16(const UInt8* p, bool bigEndian) {
    return bigEndian ? static_cast<UInt16>(p[0] << 8 | p[1]) : static_cast<UInt16>(p[1] << 8 | p[0]);
}
UInt32 Load32(const UInt8* p, bool bigEndian) {
    return bigEndian ? (UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3])
                     : (UInt32(p[3]) << 24 | UInt32(p[2]) << 16 | UInt32(p[1]) << 8 | p[0]);
}
void Store16(UInt8* p, UInt16 v, bool bigEndian) {
    if (bigEndian) {
        p[0] = UInt8(v >> 8);
        p[1] = UInt8(v);
    } else {
        p[0] = UInt8(v);
        p[1] = UInt8(v >> 8);
    }
}
void Store32(UInt8* p, UInt32 v, bool bigEndian) {
    for (int k = 0; k < 4; ++k) p[bigEndian ? 3 - k : k] = UInt8(v >> (8 * k));
}

bool IsLead(UniChar u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrail(UniChar u) { return u >= 0xDC00 && u <= 0xDFFF; }

CFIndex PutCodePoint(UniChar* out, CFIndex n, UInt32 cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out[n++] = UniChar(0xD800 + (cp >> 10));
        out[n++] = UniChar(0xDC00 + (cp & 0x3FF));
    } else {
        out[n++] = UniChar(cp);
    }
    return n;
}

// ---- decoding -----------------------------------------------------------------

CFIndex DecodeUTF8(const UInt8* s, CFIndex n, bool external, UniChar* out) {
    CFIndex i = 0, o = 0;
    if (external && n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) i = 3;
    while (i < n) {
        UInt8 b = s[i];
        if (b < 0x80) {
            out[o++] = b;
            ++i;
            continue;
        }
        int extra;
        UInt32 cp, min;
        if (b >= 0xC2 && b <= 0xDF) extra = 1, cp = b & 0x1F, min = 0x80;
        else if (b >= 0xE0 && b <= 0xEF) extra = 2, cp = b & 0x0F, min = 0x800;
        else if (b >= 0xF0 && b <= 0xF4) extra = 3, cp = b & 0x07, min = 0x10000;
        else return -1;
        if (n - i <= extra) return -1;
        for (int k = 1; k <= extra; ++k) {
            UInt8 c = s[i + k];
            if ((c & 0xC0) != 0x80) return -1;
            cp = cp << 6 | (c & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        o = PutCodePoint(out, o, cp);
        i += extra + 1;
    }
    return o;
}

CFIndex DecodeUTF16(const UInt8* s, CFIndex n, Kind kind, bool external, UniChar* out) {
    if (n % 2) return -1;
    bool big = kind == Kind::UTF16BE || (kind == Kind::UTF16 && (external || !kHostLittleEndian));
    CFIndex i = 0;
    if (kind == Kind::UTF16 && n >= 2) {
        if (s[0] == 0xFE && s[1] == 0xFF) big = true, i = 2;
        else if (s[0] == 0xFF && s[1] == 0xFE) big = false, i = 2;
    }
    CFIndex o = 0;
    for (; i < n; i += 2) out[o++] = Load16(s + i, big);
    return o;
}

CFIndex DecodeUTF32(const UInt8* s, CFIndex n, Kind kind, bool external, UniChar* out) {
    if (n % 4) return -1;
    bool big = kind == Kind::UTF32BE || (kind == Kind::UTF32 && (external || !kHostLittleEndian));
    CFIndex i = 0;
    if (kind == Kind::UTF32 && n >= 4) {
        if (Load32(s, true) == 0xFEFF) big = true, i = 4;
        else if (Load32(s, false) == 0xFEFF) big = false, i = 4;
    }
    CFIndex o = 0;
    for (; i < n; i += 4) {
        UInt32 cp = Load32(s + i, big);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        o = PutCodePoint(out, o, cp);
    }
    return o;
}

int HexValue(UInt8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\\" is a backslash, "\ooo" an octal byte value, "\uXXXX" a UTF-16 unit.
CFIndex DecodeNonLossy(const UInt8* s, CFIndex n, UniChar* out) {
    CFIndex i = 0, o = 0;
    while (i < n) {
        UInt8 b = s[i];
        if (b >= 0x80) return -1;
        if (b != '\\') {
            out[o++] = b;
            ++i;
            continue;
        }
        if (i + 1 < n && s[i + 1] == '\\') {
            out[o++] = '\\';
            i += 2;
        } else if (i + 5 < n && s[i + 1] == 'u') {
            UInt32 v = 0;
            for (int k = 2; k < 6; ++k) {
                int h = HexValue(s[i + k]);
                if (h < 0) return -1;
                v = v << 4 | UInt32(h);
            }
            out[o++] = UniChar(v);
            i += 6;
        } else if (i + 3 < n) {
            UInt32 v = 0;
            for (int k = 1; k < 4; ++k) {
                UInt8 c = s[i + k];
                if (c < '0' || c > '7') return -1;
                v = v << 3 | UInt32(c - '0');
            }
            if (v > 0xFF) return -1;
            out[o++] = UniChar(v);
            i += 4;
        } else {
            return -1;
        }
    }
    return o;
}

CFIndex DecodeIconv(const Entry& entry, const UInt8* s, CFIndex n, UniChar* out) {
    iconv_t cd = iconv_open(kHostLittleEndian ? "UTF-16LE" : "UTF-16BE", entry.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    char* inp = reinterpret_cast<char*>(const_cast<UInt8*>(s));
    size_t inLeft = static_cast<size_t>(n);
    char* outp = reinterpret_cast<char*>(out);
    size_t capacity = static_cast<size_t>(cfi::DecodedBound(n)) * 2;
    size_t outLeft = capacity;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    bool ok = r != static_cast<size_t>(-1) && inLeft == 0;
    if (ok) ok = iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!ok) return -1;
    return static_cast<CFIndex>((capacity - outLeft) / 2);
}

// ---- encoding -------------------------------------------------------------------

// Produces the bytes of one character (1 or 2 units) into out; returns the byte
// count, or -1 when the encoding cannot hold it.
struct Encoder {
    const Entry& entry;
    const ByteTable* table = nullptr;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);

    explicit Encoder(const Entry& e) : entry(e) {
        if (e.kind == Kind::Table) table = GetTable(e);
        if (e.kind == Kind::Iconv) cd = iconv_open(e.iconvName, kHostLittleEndian ? "UTF-16LE" : "UTF-16BE");
    }
    ~Encoder() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool Ready() const {
        if (entry.kind == Kind::Table) return table != nullptr;
        if (entry.kind == Kind::Iconv) return cd != reinterpret_cast<iconv_t>(-1);
        return true;
    }

    int Bytes(const UniChar* c, int units, UInt8* out) {
        UInt32 cp = c[0];
        bool lone = units == 1 && (IsLead(c[0]) || IsTrail(c[0]));
        if (units == 2) cp = 0x10000 + ((UInt32(c[0]) - 0xD800) << 10) + (c[1] - 0xDC00);
        switch (entry.kind) {
        case Kind::UTF8:
            if (lone) return -1;
            if (cp < 0x80) return out[0] = UInt8(cp), 1;
            if (cp < 0x800) return out[0] = UInt8(0xC0 | cp >> 6), out[1] = UInt8(0x80 | (cp & 0x3F)), 2;
            if (cp < 0x10000) {
                out[0] = UInt8(0xE0 | cp >> 12);
                out[1] = UInt8(0x80 | (cp >> 6 & 0x3F));
                out[2] = UInt8(0x80 | (cp & 0x3F));
                return 3;
            }
            out[0] = UInt8(0xF0 | cp >> 18);
            out[1] = UInt8(0x80 | (cp >> 12 & 0x3F));
            out[2] = UInt8(0x80 | (cp >> 6 & 0x3F));
            out[3] = UInt8(0x80 | (cp & 0x3F));
            return 4;
        case Kind::UTF16:
        case Kind::UTF16BE:
        case Kind::UTF16LE: {
            bool big = entry.kind == Kind::UTF16BE || (entry.kind == Kind::UTF16 && !kHostLittleEndian);
            for (int k = 0; k < units; ++k) Store16(out + 2 * k, c[k], big);
            return 2 * units;
        }
        case Kind::UTF32:
        case Kind::UTF32BE:
        case Kind::UTF32LE:
            if (lone) return -1;
            Store32(out, cp, entry.kind == Kind::UTF32BE || (entry.kind == Kind::UTF32 && !kHostLittleEndian));
            return 4;
        case Kind::ASCII:
            if (cp >= 0x80) return -1;
            return out[0] = UInt8(cp), 1;
        case Kind::Latin1:
            if (cp >= 0x100) return -1;
            return out[0] = UInt8(cp), 1;
        case Kind::NonLossy: {
            int n = 0;
            for (int k = 0; k < units; ++k) {
                UniChar u = c[k];
                if (u == '\\') {
                    out[n++] = '\\';
                    out[n++] = '\\';
                } else if (u < 0x80) {
                    out[n++] = UInt8(u);
                } else if (u < 0x100) {
                    out[n++] = '\\';
                    out[n++] = UInt8('0' + (u >> 6));
                    out[n++] = UInt8('0' + (u >> 3 & 7));
                    out[n++] = UInt8('0' + (u & 7));
                } else {
                    static const char kHex[] = "0123456789abcdef";
                    out[n++] = '\\';
                    out[n++] = 'u';
                    for (int shift = 12; shift >= 0; shift -= 4) out[n++] = UInt8(kHex[u >> shift & 0xF]);
                }
            }
            return n;
        }
        case Kind::Table: {
            if (units != 1) return -1;
            int b = table->Encode(c[0]);
            if (b < 0) return -1;
            return out[0] = UInt8(b), 1;
        }
        case Kind::Iconv: {
            if (lone) return -1;
            char* inp = reinterpret_cast<char*>(const_cast<UniChar*>(c));
            size_t inLeft = size_t(units) * 2;
            char* outp = reinterpret_cast<char*>(out);
            size_t outLeft = 16;
            size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
            if (r == static_cast<size_t>(-1) || inLeft != 0 || r > 0) {
                // r > 0: glibc made an irreversible (lossy) substitution.
                return -1;
            }
            return int(16 - outLeft);
        }
        }
        return -1;
    }

    // Bytes that return a stateful encoding to its initial state.
    int Finish(UInt8* out) {
        if (entry.kind != Kind::Iconv) return 0;
        char* outp = reinterpret_cast<char*>(out);
        size_t outLeft = 16;
        if (iconv(cd, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return 0;
        return int(16 - outLeft);
    }
};

} // namespace

namespace cfi {

bool IsKnownEncoding(CFStringEncoding encoding) { return FindEntry(encoding) != nullptr; }

CFIndex Decode(CFStringEncoding encoding, const UInt8* bytes, CFIndex numBytes, bool external, UniChar* out) {
    const Entry* entry = FindEntry(encoding);
    if (entry == nullptr) return -1;
    switch (entry->kind) {
    case Kind::UTF8: return DecodeUTF8(bytes, numBytes, external, out);
    case Kind::UTF16:
    case Kind::UTF16BE:
    case Kind::UTF16LE: return DecodeUTF16(bytes, numBytes, entry->kind, external, out);
    case Kind::UTF32:
    case Kind::UTF32BE:
    case Kind::UTF32LE: return DecodeUTF32(bytes, numBytes, entry->kind, external, out);
    case Kind::ASCII:
        for (CFIndex i = 0; i < numBytes; ++i) {
            if (bytes[i] >= 0x80) return -1;
            out[i] = bytes[i];
        }
        return numBytes;
    case Kind::Latin1:
        for (CFIndex i = 0; i < numBytes; ++i) out[i] = bytes[i];
        return numBytes;
    case Kind::NonLossy: return DecodeNonLossy(bytes, numBytes, out);
    case Kind::Table: {
        const ByteTable* table = GetTable(*entry);
        if (table == nullptr) return -1;
        for (CFIndex i = 0; i < numBytes; ++i) {
            if (!table->valid[bytes[i]]) return -1;
            out[i] = table->decode[bytes[i]];
        }
        return numBytes;
    }
    case Kind::Iconv: return DecodeIconv(*entry, bytes, numBytes, out);
    }
    return -1;
}

CFIndex Encode(const UniChar* chars, CFIndex count, CFStringEncoding encoding, UInt8 lossByte, bool external,
               UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
    if (usedBufLen) *usedBufLen = 0;
    const Entry* entry = FindEntry(encoding);
    if (entry == nullptr || count <= 0 || chars == nullptr) return 0;
    if (buffer && maxBufLen <= 0) return 0;

    // Fast paths for the common 8-bit cases: no per-character dispatch.
    if (!external && (entry->kind == Kind::UTF8 || entry->kind == Kind::ASCII || entry->kind == Kind::Latin1 ||
                      entry->kind == Kind::Table)) {
        const ByteTable* table = entry->kind == Kind::Table ? GetTable(*entry) : nullptr;
        if (entry->kind == Kind::Table && table == nullptr) return 0;
        const bool asciiIdentity = table == nullptr || entry->kind != Kind::Table || table->asciiIdentity;
        CFIndex used = 0, i = 0;
        const CFIndex limit = buffer ? maxBufLen : -1;
        while (i < count) {
            if (asciiIdentity) {
                // A run of ASCII, one byte each.
                CFIndex end = count;
                if (limit >= 0 && end - i > limit - used) end = i + (limit - used);
                CFIndex run = i;
                if (buffer) {
                    UInt8* out = buffer + used - i;
                    for (; run < end && chars[run] < 0x80; ++run) out[run] = UInt8(chars[run]);
                } else {
                    while (run < end && chars[run] < 0x80) ++run;
                }
                used += run - i;
                i = run;
                if (i >= count || chars[i] < 0x80) break; // done, or the buffer is full
            }
            UniChar u = chars[i];
            if (u < 0x80 && table && table->valid[u] && table->decode[u] == u) {
                if (limit >= 0 && used + 1 > limit) break;
                if (buffer) buffer[used] = UInt8(u);
                ++used;
                ++i;
                continue;
            }
            int units = (IsLead(u) && i + 1 < count && IsTrail(chars[i + 1])) ? 2 : 1;
            UInt8 bytes[32];
            int n = -1;
            if (entry->kind == Kind::UTF8) {
                if (units == 2) {
                    UInt32 cp = 0x10000 + ((UInt32(u) - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
                    bytes[0] = UInt8(0xF0 | cp >> 18);
                    bytes[1] = UInt8(0x80 | (cp >> 12 & 0x3F));
                    bytes[2] = UInt8(0x80 | (cp >> 6 & 0x3F));
                    bytes[3] = UInt8(0x80 | (cp & 0x3F));
                    n = 4;
                } else if (u < 0x800) {
                    bytes[0] = UInt8(0xC0 | u >> 6);
                    bytes[1] = UInt8(0x80 | (u & 0x3F));
                    n = 2;
                } else if (!IsLead(u) && !IsTrail(u)) {
                    bytes[0] = UInt8(0xE0 | u >> 12);
                    bytes[1] = UInt8(0x80 | (u >> 6 & 0x3F));
                    bytes[2] = UInt8(0x80 | (u & 0x3F));
                    n = 3;
                }
            } else if (entry->kind == Kind::Latin1) {
                if (u < 0x100) bytes[0] = UInt8(u), n = 1;
            } else if (table) {
                int b = units == 1 ? table->Encode(u) : -1;
                if (b >= 0) bytes[0] = UInt8(b), n = 1;
            }
            if (n < 0) {
                if (lossByte == 0) break;
                bytes[0] = lossByte;
                n = 1;
            }
            if (limit >= 0 && used + n > limit) break;
            if (buffer) std::memcpy(buffer + used, bytes, size_t(n));
            used += n;
            i += units;
        }
        if (usedBufLen) *usedBufLen = used;
        return i;
    }

    Encoder encoder(*entry);
    if (!encoder.Ready()) return 0;
    CFIndex used = 0, i = 0;
    const CFIndex limit = buffer ? maxBufLen : -1;
    if (external && (entry->kind == Kind::UTF16 || entry->kind == Kind::UTF32)) {
        UInt8 bom[32];
        UniChar feff = 0xFEFF;
        int n = encoder.Bytes(&feff, 1, bom);
        if (limit >= 0 && n > limit) return 0;
        if (buffer) std::memcpy(buffer, bom, size_t(n));
        used = n;
    }
    while (i < count) {
        int units = (IsLead(chars[i]) && i + 1 < count && IsTrail(chars[i + 1])) ? 2 : 1;
        UInt8 bytes[32];
        int n = encoder.Bytes(chars + i, units, bytes);
        if (n < 0) {
            if (lossByte == 0) break;
            if (entry->kind == Kind::UTF32 || entry->kind == Kind::UTF32BE || entry->kind == Kind::UTF32LE) {
                UniChar loss = lossByte;
                n = encoder.Bytes(&loss, 1, bytes);
            } else {
                // A loss byte in an iconv encoding must be a character of it too.
                UniChar loss = lossByte;
                n = entry->kind == Kind::Iconv ? encoder.Bytes(&loss, 1, bytes) : (bytes[0] = lossByte, 1);
                if (n < 0) break;
            }
        }
        if (limit >= 0 && used + n > limit) break;
        if (buffer) std::memcpy(buffer + used, bytes, size_t(n));
        used += n;
        i += units;
    }
    UInt8 tail[16];
    int t = encoder.Finish(tail);
    if (t > 0 && (limit < 0 || used + t <= limit)) {
        if (buffer) std::memcpy(buffer + used, tail, size_t(t));
        used += t;
    }
    if (usedBufLen) *usedBufLen = used;
    return i;
}

} // namespace cfi

// ---- names and code pages -----------------------------------------------------------

namespace {

// Lower case without '-', '_', '.', ':' and spaces: "ISO_8859-1" and "iso88591" meet.
std::string Normalize(const char* name) {
    std::string out;
    for (; *name; ++name) {
        char c = *name;
        if (c == '@') break; // a locale modifier ("ISO-8859-15@euro") is no part of the name
        if (c == '-' || c == '_' || c == '.' || c == ':' || c == ' ') continue;
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        out += c;
    }
    return out;
}

struct Alias {
    const char* name;
    CFStringEncoding encoding;
};

constexpr Alias kAliases[] = {
    {"mac", kCFStringEncodingMacRoman},
    {"macroman", kCFStringEncodingMacRoman},
    {"xmacroman", kCFStringEncodingMacRoman},
    {"csmacintosh", kCFStringEncodingMacRoman},
    {"maccyrillic", kCFStringEncodingMacCyrillic},
    {"latin1", kCFStringEncodingISOLatin1},
    {"l1", kCFStringEncodingISOLatin1},
    {"isoir100", kCFStringEncodingISOLatin1},
    {"csisolatin1", kCFStringEncodingISOLatin1},
    {"iso885911987", kCFStringEncodingISOLatin1},
    {"ibm819", kCFStringEncodingISOLatin1},
    {"cp819", kCFStringEncodingISOLatin1},
    {"latin2", kCFStringEncodingISOLatin2},
    {"latin9", kCFStringEncodingISOLatin9},
    {"ascii", kCFStringEncodingASCII},
    {"us", kCFStringEncodingASCII},
    {"usascii", kCFStringEncodingASCII},
    {"ansix341968", kCFStringEncodingASCII},
    {"iso646us", kCFStringEncodingASCII},
    {"csascii", kCFStringEncodingASCII},
    {"cp367", kCFStringEncodingASCII},
    {"ibm367", kCFStringEncodingASCII},
    {"unicode11utf8", kCFStringEncodingUTF8},
    {"sjis", kCFStringEncodingShiftJIS},
    {"xsjis", kCFStringEncodingShiftJIS},
    {"mskanji", kCFStringEncodingShiftJIS},
    {"csshiftjis", kCFStringEncodingShiftJIS},
    {"windows31j", kCFStringEncodingDOSJapanese},
    {"eucjp", kCFStringEncodingEUC_JP},
    {"xeucjp", kCFStringEncodingEUC_JP},
    {"euccn", kCFStringEncodingEUC_CN},
    {"xeuccn", kCFStringEncodingEUC_CN},
    {"cskoi8r", kCFStringEncodingKOI8_R},
    {"kscs56011987", kCFStringEncodingDOSKorean},
    {"ksc56011987", kCFStringEncodingDOSKorean},
    {"big5hkscs", kCFStringEncodingBig5_HKSCS_1999},
    {"cnbig5", kCFStringEncodingBig5},
    {"ibm437", kCFStringEncodingDOSLatinUS},
    {"ibm850", kCFStringEncodingDOSLatin1},
    {"ibm852", kCFStringEncodingDOSLatin2},
    {"ibm866", kCFStringEncodingDOSRussian},
    {"tis620", kCFStringEncodingDOSThai},
};

CFStringEncoding EncodingForCodepageText(const std::string& n) {
    // "cp1252", "windows1252", "xcp1252", "ms1252"
    for (const char* prefix : {"windows", "xcp", "cp", "ms"}) {
        size_t len = std::strlen(prefix);
        if (n.size() > len && n.compare(0, len, prefix) == 0 &&
            n.find_first_not_of("0123456789", len) == std::string::npos) {
            UInt32 cp = UInt32(std::strtoul(n.c_str() + len, nullptr, 10));
            return CFStringConvertWindowsCodepageToEncoding(cp);
        }
    }
    return kCFStringEncodingInvalidId;
}

} // namespace

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) {
    const Entry* entry = FindEntry(encoding);
    if (entry == nullptr) return false;
    if (entry->kind == Kind::Table) return GetTable(*entry) != nullptr;
    if (entry->kind == Kind::Iconv) return IconvAvailable(*entry);
    return true;
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString) {
    if (theString == nullptr) return kCFStringEncodingInvalidId;
    char name[128];
    if (!CFStringGetCString(theString, name, sizeof name, kCFStringEncodingASCII)) return kCFStringEncodingInvalidId;
    std::string n = Normalize(name);
    if (n.empty()) return kCFStringEncodingInvalidId;
    for (const Entry& e : kEntries) {
        if (e.iana && Normalize(e.iana) == n) return e.encoding;
    }
    for (const Alias& a : kAliases) {
        if (n == a.name) return a.encoding;
    }
    return EncodingForCodepageText(n);
}

CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
    const Entry* entry = FindEntry(encoding);
    if (entry == nullptr || entry->iana == nullptr) return nullptr;
    return __CFStringMakeConstantString(entry->iana);
}

CFStringEncoding CFStringConvertWindowsCodepageToEncoding(UInt32 codepage) {
    if (codepage == 0) return kCFStringEncodingInvalidId;
    for (const Entry& e : kEntries) {
        if (e.codepage == codepage) return e.encoding;
    }
    return kCFStringEncodingInvalidId;
}

UInt32 CFStringConvertEncodingToWindowsCodepage(CFStringEncoding encoding) {
    if (encoding == kCFStringEncodingUTF16) return 1200;
    if (encoding == kCFStringEncodingUTF32) return 12000;
    if (encoding == kCFStringEncodingShiftJIS) return 932;
    if (encoding == kCFStringEncodingBig5) return 950;
    if (encoding == kCFStringEncodingGBK_95) return 936;
    const Entry* entry = FindEntry(encoding);
    return entry ? entry->codepage : 0;
}

CFStringRef CFStringGetNameOfEncoding(CFStringEncoding encoding) {
    const Entry* entry = FindEntry(encoding);
    return entry ? __CFStringMakeConstantString(entry->display) : nullptr;
}
