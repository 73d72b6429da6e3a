#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Internet/CInternetUtilities.h"
#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/ShellApi.h"

using namespace Tovrash;

namespace {

class Taker : public IURLLauncher {
public:
    std::int32_t LaunchURL(const CString& url) override {
        mSeen.push_back(url.GetUTF8());
        return 0;
    }
    std::vector<std::string> mSeen;
};

}  // namespace

TEST(TovrashShell, OpenHandsTheFileToTheLaunchersAndAnswersTheMainModule) {
    static Taker taker;
    CInternetUtilities::AddURLLauncher(&taker);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, 1), GetModuleHandleA(nullptr));
    EXPECT_EQ(taker.mSeen, (std::vector<std::string>{"https://example.org/"}));

    for (const char* verb : {"print", "edit", "OPENX"})
        EXPECT_EQ(ShellExecuteA(nullptr, verb, "x", nullptr, nullptr, 1), reinterpret_cast<HINSTANCE>(SE_ERR_DDEFAIL))
            << verb;
    EXPECT_EQ(ShellExecuteA(nullptr, nullptr, "x", nullptr, nullptr, 1), reinterpret_cast<HINSTANCE>(SE_ERR_DDEFAIL));
    EXPECT_EQ(taker.mSeen.size(), 1u) << "other verbs open nothing";
}
