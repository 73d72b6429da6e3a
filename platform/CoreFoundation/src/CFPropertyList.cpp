// XML property lists, parsed with expat.

#include "CFInternal.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFDate.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFNumber.h"
#include "CoreFoundation/CFPropertyList.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// ---- base64 ----------------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

bool DecodeBase64(const std::string& text, std::vector<UInt8>& out) {
    UInt32 accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const char* p = std::strchr(kBase64, c);
        if (p == nullptr || c == 0 || padding) return false;
        accumulator = accumulator << 6 | UInt32(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(UInt8(accumulator >> bits));
        }
    }
    return true;
}

void EncodeBase64(const UInt8* bytes, CFIndex length, std::string& out, const std::string& indent) {
    std::string line;
    for (CFIndex i = 0; i < length; i += 3) {
        UInt32 v = UInt32(bytes[i]) << 16;
        if (i + 1 < length) v |= UInt32(bytes[i + 1]) << 8;
        if (i + 2 < length) v |= bytes[i + 2];
        line += kBase64[v >> 18 & 63];
        line += kBase64[v >> 12 & 63];
        line += i + 1 < length ? kBase64[v >> 6 & 63] : '=';
        line += i + 2 < length ? kBase64[v & 63] : '=';
        if (line.size() >= 68) {
            out += indent + line + "\n";
            line.clear();
        }
    }
    if (!line.empty()) out += indent + line + "\n";
}

// ---- dates ("2014-06-30T12:00:00Z", always GMT) --------------------------------------

bool ParseDate(const std::string& text, CFAbsoluteTime& at) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char z = 0;
    int n = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &z);
    if (n < 3 || (n == 7 && z != 'Z')) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    at = static_cast<double>(timegm(&tm)) - kCFAbsoluteTimeIntervalSince1970;
    return true;
}

