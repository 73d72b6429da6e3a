// URLs: a percent-escaped string and an optional base, with the file-path
// conversions of the three path styles.

#include "CoreFoundation/CFURL.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CFInternal.h"

namespace {

struct __CFURLData {
    std::string text;  // the URL's own string as UTF-8
};

}  // namespace

struct __CFURL {
    CFRuntimeBase base;
    CFStringRef string;
    CFURLRef baseURL;
    __CFURLData* data;
};

namespace {

// ---- strings ----

std::string ToUTF8(CFStringRef s) {
    if (!s) return std::string();
    const CFIndex length = CFStringGetLength(s);
    CFIndex used = 0;
    CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used);
    std::string out(static_cast<size_t>(used), '\0');
    if (used > 0)
        CFStringGetBytes(s, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false,
                         reinterpret_cast<UInt8*>(out.data()), used, &used);
    return out;
}

CFStringRef FromUTF8(CFAllocatorRef allocator, const std::string& s) {
    return CFStringCreateWithBytes(allocator, reinterpret_cast<const UInt8*>(s.data()),
                                   static_cast<CFIndex>(s.size()), kCFStringEncodingUTF8, false);
}

std::vector<UniChar> Units(CFStringRef s) {
    std::vector<UniChar> units;
    if (!s) return units;
    units.resize(static_cast<size_t>(CFStringGetLength(s)));
    if (!units.empty()) CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(units.size())), units.data());
    return units;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

const char kHexDigits[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char byte) {
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
}

// Characters RFC 2396 does not allow anywhere in a URL.
bool IsIllegalInURL(UInt32 c) {
    if (c <= 0x20 || c >= 0x7F) return true;
    return std::strchr("\"#%<>[\\]^`{|}", static_cast<int>(c)) != nullptr;
}

// Bytes of a path that stay as they are in a URL path.
bool IsPathByte(unsigned char c, bool escapeColon) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    if (c == ':') return !escapeColon;
    return std::strchr("-._~!$&'()*+,;=@/", c) != nullptr && c != 0;
}

std::string EscapePath(const std::string& bytes, bool escapeColon) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (IsPathByte(c, escapeColon))
            out += static_cast<char>(c);
        else
            AppendEscaped(out, c);
    }
    return out;
}

// Decodes %XX; false for a decoded NUL byte. Malformed escapes stay as text.
bool Unescape(const std::string& in, std::string& out) {
    out.clear();
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && IsHex(in[i + 1]) && IsHex(in[i + 2])) {
            const char byte = static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
            if (byte == 0) return false;
            out += byte;
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

// ---- syntax (RFC 3986) ----

struct Parts {
    bool hasScheme = false;
    std::string scheme;
    bool hasAuthority = false;
    std::string authority;
    std::string path;
    bool hasQuery = false;
    std::string query;
    bool hasFragment = false;
    std::string fragment;
};

Parts Parse(const std::string& s) {
    Parts p;
    size_t i = 0;
    if (!s.empty() && std::isalpha(static_cast<unsigned char>(s[0]))) {
        size_t j = 1;
        while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '+' || s[j] == '-' ||
                                s[j] == '.'))
            ++j;
        if (j < s.size() && s[j] == ':') {
            p.hasScheme = true;
            p.scheme = s.substr(0, j);
            i = j + 1;
        }
    }
    if (s.compare(i, 2, "//") == 0) {
        p.hasAuthority = true;
        const size_t end = s.find_first_of("/?#", i + 2);
        p.authority = s.substr(i + 2, (end == std::string::npos ? s.size() : end) - (i + 2));
        i = end == std::string::npos ? s.size() : end;
    }
    size_t end = s.find_first_of("?#", i);
    p.path = s.substr(i, (end == std::string::npos ? s.size() : end) - i);
    i = end == std::string::npos ? s.size() : end;
    if (i < s.size() && s[i] == '?') {
        p.hasQuery = true;
        end = s.find('#', i);
        p.query = s.substr(i + 1, (end == std::string::npos ? s.size() : end) - (i + 1));
        i = end == std::string::npos ? s.size() : end;
    }
    if (i < s.size() && s[i] == '#') {
        p.hasFragment = true;
        p.fragment = s.substr(i + 1);
    }
    return p;
}

