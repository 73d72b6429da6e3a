#include <gtest/gtest.h>

#include <string>

#include "CoreFoundation/CFURL.h"

namespace {

std::string Str(CFStringRef s) {
    if (!s) return "<null>";
    char buffer[4096];
    if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "<unconvertible>";
    return buffer;
}

// Releases what it holds.
template <typename T>
struct Own {
    T ref;
    explicit Own(T r) : ref(r) {}
    ~Own() {
        if (ref) CFRelease(ref);
    }
    operator T() const { return ref; }
};

std::string Taken(CFStringRef s) {
    std::string out = Str(s);
    if (s) CFRelease(s);
    return out;
}

CFStringRef S(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

CFURLRef FromPath(const char* path, CFURLPathStyle style, bool isDirectory) {
    Own<CFStringRef> s(S(path));
    return CFURLCreateWithFileSystemPath(nullptr, s, style, isDirectory);
}

std::string Absolute(CFURLRef url) {
    Own<CFURLRef> abs(CFURLCopyAbsoluteURL(url));
    return Str(CFURLGetString(abs));
}

// RFC 3986 section 5.4: reference resolution examples against its base.
TEST(CFURLTest, ResolvesTheRfc3986Examples) {
    Own<CFStringRef> baseText(S("http://a/b/c/d;p?q"));
    Own<CFURLRef> base(CFURLCreateWithString(nullptr, baseText, nullptr));
    ASSERT_TRUE(base.ref);
    const struct {
        const char* ref;
        const char* expected;
    } cases[] = {
        {"g:h", "g:h"},           {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},          {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"}, {";x", "http://a/b/c/;x"},   {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},    {"./", "http://a/b/c/"},      {"..", "http://a/b/"},
        {"../g", "http://a/b/g"},  {"../..", "http://a/"},        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"}, {"/./g", "http://a/g"},     {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."}, {"..g", "http://a/b/c/..g"},   {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"}, {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    for (const auto& c : cases) {
        Own<CFStringRef> text(S(c.ref));
        Own<CFURLRef> url(CFURLCreateWithString(nullptr, text, base));
        ASSERT_TRUE(url.ref) << c.ref;
        EXPECT_EQ(Absolute(url), c.expected) << c.ref;
    }
}

TEST(CFURLTest, RefusesTextThatIsNotAURL) {
    for (const char* bad : {"file:///a b", "file:///a%zz", "http://x/\"q\"", "file:///caf\xC3\xA9"}) {
        Own<CFStringRef> text(S(bad));
        EXPECT_EQ(CFURLCreateWithString(nullptr, text, nullptr), nullptr) << bad;
    }
    Own<CFStringRef> empty(S(""));
    EXPECT_EQ(CFURLCreateWithString(nullptr, empty, nullptr), nullptr);
}

TEST(CFURLTest, FileSystemPathsRoundTripInEveryStyle) {
    const struct {
        const char* path;
        CFURLPathStyle style;
        bool isDirectory;
        const char* url;
        const char* posix;
        const char* hfs;
        const char* windows;
    } cases[] = {
        {"/tmp/a b/c%d#e?f", kCFURLPOSIXPathStyle, false, "file:///tmp/a%20b/c%25d%23e%3Ff", "/tmp/a b/c%d#e?f",
         "Macintosh HD:tmp:a b:c%d#e?f", "\\tmp\\a b\\c%d#e?f"},
        {"/tmp/dir/", kCFURLPOSIXPathStyle, true, "file:///tmp/dir/", "/tmp/dir", "Macintosh HD:tmp:dir",
         "\\tmp\\dir"},
        {"/", kCFURLPOSIXPathStyle, true, "file:///", "/", "Macintosh HD", "\\"},
        {"/x/caf\xC3\xA9", kCFURLPOSIXPathStyle, false, "file:///x/caf%C3%A9", "/x/caf\xC3\xA9",
         "Macintosh HD:x:caf\xC3\xA9", "\\x\\caf\xC3\xA9"},
        {"/a/b:c", kCFURLPOSIXPathStyle, false, "file:///a/b:c", "/a/b:c", "Macintosh HD:a:b/c", "\\a\\b:c"},
        {"Macintosh HD:Users:me:x/y.txt", kCFURLHFSPathStyle, false, "file:///Users/me/x:y.txt",
         "/Users/me/x:y.txt", "Macintosh HD:Users:me:x/y.txt", "\\Users\\me\\x:y.txt"},
        {"Data:Games:", kCFURLHFSPathStyle, true, "file:///Volumes/Data/Games/", "/Volumes/Data/Games",
         "Data:Games", "\\Volumes\\Data\\Games"},
        {"C:\\Game\\Save 1.sav", kCFURLWindowsPathStyle, false, "file:///C:/Game/Save%201.sav",
         "/C:/Game/Save 1.sav", "Macintosh HD:C/:Game:Save 1.sav", "C:\\Game\\Save 1.sav"},
    };
    for (const auto& c : cases) {
        Own<CFURLRef> url(FromPath(c.path, c.style, c.isDirectory));
        ASSERT_TRUE(url.ref) << c.path;
        EXPECT_EQ(Str(CFURLGetString(url)), c.url) << c.path;
        EXPECT_EQ(CFURLHasDirectoryPath(url) != 0, c.isDirectory) << c.path;
        EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), c.posix) << c.path;
        EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle)), c.hfs) << c.path;
        EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLWindowsPathStyle)), c.windows) << c.path;
        UInt8 buffer[1024];
        ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), c.posix);
        // The URL string read back names the same path.
        Own<CFURLRef> again(CFURLCreateWithString(nullptr, CFURLGetString(url), nullptr));
        EXPECT_TRUE(CFEqual(again, url)) << c.path;
    }
}

