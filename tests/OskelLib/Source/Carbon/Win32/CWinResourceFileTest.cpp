// Resources read from Windows DLLs that llvm-rc and lld-link build at test
// time (PE32 for x86, PE32+ for x64), and damaged copies of them.

#include "Carbon/Win32/CWinResourceFile.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

CString Utf8(const char* text) { return CString(text, -2, kCFStringEncodingUTF8); }

// 0x0409 English (US) and 0x0407 German; rc stores type and name texts in
// upper case.
const char kScript[] =
    "LANGUAGE 0x09, 0x01\n"
    "1 RCDATA { \"hello\", \"\\0\" }\n"
    "IconData RCDATA { \"named-data\" }\n"
    "LANGUAGE 0x07, 0x01\n"
    "1 RCDATA { \"hallo\" }\n"
    "LANGUAGE 0x09, 0x01\n"
    "7 MyType { \"custom\" }\n"
    "12 MyType { \"twelve\" }\n";

struct Expected {
    const char* type;  // null: numeric type
    unsigned typeNumber;
    const char* name;
    unsigned nameNumber;
    unsigned language;
    const char* data;
};

// Depth-first in directory order: named entries before numbered ones, each
// group sorted.
const Expected kExpected[] = {
    {"MYTYPE", 0, nullptr, 7, 0x409, "custom"},
    {"MYTYPE", 0, nullptr, 12, 0x409, "twelve"},
    {nullptr, 10, "ICONDATA", 0, 0x409, "named-data"},
    {nullptr, 10, nullptr, 1, 0x407, "hallo"},
    {nullptr, 10, nullptr, 1, 0x409, "hello"},
};

class WinResourceFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/winresXXXXXX";
        sFolder = mkdtemp(pattern);
        std::ofstream(sFolder + "/t.rc") << kScript;
        const std::string in = "cd '" + sFolder + "' && ";
        sHaveTools = std::system((in + "llvm-rc -fo t.res t.rc >/dev/null 2>&1").c_str()) == 0 &&
                     std::system((in + "lld-link /dll /noentry /machine:x64 /out:t64.dll t.res >/dev/null 2>&1").c_str()) ==
                         0 &&
                     std::system((in + "lld-link /dll /noentry /machine:x86 /out:t32.dll t.res >/dev/null 2>&1").c_str()) ==
                         0;
    }
    static void TearDownTestSuite() { (void)std::system(("rm -rf '" + sFolder + "'").c_str()); }

    void SetUp() override {
        if (!sHaveTools) GTEST_SKIP() << "llvm-rc / lld-link not available";
    }

    static CFile FileAt(const std::string& name) {
        return CFile(Utf8((sFolder + "/" + name).c_str()), kCFURLPOSIXPathStyle);
    }
    static std::vector<unsigned char> Bytes(const std::string& name) {
        std::ifstream in(sFolder + "/" + name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(sFolder + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::uint32_t Get32(const std::vector<unsigned char>& b, std::size_t at) {
        return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
    }
    static void Put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
    }
    // File position of the resource directory of the x64 DLL.
    static std::size_t ResourceRoot(const std::vector<unsigned char>& b) {
        const std::uint32_t nt = Get32(b, 0x3C);
        const std::uint32_t rva = Get32(b, nt + 152);
        const std::size_t table = nt + 24 + (b[nt + 20] | (b[nt + 21] << 8));
        for (unsigned i = 0; i < static_cast<unsigned>(b[nt + 6] | (b[nt + 7] << 8)); ++i) {
            const std::size_t s = table + 40 * i;
            const std::uint32_t va = Get32(b, s + 12), size = Get32(b, s + 8) ? Get32(b, s + 8) : Get32(b, s + 16);
            if (va <= rva && rva < va + size) return rva - va + Get32(b, s + 20);
        }
        return 0;
    }

    static std::string sFolder;
    static bool sHaveTools;
};
std::string WinResourceFileTest::sFolder;
bool WinResourceFileTest::sHaveTools = false;

void ExpectId(const CWinResourceID& id, const char* name, unsigned number) {
    if (name) {
        EXPECT_FALSE(id.IsNumericID());
        EXPECT_STREQ(id.GetName().GetUTF8(), name);
    } else {
        EXPECT_TRUE(id.IsNumericID());
        EXPECT_EQ(id.GetNumericID(), number);
    }
}

TEST_F(WinResourceFileTest, PE32AndPE32PlusListTheSameResourcesWithTheirData) {
    for (const char* name : {"t64.dll", "t32.dll"}) {
        SCOPED_TRACE(name);
        CWinResourceFile file;
        ASSERT_EQ(file.LoadFile(FileAt(name)), 0);
        ASSERT_EQ(file.GetResources().size(), std::size(kExpected));
        auto it = file.GetResources().begin();
        for (const Expected& expected : kExpected) {
            SCOPED_TRACE(expected.data);
            ExpectId(it->GetType(), expected.type, expected.typeNumber);
            ExpectId(it->GetID(), expected.name, expected.nameNumber);
            ExpectId(it->GetLanguage(), nullptr, expected.language);
            const std::string data(expected.data);
            // rc pads RCDATA strings; the "hello" entry carries its own zero.
            ASSERT_GE(it->GetSize(), static_cast<long long>(data.size()));
            const void* bytes = file.GetResourceData(*it);
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(std::string(static_cast<const char*>(bytes), data.size()), data);
            ++it;
        }
    }
}

TEST_F(WinResourceFileTest, LookUpByTypeAndNameIgnoresCaseAndLanguage) {
    CWinResourceFile file;
    ASSERT_EQ(file.LoadFile(FileAt("t64.dll")), 0);
    CWinResourceInfo info;
    ASSERT_TRUE(file.GetResourceInfo(CWinResourceID(reinterpret_cast<const char*>(12), kCFStringEncodingUTF8),
                                     CWinResourceID(u"mytype"), info));
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetResourceData(info)), 6), "twelve");

    // The first listed language wins.
    CWinResourceID one, rcdata;
    one.SetID(1u);
    rcdata.SetID(10u);
    ASSERT_TRUE(file.GetResourceInfo(one, rcdata, info));
    EXPECT_EQ(info.GetLanguage().GetNumericID(), 0x407u);

    ASSERT_TRUE(file.GetResourceInfo(CWinResourceID("IconData", kCFStringEncodingUTF8), rcdata, info));
    EXPECT_FALSE(file.GetResourceInfo(one, CWinResourceID(u"MYTYPE"), info));
    CWinResourceID digits;
    digits.SetID(Utf8("12"));
    EXPECT_FALSE(file.GetResourceInfo(digits, CWinResourceID(u"MYTYPE"), info));
}

