#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <map>
#include <string>

#include "../Files/TovrashFilesTestSupport.h"
#include "../TestLocales.h"
#include "Files/CTovrashLocations.h"
#include "Runtime/TovrashFile.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinError.h"
#include "VFS/COskelVFS.h"

using namespace Tovrash;
using tovrash_test::GameFolderTest;

namespace {

TEST(ShellFolders, KnownFoldersWithoutAVirtualFileSystem) {
    ASSERT_EQ(COskelVFS::Get(), nullptr);
    struct {
        int folder;
        const char* path;
    } known[] = {
        {CSIDL_PERSONAL, "C:\\oskel_appdata"},
        {CSIDL_APPDATA | CSIDL_FLAG_CREATE, "C:\\oskel_appdata"},
        {CSIDL_APPDATA, "C:\\oskel_appdata"},
        {CSIDL_LOCAL_APPDATA, "C:\\oskel_appdata"},
        {CSIDL_COMMON_APPDATA, "C:\\oskel_appdata"},
        {CSIDL_COMMON_DOCUMENTS | CSIDL_FLAG_CREATE, "C:\\oskel_appdata"},
        {CSIDL_MYPICTURES, "C:\\oskel_mypictures"},
    };
    for (const auto& k : known) {
        char path[MAX_PATH];
        std::memset(path, 'x', sizeof path);
        EXPECT_EQ(SHGetFolderPathA(nullptr, k.folder, nullptr, 0, path), S_OK) << k.folder;
        EXPECT_STREQ(path, k.path) << k.folder;
    }
    for (int refused : {0, 0x10, 0x8010, 4, 27, 38, 40, 47, 0x802F, 0x7FFF, -1}) {
        char path[MAX_PATH] = "left over";
        EXPECT_EQ(SHGetFolderPathA(nullptr, refused, nullptr, 0, path), E_INVALIDARG) << refused;
        EXPECT_STREQ(path, "") << refused;
    }
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, nullptr), E_INVALIDARG);
}

class ShellFoldersVFS : public GameFolderTest {
protected:
    void TearDown() override {
        CTovrashLocations::InitLocationsFromVFS({}, *COskelVFS::Get());
        std::setlocale(LC_CTYPE, "C");
        GameFolderTest::TearDown();
    }
    void SetLocations(const char* appData, const char* pictures) {
        std::map<NString, NString> variables = {{NString("${VrashUserDataRoaming}"), NString(appData)},
                                                {NString("${VrashUserPictures}"), NString(pictures)}};
        CTovrashLocations::InitLocationsFromVFS(variables, *COskelVFS::Get());
    }
};

TEST_F(ShellFoldersVFS, LocationsOfTheVirtualFileSystem) {
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), E_FAIL)
        << "a location the start-up did not fill is not a folder to use";
    EXPECT_STREQ(path, "");

    SetLocations("C:\\Game\\AppData\\", "c:\\game\\Pictures");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Game\\AppData") << "one trailing separator removed";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Game\\Pictures") << "mapped folders keep their own case";
    EXPECT_FALSE(NativeExists("AppData")) << "nothing is created";
    EXPECT_FALSE(NativeExists("Pictures"));

    CString core;
    EXPECT_TRUE(_SHGetFolderPath_Core(CSIDL_LOCAL_APPDATA, core));
    EXPECT_EQ(core.GetUTF8(), std::string("C:\\Game\\AppData"));
    EXPECT_FALSE(_SHGetFolderPath_Core(0x10, core));
}