std::string FormatDate(CFAbsoluteTime at) {
    std::time_t t = static_cast<std::time_t>(std::floor(at + kCFAbsoluteTimeIntervalSince1970));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// ---- reading ------------------------------------------------------------------------

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

struct Frame {
    std::string element;
    CFTypeRef container = nullptr;  // array or dictionary being filled
    CFStringRef pendingKey = nullptr;
};

// Deeper documents are refused: releasing or writing such a tree recurses once
// per level, and no real property list comes near this.
constexpr size_t kMaxDepth = 1000;

struct Reader {
    XML_Parser parser = nullptr;
    CFAllocatorRef allocator = nullptr;
    CFOptionFlags mutability = 0;
    std::vector<Frame> stack;
    std::string text;     // character data of the open leaf
    bool inLeaf = false;
    bool sawPlist = false;
    CFTypeRef root = nullptr;
    std::string error;

    ~Reader() {
        for (Frame& f : stack) {
            if (f.container) CFRelease(f.container);
            if (f.pendingKey) CFRelease(f.pendingKey);
        }
        if (root) CFRelease(root);
    }

    void Fail(const std::string& message) {
        if (error.empty()) {
            error = message + " (line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ")";
        }
        XML_StopParser(parser, XML_FALSE);
    }

    // Hands a finished value to its parent (or makes it the root); takes the reference.
    void Deliver(CFTypeRef value) {
        if (value == nullptr) return Fail("bad value");
        Frame* parent = nullptr;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (it->container) {
                parent = &*it;
                break;
            }
        }
        if (parent == nullptr) {
            if (root) {
                CFRelease(value);
                return Fail("more than one root object");
            }
            root = value;
            return;
        }
        if (CFGetTypeID(parent->container) == CFArrayGetTypeID()) {
            CFArrayAppendValue(static_cast<CFMutableArrayRef>(const_cast<void*>(parent->container)), value);
        } else {
            if (parent->pendingKey == nullptr) {
                CFRelease(value);
                return Fail("dictionary value without a key");
            }
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(const_cast<void*>(parent->container)),
                                 parent->pendingKey, value);
            CFRelease(parent->pendingKey);
            parent->pendingKey = nullptr;
        }
        CFRelease(value);
    }

    bool ExpectsKey() const {
        return !stack.empty() && stack.back().container &&
               CFGetTypeID(stack.back().container) == CFDictionaryGetTypeID() && stack.back().pendingKey == nullptr;
    }

    void Start(const std::string& name) {
        if (inLeaf) return Fail("element inside <" + stack.back().element + ">");
        if (name == "plist") {
            if (sawPlist || !stack.empty() || root) return Fail("misplaced <plist>");
            sawPlist = true;
            stack.push_back({name});
            return;
        }
        if (name == "key") {
            if (!ExpectsKey()) return Fail("misplaced <key>");
        } else if (ExpectsKey()) {
            return Fail("<" + name + "> where a <key> belongs");
        }
        if (stack.size() >= kMaxDepth) return Fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        Frame frame{name};
        if (name == "dict") {
            frame.container = CFDictionaryCreateMutable(allocator, 0, &kCFTypeDictionaryKeyCallBacks,
                                                        &kCFTypeDictionaryValueCallBacks);
        } else if (name == "array") {
            frame.container = CFArrayCreateMutable(allocator, 0, &kCFTypeArrayCallBacks);
        } else if (name == "key" || name == "string" || name == "data" || name == "date" || name == "integer" ||
                   name == "real" || name == "true" || name == "false") {
            inLeaf = true;
            text.clear();
        } else {
            return Fail("unknown element <" + name + ">");
        }
        stack.push_back(frame);
    }

    CFStringRef MakeString(const std::string& utf8) {
        CFStringRef s = CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(utf8.data()),
                                                static_cast<CFIndex>(utf8.size()), kCFStringEncodingUTF8, false);
        if (s && mutability == kCFPropertyListMutableContainersAndLeaves) {
            CFMutableStringRef m = CFStringCreateMutableCopy(allocator, 0, s);
            CFRelease(s);
            return m;
        }
        return s;
    }

    CFTypeRef Freeze(CFTypeRef container) {
        if (mutability != kCFPropertyListImmutable) return container;
        CFTypeRef frozen = CFGetTypeID(container) == CFArrayGetTypeID()
                               ? static_cast<CFTypeRef>(CFArrayCreateCopy(allocator, static_cast<CFArrayRef>(container)))
                               : static_cast<CFTypeRef>(
                                     CFDictionaryCreateCopy(allocator, static_cast<CFDictionaryRef>(container)));
        CFRelease(container);
        return frozen;
    }

    void End(const std::string& name) {
        if (stack.empty() || stack.back().element != name) return Fail("unbalanced </" + name + ">");
        Frame frame = stack.back();
        stack.pop_back();
        inLeaf = false;
        if (name == "plist") return;
        if (name == "dict" || name == "array") {
            if (frame.pendingKey) {
                CFRelease(frame.pendingKey);
                CFRelease(frame.container);
                return Fail("key without a value");
            }
            return Deliver(Freeze(frame.container));
        }
        if (name == "key") {
            CFStringRef key = MakeString(text);
            if (key == nullptr) return Fail("key is not UTF-8");
            stack.back().pendingKey = key;
            return;
        }
        if (name == "string") return Deliver(MakeString(text));
        if (name == "true") return Deliver(CFRetain(kCFBooleanTrue));
        if (name == "false") return Deliver(CFRetain(kCFBooleanFalse));
        if (name == "integer") {
            std::string t = Trim(text);
            long long value = 0;
            const char* begin = t.c_str();
            const char* end = begin + t.size();
            if (!t.empty() && t[0] == '+') ++begin;
            if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
                // Unsigned hexadecimal, as plistlib reads it.
                unsigned long long u = 0;
                std::from_chars_result r = std::from_chars(begin + 2, end, u, 16);
                if (r.ec != std::errc() || r.ptr != end) return Fail("bad <integer> '" + t + "'");
                value = static_cast<long long>(u);
                return Deliver(CFNumberCreate(allocator, kCFNumberSInt64Type, &value));
            }
            auto [ptr, ec] = std::from_chars(begin, end, value);
            if (ec == std::errc::result_out_of_range && t[0] != '-') {
                // Above the signed range: the bits of the unsigned value.
                unsigned long long u = 0;
                std::from_chars_result r = std::from_chars(begin, end, u);
                ptr = r.ptr;
                ec = r.ec;
                value = static_cast<long long>(u);
            }
            if (ec != std::errc() || ptr != end || begin == end) return Fail("bad <integer> '" + t + "'");
            return Deliver(CFNumberCreate(allocator, kCFNumberSInt64Type, &value));
        }
        if (name == "real") {
            std::string t = Trim(text);
            double value = 0;
            const char* begin = t.c_str();
            const char* end = begin + t.size();
            if (!t.empty() && t[0] == '+') ++begin;
            auto [ptr, ec] = std::from_chars(begin, end, value);
            if (ec != std::errc() || ptr != end || begin == end) return Fail("bad <real> '" + t + "'");
            return Deliver(CFNumberCreate(allocator, kCFNumberFloat64Type, &value));
        }
        if (name == "data") {
            std::vector<UInt8> bytes;
            if (!DecodeBase64(text, bytes)) return Fail("bad <data>");
            CFDataRef data = CFDataCreate(allocator, bytes.data(), static_cast<CFIndex>(bytes.size()));
            if (mutability == kCFPropertyListMutableContainersAndLeaves) {
                CFMutableDataRef m = CFDataCreateMutableCopy(allocator, 0, data);
                CFRelease(data);
                return Deliver(m);
            }
            return Deliver(data);
        }
        if (name == "date") {
            CFAbsoluteTime at = 0;
            if (!ParseDate(Trim(text), at)) return Fail("bad <date>");
            return Deliver(CFDateCreate(allocator, at));
        }
    }

    static void OnStart(void* self, const XML_Char* name, const XML_Char**) {
        static_cast<Reader*>(self)->Start(name);
    }
    static void OnEnd(void* self, const XML_Char* name) { static_cast<Reader*>(self)->End(name); }
    static void OnText(void* self, const XML_Char* s, int len) {
        auto* r = static_cast<Reader*>(self);
        if (r->inLeaf) {
            r->text.append(s, static_cast<size_t>(len));
        } else {
            for (int i = 0; i < len; ++i) {
                if (s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r') return r->Fail("stray text");
            }
        }
    }
    // An internal DTD subset could declare entities: refuse documents that have one.
    static void OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset) {
        if (hasInternalSubset) static_cast<Reader*>(self)->Fail("internal DTD subset");
    }
};