TEST(CFURLTest, RelativePathsResolveAgainstTheirBase) {
    Own<CFURLRef> base(FromPath("/base/dir/", kCFURLPOSIXPathStyle, true));
    Own<CFStringRef> rel(S("sub/a:b.txt"));
    Own<CFURLRef> url(CFURLCreateWithFileSystemPathRelativeToBase(nullptr, rel, kCFURLPOSIXPathStyle, false, base));
    ASSERT_TRUE(url.ref);
    EXPECT_EQ(Str(CFURLGetString(url)), "sub/a%3Ab.txt");  // ':' escaped: no scheme read
    EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "sub/a:b.txt");
    EXPECT_EQ(Absolute(url), "file:///base/dir/sub/a%3Ab.txt");
    UInt8 buffer[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, sizeof buffer));
    EXPECT_STREQ(reinterpret_cast<char*>(buffer), "/base/dir/sub/a:b.txt");
    // A relative HFS path goes up one level per extra ':'.
    Own<CFURLRef> hfs(CFURLCreateWithFileSystemPathRelativeToBase(nullptr, Own<CFStringRef>(S("::x:y")),
                                                                 kCFURLHFSPathStyle, false, base));
    EXPECT_EQ(Absolute(hfs), "file:///base/x/y");
}

TEST(CFURLTest, RepresentationThatDoesNotFitFails) {
    Own<CFURLRef> url(FromPath("/abcdef", kCFURLPOSIXPathStyle, false));
    UInt8 buffer[8];
    EXPECT_TRUE(CFURLGetFileSystemRepresentation(url, true, buffer, 8));
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url, true, buffer, 7));
    Own<CFURLRef> http(CFURLCreateWithString(nullptr, Own<CFStringRef>(S("http://h/x")), nullptr));
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(http, true, buffer, 8));
    EXPECT_EQ(CFURLCopyFileSystemPath(http, kCFURLPOSIXPathStyle), nullptr);
}

TEST(CFURLTest, PathComponentsAndExtensions) {
    Own<CFURLRef> file(FromPath("/x/data.tar.gz", kCFURLPOSIXPathStyle, false));
    EXPECT_EQ(Taken(CFURLCopyLastPathComponent(file)), "data.tar.gz");
    EXPECT_EQ(Taken(CFURLCopyPathExtension(file)), "gz");
    Own<CFURLRef> noExt(CFURLCreateCopyDeletingPathExtension(nullptr, file));
    EXPECT_EQ(Str(CFURLGetString(noExt)), "file:///x/data.tar");
    Own<CFURLRef> zip(CFURLCreateCopyAppendingPathExtension(nullptr, noExt, Own<CFStringRef>(S("zip"))));
    EXPECT_EQ(Str(CFURLGetString(zip)), "file:///x/data.tar.zip");
    Own<CFURLRef> parent(CFURLCreateCopyDeletingLastPathComponent(nullptr, file));
    EXPECT_EQ(Str(CFURLGetString(parent)), "file:///x/");
    Own<CFURLRef> grand(CFURLCreateCopyDeletingLastPathComponent(nullptr, parent));
    EXPECT_EQ(Str(CFURLGetString(grand)), "file:///");
    Own<CFURLRef> root(CFURLCreateCopyDeletingLastPathComponent(nullptr, grand));
    EXPECT_EQ(Str(CFURLGetString(root)), "file:///");
    EXPECT_EQ(Taken(CFURLCopyLastPathComponent(root)), "/");
    Own<CFURLRef> child(CFURLCreateCopyAppendingPathComponent(nullptr, parent, Own<CFStringRef>(S("a b?#")), true));
    EXPECT_EQ(Str(CFURLGetString(child)), "file:///x/a%20b%3F%23/");
    EXPECT_EQ(Taken(CFURLCopyLastPathComponent(child)), "a b?#");
    Own<CFURLRef> fromFile(CFURLCreateCopyAppendingPathComponent(nullptr, file, Own<CFStringRef>(S("z")), false));
    EXPECT_EQ(Str(CFURLGetString(fromFile)), "file:///x/data.tar.gz/z");
    EXPECT_EQ(CFURLCopyPathExtension(parent), nullptr);
    Own<CFURLRef> dotfile(FromPath("/x/.profile", kCFURLPOSIXPathStyle, false));
    EXPECT_EQ(CFURLCopyPathExtension(dotfile), nullptr);
}