std::string Compose(const Parts& p) {
    std::string s;
    if (p.hasScheme) s += p.scheme + ":";
    if (p.hasAuthority) s += "//" + p.authority;
    s += p.path;
    if (p.hasQuery) s += "?" + p.query;
    if (p.hasFragment) s += "#" + p.fragment;
    return s;
}

std::string RemoveDotSegments(std::string in) {
    std::string out;
    while (!in.empty()) {
        if (in.compare(0, 3, "../") == 0) {
            in.erase(0, 3);
        } else if (in.compare(0, 2, "./") == 0) {
            in.erase(0, 2);
        } else if (in.compare(0, 3, "/./") == 0) {
            in.erase(0, 2);
        } else if (in == "/.") {
            in = "/";
        } else if (in.compare(0, 4, "/../") == 0 || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            const size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            in.clear();
        } else {
            const size_t next = in.find('/', in[0] == '/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::string::npos ? in.size() : next);
        }
    }
    return out;
}

Parts Resolve(const Parts& base, const Parts& rel) {
    if (rel.hasScheme) {
        Parts t = rel;
        t.path = RemoveDotSegments(rel.path);
        return t;
    }
    Parts t;
    t.hasScheme = base.hasScheme;
    t.scheme = base.scheme;
    if (rel.hasAuthority) {
        t.hasAuthority = true;
        t.authority = rel.authority;
        t.path = RemoveDotSegments(rel.path);
        t.hasQuery = rel.hasQuery;
        t.query = rel.query;
    } else {
        t.hasAuthority = base.hasAuthority;
        t.authority = base.authority;
        if (rel.path.empty()) {
            t.path = base.path;
            t.hasQuery = rel.hasQuery || base.hasQuery;
            t.query = rel.hasQuery ? rel.query : base.query;
        } else {
            if (rel.path[0] == '/') {
                t.path = RemoveDotSegments(rel.path);
            } else {
                std::string merged;
                if (base.hasAuthority && base.path.empty()) {
                    merged = "/" + rel.path;
                } else {
                    const size_t slash = base.path.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + rel.path;
                }
                t.path = RemoveDotSegments(merged);
            }
            t.hasQuery = rel.hasQuery;
            t.query = rel.query;
        }
    }
    t.hasFragment = rel.hasFragment;
    t.fragment = rel.fragment;
    return t;
}

bool IsValidURLText(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
        if (std::strchr("\"<>\\^`{|}", c)) return false;
        if (c == '%' && !(i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]))) return false;
    }
    return true;
}

// ---- the type ----

void URLFinalize(CFTypeRef cf) {
    auto* url = static_cast<__CFURL*>(const_cast<void*>(cf));
    if (url->string) CFRelease(url->string);
    if (url->baseURL) CFRelease(url->baseURL);
    delete url->data;
}

Boolean URLEqual(CFTypeRef a, CFTypeRef b) {
    auto* u1 = static_cast<const __CFURL*>(a);
    auto* u2 = static_cast<const __CFURL*>(b);
    if (u1->data->text != u2->data->text) return false;
    if (!u1->baseURL || !u2->baseURL) return u1->baseURL == u2->baseURL;
    return CFEqual(u1->baseURL, u2->baseURL);
}

CFHashCode URLHash(CFTypeRef cf) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : static_cast<const __CFURL*>(cf)->data->text) h = (h ^ c) * 1099511628211ull;
    return static_cast<CFHashCode>(h);
}

CFStringRef URLCopyDescription(CFTypeRef cf) {
    auto* url = static_cast<const __CFURL*>(cf);
    return static_cast<CFStringRef>(CFRetain(url->string));
}

const CFRuntimeClass kURLClass = {"CFURL", URLFinalize, URLEqual, URLHash, URLCopyDescription};

// Takes the UTF-8 text (already valid URL syntax).
CFURLRef NewURL(CFAllocatorRef allocator, const std::string& text, CFURLRef baseURL) {
    CFStringRef string = FromUTF8(allocator, text);
    if (!string) return nullptr;
    auto* url = static_cast<__CFURL*>(const_cast<void*>(
        _CFRuntimeCreateInstance(allocator, CFURLGetTypeID(), sizeof(__CFURL) - sizeof(CFRuntimeBase))));
    if (!url) {
        CFRelease(string);
        return nullptr;
    }
    url->string = string;
    url->baseURL = baseURL ? static_cast<CFURLRef>(CFRetain(baseURL)) : nullptr;
    url->data = new __CFURLData{text};
    return url;
}

