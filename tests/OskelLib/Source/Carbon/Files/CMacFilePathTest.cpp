// Windows names to HFS paths and file references: the normaliser, the DOS
// digest and the whole translation against the start-up tables the shell
// fills, then real files and aliases in a temporary folder.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFileUtilities.h"
#include "Carbon/Files/CMacFilePath.h"
#include "OskelLib/Source/Carbon/Files/CFileTestFolder.h"

namespace {

CString S(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }
std::string U(const CString& text) { return text.GetUTF8() ? text.GetUTF8() : ""; }

const std::string kApp = "HD:Applications:Game.app";
const std::string kData = kApp + ":Contents:Resources:Data";

class CMacFilePathTest : public ::testing::Test {
protected:
    void SetUp() override { CMacFilePath::ResetTables(); }
    void TearDown() override { CMacFilePath::ResetTables(); }

    // The set-up of the shell at start-up, with one directory mapping.
    static void GameTables() {
        CMacFilePath::SetLibraryConvertsPaths(true);
        CMacFilePath::AddAbsolutePath(S(kApp));
        CMacFilePath::AddAbsolutePath(S(kData));
        CMacFilePath::AddAbsolutePath(S("HD:Users:me:Library:Preferences"));
        CMacFilePath::SetAppFolderMapping(S(kApp), S(kData));
        CMacFilePath::SetCurrentDir(S(kData), true, kConvertPath);
        CMacFilePath::AddShieldedFolder(S(kData));
        CMacFilePath::AppendToCurrentDirectoryMappings(S("Users:Player:My Documents"), S("HD:Users:me:Documents:"));
    }

    static std::string Translate(const std::string& in) {
        CMacFilePath converter;
        CString out;
        converter.TranslatePath(S(in), out);
        return U(out);
    }
};

TEST_F(CMacFilePathTest, NormalisesSeparatorsAndSteps) {
    struct Case {
        const char* in;
        const char* plain;
        const char* trailing;
    } cases[] = {
        {"a:b", "a:b", "a:b:"},
        {"a//b\\c", "a:b:c", "a:b:c:"},
        {"/a/b", ":a:b", ":a:b:"},
        {"abc", "abc", "abc"},
        {"a:.:b", "a:b", "a:b:"},
        {"HD:Data:..:x", "HD:x", "HD:x:"},
        {"a:..:b", "b", "b"},
        {"x:a:b::c", "x:c", "x:c:"},
        {"x:a::b", "b", "b"},
        {"a:b:..", "a", "a:"},
        {"a:b.", "a", "a:"},
        {"..:abc", "abc", "abc"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CString out;
        CMacFilePath::NormalisePath(S(c.in), 0, false, out, ':');
        EXPECT_EQ(U(out), c.plain) << c.in;
        CMacFilePath::NormalisePath(S(c.in), 0, true, out, ':');
        EXPECT_EQ(U(out), c.trailing) << c.in;
    }
    // A protected prefix is kept as it is, unless a parent step follows it.
    CString out;
    CMacFilePath::NormalisePath(S("A//B:c/d"), 4, false, out, ':');
    EXPECT_EQ(U(out), "A//B:c:d");
    CMacFilePath::NormalisePath(S("A:B:..:x"), 3, false, out, ':');
    EXPECT_EQ(U(out), "A:x");

    CString path = S("a/b");
    EXPECT_TRUE(CMacFilePath::PathAsHFS(path));
    EXPECT_EQ(U(path), "a:b");
    EXPECT_FALSE(CMacFilePath::PathAsHFS(path));
}

TEST_F(CMacFilePathTest, DigestsDrivePathsAndPassesTheRestThrough) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"C:\\Program Files\\Game\\data\\x.dat", "Program Files:Game:data:x.dat"},
        {"d:\\x", "x"},
        {"d:", "d:"},
        {"C:", ":"},
        {"\\x\\..\\..\\y", "y"},
        {"data\\x", "data\\x"},
        {"C:\\a:b", "C:\\a:b"},
        {"/usr/x", "usr:x"},
    };
    for (const Case& c : cases) {
        CString out;
        CMacFilePath::DigestDOSPath(S(c.in), out);
        EXPECT_EQ(U(out), c.out) << c.in;
    }
}