TEST(CFURLTest, HostAndLocalhostFileURLs) {
    Own<CFURLRef> url(CFURLCreateWithString(nullptr, Own<CFStringRef>(S("file://localhost/tmp/a%24b")), nullptr));
    ASSERT_TRUE(url.ref);
    EXPECT_EQ(Taken(CFURLCopyHostName(url)), "localhost");
    EXPECT_EQ(Taken(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)), "/tmp/a$b");
    EXPECT_EQ(Taken(CFURLCopyPath(url)), "/tmp/a%24b");
    Own<CFURLRef> web(CFURLCreateWithString(nullptr, Own<CFStringRef>(S("https://user@[::1]:8080/p?q=1#f")), nullptr));
    EXPECT_EQ(Taken(CFURLCopyScheme(web)), "https");
    EXPECT_EQ(Taken(CFURLCopyHostName(web)), "::1");
    EXPECT_EQ(Taken(CFURLCopyQueryString(web, nullptr)), "q=1");
    EXPECT_EQ(Taken(CFURLCopyFragment(web, nullptr)), "f");
}

TEST(CFURLTest, PercentEscapesBothWays) {
    Own<CFStringRef> text(S("a b/\xC3\xA9$&+,:;=?@%#"));
    Own<CFStringRef> escaped(CFURLCreateStringByAddingPercentEscapes(nullptr, text, nullptr, CFSTR("$&+,:;=?@"),
                                                                     kCFStringEncodingUTF8));
    EXPECT_EQ(Str(escaped), "a%20b/%C3%A9%24%26%2B%2C%3A%3B%3D%3F%40%25%23");
    Own<CFStringRef> back(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, CFSTR("")));
    EXPECT_EQ(Str(back), "a b/\xC3\xA9$&+,:;=?@%#");
    Own<CFStringRef> keepSlash(CFURLCreateStringByReplacingPercentEscapes(nullptr, Own<CFStringRef>(S("a%2Fb%20c")),
                                                                          CFSTR("/")));
    EXPECT_EQ(Str(keepSlash), "a%2Fb c");
    Own<CFStringRef> none(CFURLCreateStringByReplacingPercentEscapes(nullptr, escaped, nullptr));
    EXPECT_EQ(Str(none), Str(escaped));
    // Bytes that are not UTF-8 give no string.
    EXPECT_EQ(CFURLCreateStringByReplacingPercentEscapes(nullptr, Own<CFStringRef>(S("%FF%FE")), CFSTR("")), nullptr);
    Own<CFStringRef> latin(CFURLCreateStringByAddingPercentEscapes(nullptr, Own<CFStringRef>(S("\xC3\xA9")), nullptr,
                                                                   nullptr, kCFStringEncodingISOLatin1));
    EXPECT_EQ(Str(latin), "%E9");
}

TEST(CFURLTest, EqualityAndBootVolumeName) {
    Own<CFURLRef> a(FromPath("/x/y", kCFURLPOSIXPathStyle, false));
    Own<CFURLRef> b(FromPath("/x/y", kCFURLPOSIXPathStyle, false));
    Own<CFURLRef> c(FromPath("/x/y", kCFURLPOSIXPathStyle, true));
    EXPECT_TRUE(CFEqual(a, b));
    EXPECT_EQ(CFHash(a), CFHash(b));
    EXPECT_FALSE(CFEqual(a, c));
    CFURLSetBootVolumeName(CFSTR("Disk"));
    EXPECT_EQ(Taken(CFURLCopyFileSystemPath(a, kCFURLHFSPathStyle)), "Disk:x:y");
    Own<CFURLRef> d(FromPath("disk:x:y", kCFURLHFSPathStyle, false));
    EXPECT_EQ(Str(CFURLGetString(d)), "file:///x/y");
    CFURLSetBootVolumeName(nullptr);
    EXPECT_EQ(Taken(CFURLCopyBootVolumeName()), "Macintosh HD");
}

}  // namespace
