#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Application/COskelRuntime.h"
#include "Carbon/Files/CFileUtilities.h"

namespace {

CString Utf8(const std::string& text) { return CString(text.c_str(), -2, kCFStringEncodingUTF8); }
CFile Folder(const std::string& path) { return CFile(Utf8(path), kCFURLPOSIXPathStyle); }

std::string PathOf(const CFile& file) {
    std::string path = CFileUtilities::PosixPathOf(file);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

struct RuntimeFolders : ::testing::Test {
    std::string root;
    void SetUp() override {
        char pattern[] = "/tmp/oskelruntimeXXXXXX";
        root = mkdtemp(pattern);
        mkdir((root + "/prefs").c_str(), 0755);
        mkdir((root + "/envar").c_str(), 0755);
        unsetenv("OSKEL_RUNTIME_DATA_FOLDER");
    }
    void TearDown() override {
        unsetenv("OSKEL_RUNTIME_DATA_FOLDER");
        std::system(("rm -rf '" + root + "'").c_str());
    }
    COskelRuntime::SearchInfo Info(const char* runtimeName = "AppFolder") const {
        COskelRuntime::SearchInfo info;
        info.resourceFolderName = Utf8("NoSuchResourceFolder");
        info.runtimeFolderName = Utf8(runtimeName);
        info.preferencesFolder = Folder(root + "/prefs");
        return info;
    }
};

}  // namespace

TEST_F(RuntimeFolders, PreferencesFolderWinsAndAFileIsSkippedUnlessItLinksToAFolder) {
    std::ofstream(root + "/prefs/AppFolder") << "a file";
    COskelRuntime::Source source{};
    EXPECT_FALSE(COskelRuntime::FindDataRoot(Info(), &source).IsSpecified());
    EXPECT_EQ(source, COskelRuntime::Source::kNone);

    unlink((root + "/prefs/AppFolder").c_str());
    mkdir((root + "/target").c_str(), 0755);
    ASSERT_EQ(symlink((root + "/target").c_str(), (root + "/prefs/AppFolder").c_str()), 0);
    const CFile found = COskelRuntime::FindDataRoot(Info(), &source);
    ASSERT_TRUE(found.IsSpecified());
    EXPECT_EQ(source, COskelRuntime::Source::kPreferences);
    EXPECT_EQ(PathOf(found), root + "/prefs/AppFolder");
}

TEST_F(RuntimeFolders, EnvironmentFolderNeedsTheRuntimeNameInside) {
    COskelRuntime::Source source{};
    // The variable naming a file, a missing folder, or a folder without the
    // runtime folder: skipped.
    std::ofstream(root + "/plainfile") << "x";
    for (const std::string& value : {root + "/plainfile", root + "/missing", root + "/envar"}) {
        setenv("OSKEL_RUNTIME_DATA_FOLDER", value.c_str(), 1);
        EXPECT_FALSE(COskelRuntime::LookupRuntimeEnvar(Info()).IsSpecified()) << value;
        EXPECT_FALSE(COskelRuntime::FindDataRoot(Info(), &source).IsSpecified()) << value;
    }
    mkdir((root + "/envar/AppFolder").c_str(), 0755);
    setenv("OSKEL_RUNTIME_DATA_FOLDER", (root + "/envar").c_str(), 1);
    const CFile found = COskelRuntime::FindDataRoot(Info(), &source);
    EXPECT_EQ(source, COskelRuntime::Source::kRuntimeEnvar);
    EXPECT_EQ(PathOf(found), root + "/envar/AppFolder");
    // An empty runtime name skips every step that uses it.
    EXPECT_FALSE(COskelRuntime::FindDataRoot(Info(""), &source).IsSpecified());
    EXPECT_FALSE(COskelRuntime::LookupLegacy(Info()).IsSpecified());
}