Parts AbsoluteParts(CFURLRef url) {
    Parts own = Parse(url->data->text);
    if (!url->baseURL || own.hasScheme) return own;
    return Resolve(AbsoluteParts(url->baseURL), own);
}

bool IsFileParts(const Parts& p) {
    if (!p.hasScheme) return true;
    std::string scheme = p.scheme;
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "file";
}

// The escaped path a file-system path is taken from: the URL's own path when
// it is relative to a base, else the absolute one. Empty optional: not a file URL.
bool FileSystemPathOf(CFURLRef url, bool resolveAgainstBase, std::string& escaped, bool& relative) {
    const Parts own = Parse(url->data->text);
    if (!resolveAgainstBase && url->baseURL && !own.hasScheme && !own.hasAuthority && !own.path.empty() &&
        own.path[0] != '/') {
        escaped = own.path;
        relative = true;
        return true;
    }
    const Parts abs = AbsoluteParts(url);
    if (!IsFileParts(abs)) return false;
    escaped = abs.path;
    relative = !escaped.empty() && escaped[0] != '/';
    return true;
}

void StripTrailingSlash(std::string& path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
}

std::vector<std::string> SplitBy(const std::string& s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(separator, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

std::mutex gVolumeLock;
CFStringRef gBootVolumeName = nullptr;

std::string BootVolumeName() {
    CFStringRef name = CFURLCopyBootVolumeName();
    std::string utf8 = ToUTF8(name);
    CFRelease(name);
    return utf8;
}

bool EqualNoCaseASCII(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A path in a style as a POSIX path (UTF-8); `absolute` tells its kind.
std::string ToPOSIXPath(const std::string& path, CFURLPathStyle style, bool& absolute) {
    if (style == kCFURLHFSPathStyle) {
        // "Volume:a:b" is absolute; ":a:b" relative; each extra ':' goes up.
        // '/' inside an HFS name is ':' in the POSIX name.
        absolute = !path.empty() && path[0] != ':' ;
        if (absolute && path.find(':') == std::string::npos) absolute = false;  // a bare name
        std::vector<std::string> parts = SplitBy(path, ':');
        std::string out;
        size_t first = 0;
        if (absolute) {
            const std::string volume = parts[0];
            if (EqualNoCaseASCII(volume, BootVolumeName()))
                out = "";
            else
                out = "/Volumes/" + volume;
            first = 1;
        } else if (!path.empty() && path[0] == ':') {
            first = 1;
        }
        bool wroteAny = false;
        for (size_t i = first; i < parts.size(); ++i) {
            std::string name = parts[i];
            for (char& c : name)
                if (c == '/') c = ':';
            if (name.empty()) {
                if (i + 1 == parts.size()) {
                    out += "/";  // a trailing ':' marks a folder
                    break;
                }
                name = "..";
            }
            if (absolute || wroteAny) out += "/";
            out += name;
            wroteAny = true;
        }
        if (absolute && out.empty()) out = "/";
        return out;
    }
    if (style == kCFURLWindowsPathStyle) {
        std::string out = path;
        for (char& c : out)
            if (c == '\\') c = '/';
        if (out.size() >= 2 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':') {
            absolute = true;
            out = "/" + out;
            if (out.size() == 3) out += "/";
        } else {
            absolute = !out.empty() && out[0] == '/';
        }
        return out;
    }
    absolute = !path.empty() && path[0] == '/';
    return path;
}

// A POSIX path (decoded bytes) in a style.
std::string FromPOSIXPath(std::string path, CFURLPathStyle style, bool relative) {
    StripTrailingSlash(path);
    if (style == kCFURLHFSPathStyle) {
        std::vector<std::string> parts = SplitBy(path, '/');
        std::string out;
        size_t first = 0;
        if (!relative) {
            if (parts.size() >= 3 && parts[1] == "Volumes" && !parts[2].empty()) {
                out = parts[2];
                first = 3;
            } else {
                out = BootVolumeName();
                first = 1;
            }
        }
        for (size_t i = first; i < parts.size(); ++i) {
            std::string name = parts[i];
            if (name.empty() || name == ".") continue;
            for (char& c : name)
                if (c == ':') c = '/';
            if (name == "..") {
                out += ":";
                continue;
            }
            if (relative && out.empty()) out = ":";
            else out += ":";
            out += name;
        }
        return out;
    }
    if (style == kCFURLWindowsPathStyle) {
        if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) &&
            path[2] == ':')
            path.erase(0, 1);
        for (char& c : path)
            if (c == '/') c = '\\';
        if (path.size() == 2 && path[1] == ':') path += '\\';
        return path;
    }
    return path;
}

CFURLRef CurrentFolderURL(CFAllocatorRef allocator) {
    std::vector<char> buffer(4096);
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return nullptr;
        buffer.resize(buffer.size() * 2);
    }
    std::string path = buffer.data();
    if (path.empty() || path.back() != '/') path += '/';
    return NewURL(allocator, "file://" + EscapePath(path, false), nullptr);
}