TEST_F(WinResourceFileTest, FilesThatAreNotPEFilesAreRefused) {
    const std::vector<unsigned char> good = Bytes("t64.dll");
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> badSignature = good;
    badSignature[Get32(good, 0x3C)] = 'X';
    std::vector<unsigned char> farHeaders = good;
    Put32(farHeaders, 0x3C, 0x7FFFFFF0);
    std::vector<unsigned char> noResources = good;
    Put32(noResources, Get32(good, 0x3C) + 152, 0);
    const Case cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"cut inside the headers", std::vector<unsigned char>(good.begin(), good.begin() + 0x90)},
        {"cut inside the resource directory", std::vector<unsigned char>(good.begin(), good.begin() + ResourceRoot(good) + 20)},
        {"bad signature", badSignature},
        {"headers beyond the end", farHeaders},
        {"no resource directory", noResources},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.dll", c.bytes);
        CWinResourceFile file;
        EXPECT_EQ(file.LoadFile(FileAt("bad.dll")), -206);
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_TRUE(file.GetResources().empty());
    }
    CWinResourceFile file;
    EXPECT_EQ(file.LoadFile(FileAt("missing.dll")), -43);
}

TEST_F(WinResourceFileTest, FailedReloadDropsTheEarlierFile) {
    CWinResourceFile file;
    ASSERT_EQ(file.LoadFile(FileAt("t64.dll")), 0);
    EXPECT_EQ(file.LoadFile(FileAt("missing.dll")), -43);
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_TRUE(file.GetResources().empty());
}

TEST_F(WinResourceFileTest, DirectoryThatRefersBackToItselfIsRefused) {
    std::vector<unsigned char> bytes = Bytes("t64.dll");
    const std::size_t root = ResourceRoot(bytes);
    // First root entry: a subdirectory; point it back at the root.
    ASSERT_NE(Get32(bytes, root + 16 + 4) & 0x80000000u, 0u);
    Put32(bytes, root + 16 + 4, 0x80000000u);
    Write("cycle.dll", bytes);
    CWinResourceFile file;
    EXPECT_EQ(file.LoadFile(FileAt("cycle.dll")), -206);
    EXPECT_FALSE(file.IsLoaded());
}

