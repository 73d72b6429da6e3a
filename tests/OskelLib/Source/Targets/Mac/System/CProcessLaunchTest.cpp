#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "CoreFoundation/CFString.h"
#include "CoreFoundation/CFURL.h"
#include "OskelLib/Source/System/ForkedChild.h"
#include "Threads/CProcessUtilities.h"

namespace fs = std::filesystem;

namespace {

// Names a shell would take apart: separators, substitutions, quotes, globs.
const char* const kHostile = "doc; touch PWNED $(touch PWNED2) `touch PWNED3` 'q\" * \\ | x.txt";

CFile FileAt(const std::string& path) {
    return CFile(CString::CreateFromStringLiteral(path.c_str()), kCFURLPOSIXPathStyle);
}

// A folder with a recording program: it writes its arguments, one per
// line, to "args" (through a rename, so a reader never sees half of it).
class LaunchTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/launchtest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mRecorder = mFolder + "/recorder";
        WriteProgram(mRecorder);
    }
    void TearDown() override {
        if (mPathChanged) setenv("PATH", mOldPath.c_str(), 1);
        fs::remove_all(mFolder);
    }

    void WriteProgram(const std::string& path) {
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << mFolder << "/args.tmp'\n"
               << "mv '" << mFolder << "/args.tmp' '" << mFolder << "/args'\n";
        script.close();
        chmod(path.c_str(), 0755);
    }

    // Puts a recording "xdg-open" first in PATH.
    void InstallOpener() {
        fs::create_directory(mFolder + "/bin");
        WriteProgram(mFolder + "/bin/xdg-open");
        const char* old = std::getenv("PATH");
        mOldPath = old ? old : "";
        mPathChanged = true;
        setenv("PATH", (mFolder + "/bin:" + mOldPath).c_str(), 1);
    }

    // The arguments the recorder received (waits for it to finish).
    std::vector<std::string> RecordedArguments() {
        const std::string path = mFolder + "/args";
        for (int i = 0; i < 2000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    void ExpectNothingInjected() {
        EXPECT_FALSE(fs::exists(mFolder + "/PWNED"));
        EXPECT_FALSE(fs::exists("PWNED"));
        EXPECT_FALSE(fs::exists("PWNED2"));
        EXPECT_FALSE(fs::exists("PWNED3"));
    }

    std::string mFolder, mRecorder, mOldPath;
    bool mPathChanged = false;
};

}  // namespace

TEST_F(LaunchTest, ApplicationGetsAHostileDocumentPathAsOneArgument) {
    const std::string document = mFolder + "/" + kHostile;
    CFile documentFile = FileAt(document);
    ASSERT_TRUE(CProcessUtilities::LaunchApplication(FileAt(mRecorder), false, &documentFile));
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{document});
    ExpectNothingInjected();
}

TEST_F(LaunchTest, ApplicationWithoutDocumentStartsBare) {
    ASSERT_TRUE(CProcessUtilities::LaunchApplication(FileAt(mRecorder), false, nullptr));
    EXPECT_TRUE(RecordedArguments().empty());
    EXPECT_TRUE(fs::exists(mFolder + "/args"));
}

TEST_F(LaunchTest, MissingOrNonExecutableApplicationsAreNotLaunched) {
    const std::string plain = mFolder + "/plain.txt";
    std::ofstream(plain) << "text";
    CFile document = FileAt(plain);
    for (const std::string& application : {mFolder + "/missing", plain, mFolder}) {
        SCOPED_TRACE(application);
        EXPECT_FALSE(CProcessUtilities::LaunchApplication(FileAt(application), false, &document));
    }
    EXPECT_EQ(CProcessUtilities::OpenWithApplication(FileAt(mFolder + "/missing"), nullptr), -43);
    CFile missingApplication = FileAt(mFolder + "/missing");
    EXPECT_EQ(CProcessUtilities::OpenWithApplication(document, &missingApplication), -43);
    EXPECT_EQ(CProcessUtilities::OpenSysPrefsPane(CString::CreateFromStringLiteral("Displays.prefPane")), -43);
}

TEST_F(LaunchTest, EndingTheCallerEndsItAfterTheLaunch) {
    auto result = RunInForkedChild([this] {
        CFile document = FileAt(mFolder + "/doc");
        CProcessUtilities::LaunchApplication(FileAt(mRecorder), true, &document);
        std::printf("still running");
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{mFolder + "/doc"});
}

TEST_F(LaunchTest, DocumentsAndURLsGoToTheOpenerAsText) {
    InstallOpener();
    const std::string document = mFolder + "/" + kHostile;
    std::ofstream(document) << "x";
    EXPECT_EQ(CProcessUtilities::SystemOpenFile(FileAt(document)), 0);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{document});
    ExpectNothingInjected();

    fs::remove(mFolder + "/args");
    // A plain document opened without an application goes the same way.
    EXPECT_EQ(CProcessUtilities::LSOpenFromRefSpec(FileAt(document), nullptr), 0);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{document});

    fs::remove(mFolder + "/args");
    const std::string url = "https://example.com/a?b=1&c=$(touch%20PWNED);d";
    CFStringRef urlText = CFStringCreateWithCString(nullptr, url.c_str(), kCFStringEncodingUTF8);
    CFURLRef cfURL = CFURLCreateWithString(nullptr, urlText, nullptr);
    ASSERT_NE(cfURL, nullptr);
    EXPECT_EQ(CProcessUtilities::SystemOpenURL(cfURL), 0);
    EXPECT_EQ(RecordedArguments(), std::vector<std::string>{url});
    CFRelease(cfURL);
    CFRelease(urlText);
    ExpectNothingInjected();
}

TEST_F(LaunchTest, OpenerRefusesWhatItWouldReadAsAnOptionOrCannotFind) {
    InstallOpener();
    CFStringRef optionText = CFStringCreateWithCString(nullptr, "--version", kCFStringEncodingUTF8);
    CFURLRef option = CFURLCreateWithString(nullptr, optionText, nullptr);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(CProcessUtilities::SystemOpenURL(option), -50);
    CFRelease(option);
    CFRelease(optionText);
    EXPECT_EQ(CProcessUtilities::SystemOpenURL(nullptr), -50);
    EXPECT_EQ(CProcessUtilities::SystemOpenFile(FileAt(mFolder + "/missing")), -43);

    // No opener installed at all.
    setenv("PATH", (mFolder + "/nothing-here").c_str(), 1);
    const std::string document = mFolder + "/doc.txt";
    std::ofstream(document) << "x";
    EXPECT_EQ(CProcessUtilities::SystemOpenFile(FileAt(document)), -43);
}
