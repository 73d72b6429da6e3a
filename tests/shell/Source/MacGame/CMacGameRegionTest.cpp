#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CStrevantaGame.h"
#include "CoreFoundation/CFArray.h"
#include "CoreFoundation/CFPreferences.h"
#include "Files/TovrashRegistry.h"
#include "Game/CLanguageSupportManager.h"
#include "User Interface/COskelAlert.h"
#include "Tovrash/WinReg.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameKey = "Software\\Oskel\\Strevanta\\Setup";

// The registry and the application preferences in a temporary home.
class MacGameRegion : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/macregionXXXXXX";
        mHome = mkdtemp(pattern);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            mOld.emplace_back(name, std::getenv(name) ? std::getenv(name) : "");
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mHome / "config").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Oskel/Strevanta/Preferences Data", (mHome / "legacy").c_str());
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        for (const auto& [name, value] : mOld) {
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(mHome);
    }

    static std::string AppleLanguages() {
        CFPropertyListRef value = CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication);
        if (!value) return "(absent)";
        std::string out;
        const auto array = static_cast<CFArrayRef>(value);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i)
            out += CString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))).GetUTF8();
        CFRelease(value);
        return out;
    }

    fs::path mHome;
    std::vector<std::pair<std::string, std::string>> mOld;
};

}  // namespace

// A language change writes the registry's "Language" and runs the hook.
TEST_F(MacGameRegion, SetLanguageCodeWritesRegistryAndRunsHook) {
    struct HookGame : CStrevantaGame {
        ISOLanguage seen = -1;
        void SetLanguageSelf(ISOLanguage language) override { seen = language; }
    } game;
    for (ISOLanguage language : {37, 144, kLanguageSystemChoice}) {
        game.SetLanguageCode(language, false);
        EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kGameKey, "Language"),
                  static_cast<unsigned>(language));
        EXPECT_EQ(game.seen, language);
    }
}

// Run by the test below from inside a bundle, in its environment (the
// application preferences need the bundle's identifier): French, then Brazilian Portuguese, then
// (with an argument) the system's choice.
TEST(MacGameRegionChild, SetLanguageCodeInsideBundle) {
    const char* step = std::getenv("TZK4_REGION_CHILD");
    if (!step) GTEST_SKIP() << "run from the bundle test";
    CStrevantaGame game;
    game.SetLanguageCode(std::string(step) == "system" ? kLanguageSystemChoice : 144, false);
}

// The application's "AppleLanguages", as Python's plistlib reads the
// preferences file: one code for a language, absent for the system's choice.
TEST_F(MacGameRegion, SetLanguageCodeWritesAppleLanguages) {
    const fs::path bundle = mHome / "Region.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    std::ofstream(bundle / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>org.tzk4.regiontest</string>"
           "<key>CFBundleExecutable</key><string>shell_tests</string></dict></plist>\n";
    const fs::path executable = bundle / "Contents" / "MacOS" / "shell_tests";
    std::error_code error;
    fs::create_hard_link("/proc/self/exe", executable, error);
    if (error) fs::copy_file(fs::read_symlink("/proc/self/exe"), executable, error);
    ASSERT_FALSE(error) << error.message();
    const std::string environment = "env XDG_CONFIG_HOME='" + (mHome / "config").string() + "' XDG_DATA_HOME='" +
                                    (mHome / "share").string() + "' ";
    const std::string child =
        "'" + executable.string() + "' --gtest_filter=MacGameRegionChild.SetLanguageCodeInsideBundle >/dev/null 2>&1";
    const std::string read = "python3 -c 'import plistlib,sys\n"
                             "d=plistlib.load(open(sys.argv[1],\"rb\"))\n"
                             "print(d.get(\"AppleLanguages\",\"absent\"))' '" +
                             (mHome / "config" / "org.tzk4.regiontest.plist").string() + "'";
    auto output = [](const std::string& command) {
        std::string out;
        if (FILE* p = popen(command.c_str(), "r")) {
            char buf[256];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
    };
    ASSERT_EQ(std::system((environment + "TZK4_REGION_CHILD=pt_BR " + child).c_str()), 0);
    EXPECT_EQ(output(read), "['pt_BR']\n");
    ASSERT_EQ(std::system((environment + "TZK4_REGION_CHILD=system " + child).c_str()), 0);
    EXPECT_EQ(output(read), "absent\n");
}

TEST_F(MacGameRegion, LanguageHeadingsShownUnlessIgnored) {
    CStrevantaGame game;
    EXPECT_TRUE(game.ShouldDisplayLanguageSupportHeadings());
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "IgnoreLanguageHeadings", false);
    EXPECT_TRUE(game.ShouldDisplayLanguageSupportHeadings());
    Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, kGameKey, "IgnoreLanguageHeadings", true);
    EXPECT_FALSE(game.ShouldDisplayLanguageSupportHeadings());
}

namespace {

// A Steam build in English whose "steam_language" file the test writes.
class SteamGame : public CStrevantaGame {
public:
    explicit SteamGame(fs::path resources) : mResources(std::move(resources)) {}
    int GetDetailedDeliveryMethod() override { return kDeliverySteam; }
    ISOLanguage GetLanguageCode() override { return 1; }
    CFile GetGameResources(const CString& name, bool) override {
        return CFile(CString((mResources / name.GetUTF8()).c_str()), kCFURLPOSIXPathStyle);
    }

private:
    fs::path mResources;
};

}  // namespace

// The Steam build follows the language Steam runs in: another language of
// the supported ones becomes the game's language, the relaunch alert is shown
// and the step answers 229; a dialect of the game's own language, an
// unsupported or an unknown language change nothing and the step writes
// "WinLANGID".
TEST_F(MacGameRegion, SteamLanguageDecidesTheGameLanguage) {
    CLanguageSupportManager* support = CLanguageSupportManager::GetInstance();
    support->UseLanguages({1, 2, 37});  // en, en_GB, fr
    std::vector<std::string> alerts;
    COskelAlert::SetResponder([&alerts](const COskelAlert& alert) {
        alerts.push_back(alert.GetMessage().GetString());
        return std::size_t{0};
    });
    const struct {
        const char* steamLanguage;
        int status;
        unsigned language;  // "Language" afterwards; 0: not written
    } cases[] = {{"en_GB", 0, 0}, {"de", 0, 0}, {"xx", 0, 0}, {"fr\n", 229, 37}};
    for (const auto& c : cases) {
        Tovrash::DeleteRegistryValue(HKEY_CURRENT_USER, kGameKey, "Language");
        Tovrash::DeleteRegistryValue(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "WinLANGID");
        alerts.clear();
        std::ofstream(mHome / "steam_language") << c.steamLanguage;
        SteamGame game(mHome);
        EXPECT_EQ(game.InitialiseRegion(), c.status) << c.steamLanguage;
        EXPECT_EQ(Tovrash::GetRegistryDWord(HKEY_CURRENT_USER, kGameKey, "Language"), c.language) << c.steamLanguage;
        const bool relaunch = c.status == 229;
        EXPECT_EQ(alerts, relaunch ? std::vector<std::string>{"kErrorChangeRequiresManualRelaunch"}
                                   : std::vector<std::string>{})
            << c.steamLanguage;
        EXPECT_EQ(Tovrash::HaveRegistryValue(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "WinLANGID"), !relaunch)
            << c.steamLanguage;
    }
    COskelAlert::SetResponder(nullptr);
    support->Initialise();
}
