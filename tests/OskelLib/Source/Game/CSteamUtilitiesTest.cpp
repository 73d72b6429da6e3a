#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "Carbon/Files/CFileUtilities.h"
#include "Game/CSteamUtilities.h"
#include "Linker/GlimLinker.h"

namespace {

ISOLanguage L(const char* code) { return COskelLanguage::GetISOCodeFromISOCharacterCode(CString(code)); }

// "steam_appid.txt" beside the test program, removed afterwards.
struct AppIdFile {
    std::string path;
    explicit AppIdFile(const char* text) {
        std::string program = CFileUtilities::GetProgramBinary().GetUTF8();
        path = program.substr(0, program.rfind('/')) + "/steam_appid.txt";
        if (text) {
            FILE* file = std::fopen(path.c_str(), "w");
            std::fputs(text, file);
            std::fclose(file);
        }
    }
    ~AppIdFile() { unlink(path.c_str()); }
};

}  // namespace

TEST(CSteamUtilities, LanguageTable) {
    EXPECT_EQ(CSteamUtilities::GetISOLanguageForSteamName("spanish"), L("es"));
    EXPECT_STREQ(CSteamUtilities::GetSteamLanguageName(L("es_MX")), "spanish");
    EXPECT_STREQ(CSteamUtilities::GetSteamLanguageName(L("es_VE")), "spanish");
    EXPECT_EQ(CSteamUtilities::GetISOLanguageForSteamName("Bulgarian"), L("bg"));
    EXPECT_EQ(CSteamUtilities::GetISOLanguageForSteamName("bulgarian"), 1);  // en_US
    EXPECT_EQ(CSteamUtilities::GetISOLanguageForSteamName(nullptr), 1);
    EXPECT_STREQ(CSteamUtilities::GetSteamLanguageName(L("pt_BR")), "brazilian");
    EXPECT_EQ(CSteamUtilities::GetSteamLanguageName(L("ar")), nullptr);
}

TEST(CSteamUtilities, AppIdSourcesInOrderSkippingTextAndNumbersBeyond32Bits) {
    const struct {
        const char* variable;  // null: unset
        const char* file;      // null: no file
        std::uint32_t id;
    } cases[] = {
        {"480", "7", 480},
        {"0", "7", 7},
        {"abc", "7", 7},
        {"4294967296", "7", 7},       // beyond 32 bits: next source
        {"4294967295", "7", 4294967295u},
        {nullptr, "0x1F", 31},
        {nullptr, "1f", 31},
        {nullptr, " 12\n", 12},
        {nullptr, "99999999999", 0},  // beyond 32 bits; the information file names none
        {nullptr, "text", 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        if (c.variable) setenv("SteamAppId", c.variable, 1);
        else unsetenv("SteamAppId");
        AppIdFile file(c.file);
        EXPECT_EQ(CSteamUtilities::GetAppId(), c.id) << (c.variable ? c.variable : "-") << " / " << (c.file ? c.file : "-");
    }
    unsetenv("SteamAppId");
}

TEST(CSteamUtilities, LinkageAndShimSettings) {
    // This build is not delivered through Steam: kind 3 is refused.
    EXPECT_FALSE(CSteamUtilities::InitLinkage(3));
    EXPECT_EQ(CSteamUtilities::GetLinkage(), 0);
    EXPECT_EQ(GlimLinker::sCurrent, nullptr);
    EXPECT_FALSE(CSteamUtilities::IsLaunchedFromBigPicture());
    GlimGameOverlayActivated_t opened{1};
    CSteamUtilities::CallbackGameOverlayActivated(&opened);
    EXPECT_FALSE(CSteamUtilities::IsOverlayActivated());  // not a Steam build
    opened.active = 0;
    CSteamUtilities::CallbackGameOverlayActivated(&opened);

    ASSERT_TRUE(CSteamUtilities::InitLinkage(2));
    ASSERT_NE(GlimLinker::sCurrent, nullptr);
    EXPECT_EQ(GlimLinker::sCurrent->GetLinkageType(), 2);
    int achievements = 0;
    setenv("SteamAppId", "480", 1);
    ASSERT_TRUE(CSteamUtilities::InitFakeSettings({L("fr"), &achievements}));
    unsetenv("SteamAppId");
    const GlimGameSettings_t* settings = CSteamUtilities::GetAppliedSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->appId, 480u);
    EXPECT_STREQ(settings->languages[0], "french");
    EXPECT_EQ(settings->achievementData, &achievements);
    // The test program's bundle has no localisations: slot 2 keeps "english".
    EXPECT_STREQ(settings->languages[1], "english");
    EXPECT_EQ(settings->languages[2], nullptr);

    CSteamUtilities::ShutdownGlimstrand();
    EXPECT_EQ(CSteamUtilities::GetLinkage(), 0);
    EXPECT_EQ(GlimLinker::sCurrent, nullptr);
    EXPECT_TRUE(CSteamUtilities::InitFakeSettings({1, nullptr}) == false);  // linkage 0 takes no settings
}

TEST(CSteamUtilities, ScreenshotSizeIsComputedIn64BitsAndOverflowSkips) {
    std::vector<std::uint8_t> pixels(1920 * 4 * 2, 0x7F);
    SteamScreenshotImage_t image;
    image.width = 1920;
    image.height = 2;
    image.pixels = pixels.data();
    image.bytesPerRow = 1920 * 4;  // padded rows come out packed
    ASSERT_TRUE(CSteamUtilities::CallbackSaveScreenshot(image));
    EXPECT_EQ(CSteamUtilities::GetLastWrittenScreenshotSize(), 1920u * 2 * 3);

    std::vector<std::uint8_t> full(std::size_t(1920) * 1080 * 3);
    image.pixels = full.data();
    image.height = 1080;
    image.bytesPerRow = 1920 * 3;
    ASSERT_TRUE(CSteamUtilities::CallbackSaveScreenshot(image));
    EXPECT_EQ(CSteamUtilities::GetLastWrittenScreenshotSize(), 6220800u);

    // Width × height × 3 beyond even 64 bits: skipped, nothing written.
    image.width = 0xFFFFFFFFu;
    image.height = 0xFFFFFFFFu;
    image.bytesPerRow = ~std::size_t(0);
    EXPECT_FALSE(CSteamUtilities::CallbackSaveScreenshot(image));
    EXPECT_EQ(CSteamUtilities::GetLastWrittenScreenshotSize(), 6220800u);
    // Rows shorter than the width say: refused.
    image.width = 10;
    image.height = 1;
    image.bytesPerRow = 20;
    EXPECT_FALSE(CSteamUtilities::CallbackSaveScreenshot(image));
}