TEST_F(WinResourceFileTest, DataOutsideEverySectionOrTheFileHasNoAddress) {
    std::vector<unsigned char> bytes = Bytes("t64.dll");
    CWinResourceFile original;
    ASSERT_EQ(original.LoadFile(FileAt("t64.dll")), 0);
    // The data entries (RVA, size, code page, reserved) of the first two
    // records, found by their RVA; the resource section maps RVAs linearly.
    const std::size_t root = ResourceRoot(bytes);
    const std::uint32_t nt = Get32(bytes, 0x3C);
    const long long delta = static_cast<long long>(Get32(bytes, nt + 152)) - static_cast<long long>(root);
    std::vector<std::size_t> entries;
    for (const CWinResourceInfo& info : original.GetResources()) {
        if (entries.size() == 2) break;
        const std::uint32_t rva = static_cast<std::uint32_t>(info.GetOffset() + delta);
        for (std::size_t at = root; at + 16 <= bytes.size(); at += 4) {
            if (Get32(bytes, at) == rva && Get32(bytes, at + 4) == info.GetSize()) {
                entries.push_back(at);
                break;
            }
        }
    }
    ASSERT_EQ(entries.size(), 2u);
    Put32(bytes, entries[0], 0x7FFF0000u);        // in no section
    Put32(bytes, entries[1] + 4, 0x7FFF0000u);    // far more bytes than the file has
    Write("nodata.dll", bytes);
    CWinResourceFile file;
    ASSERT_EQ(file.LoadFile(FileAt("nodata.dll")), 0);
    ASSERT_EQ(file.GetResources().size(), std::size(kExpected));
    int withoutData = 0;
    for (const CWinResourceInfo& info : file.GetResources()) {
        if (!file.GetResourceData(info)) ++withoutData;
    }
    EXPECT_EQ(withoutData, 2);
}

TEST(WinResourceIDTest, NumbersNamesAndTheirWin32Form) {
    CWinResourceID five(reinterpret_cast<const char*>(5), kCFStringEncodingUTF8);
    EXPECT_TRUE(five.IsNumericID());
    EXPECT_EQ(five.GetNumericID(), 5u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(five.GetIdOrName(kCFStringEncodingUTF8)), 5u);

    CWinResourceID big;
    big.SetID(0x12345u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(big.GetIdOrName(kCFStringEncodingUTF8)), 0x2345u);

    // A name at an address whose low 32 bits are small is still a name. The
    // sanitizers reserve different ranges, so several places are tried.
    bool mapped = false;
    for (std::uintptr_t high : {0x500000000000ull, 0x7e0000000000ull, 0x100000000ull, 0x600000000000ull}) {
        void* area = mmap(reinterpret_cast<void*>(high + 0x1000), 4096, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (area == MAP_FAILED) continue;
        if (reinterpret_cast<std::uintptr_t>(area) == high + 0x1000) {
            std::memcpy(area, "Icon", 5);
            CWinResourceID named(static_cast<const char*>(area), kCFStringEncodingUTF8);
            EXPECT_FALSE(named.IsNumericID());
            EXPECT_STREQ(named.GetName().GetUTF8(), "Icon");
            mapped = true;
        }
        munmap(area, 4096);
        if (mapped) break;
    }
    EXPECT_TRUE(mapped) << "no address with small low 32 bits could be mapped";

    CWinResourceID latin("Gr\xF6\xDF" "e", kCFStringEncodingISOLatin1);
    EXPECT_STREQ(latin.GetName().GetUTF8(), "Gr\xC3\xB6\xC3\x9F" "e");
    EXPECT_STREQ(static_cast<const char*>(latin.GetIdOrName(kCFStringEncodingISOLatin1)), "Gr\xF6\xDF" "e");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(latin.GetIdOrName(kCFStringEncodingUnicode))), u"Größe");
    EXPECT_TRUE(latin == CWinResourceID(u"gRÖße"));

    CWinResourceID number, digits;
    number.SetID(12u);
    digits.SetID(Utf8("12"));
    EXPECT_FALSE(number == digits);
    EXPECT_FALSE(CWinResourceID() == CWinResourceID(u"0"));
    EXPECT_TRUE(CWinResourceID() == CWinResourceID(reinterpret_cast<const char16_t*>(0)));
    digits.SetID(3u);
    EXPECT_TRUE(digits.IsNumericID());
    EXPECT_EQ(digits.GetNumericID(), 3u);
}

}  // namespace