CFPropertyListRef Parse(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags mutability, std::string& error) {
    if (data == nullptr) {
        error = "no data";
        return nullptr;
    }
    const CFIndex length = CFDataGetLength(data);
    const UInt8* bytes = CFDataGetBytePtr(data);
    if (length >= 8 && std::memcmp(bytes, "bplist", 6) == 0) {
        error = "binary property lists are not supported";
        return nullptr;
    }
    Reader reader;
    reader.allocator = allocator;
    reader.mutability = mutability;
    reader.parser = XML_ParserCreate(nullptr);
    if (reader.parser == nullptr) {
        error = "out of memory";
        return nullptr;
    }
    XML_SetUserData(reader.parser, &reader);
    XML_SetElementHandler(reader.parser, Reader::OnStart, Reader::OnEnd);
    XML_SetCharacterDataHandler(reader.parser, Reader::OnText);
    XML_SetStartDoctypeDeclHandler(reader.parser, Reader::OnDoctype);
    // expat takes int lengths: feed big documents in pieces.
    constexpr CFIndex kChunk = 1 << 30;
    XML_Status status = XML_STATUS_OK;
    CFIndex offset = 0;
    do {
        CFIndex piece = length - offset < kChunk ? length - offset : kChunk;
        bool last = offset + piece == length;
        status = XML_Parse(reader.parser, reinterpret_cast<const char*>(bytes + offset), static_cast<int>(piece),
                           last ? 1 : 0);
        offset += piece;
    } while (status == XML_STATUS_OK && offset < length);
    if (status != XML_STATUS_OK && reader.error.empty()) {
        reader.error = std::string(XML_ErrorString(XML_GetErrorCode(reader.parser))) + " (line " +
                       std::to_string(XML_GetCurrentLineNumber(reader.parser)) + ")";
    }
    XML_ParserFree(reader.parser);
    reader.parser = nullptr;
    if (!reader.error.empty() || reader.root == nullptr) {
        error = reader.error.empty() ? "no property list" : reader.error;
        return nullptr;
    }
    CFPropertyListRef root = reader.root;
    reader.root = nullptr;
    return root;
}

// ---- writing ------------------------------------------------------------------------

// False when the string has something UTF-8 cannot hold (a lone surrogate).
bool UTF8(CFStringRef s, std::string& out) {
    CFIndex needed = 0;
    CFRange all = CFRangeMake(0, CFStringGetLength(s));
    if (CFStringGetBytes(s, all, kCFStringEncodingUTF8, 0, false, nullptr, 0, &needed) != all.length) return false;
    out.assign(static_cast<size_t>(needed), '\0');
    CFStringGetBytes(s, all, kCFStringEncodingUTF8, 0, false, reinterpret_cast<UInt8*>(out.data()), needed, &needed);
    return true;
}

// Markup characters become entities and CR a character reference (a raw CR
// would come back as LF). False for control characters XML 1.0 cannot carry:
// such a file could never be read back.
bool Escape(CFStringRef s, std::string& out) {
    std::string text;
    if (!UTF8(s, text)) return false;
    out.clear();
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\r') out += "&#13;";
        else if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') return false;
        else out += c;
    }
    return true;
}