CFURLRef CreateFromPOSIXBytes(CFAllocatorRef allocator, std::string path, bool absolute, Boolean isDirectory,
                              CFURLRef baseURL) {
    if (path.empty()) return nullptr;
    if (isDirectory) {
        if (path.back() != '/') path += '/';
    } else {
        StripTrailingSlash(path);
    }
    if (absolute) return NewURL(allocator, "file://" + EscapePath(path, false), nullptr);
    CFURLRef base = baseURL ? static_cast<CFURLRef>(CFRetain(baseURL)) : CurrentFolderURL(allocator);
    CFURLRef url = NewURL(allocator, EscapePath(path, true), base);
    if (base) CFRelease(base);
    return url;
}

// A copy with a new path (same base).
CFURLRef CopyWithPath(CFAllocatorRef allocator, CFURLRef url, const std::string& path) {
    Parts p = Parse(url->data->text);
    p.path = path;
    return NewURL(allocator, Compose(p), url->baseURL);
}

// The escaped last component of a path and where it starts.
void LastComponent(const std::string& path, size_t& start, size_t& end) {
    end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    start = slash == std::string::npos ? 0 : slash + 1;
    if (end == 1 && path[0] == '/') start = 0;
}

CFStringRef StringFromBytesOrNull(CFAllocatorRef allocator, const std::string& bytes) {
    return FromUTF8(allocator, bytes);
}

}  // namespace

CFTypeID CFURLGetTypeID(void) {
    static const CFTypeID id = _CFRuntimeRegisterClass(&kURLClass);
    return id;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL) {
    if (!URLString) return nullptr;
    const std::string text = ToUTF8(URLString);
    if (!IsValidURLText(text)) return nullptr;
    if (text.empty() && !baseURL) return nullptr;
    return NewURL(allocator, text, baseURL);
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, const UInt8* URLBytes, CFIndex length,
                              CFStringEncoding encoding, CFURLRef baseURL) {
    if (!URLBytes || length < 0) return nullptr;
    CFStringRef s = CFStringCreateWithBytes(allocator, URLBytes, length, encoding, false);
    if (!s) return nullptr;
    // Non-ASCII characters are escaped as UTF-8 rather than refused.
    CFStringRef escaped = CFURLCreateStringByAddingPercentEscapes(allocator, s, CFSTR("#%[]"), nullptr,
                                                                  kCFStringEncodingUTF8);
    CFRelease(s);
    if (!escaped) return nullptr;
    CFURLRef url = CFURLCreateWithString(allocator, escaped, baseURL);
    CFRelease(escaped);
    return url;
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
    return CFURLCreateWithFileSystemPathRelativeToBase(allocator, filePath, pathStyle, isDirectory, nullptr);
}

CFURLRef CFURLCreateWithFileSystemPathRelativeToBase(CFAllocatorRef allocator, CFStringRef filePath,
                                                     CFURLPathStyle pathStyle, Boolean isDirectory,
                                                     CFURLRef baseURL) {
    if (!filePath) return nullptr;
    bool absolute = false;
    const std::string posix = ToPOSIXPath(ToUTF8(filePath), pathStyle, absolute);
    return CreateFromPOSIXBytes(allocator, posix, absolute, isDirectory, baseURL);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, const UInt8* buffer, CFIndex bufLen,
                                                 Boolean isDirectory) {
    return CFURLCreateFromFileSystemRepresentationRelativeToBase(allocator, buffer, bufLen, isDirectory, nullptr);
}

