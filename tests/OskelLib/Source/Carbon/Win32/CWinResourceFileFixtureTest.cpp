// Resources read from executables that mingw-w64's windres and gcc built
// (scripts/winres-fixtures/make-fixtures.sh), compared with the listing pefile and objdump
// gave for the same files when they were built.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Carbon/Win32/CWinResourceFile.h"

namespace {

const std::string kFolder = std::string(TZ_SOURCE_DIR) + "/tests/OskelLib/Source/Carbon/Win32/fixtures/";

struct Listed {
    std::string type, name, language;
    long long size;
    std::uint32_t crc;
};

// "#NAME" for names, the decimal number otherwise, as the listing has them.
std::string Ident(const CWinResourceID& id) {
    if (id.IsNumericID()) return std::to_string(id.GetNumericID());
    return std::string("#") + id.GetName().GetUTF8();
}

std::uint32_t Crc32(const unsigned char* bytes, long long size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (long long i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::vector<Listed> Expected(const std::string& file) {
    std::ifstream in(kFolder + "expected-resources.txt");
    std::vector<Listed> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        Listed row;
        if (fields >> name >> row.type >> row.name >> row.language >> row.size >> row.crc && name == file)
            rows.push_back(row);
    }
    return rows;
}

CFile Fixture(const std::string& name) {
    return CFile(CString((kFolder + name).c_str(), -2, kCFStringEncodingUTF8), kCFURLPOSIXPathStyle);
}

std::u16string Utf16(const void* data, std::size_t units) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) text += static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
}

TEST(WinResourceFixtureTest, ListingMatchesWhatPefileAndObjdumpFound) {
    // 0x10B: PE32, 0x20B: PE32+.
    for (const auto& [file, magic] : {std::pair<std::string, unsigned>{"res32.exe", 0x10B}, {"res64.exe", 0x20B}}) {
        SCOPED_TRACE(file);
        std::ifstream in(kFolder + file, std::ios::binary);
        const std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(bytes.size(), 0x40u);
        const std::size_t nt = bytes[0x3C] | (bytes[0x3D] << 8);
        ASSERT_EQ(bytes[nt + 24] | (bytes[nt + 25] << 8), static_cast<int>(magic));

        const std::vector<Listed> expected = Expected(file);
        ASSERT_EQ(expected.size(), 14u) << "expected-resources.txt lost lines";
        CWinResourceFile resources;
        ASSERT_EQ(resources.LoadFile(Fixture(file)), 0);
        ASSERT_EQ(resources.GetResources().size(), expected.size());
        auto it = resources.GetResources().begin();
        for (const Listed& row : expected) {
            SCOPED_TRACE(row.type + " " + row.name + " " + row.language);
            EXPECT_EQ(Ident(it->GetType()), row.type);
            EXPECT_EQ(Ident(it->GetID()), row.name);
            EXPECT_EQ(Ident(it->GetLanguage()), row.language);
            EXPECT_EQ(it->GetSize(), row.size);
            const auto* data = static_cast<const unsigned char*>(resources.GetResourceData(*it));
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Crc32(data, it->GetSize()), row.crc);
            ++it;
        }
    }
}

TEST(WinResourceFixtureTest, ContentsOfTheStandardKinds) {
    CWinResourceFile resources;
    ASSERT_EQ(resources.LoadFile(Fixture("res64.exe")), 0);
    auto find = [&](const CWinResourceID& id, unsigned type) {
        CWinResourceID typeId;
        typeId.SetID(type);
        CWinResourceInfo info;
        EXPECT_TRUE(resources.GetResourceInfo(id, typeId, info));
        return info;
    };
    auto number = [](unsigned n) {
        CWinResourceID id;
        id.SetID(n);
        return id;
    };

    // String block 1 holds ids 0-15, each a length and UTF-16 units; the
    // German block is listed first.
    const CWinResourceInfo strings = find(number(1), 6);
    EXPECT_EQ(strings.GetLanguage().GetNumericID(), 0x407u);
    const auto* block = static_cast<const unsigned char*>(resources.GetResourceData(strings));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0] | (block[1] << 8), 0);  // id 0 is empty
    ASSERT_EQ(block[2] | (block[3] << 8), 5);
    EXPECT_EQ(Utf16(block + 4, 5), u"Hallo");

    // Group icon: reserved 0, type 1, two images; group cursor: type 2.
    const auto* icons = static_cast<const unsigned char*>(resources.GetResourceData(find(number(1), 14)));
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons[2] | (icons[3] << 8), 1);
    EXPECT_EQ(icons[4] | (icons[5] << 8), 2);
    const auto* cursors = static_cast<const unsigned char*>(resources.GetResourceData(find(number(2), 12)));
    ASSERT_NE(cursors, nullptr);
    EXPECT_EQ(cursors[2] | (cursors[3] << 8), 2);

    // A bitmap resource is the file without its 14-byte file header.
    const CWinResourceInfo tile = find(CWinResourceID(u"tile"), 2);
    const auto* dib = static_cast<const unsigned char*>(resources.GetResourceData(tile));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(tile.GetSize(), 134 - 14);

    // Named resource of a named type, looked up without regard to case.
    CWinResourceInfo settings;
    ASSERT_TRUE(resources.GetResourceInfo(CWinResourceID(u"settings"), CWinResourceID(u"MyData"), settings));
    EXPECT_EQ(std::string(static_cast<const char*>(resources.GetResourceData(settings))), "name=fixture");
}

}  // namespace

// res64.exe with its directories patched so that three levels of 104 entries
// all share the next level: over a million records from 6 KiB. Refused as a
// damaged file instead of being expanded.
TEST(WinResourceFixtureTest, SharedDirectoriesThatMultiplyRecordsAreRefused) {
    CWinResourceFile resources;
    EXPECT_EQ(resources.LoadFile(Fixture("shared-directories.exe")), -206);
    EXPECT_TRUE(resources.GetResources().empty());
}
