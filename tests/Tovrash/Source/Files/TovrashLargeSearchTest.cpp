#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "TovrashFilesTestSupport.h"

using namespace Tovrash;

namespace {

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string FromUtf16(const WCHAR* units) {
    std::u32string out;
    for (std::size_t i = 0; i < 260 && units[i]; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < 260 && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + (c - 0xD800) * 1024 + (units[++i] - 0xDC00);
        out += c;
    }
    return out;
}

class TovrashLargeSearchTest : public tovrash_test::GameFolderTest {};

// A folder of 10,000 names mixing ASCII of both cases, the private-use and
// specials blocks and astral characters (an emoji, CJK extension B, the first
// supplementary code point): the search gives them in code-point order, which
// puts every astral character after U+E000-U+FFFF although its UTF-16 high
// surrogate is smaller. The expected order is plain UTF-32 order.
TEST_F(TovrashLargeSearchTest, TenThousandEntriesComeInCodePointOrder) {
    const std::u32string alphabet = U"aBb\u00e9\u4e2d\ue000\ufffd\U0001F600\U00020000\U00010000Zz0";
    ASSERT_EQ(mkdir(Native("big").c_str(), 0755), 0);
    std::vector<std::u32string> expected = {U".", U".."};
    for (int i = 0; i < 10000; ++i) {
        std::u32string name;
        name += alphabet[i % alphabet.size()];
        name += alphabet[(i / alphabet.size()) % alphabet.size()];
        for (char c : std::to_string(i)) name += static_cast<char32_t>(c);
        if (i % 3 == 0) name += U"\U0001F600";
        expected.push_back(name);
        const int fd = ::open(Native("big/" + Utf8(name)).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << i;
        ::close(fd);
    }
    std::sort(expected.begin(), expected.end());

    std::vector<std::u32string> found;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(Game("big\\*").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
    do {
        found.push_back(FromUtf16(data.cFileName));
    } while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    ASSERT_EQ(found.size(), expected.size());
    const auto mismatch = std::mismatch(found.begin(), found.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == found.end()) << "first difference at " << (mismatch.first - found.begin());
}

}  // namespace