CFURLRef CFURLCreateFromFileSystemRepresentationRelativeToBase(CFAllocatorRef allocator, const UInt8* buffer,
                                                               CFIndex bufLen, Boolean isDirectory,
                                                               CFURLRef baseURL) {
    if (!buffer || bufLen <= 0) return nullptr;
    std::string path(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen));
    const size_t nul = path.find('\0');
    if (nul != std::string::npos) path.resize(nul);
    return CreateFromPOSIXBytes(allocator, path, !path.empty() && path[0] == '/', isDirectory, baseURL);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
    if (!relativeURL) return nullptr;
    if (!relativeURL->baseURL) return static_cast<CFURLRef>(CFRetain(relativeURL));
    return NewURL(CFGetAllocator(relativeURL), Compose(AbsoluteParts(relativeURL)), nullptr);
}

CFStringRef CFURLGetString(CFURLRef anURL) { return anURL ? anURL->string : nullptr; }

CFURLRef CFURLGetBaseURL(CFURLRef anURL) { return anURL ? anURL->baseURL : nullptr; }

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
    if (!anURL) return nullptr;
    const Parts p = AbsoluteParts(anURL);
    return p.hasScheme ? FromUTF8(CFGetAllocator(anURL), p.scheme) : nullptr;
}

CFStringRef CFURLCopyHostName(CFURLRef anURL) {
    if (!anURL) return nullptr;
    const Parts p = AbsoluteParts(anURL);
    if (!p.hasAuthority) return nullptr;
    std::string host = p.authority;
    const size_t at = host.rfind('@');
    if (at != std::string::npos) host.erase(0, at + 1);
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        host = host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        const size_t colon = host.find(':');
        if (colon != std::string::npos) host.resize(colon);
    }
    std::string decoded;
    if (!Unescape(host, decoded)) return nullptr;
    return FromUTF8(CFGetAllocator(anURL), decoded);
}

CFStringRef CFURLCopyPath(CFURLRef anURL) {
    if (!anURL) return nullptr;
    return FromUTF8(CFGetAllocator(anURL), Parse(anURL->data->text).path);
}

CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
    if (!anURL) return nullptr;
    const Parts p = Parse(anURL->data->text);
    if (!p.hasQuery) return nullptr;
    CFStringRef raw = FromUTF8(CFGetAllocator(anURL), p.query);
    if (!raw || !charactersToLeaveEscaped) return raw;
    CFStringRef out = CFURLCreateStringByReplacingPercentEscapes(CFGetAllocator(anURL), raw, charactersToLeaveEscaped);
    CFRelease(raw);
    return out;
}

CFStringRef CFURLCopyFragment(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
    if (!anURL) return nullptr;
    const Parts p = Parse(anURL->data->text);
    if (!p.hasFragment) return nullptr;
    CFStringRef raw = FromUTF8(CFGetAllocator(anURL), p.fragment);
    if (!raw || !charactersToLeaveEscaped) return raw;
    CFStringRef out = CFURLCreateStringByReplacingPercentEscapes(CFGetAllocator(anURL), raw, charactersToLeaveEscaped);
    CFRelease(raw);
    return out;
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
    if (!anURL) return false;
    const Parts own = Parse(anURL->data->text);
    if (own.path.empty()) {
        if (anURL->baseURL && !own.hasScheme && !own.hasAuthority) return CFURLHasDirectoryPath(anURL->baseURL);
        return false;
    }
    return own.path.back() == '/';
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
    if (!anURL) return nullptr;
    std::string escaped;
    bool relative = false;
    if (!FileSystemPathOf(anURL, false, escaped, relative)) return nullptr;
    std::string decoded;
    if (!Unescape(escaped, decoded)) return nullptr;
    if (decoded.empty()) return nullptr;
    return StringFromBytesOrNull(CFGetAllocator(anURL), FromPOSIXPath(decoded, pathStyle, relative));
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
    if (!url || !buffer || maxBufLen <= 0) return false;
    std::string escaped;
    bool relative = false;
    if (!FileSystemPathOf(url, resolveAgainstBase, escaped, relative)) return false;
    std::string decoded;
    if (!Unescape(escaped, decoded) || decoded.empty()) return false;
    StripTrailingSlash(decoded);
    if (static_cast<CFIndex>(decoded.size()) + 1 > maxBufLen) return false;
    std::memcpy(buffer, decoded.data(), decoded.size());
    buffer[decoded.size()] = 0;
    return true;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url) {
    if (!url) return nullptr;
    const std::string path = AbsoluteParts(url).path;
    size_t start = 0, end = 0;
    LastComponent(path, start, end);
    std::string decoded;
    if (!Unescape(path.substr(start, end - start), decoded)) return nullptr;
    return FromUTF8(CFGetAllocator(url), decoded);
}