TEST_F(CMacFilePathTest, TranslatesTheGamesNamesAgainstTheStartUpTables) {
    GameTables();
    struct Case {
        const char* in;
        std::string out;
        bool lowerCase;
    } cases[] = {
        {"C:\\Program Files\\Game\\data\\x.dat", kData + ":Program Files:Game:data:x.dat", false},
        {"data\\cars\\Car01.xml", kData + ":data:cars:Car01.xml", false},
        {".\\data\\cars\\Car01.xml", kData + ":data:cars:Car01.xml", false},
        {"data/cars/Car01.xml", kData + ":data:cars:Car01.xml", false},
        {"data\\cars\\Car01.xml", kData + ":data:cars:car01.xml", true},
        {"DATA\\Cars\\Car01.xml", kData + ":data:cars:car01.xml", true},
        {"..\\x", kApp + ":Contents:Resources:x", false},
        {"C:\\Users\\Player\\My Documents\\Save\\A.sav", "HD:Users:me:Documents:Save:A.sav:", false},
        {"C:\\Users\\Player\\My Documents\\Save\\A.sav", "HD:Users:me:Documents:Save:A.sav:", true},
        {"HD:Applications:Game.app:readme.txt", kData + ":readme.txt", false},
        {"c:", kData + ":", false},
        {"d:\\x", kData + ":x", false},
        {"HD:Users:me:x", kData + ":HD:Users:me:x", false},
        {"HD:Users:me:Library:Preferences:p.plist", "HD:Users:me:Library:Preferences:p.plist", true},
    };
    for (const Case& c : cases) {
        CMacFilePath::SetUseLowerCasePaths(c.lowerCase);
        EXPECT_EQ(Translate(c.in), c.out) << c.in << (c.lowerCase ? " (lower-case)" : "");
    }
    CMacFilePath::SetUseLowerCasePaths(false);

    CMacFilePath empty(CString(), kConvertPath);
    EXPECT_FALSE(empty.GetFile().IsSpecified());
    EXPECT_TRUE(empty.GetTranslatedPath().IsEmpty());
    // Mode 0: an HFS path is taken as it is.
    CMacFilePath hfs(S("HD:a\\b"), kConvertPathNone);
    EXPECT_EQ(U(hfs.GetTranslatedPath()), "HD:a\\b");
}

TEST_F(CMacFilePathTest, OnlyLongNamesAreLookedUpInTheFileAndExtensionMappings) {
    GameTables();
    const std::string name31(27, 'n');  // + ".dat" = 31 characters
    const std::string name32(28, 'n');  // + ".dat" = 32 characters
    CMacFilePath::AppendToCurrentFileMappings(S(name31 + ".dat"), S("short31.dat"));
    CMacFilePath::AppendToCurrentFileMappings(S(name32 + ".DAT"), S("short32.dat"));
    CStringNoCaseMap extensions;
    extensions[S("dat")] = S("bin");
    CMacFilePath::SetExtensionMappings(extensions);
    EXPECT_EQ(Translate("x\\" + name31 + ".dat"), kData + ":x:" + name31 + ".dat");
    EXPECT_EQ(Translate("x\\" + name32 + ".dat"), kData + ":x:short32.bin");
    // An existing key keeps its value.
    CMacFilePath::AppendToCurrentFileMappings(S(name32 + ".dat"), S("other.dat"));
    EXPECT_EQ(Translate("x\\" + name32 + ".dat"), kData + ":x:short32.bin");

    CString mapped;
    CMacFilePath::MapExtension(S("a.DAT"), mapped);
    EXPECT_EQ(U(mapped), "a.bin");
    CMacFilePath::MapFileName(S("unknown"), mapped);
    EXPECT_EQ(U(mapped), "unknown");

    CMacFilePath::AppendToEditableFileMappings(S(kData + ":Settings.ini"), S("HD:Users:me:Settings.ini"));
    EXPECT_EQ(Translate("settings.ini"), "HD:Users:me:Settings.ini");
}

