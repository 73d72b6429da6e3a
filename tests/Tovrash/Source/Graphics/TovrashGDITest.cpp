// Bitmaps of the emulated gdi32, loaded from bitmap files netpbm writes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "TestSupport/Tools.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "Tovrash/WinGDI.h"

namespace {

using namespace Tovrash;

class GDIBitmapTest : public tovrash_test::GameFolderTest {
protected:
    // netpbm's BMP of a P3 picture, at the given depth, as C:\Game\<name>.
    void WriteBMP(const std::string& name, const std::string& ppm, int depth) {
        std::filesystem::create_directories(std::filesystem::path(Native(name)).parent_path());
        Put("picture.ppm", ppm);
        bool ok = false;
        const std::string out = testsupport::RunCommand("ppmtobmp -bpp " + std::to_string(depth) + " '" +
                                                            Native("picture.ppm") + "' 2>&1 > '" + Native(name) + "'",
                                                        &ok);
        ASSERT_TRUE(ok) << out;
    }
    static HANDLE Load(const char* path, UINT type = IMAGE_BITMAP, UINT flags = LR_LOADFROMFILE) {
        return LoadImageA(nullptr, path, type, 0, 0, flags);
    }
    static BITMAP Describe(HANDLE bitmap) {
        BITMAP description{};
        EXPECT_EQ(GetObjectA(bitmap, sizeof description, &description), static_cast<int>(sizeof description));
        return description;
    }
};

// Three by two pixels: the two rows of a 24-bit file lie bottom row first,
// blue-green-red, padded to 12 bytes; they are kept in that order.
const char kPicture[] = "P3\n3 2\n255\n255 0 0  0 255 0  0 0 255\n10 20 30  40 50 60  70 80 90\n";
const unsigned char kStoredRows[] = {30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0,
                                     0,  0,  255, 0, 255, 0, 255, 0, 0,  0, 0, 0};

TEST_F(GDIBitmapTest, ATwentyFourBitFileKeepsItsRowsInStoredOrder) {
    WriteBMP("logo/logo.bmp", kPicture, 24);
    // The game names it relative to the current folder.
    ASSERT_TRUE(CTovrashDrive::ChangeDirectory(CString(u"C:\\Game")));
    HANDLE bitmap = Load("logo\\logo.bmp");
    ASSERT_NE(bitmap, nullptr);
    const BITMAP description = Describe(bitmap);
    EXPECT_EQ(description.bmType, 0);
    EXPECT_EQ(description.bmWidth, 3);
    EXPECT_EQ(description.bmHeight, 2);
    EXPECT_EQ(description.bmWidthBytes, 12);
    EXPECT_EQ(description.bmBitsPixel, 24);
    ASSERT_NE(description.bmBits, nullptr);
    EXPECT_EQ(std::memcmp(description.bmBits, kStoredRows, sizeof kStoredRows), 0);

    DIBSECTION section{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), 104);
    EXPECT_EQ(section.dsBmih.biHeight, 2);  // bottom-up, as stored
    EXPECT_EQ(section.dsBitfields[0], 0xFFu);
    EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP), nullptr), 32);
    EXPECT_EQ(GetObjectA(bitmap, 24, &section), 0);

    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP), nullptr), 0);  // gone
    EXPECT_TRUE(DeleteObject(nullptr));
}

// Depths whose pixels are copied (1 bit here) and one whose are not (4).
TEST_F(GDIBitmapTest, OnlyTheCopiedDepthsCarryTheFilesPixels) {
    WriteBMP("one.bmp", "P3\n3 1\n255\n0 0 0  255 255 255  0 0 0\n", 1);
    HANDLE one = Load("C:\\Game\\one.bmp");
    ASSERT_NE(one, nullptr);
    BITMAP description = Describe(one);
    EXPECT_EQ(description.bmWidthBytes, 4);  // 3 bits, a byte, padded
    const std::string file = Get("one.bmp");
    EXPECT_EQ(static_cast<unsigned char*>(description.bmBits)[0], static_cast<unsigned char>(file[file.size() - 4]));
    EXPECT_NE(static_cast<unsigned char*>(description.bmBits)[0], 0);
    DeleteObject(one);

    WriteBMP("four.bmp", kPicture, 4);
    HANDLE four = Load("C:\\Game\\four.bmp");
    ASSERT_NE(four, nullptr);
    description = Describe(four);
    EXPECT_EQ(description.bmBitsPixel, 4);
    EXPECT_EQ(description.bmWidthBytes, 4);
    const std::vector<unsigned char> zero(8, 0);
    EXPECT_EQ(std::memcmp(description.bmBits, zero.data(), zero.size()), 0);
    DeleteObject(four);
}