CFStringRef CFURLCopyPathExtension(CFURLRef url) {
    CFStringRef last = CFURLCopyLastPathComponent(url);
    if (!last) return nullptr;
    const std::string name = ToUTF8(last);
    CFRelease(last);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return nullptr;
    return FromUTF8(CFGetAllocator(url), name.substr(dot + 1));
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
    if (!url || !pathComponent) return nullptr;
    const Parts own = Parse(url->data->text);
    std::string path = own.path;
    if (path.empty() ? own.hasAuthority : path.back() != '/') path += '/';
    // In a relative URL a ':' in the first segment would read as a scheme.
    const bool relativeStart = !own.hasScheme && !own.hasAuthority && path.empty();
    const std::string component = EscapePath(ToUTF8(pathComponent), relativeStart);
    path += component;
    if (isDirectory && (path.empty() || path.back() != '/')) path += '/';
    return CopyWithPath(allocator, url, path);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url) {
    if (!url) return nullptr;
    const std::string path = Parse(url->data->text).path;
    if (path == "/") return CopyWithPath(allocator, url, path);
    size_t start = 0, end = 0;
    LastComponent(path, start, end);
    std::string parent = path.substr(0, start);
    if (parent.empty()) parent = path.empty() || path[0] != '/' ? "./" : "/";
    const std::string last = path.substr(start, end - start);
    if (last == "..") parent = path.substr(0, end) + "/../";
    return CopyWithPath(allocator, url, parent);
}

CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef allocator, CFURLRef url, CFStringRef extension) {
    if (!url || !extension) return nullptr;
    const std::string path = Parse(url->data->text).path;
    size_t start = 0, end = 0;
    LastComponent(path, start, end);
    if (end == start || (end == 1 && path[0] == '/')) return nullptr;
    const std::string newPath =
        path.substr(0, end) + "." + EscapePath(ToUTF8(extension), true) + path.substr(end);
    return CopyWithPath(allocator, url, newPath);
}

CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef allocator, CFURLRef url) {
    if (!url) return nullptr;
    const std::string path = Parse(url->data->text).path;
    size_t start = 0, end = 0;
    LastComponent(path, start, end);
    const size_t dot = path.rfind('.', end == 0 ? 0 : end - 1);
    if (dot == std::string::npos || dot <= start || dot + 1 >= end) return CopyWithPath(allocator, url, path);
    return CopyWithPath(allocator, url, path.substr(0, dot) + path.substr(end));
}

CFStringRef CFURLCreateStringByAddingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                    CFStringRef charactersToLeaveUnescaped,
                                                    CFStringRef legalURLCharactersToBeEscaped,
                                                    CFStringEncoding encoding) {
    if (!originalString) return nullptr;
    const std::vector<UniChar> units = Units(originalString);
    const std::vector<UniChar> leave = Units(charactersToLeaveUnescaped);
    const std::vector<UniChar> escape = Units(legalURLCharactersToBeEscaped);
    auto contains = [](const std::vector<UniChar>& set, UniChar c) {
        for (UniChar u : set)
            if (u == c) return true;
        return false;
    };
    std::vector<UniChar> out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const UniChar c = units[i];
        size_t n = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            n = 2;
        const bool wantEscape = (IsIllegalInURL(c) || contains(escape, c)) && !(n == 1 && contains(leave, c));
        if (!wantEscape) {
            out.insert(out.end(), units.begin() + static_cast<long>(i), units.begin() + static_cast<long>(i + n));
            i += n - 1;
            continue;
        }
        CFStringRef one = CFStringCreateWithCharacters(kCFAllocatorSystemDefault, &units[i], static_cast<CFIndex>(n));
        UInt8 bytes[16];
        CFIndex used = 0;
        const CFIndex converted =
            one ? CFStringGetBytes(one, CFRangeMake(0, static_cast<CFIndex>(n)), encoding, 0, false, bytes,
                                   sizeof bytes, &used)
                : 0;
        if (one) CFRelease(one);
        if (converted != static_cast<CFIndex>(n) || used <= 0) return nullptr;
        for (CFIndex b = 0; b < used; ++b) {
            out.push_back('%');
            out.push_back(static_cast<UniChar>(kHexDigits[bytes[b] >> 4]));
            out.push_back(static_cast<UniChar>(kHexDigits[bytes[b] & 0xF]));
        }
        i += n - 1;
    }
    return CFStringCreateWithCharacters(allocator, out.data(), static_cast<CFIndex>(out.size()));
}