TEST_F(CMacFilePathTest, DirectoryMappingsLongestFirstAndNeverTwice) {
    CStringNoCaseMap mappings;
    mappings[S("Docs")] = S("HD:Short:");
    mappings[S("Docs:Saves")] = S("HD:Long:");
    CMacFilePath::SetDirectoryMappings(mappings);
    CString path = S("docs:saves:a.sav");
    EXPECT_TRUE(CMacFilePath::MapDirectoryName(path));
    EXPECT_EQ(U(path), "HD:Long:a.sav:");
    path = S("Docs:other");
    EXPECT_TRUE(CMacFilePath::MapDirectoryName(path));
    EXPECT_EQ(U(path), "HD:Short:other:");
    path = S("Docsx:other");
    EXPECT_FALSE(CMacFilePath::MapDirectoryName(path));
    EXPECT_EQ(U(path), "Docsx:other:");

    CMacFilePath::AppendToCurrentDirectoryMappings(S("Pack"), S("Pack:Mapped:"));
    path = S("Pack:Mapped:x");
    EXPECT_FALSE(CMacFilePath::MapDirectoryName(path));
    path = S("Pack:x");
    EXPECT_TRUE(CMacFilePath::MapDirectoryName(path));
    EXPECT_EQ(U(path), "Pack:Mapped:x:");

    // A target written without its trailing ':' still joins as a folder.
    CMacFilePath::AppendToCurrentDirectoryMappings(S("Bare"), S("HD:NoColon"));
    path = S("Bare:x");
    EXPECT_TRUE(CMacFilePath::MapDirectoryName(path));
    EXPECT_EQ(U(path), "HD:NoColon:x:");

    // Targets become absolute paths; a path below one is found in the list.
    std::vector<CString> list{S("HD:Long:"), S("HD:")};
    EXPECT_EQ(CMacFilePath::FindPathInList(S("hd:long:x"), list), 7);
    EXPECT_EQ(CMacFilePath::FindPathInList(S("HD:Longer"), list), 2);
    EXPECT_EQ(CMacFilePath::FindPathInList(S("HDX"), list), 0);
    EXPECT_EQ(CMacFilePath::FindPathInList(CString(), list), 0);
}

TEST_F(CMacFilePathTest, ApplicationFolderMappingDerivesItsBaseAndLowerCasingKeepsTheShieldedPart) {
    GameTables();
    CString out;
    CMacFilePath::DestroyCaseInPath(S(kData + ":A:B"), out, true);
    EXPECT_EQ(U(out), kData + ":a:b");
    CMacFilePath::DestroyCaseInPath(S(kData + ":a:b"), out, false);
    EXPECT_EQ(U(out), kData + ":A:B");
    CMacFilePath::DestroyCaseInPath(S("HD:Other:A"), out, true);
    EXPECT_EQ(U(out), "HD:Other:A");
    // Inside "Game.app:Contents" (the mapping's base) no application-folder
    // redirection happens.
    EXPECT_EQ(Translate(kApp + ":Contents:Info.plist"), kApp + ":Contents:Info.plist");
}

TEST_F(CMacFilePathTest, TooLongOrTooDeepPathsGiveNoFile) {
    GameTables();
    std::string longName = "C:\\" + std::string(3100, 'x');
    CMacFilePath tooLong(S(longName), kConvertPath);
    EXPECT_FALSE(tooLong.GetFile().IsSpecified());
    std::string deep = "C:\\";
    for (int i = 0; i < 300; ++i) deep += "d\\";
    deep += "f.txt";
    CMacFilePath tooDeep(S(deep), kConvertPath);
    EXPECT_FALSE(tooDeep.GetFile().IsSpecified());
    CString out;
    CMacFilePath::NormalisePath(S(deep.substr(3)), 0, false, out, ':');
    EXPECT_TRUE(out.IsEmpty());
    // 255 folders and a name still convert.
    std::string fits;
    for (int i = 0; i < 255; ++i) fits += "d\\";
    CMacFilePath::NormalisePath(S(fits + "f.txt"), 0, false, out, ':');
    EXPECT_FALSE(out.IsEmpty());
}

// The shell changes the current folder and adds mappings while game
// threads convert: every conversion sees one whole state or the other.
TEST_F(CMacFilePathTest, ConversionsRunWhileTheShellChangesTheTables) {
    GameTables();
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string out = Translate("data\\cars\\Car01.xml");
                if (out != kData + ":data:cars:Car01.xml" && out != "HD:Other:data:cars:Car01.xml") ++bad;
            }
        });
    for (int i = 0; i < 200; ++i) {
        CMacFilePath::SetCurrentDir(S(i % 2 ? "HD:Other" : kData), true, kConvertPath);
        CMacFilePath::AppendToCurrentFileMappings(S("name" + std::to_string(i)), S("x"));
        if (i % 20 == 0)
            CMacFilePath::AppendToCurrentDirectoryMappings(S("From" + std::to_string(i)),
                                                           S("HD:To" + std::to_string(i)));
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(bad.load(), 0);
}

