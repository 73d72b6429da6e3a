#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Internet/CInternetUtilities.h"

namespace {

class Recorder : public IURLLauncher {
public:
    explicit Recorder(std::int32_t answer) : mAnswer(answer) {}
    std::int32_t LaunchURL(const CString& url) override {
        mSeen.push_back(url.GetUTF8());
        return mAnswer;
    }
    std::int32_t mAnswer;
    std::vector<std::string> mSeen;
};

// A recording "xdg-open" first in PATH stands in for the desktop's opener.
class FakeOpener {
public:
    FakeOpener() {
        char pattern[] = "/tmp/urlopenXXXXXX";
        mFolder = mkdtemp(pattern);
        mLog = mFolder + "/opened";
        std::ofstream(mFolder + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << mLog << "'\n";
        chmod((mFolder + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        mOldPath = path ? path : "";
        setenv("PATH", (mFolder + ":" + mOldPath).c_str(), 1);
    }
    ~FakeOpener() {
        setenv("PATH", mOldPath.c_str(), 1);
        std::system(("rm -rf '" + mFolder + "'").c_str());
    }
    // The first address the opener was given, waiting a while for it to run.
    std::string Opened() const {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(mLog);
            std::string line;
            if (std::getline(in, line)) return line;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

private:
    std::string mFolder, mLog, mOldPath;
};

}  // namespace

TEST(CInternetUtilities, LaunchersFirstThenTheSystemWithWwwCompleted) {
    static Recorder declines(-1), takes(0);
    CInternetUtilities::AddURLLauncher(&declines);
    CInternetUtilities::AddURLLauncher(nullptr);  // ignored
    CInternetUtilities::AddURLLauncher(&takes);

    EXPECT_EQ(CInternetUtilities::LaunchURL(CString::CreateFromStringLiteral("https://example.org/a"), false), 0);
    EXPECT_EQ(declines.mSeen, (std::vector<std::string>{"https://example.org/a"}));
    EXPECT_EQ(takes.mSeen.size(), 1u);

    FakeOpener opener;
    takes.mAnswer = 5;  // nobody takes it now: the system opens it
    EXPECT_EQ(CInternetUtilities::LaunchURL(CString::CreateFromStringLiteral("WWW.example.org/x"), false), 0);
    EXPECT_EQ(opener.Opened(), "http://WWW.example.org/x");
}

TEST(CInternetUtilities, SystemOnlySkipsTheLaunchers) {
    static Recorder takes(0);
    CInternetUtilities::AddURLLauncher(&takes);
    FakeOpener opener;
    EXPECT_EQ(CInternetUtilities::LaunchURL(CString::CreateFromStringLiteral("file:///tmp/x.txt"), true), 0);
    EXPECT_TRUE(takes.mSeen.empty());
    EXPECT_EQ(opener.Opened(), "file:///tmp/x.txt");
}