bool Write(CFTypeRef object, std::string& out, int depth) {
    if (object == nullptr) return false;
    const std::string indent(static_cast<size_t>(depth), '\t');
    CFTypeID type = CFGetTypeID(object);
    if (type == CFStringGetTypeID()) {
        std::string text;
        if (!Escape(static_cast<CFStringRef>(object), text)) return false;
        out += indent + "<string>" + text + "</string>\n";
    } else if (type == CFBooleanGetTypeID()) {
        out += indent + (CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "<true/>\n" : "<false/>\n");
    } else if (type == CFNumberGetTypeID()) {
        auto number = static_cast<CFNumberRef>(object);
        char text[64];
        if (CFNumberIsFloatType(number)) {
            double v = 0;
            CFNumberGetValue(number, kCFNumberFloat64Type, &v);
            if (std::isnan(v)) std::strcpy(text, "nan");
            else if (std::isinf(v)) std::strcpy(text, v > 0 ? "+infinity" : "-infinity");
            else *std::to_chars(text, text + sizeof text - 1, v).ptr = 0;
            out += indent + "<real>" + text + "</real>\n";
        } else {
            long long v = 0;
            CFNumberGetValue(number, kCFNumberSInt64Type, &v);
            std::snprintf(text, sizeof text, "%lld", v);
            out += indent + "<integer>" + text + "</integer>\n";
        }
    } else if (type == CFDataGetTypeID()) {
        auto data = static_cast<CFDataRef>(object);
        out += indent + "<data>\n";
        EncodeBase64(CFDataGetBytePtr(data), CFDataGetLength(data), out, indent);
        out += indent + "</data>\n";
    } else if (type == CFDateGetTypeID()) {
        out += indent + "<date>" + FormatDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(object))) + "</date>\n";
    } else if (type == CFArrayGetTypeID()) {
        auto array = static_cast<CFArrayRef>(object);
        CFIndex n = CFArrayGetCount(array);
        if (n == 0) {
            out += indent + "<array/>\n";
            return true;
        }
        out += indent + "<array>\n";
        for (CFIndex i = 0; i < n; ++i) {
            if (!Write(CFArrayGetValueAtIndex(array, i), out, depth + 1)) return false;
        }
        out += indent + "</array>\n";
    } else if (type == CFDictionaryGetTypeID()) {
        auto dict = static_cast<CFDictionaryRef>(object);
        CFIndex n = CFDictionaryGetCount(dict);
        if (n == 0) {
            out += indent + "<dict/>\n";
            return true;
        }
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
        std::vector<size_t> order(static_cast<size_t>(n));
        for (size_t i = 0; i < order.size(); ++i) {
            if (keys[i] == nullptr || CFGetTypeID(keys[i]) != CFStringGetTypeID()) return false;
            order[i] = i;
        }
        // Keys in a stable, sorted order so equal dictionaries write equal files.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return CFStringCompare(static_cast<CFStringRef>(keys[a]), static_cast<CFStringRef>(keys[b]), 0) < 0;
        });
        out += indent + "<dict>\n";
        for (size_t i : order) {
            std::string key;
            if (!Escape(static_cast<CFStringRef>(keys[i]), key)) return false;
            out += indent + "\t<key>" + key + "</key>\n";
            if (!Write(values[i], out, depth + 1)) return false;
        }
        out += indent + "</dict>\n";
    } else {
        return false;
    }
    return true;
}

} // namespace

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                 CFOptionFlags mutabilityOption, CFStringRef* errorString) {
    if (errorString) *errorString = nullptr;
    std::string error;
    CFPropertyListRef root = Parse(allocator, xmlData, mutabilityOption, error);
    if (root == nullptr && errorString) {
        *errorString = CFStringCreateWithCString(nullptr, error.c_str(), kCFStringEncodingUTF8);
    }
    return root;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef allocator, CFDataRef data, CFOptionFlags options,
                                              CFPropertyListFormat* format, CFErrorRef* error) {
    if (error) *error = nullptr;
    std::string message;
    CFPropertyListRef root = Parse(allocator, data, options, message);
    if (root && format) *format = kCFPropertyListXMLFormat_v1_0;
    if (root == nullptr) std::fprintf(stderr, "CoreFoundation: property list not read: %s\n", message.c_str());
    return root;
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef allocator, CFPropertyListRef propertyList) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    if (!Write(propertyList, out, 0)) return nullptr;
    out += "</plist>\n";
    return CFDataCreate(allocator, reinterpret_cast<const UInt8*>(out.data()), static_cast<CFIndex>(out.size()));
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                   CFPropertyListFormat format, CFOptionFlags, CFErrorRef* error) {
    if (error) *error = nullptr;
    if (format != kCFPropertyListXMLFormat_v1_0) return nullptr;
    return CFPropertyListCreateXMLData(allocator, propertyList);
}

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) return false;
    std::string scratch;
    return plist != nullptr && Write(plist, scratch, 0);
}

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef allocator, CFPropertyListRef propertyList,
                                              CFOptionFlags mutabilityOption) {
    CFDataRef xml = CFPropertyListCreateXMLData(nullptr, propertyList);
    if (xml == nullptr) return nullptr;
    CFPropertyListRef copy = CFPropertyListCreateFromXMLData(allocator, xml, mutabilityOption, nullptr);
    CFRelease(xml);
    return copy;
}