class CMacFilePathFilesTest : public CFileTestFolder {
protected:
    void SetUp() override {
        CFileTestFolder::SetUp();
        CMacFilePath::ResetTables();
        mHFSRoot = U(At("").GetFullPath(kCFURLHFSPathStyle));
        if (!mHFSRoot.empty() && mHFSRoot.back() == ':') mHFSRoot.pop_back();
    }
    void TearDown() override {
        CMacFilePath::ResetTables();
        CFileTestFolder::TearDown();
    }
    std::string mHFSRoot;
};

TEST_F(CMacFilePathFilesTest, ConvertsToRealFilesThroughAliases) {
    ASSERT_EQ(Shell("mkdir -p data/Cars real/inner && echo x > data/Cars/car.xml && echo y > real/inner/t.txt && "
                    "ln -s real alias"),
              0);
    CMacFilePath::SetLibraryConvertsPaths(true);
    CMacFilePath::AddAbsolutePath(S(mHFSRoot));
    CMacFilePath::SetCurrentDir(S(mHFSRoot), true, kConvertPath);

    const std::string folderName = mRoot.substr(mRoot.rfind('/') + 1);
    struct Case {
        std::string in;
        ConvertPathMode mode;
    } cases[] = {
        {"data\\Cars\\car.xml", kConvertPathIfLibraryConverts},
        {"C:\\data\\Cars\\car.xml", kConvertPath},
        {"\\data\\Cars\\car.xml", kConvertPath},
        {"./data/./Cars//car.xml", kConvertPath},
        {"data\\x\\..\\Cars\\car.xml", kConvertPath},
        {"..\\" + folderName + "\\data\\Cars\\car.xml", kConvertPath},
        {mHFSRoot + ":data:Cars:car.xml", kConvertPathNone},
    };
    for (const Case& c : cases) {
        CMacFilePath car(S(c.in), c.mode);
        EXPECT_TRUE(car.GetFile().FileExists()) << c.in;
        EXPECT_EQ(U(car.GetFile().GetFullPath(kCFURLPOSIXPathStyle)), Path("data/Cars/car.xml")) << c.in;
    }

    // The alias in the middle of the path is replaced by its target; the
    // translated path keeps the alias.
    CMacFilePath through(S("alias\\inner\\t.txt"), kConvertPath);
    EXPECT_EQ(U(through.GetFile().GetFullPath(kCFURLPOSIXPathStyle)), Path("real/inner/t.txt"));
    EXPECT_EQ(U(through.GetTranslatedPath()), mHFSRoot + ":alias:inner:t.txt");

    CString plain = S(mHFSRoot + ":data:Cars:car.xml");
    EXPECT_FALSE(CFileUtilities::ResolveAliasPath(plain));
    EXPECT_EQ(U(plain), mHFSRoot + ":data:Cars:car.xml");
    CString missing = S(mHFSRoot + ":alias:nothing");
    EXPECT_FALSE(CFileUtilities::ResolveAliasPath(missing));

    // A name that names nothing still gives a reference, to a missing file.
    CMacFilePath none(S("no\\such.file"), kConvertPath);
    EXPECT_TRUE(none.GetFile().IsSpecified());
    EXPECT_FALSE(none.GetFile().Exists());

    // Current folder: "." changes nothing, a missing folder fails, a real one is taken.
    EXPECT_TRUE(CMacFilePath::SetCurrentDir(S("."), false, kConvertPath));
    EXPECT_EQ(U(CMacFilePath::GetCurrentDir()), mHFSRoot);
    EXPECT_FALSE(CMacFilePath::SetCurrentDir(S("nowhere"), false, kConvertPath));
    EXPECT_EQ(U(CMacFilePath::GetCurrentDir()), mHFSRoot);
    EXPECT_TRUE(CMacFilePath::SetCurrentDir(S("data\\"), false, kConvertPath));
    EXPECT_EQ(U(CMacFilePath::GetCurrentDir()), mHFSRoot + ":data");
    CMacFilePath relative(S("Cars\\car.xml"), kConvertPath);
    EXPECT_TRUE(relative.GetFile().FileExists());
}

}  // namespace