TEST_F(ShellFoldersVFS, PathsInTheMultiByteEncoding) {
    // "Spiele-Daten" with a-umlaut: Windows-1252 without a locale suffix, UTF-8 under a UTF-8 locale.
    ASSERT_EQ(mkdir(Native("D\xC3\xA4ten").c_str(), 0755), 0);
    SetLocations("C:\\Game\\D\xC3\xA4ten", "C:\\Game");
    char path[MAX_PATH];
    std::setlocale(LC_CTYPE, "C");
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Game\\D\xE4ten");
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Game\\D\xC3\xA4ten");

    // The path round-trips through the stdio functions.
    Put("D\xC3\xA4ten/save.txt", "saved");
    TovrashFile* file = tovrash_fopen((std::string(path) + "\\save.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    char text[6] = {};
    EXPECT_EQ(tovrash_fread(text, 1, 5, file), 5u);
    EXPECT_STREQ(text, "saved");
    tovrash_fclose(file);

    // Narrow paths are read in the multi-byte encoding: Windows-1252 here.
    std::setlocale(LC_CTYPE, "C");
    file = tovrash_fopen("C:\\Game\\D\xE4ten\\save.txt", "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(tovrash_fread(text, 1, 5, file), 5u);
    tovrash_fclose(file);
}

// Code page 932 as the ANSI page: the second byte of "表" (0x95 0x5C)
// is the byte of '\\'.
bool UseJapaneseCodePage() {
    return tovrash_test::EnsureLocale("ja_JP", "WINDOWS-31J", "ja_JP.WINDOWS-31J") &&
           std::setlocale(LC_CTYPE, "ja_JP.WINDOWS-31J") != nullptr;
}

TEST_F(ShellFoldersVFS, LongPathsAreCutBetweenDoubleByteCharacters) {
    if (!UseJapaneseCodePage()) GTEST_SKIP() << "no code page 932 locale here";
    // 8 + 250 bytes, then a character whose two bytes straddle the 259th.
    const std::string filler(250, 'n');
    SetLocations(("C:\\Game\\" + filler + "\xE8\xA1\xA8x").c_str(), "C:\\Game\\\xE8\xA1\xA8");
    char path[MAX_PATH + 8];
    std::memset(path, '#', sizeof path);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), "C:\\Game\\" + filler) << "no lone lead byte at the end";
    // A path that fits comes whole, its trail byte included.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_MYPICTURES, nullptr, 0, path), S_OK);
    EXPECT_STREQ(path, "C:\\Game\\\x95\x5C");
}

TEST_F(ShellFoldersVFS, LongPathsAreCutToTheBuffer) {
    std::string longName(300, 'n');
    SetLocations(("C:\\Game\\" + longName).c_str(), "C:\\Game");
    char path[MAX_PATH + 8];
    std::memset(path, '#', sizeof path);
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::strlen(path), MAX_PATH - 1);
    EXPECT_EQ(path[MAX_PATH], '#') << "nothing beyond MAX_PATH bytes";
}

TEST(ShellFolders, RemovingTheFileSpec) {
    struct {
        const char* in;
        bool result;
        const char* out;
    } cases[] = {
        {"a\\b\\c.txt", true, "a\\b"}, {"file", false, "file"}, {"C:\\x", true, "C:"},
        {"\\x", true, ""},             {"a/b", true, "a"},      {"a\\b/c", true, "a\\b"},
        {"dir\\", true, "dir"},        {"", false, ""},         {"C:", false, "C:"},
    };
    for (const auto& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        EXPECT_EQ(PathRemoveFileSpecA(text), c.result ? TRUE : FALSE) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
    EXPECT_EQ(PathRemoveFileSpecA(nullptr), FALSE);
}

TEST(ShellFolders, RemovingTheFileSpecInADoubleByteCodePage) {
    tovrash_test::CTypeLocaleGuard guard;
    if (!UseJapaneseCodePage()) GTEST_SKIP() << "no code page 932 locale here";
    // "\x95\x5C" is one character whose trail byte is the byte of '\\'.
    struct {
        const char* in;
        bool result;
        const char* out;
    } cases[] = {
        {"\x95\x5C", false, "\x95\x5C"},
        {"a\\\x95\x5C", true, "a"},
        {"C:\\\x95\x5C\\x.txt", true, "C:\\\x95\x5C"},
        {"\x95\x5C\\", true, "\x95\x5C"},
        {"\x95\x5C/\x95\x5C", true, "\x95\x5C"},
        {"\x82\xA0\\b", true, "\x82\xA0"},  // a trail byte above ASCII
        {"a\\\x95", true, "a"},                 // a lead byte cut short
    };
    for (const auto& c : cases) {
        char text[64];
        std::strcpy(text, c.in);
        EXPECT_EQ(PathRemoveFileSpecA(text), c.result ? TRUE : FALSE) << c.in;
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

}  // namespace
