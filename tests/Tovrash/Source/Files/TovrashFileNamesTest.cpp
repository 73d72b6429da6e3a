#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/TovrashFileNames.h"
#include "Text/TovrashMultiByte.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "TovrashFilesTestSupport.h"

using namespace Tovrash;
using tovrash_test::W;

namespace {

class TovrashFileNamesTest : public tovrash_test::GameFolderTest {
protected:
    // Every name a search gives, in order; empty when it fails.
    std::vector<std::string> Search(const std::u16string& pattern, DWORD* error = nullptr) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        SetLastError(0);
        HANDLE search = FindFirstFileW(pattern.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) {
            if (error) *error = GetLastError();
            return names;
        }
        do {
            std::string name;
            for (const WCHAR* c = data.cFileName; *c; ++c) name += static_cast<char>(*c);
            names.push_back(name);
        } while (FindNextFileW(search, &data));
        if (error) *error = GetLastError();
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

// ---- Folder search ----------------------------------------------------------------------

TEST_F(TovrashFileNamesTest, SearchGivesNTFSOrder) {
    mkdir(Native("dir").c_str(), 0755);
    for (const char* name : {"b", "C", ".DS_Store", "a"}) Put(std::string("dir/") + name, "");
    DWORD error = 0;
    EXPECT_EQ(Search(Game("dir\\*"), &error), (std::vector<std::string>{".", "..", "C", "a", "b"}));
    EXPECT_EQ(error, ERROR_NO_MORE_FILES);
    EXPECT_EQ(Search(Game("dir\\*.*")), (std::vector<std::string>{".", "..", "C", "a", "b"}));
    // Forward slashes and a case-insensitive pattern.
    EXPECT_EQ(Search(W("C:/Game/dir/?")), (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_EQ(Search(Game("dir\\c")), (std::vector<std::string>{"C"}));

    mkdir(Native("txt").c_str(), 0755);
    for (const char* name : {"x.txt", "y.TXT", "x.txt.bak", "notes"}) Put(std::string("txt/") + name, "12345");
    EXPECT_EQ(Search(Game("txt\\*.TXT")), (std::vector<std::string>{"x.txt", "y.TXT"}));
    EXPECT_EQ(Search(Game("txt\\?.t?t")), (std::vector<std::string>{"x.txt", "y.TXT"}));

    // Relative to the current directory.
    CTovrashDrive::ChangeDirectory(CString(u"C:\\Game\\txt"));
    EXPECT_EQ(Search(W("no*")), (std::vector<std::string>{"notes"}));
}

TEST_F(TovrashFileNamesTest, SearchFailures) {
    mkdir(Native("empty").c_str(), 0755);
    Put("file.txt", "");
    DWORD error = 0;
    EXPECT_TRUE(Search(Game("missing\\*"), &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Search(Game("file.txt\\*"), &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(Search(Game("empty\\x*"), &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);

    WIN32_FIND_DATAW data;
    SetLastError(31);
    EXPECT_FALSE(FindNextFileW(nullptr, &data));
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindNextFileW(&data, &data));  // not a search
    EXPECT_EQ(GetLastError(), 31u);
    EXPECT_FALSE(FindClose(nullptr));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST_F(TovrashFileNamesTest, SearchEntriesDescribeTheFiles) {
    mkdir(Native("d").c_str(), 0755);
    Put("d/data.bin", std::string(70000, 'x'));
    mkdir(Native("d/sub").c_str(), 0755);
    ASSERT_EQ(std::system(("touch -m -d '2020-06-01 12:00:00 UTC' " + Native("d/data.bin")).c_str()), 0);

    WIN32_FIND_DATAA data;
    std::memset(&data, 0x55, sizeof data);
    HANDLE search = FindFirstFileA("C:\\Game\\d\\data.*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "data.bin");
    EXPECT_EQ(data.cAlternateFileName[0], 0);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.nFileSizeLow, 70000u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    // The last call leaves the caller's record as it was.
    WIN32_FIND_DATAA before = data;
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(std::memcmp(&before, &data, sizeof data), 0);
    EXPECT_TRUE(FindClose(search));

    WIN32_FIND_DATAW wide;
    search = FindFirstFileW(Game("d\\sub").c_str(), &wide);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(wide.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    FindClose(search);
}

// Narrow names are in the multi-byte encoding (Windows Latin 1 without a
// locale suffix); the disk holds UTF-8.
TEST_F(TovrashFileNamesTest, NarrowNamesUseTheMultiByteEncoding) {
    if (GetVrashMultiByteEncodingCF() != kCFStringEncodingWindowsLatin1) GTEST_SKIP() << "locale has a suffix";
    HANDLE h = CreateFileA("C:\\Game\\caf\xE9 \x80.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(NativeExists("caf\u00E9 \u20AC.txt"));
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\Game\\caf*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(data.cFileName, "caf\xE9 \x80.txt");
    FindClose(search);
    WIN32_FIND_DATAW wide;
    search = FindFirstFileW(u"C:\\Game\\caf*", &wide);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(wide.cFileName), u"caf\u00E9 \u20AC.txt");
    FindClose(search);
    EXPECT_TRUE(DeleteFileA("C:\\Game\\caf\xE9 \x80.txt"));
}

TEST(TovrashNTFSFileSorterTest, OrdersByCodePoint) {
    auto entry = [](const std::u16string& name) {
        WIN32_FIND_DATAW data{};
        std::memcpy(data.cFileName, name.data(), name.size() * sizeof(char16_t));
        return data;
    };
    // Each name sorts before the next one.
    const std::vector<std::u16string> ordered = {
        u".",  u"..", u"B", u"Z", u"_", u"a", u"ab", u"\u00E9", u"\uE000", u"\uFFFD",
        u"\U00010000",  // above U+FFFF: after the private-use and specials area
        u"\U0001F600",
    };
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_TRUE(TovrashNTFSFileSorter(entry(ordered[i]), entry(ordered[i + 1]))) << i;
        EXPECT_FALSE(TovrashNTFSFileSorter(entry(ordered[i + 1]), entry(ordered[i]))) << i;
    }
    EXPECT_FALSE(TovrashNTFSFileSorter(entry(u"same"), entry(u"same")));
    // Full 260-unit names: the walk stops at the end of the arrays.
    WIN32_FIND_DATAW full1{}, full2{};
    for (int i = 0; i < 260; ++i) full1.cFileName[i] = full2.cFileName[i] = u'x';
    EXPECT_FALSE(TovrashNTFSFileSorter(full1, full2));
    full2.cFileName[259] = 0xD800;  // a lone high surrogate at the very end
    EXPECT_TRUE(TovrashNTFSFileSorter(full1, full2));
}

// ---- Attributes -------------------------------------------------------------------------

TEST_F(TovrashFileNamesTest, Attributes) {
    Put("plain.txt", "abc");
    Put("flags.txt", "");
    mkdir(Native("folder").c_str(), 0755);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(Game("missing.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(Game("plain.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA("C:\\Game\\folder"), FILE_ATTRIBUTE_DIRECTORY);
    // The ghost drive above the mapping is a folder.
    EXPECT_EQ(GetFileAttributesW(u"C:\\") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);

    // Locked and invisible: read-only and hidden; other bits are ignored.
    EXPECT_TRUE(SetFileAttributesW(Game("flags.txt").c_str(),
                                   FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesW(Game("flags.txt").c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    struct stat info {};
    ASSERT_EQ(stat(Native("flags.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);  // locked means no write permission
    EXPECT_TRUE(SetFileAttributesA("C:\\Game\\flags.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesW(Game("flags.txt").c_str()), FILE_ATTRIBUTE_NORMAL);
    // Read-only from the permission bits alone (chmod as a tool would).
    chmod(Native("plain.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesW(Game("plain.txt").c_str()), FILE_ATTRIBUTE_READONLY);
    chmod(Native("plain.txt").c_str(), 0644);
    EXPECT_FALSE(SetFileAttributesW(Game("missing.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);

    WIN32_FILE_ATTRIBUTE_DATA data;
    std::memset(&data, 0, sizeof data);
    EXPECT_TRUE(GetFileAttributesExW(Game("plain.txt").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(data.nFileSizeLow, 3u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(GetFileAttributesExA("C:\\Game\\plain.txt", GetFileExInfoStandard, nullptr));
    // A folder keeps the caller's other fields.
    std::memset(&data, 0x11, sizeof data);
    EXPECT_TRUE(GetFileAttributesExW(Game("folder").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 0x11111111u);
    EXPECT_FALSE(GetFileAttributesExW(Game("missing").c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetTovrashOpenFileCount(), 0);
}

// ---- Names in the file system -----------------------------------------------------------

TEST_F(TovrashFileNamesTest, DeleteMoveAndCopy) {
    Put("a.txt", "alpha");
    Put("b.txt", "beta");
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(Game("missing.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(DeleteFileA("C:\\Game\\b.txt"));
    EXPECT_FALSE(NativeExists("b.txt"));

    EXPECT_TRUE(CopyFileW(Game("a.txt").c_str(), Game("c.txt").c_str(), TRUE));
    EXPECT_EQ(Get("c.txt"), "alpha");
    Put("c.txt", "changed");
    EXPECT_FALSE(CopyFileW(Game("a.txt").c_str(), Game("c.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Get("c.txt"), "changed");
    EXPECT_TRUE(CopyFileA("C:\\Game\\a.txt", "C:\\Game\\c.txt", FALSE));
    EXPECT_EQ(Get("c.txt"), "alpha");
    EXPECT_FALSE(CopyFileW(Game("missing.txt").c_str(), Game("d.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(MoveFileExW(Game("c.txt").c_str(), Game("moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(NativeExists("c.txt"));
    EXPECT_EQ(Get("moved.txt"), "alpha");
    EXPECT_FALSE(MoveFileW(Game("c.txt").c_str(), Game("again.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Into a folder that does not exist.
    EXPECT_FALSE(MoveFileA("C:\\Game\\moved.txt", "C:\\Game\\nowhere\\x.txt"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(Get("moved.txt"), "alpha");
}

TEST_F(TovrashFileNamesTest, FoldersAreMadeAndRemovedWhole) {
    EXPECT_TRUE(CreateDirectoryW(Game("one\\two\\three").c_str(), nullptr));
    struct stat info {};
    EXPECT_EQ(stat(Native("one/two/three").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    SetLastError(0);
    EXPECT_FALSE(CreateDirectoryA("C:\\Game\\one\\two", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Outside every mapping there is no system location.
    EXPECT_FALSE(CreateDirectoryW(u"C:\\Elsewhere", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);

    Put("one/two/file.txt", "x");
    Put("one/two/three/deep.txt", "y");
    EXPECT_TRUE(RemoveDirectoryW(Game("one").c_str()));
    EXPECT_FALSE(NativeExists("one"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\Game\\one"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// ---- Paths ------------------------------------------------------------------------------

TEST(TovrashFullPathTest, NormalisesAgainstTheCurrentDirectory) {
    CTovrashDrive::ChangeDirectory(CString(u"C:"));
    struct {
        const char* path;
        const char* full;  // null: the call fails
        const char* filePart;
    } cases[] = {
        {"C:\\a\\b\\..\\c", "C:\\a\\c", "c"},
        {"C:/a//b/./c", "C:\\a\\b\\c", "c"},
        {"C:\\a\\..\\..", nullptr, nullptr},
        {"C:\\a\\..", "C:\\", nullptr},
        {"C:", "C:\\", nullptr},
        {"C:\\a\\.\\.\\b", "C:\\a\\b", "b"},
        {"C:\\a\\b\\c\\..\\..\\d", "C:\\a\\d", "d"},
        {"C:\\a\\", "C:\\a\\", nullptr},  // a trailing separator stays single
        {"\\\\server\\share\\x\\..\\y", "\\\\server\\share\\y", "y"},
        {"\\\\server\\..", nullptr, nullptr},
        {"\\top\\a\\..\\b", "\\top\\b", "b"},
        {"name.txt", "C:\\name.txt", "name.txt"},
        {"..\\x", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        char buffer[MAX_PATH];
        std::memset(buffer, '#', sizeof buffer);
        char* filePart = reinterpret_cast<char*>(1);
        const DWORD length = GetFullPathNameA(c.path, MAX_PATH, buffer, &filePart);
        if (!c.full) {
            EXPECT_EQ(length, 0u) << c.path;
            continue;
        }
        EXPECT_EQ(length, std::strlen(c.full)) << c.path;
        EXPECT_STREQ(buffer, c.full) << c.path;
        if (c.filePart) {
            EXPECT_STREQ(filePart, c.filePart) << c.path;
        } else {
            EXPECT_EQ(filePart, nullptr) << c.path;
        }
    }
    CTovrashDrive::ChangeDirectory(CString(u"D:\\games\\saves"));
    char buffer[MAX_PATH];
    EXPECT_EQ(GetFullPathNameA("..\\x.sav", MAX_PATH, buffer, nullptr), 14u);
    EXPECT_STREQ(buffer, "D:\\games\\x.sav");
    // Too small a buffer: nothing written, the size needed returned.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetFullPathNameA("..\\x.sav", 5, buffer, nullptr), 15u);
    EXPECT_EQ(buffer[0], '#');
    CTovrashDrive::ChangeDirectory(CString(u"D:\\"));
    CTovrashDrive::ChangeDirectory(CString(u"C:"));
}

TEST(TovrashCurrentDirectoryTest, Win32SizeProtocol) {
    CTovrashDrive::ChangeDirectory(CString(u"C:"));
    // At the start value the root's separator is stripped too: "C:".
    EXPECT_EQ(GetCurrentDirectoryW(0, nullptr), 3u);
    WCHAR wide[8];
    EXPECT_EQ(GetCurrentDirectoryW(3, wide), 2u);
    EXPECT_EQ(std::u16string(wide), u"C:");
    EXPECT_EQ(GetCurrentDirectoryW(2, wide), 3u);
    CTovrashDrive::ChangeDirectory(CString(u"C:\\Games\\Saves"));
    char narrow[32];
    std::memset(narrow, '#', sizeof narrow);
    EXPECT_EQ(GetCurrentDirectoryA(5, narrow), 15u);
    EXPECT_EQ(narrow[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(sizeof narrow, narrow), 14u);
    EXPECT_STREQ(narrow, "C:\\Games\\Saves");
    CTovrashDrive::ChangeDirectory(CString(u"\\"));
}

TEST(TovrashTempPathTest, LegacyTemporaryFolder) {
    ASSERT_EQ(COskelVFS::Get(), nullptr);
    WCHAR buffer[64];
    const DWORD length = GetTempPathW(64, buffer);
    EXPECT_EQ(std::u16string(buffer), u"C:\\oskel_temp\\");
    EXPECT_EQ(length, 14u);
    // Too short: cut, unterminated, the full length returned.
    WCHAR small[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(GetTempPathW(3, small), 14u);
    EXPECT_EQ(std::u16string(small, 4), u"C:\\#");
    char narrow[64];
    EXPECT_EQ(GetTempPathA(sizeof narrow, narrow), 14u);
    EXPECT_STREQ(narrow, "C:\\oskel_temp\\");
}

TEST_F(TovrashFileNamesTest, TemporaryFileNames) {
    WCHAR name[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(Game("tmp").c_str(), u"ABCDEF", 0x1A, name), 0x1Au);
    EXPECT_EQ(std::u16string(name), Game("tmp\\ABC001A.TMP"));
    EXPECT_EQ(GetTempFileNameW(Game("tmp").c_str(), u"Q", 0x12345, name), 0x12345u);
    EXPECT_EQ(std::u16string(name), Game("tmp\\Q12345.TMP"));
    EXPECT_FALSE(NativeExists("tmp"));

    // With 0 the first free number's file is made.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Game", u"ABCDEF", 0, name), 1u);
    EXPECT_EQ(std::u16string(name), Game("ABC0001.TMP"));
    EXPECT_TRUE(NativeExists("ABC0001.TMP"));
    Put("ABC0002.TMP", "taken");
    // A folder from GetTempPath ends with a separator: no second one.
    EXPECT_EQ(GetTempFileNameW(u"C:\\Game\\", u"ABC", 0, name), 3u);
    EXPECT_EQ(std::u16string(name), Game("ABC0003.TMP"));
    char narrow[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA("C:\\Game", "x", 0, narrow), 1u);
    EXPECT_STREQ(narrow, "C:\\Game\\x0001.TMP");
    // A folder where nothing can be made ends the search at once.
    EXPECT_EQ(GetTempFileNameW(Game("missing").c_str(), u"ABC", 0, name), 0u);
}

TEST_F(TovrashFileNamesTest, DiskFreeSpaceOfTheVolume) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceW(u"C:\\Game", &sectors, &bytes, &freeClusters, &total));
    EXPECT_EQ(sectors, 1u);
    // What the system's own tool reports for the same folder.
    FILE* pipe = popen(("stat -f -c '%s %b' " + mFolder).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned long long blockSize = 0, blocks = 0;
    ASSERT_EQ(std::fscanf(pipe, "%llu %llu", &blockSize, &blocks), 2);
    pclose(pipe);
    EXPECT_EQ(bytes, static_cast<DWORD>(blockSize));
    EXPECT_EQ(total, static_cast<DWORD>(blocks));
    EXPECT_TRUE(GetDiskFreeSpaceA("C:\\Game", nullptr, nullptr, nullptr, nullptr));
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceW(u"C:\\Elsewhere\\x", &sectors, &bytes, &freeClusters, &total));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

}  // namespace