// Files that describe more than they hold, and requests for something else,
// give null; nothing is read past a file's end.
TEST_F(GDIBitmapTest, DamagedFilesAndOtherRequestsGiveNull) {
    WriteBMP("good.bmp", kPicture, 24);
    const std::string good = Get("good.bmp");
    HANDLE whole = Load("C:\\Game\\good.bmp");
    ASSERT_NE(whole, nullptr);
    DeleteObject(whole);
    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::string text = good;
        std::memcpy(&text[at], &value, 4);
        return text;
    };
    const struct {
        const char* name;
        std::string content;
    } files[] = {
        {"short.bmp", good.substr(0, good.size() - 1)},
        {"header.bmp", good.substr(0, 30)},
        {"tall.bmp", patched(22, 100000)},            // biHeight
        {"huge.bmp", patched(22, 0x0A000002)},        // 2 GB of rows in a 78-byte file
        {"wide.bmp", patched(18, 0x40000000)},        // biWidth
        {"size.bmp", patched(14, 0x7FFFFFFF)},        // biSize
        {"offset.bmp", patched(10, 0xFFFFFFF0)},      // bfOffBits
        {"depth.bmp", patched(28, 12)},               // biBitCount 12, biCompression 0
        {"empty.bmp", ""},
        {"BM.bmp", "BM"},
    };
    WriteBMP("four.bmp", kPicture, 4);
    std::string four = Get("four.bmp");
    const std::uint32_t tall = 0x10000000;  // 1 GiB of rows
    std::memcpy(&four[22], &tall, 4);
    Put("fourtall.bmp", four);  // pixels never copied at 4 bits, still refused
    EXPECT_EQ(Load("C:\\Game\\fourtall.bmp"), nullptr);
    for (const auto& f : files) {
        Put(f.name, f.content);
        EXPECT_EQ(Load(("C:\\Game\\" + std::string(f.name)).c_str()), nullptr) << f.name;
    }
    EXPECT_EQ(Load("C:\\Game\\missing.bmp"), nullptr);
    EXPECT_EQ(Load("C:\\Game\\good.bmp", IMAGE_ICON), nullptr);
    EXPECT_EQ(Load("C:\\Game\\good.bmp", IMAGE_BITMAP, 0), nullptr);  // a resource name, no module
    EXPECT_EQ(Load(reinterpret_cast<const char*>(101)), nullptr);
    EXPECT_EQ(Load(nullptr), nullptr);
}

TEST_F(GDIBitmapTest, SectionsOfEveryDepthAndTheirRows) {
    const struct {
        WORD depth;
        LONG width;
        LONG height;
        LONG rowBytes;  // 0: refused
    } cases[] = {{1, 3, 2, 4}, {4, 9, 1, 8}, {8, 3, -2, 4}, {16, 3, 1, 8}, {24, 3, 1, 12},
                 {32, 3, 1, 12}, {12, 3, 1, 0}, {24, 0, 1, 0}, {24, -3, 1, 0}, {32, 0x20000000, 4, 0},
                 {32, 0x50000003, 0, 0}};  // a row beyond what the record can state
    for (const auto& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = c.width;
        info.bmiHeader.biHeight = c.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = c.depth;
        std::vector<unsigned char> withTable(sizeof(BITMAPINFOHEADER) + 256 * 4);
        std::memcpy(withTable.data(), &info, sizeof(BITMAPINFOHEADER));
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(withTable.data()),
                                          DIB_RGB_COLORS, &bits, nullptr, 0);
        if (c.rowBytes == 0) {
            EXPECT_EQ(bitmap, nullptr) << c.depth << " " << c.width;
            EXPECT_EQ(bits, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr) << c.depth;
        const BITMAP description = Describe(bitmap);
        EXPECT_EQ(description.bmWidthBytes, c.rowBytes) << c.depth;
        EXPECT_EQ(description.bmHeight, c.height < 0 ? -c.height : c.height);
        EXPECT_EQ(description.bmBits, bits);
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

}  // namespace