CFStringRef CFURLCreateStringByReplacingPercentEscapes(CFAllocatorRef allocator, CFStringRef originalString,
                                                       CFStringRef charactersToLeaveEscaped) {
    return CFURLCreateStringByReplacingPercentEscapesUsingEncoding(allocator, originalString,
                                                                   charactersToLeaveEscaped, kCFStringEncodingUTF8);
}

CFStringRef CFURLCreateStringByReplacingPercentEscapesUsingEncoding(CFAllocatorRef allocator, CFStringRef origString,
                                                                    CFStringRef charsToLeaveEscaped,
                                                                    CFStringEncoding encoding) {
    if (!origString) return nullptr;
    if (!charsToLeaveEscaped) return CFStringCreateCopy(allocator, origString);
    const std::vector<UniChar> units = Units(origString);
    const std::vector<UniChar> leave = Units(charsToLeaveEscaped);
    auto leaves = [&](UniChar c) {
        for (UniChar u : leave)
            if (u == c) return true;
        return false;
    };
    auto hexAt = [&](size_t i) {
        return i + 2 < units.size() && units[i] == '%' && units[i + 1] < 0x80 && units[i + 2] < 0x80 &&
               IsHex(static_cast<char>(units[i + 1])) && IsHex(static_cast<char>(units[i + 2]));
    };
    std::vector<UniChar> out;
    out.reserve(units.size());
    size_t i = 0;
    while (i < units.size()) {
        if (!hexAt(i)) {
            out.push_back(units[i++]);
            continue;
        }
        // A run of escaped bytes, decoded together.
        std::vector<UInt8> bytes;
        std::vector<size_t> origins;
        while (hexAt(i)) {
            bytes.push_back(static_cast<UInt8>(HexValue(static_cast<char>(units[i + 1])) * 16 +
                                               HexValue(static_cast<char>(units[i + 2]))));
            origins.push_back(i);
            i += 3;
        }
        size_t b = 0;
        while (b < bytes.size()) {
            size_t n = 1;
            if (encoding == kCFStringEncodingUTF8) {
                const UInt8 lead = bytes[b];
                n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
                if (n == 0 || b + n > bytes.size()) return nullptr;
            } else {
                n = bytes.size() - b;  // other encodings: the whole run
            }
            CFStringRef piece = CFStringCreateWithBytes(kCFAllocatorSystemDefault, &bytes[b], static_cast<CFIndex>(n),
                                                        encoding, false);
            if (!piece) return nullptr;
            const std::vector<UniChar> decoded = Units(piece);
            CFRelease(piece);
            if (decoded.size() == 1 && leaves(decoded[0])) {
                for (size_t k = 0; k < n; ++k) {
                    const size_t at = origins[b + k];
                    out.insert(out.end(), units.begin() + static_cast<long>(at), units.begin() + static_cast<long>(at + 3));
                }
            } else {
                out.insert(out.end(), decoded.begin(), decoded.end());
            }
            b += n;
        }
    }
    return CFStringCreateWithCharacters(allocator, out.data(), static_cast<CFIndex>(out.size()));
}

CFStringRef CFURLCopyBootVolumeName(void) {
    std::lock_guard<std::mutex> lock(gVolumeLock);
    if (gBootVolumeName) return static_cast<CFStringRef>(CFRetain(gBootVolumeName));
    return CFStringCreateWithCString(kCFAllocatorSystemDefault, "Macintosh HD", kCFStringEncodingUTF8);
}

void CFURLSetBootVolumeName(CFStringRef name) {
    CFStringRef copy = name ? CFStringCreateCopy(kCFAllocatorSystemDefault, name) : nullptr;
    std::lock_guard<std::mutex> lock(gVolumeLock);
    if (gBootVolumeName) CFRelease(gBootVolumeName);
    gBootVolumeName = copy;
}
