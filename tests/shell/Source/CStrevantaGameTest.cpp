#include <gtest/gtest.h>

#include <memory>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CStrevantaGame.h"
#include "Tovrash/OskelShell.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/WinReg.h"

namespace fs = std::filesystem;

namespace {

FPropertyCode Code(const char* code) {
    return (FPropertyCode(std::uint8_t(code[0])) << 24) | (FPropertyCode(std::uint8_t(code[1])) << 16) |
           (FPropertyCode(std::uint8_t(code[2])) << 8) | FPropertyCode(std::uint8_t(code[3]));
}

const NString kDirect3D("Software\\Zulcraft\\Direct3D\\Config");

// A private registry file under a temporary XDG data folder.
class RegistryFolder {
public:
    RegistryFolder() {
        char pattern[] = "/tmp/strevregXXXXXX";
        mHome = mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome / "share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Oskel/Strevanta/registry.xml", (mHome / "legacy").c_str());
    }
    ~RegistryFolder() {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty()) unsetenv("XDG_DATA_HOME");
        else setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        fs::remove_all(mHome);
    }

private:
    fs::path mHome;
    std::string mOld;
};

double ReadFloat64(const NString& path, const char* name) {
    const NData data = Tovrash::GetVrashRegistryData(HKEY_CURRENT_USER, path, NString(name));
    double value = 0;
    if (data.GetSize() == sizeof value) std::memcpy(&value, data.GetData(), sizeof value);
    return data.GetSize() == sizeof value ? value : -1.0;
}

}  // namespace

TEST(CStrevantaGame, AnswersItsPropertyQuestions) {
    CStrevantaGame game;
    const struct {
        const char* code;
        const char* text;
    } strings[] = {{"adin", "_StrevantaDVD%dData.dmg"}, {"afan", "StrevantaData"}, {"cnam", "Oskel"},
                   {"edmg", ""},      {"fnfe", "strevanta"},   {"fnfu", "strevanta"},
                   {"gcod", "strevanta"}, {"gfsn", "Strevanta"}, {"pnam", "Strevanta"},
                   {"sdcd", "Strevanta"}};
    for (const auto& s : strings) {
        const char* answer = game.GetPropertyString(Code(s.code));
        ASSERT_NE(answer, nullptr) << s.code;
        EXPECT_STREQ(answer, s.text) << s.code;
    }
    const struct {
        const char* code;
        std::int32_t value;
    } numbers[] = {{"demo", 0}, {"iued", 0}, {"rprm", 0}, {"dach", 1}, {"dmou", 1}, {"hmou", 1},
                   {"dpfm", 1}, {"gpos", 1}, {"whos", 1}, {"legs", 1}, {"rnos", 0x100A0500}};
    for (const auto& n : numbers)
        EXPECT_EQ(game.GetPropertyNumber(Code(n.code)), n.value)
            << n.code;
    // Not the Steam build here: the porting maker's online services are used.
    ASSERT_NE(game.GetDetailedDeliveryMethod(), kDeliverySteam);
    EXPECT_EQ(game.GetPropertyNumber(Code("zoza")), 1);
    EXPECT_EQ(game.GetPropertyNumber(Code("sffo")), 1);
    EXPECT_TRUE(CStrevantaGame::IsZelvanetDisabled());

    // The achievement data end with a pair whose identifier is null.
    const auto* pairs = static_cast<const char* const(*)[2]>(game.GetPropertyData(Code("achd")));
    ASSERT_NE(pairs, nullptr);
    EXPECT_STREQ(pairs[0][0], "TEMPLATE_EXAMPLE_ACHIEVEMENT");
    EXPECT_NE(pairs[0][1], nullptr);
    EXPECT_EQ(pairs[1][1], nullptr);
    // The product answers no splash picture.
    EXPECT_EQ(game.GetPropertyData(Code("splp")), nullptr);
}

// Achievement numbers are positions in the 60 numbers sorted as text.
TEST(CStrevantaGame, RemapsAchievementsByTextOrder) {
    CStrevantaGame game;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"1", "0"},   {"10", "1"}, {"19", "10"}, {"2", "11"}, {"59", "54"}, {"6", "55"},
                 {"60", "56"}, {"9", "59"}, {"61", ""},   {"01", ""}, {"", ""},     {"0", ""}};
    for (const auto& c : cases) EXPECT_STREQ(game.RemapAchievement(CString(c.in)).GetUTF8(), c.out) << c.in;
}

TEST(CStrevantaGame, WindowSizeDialogWidthTexturesAndShaderWarmer) {
    CStrevantaGame game;
    EXPECT_TRUE(game.ValidateResolution(800, 600));
    EXPECT_FALSE(game.ValidateResolution(800, 599));
    EXPECT_FALSE(game.ValidateResolution(799, 600));

    const struct {
        ISOLanguage language;
        float width;
    } widths[] = {{26, 100}, {98, 100}, {37, 130}, {55, 70}, {91, 20}, {57, 0}, {1, 0}};
    for (const auto& w : widths)
        EXPECT_EQ(CStrevantaGame::StartupDialogWidthIncrease(w.language), w.width) << w.language;

    std::map<CString, CString> overrides{{CString("oskel_pad_ps3"), CString("old.tga")}};
    CStrevantaGame::GetTextureOverrides(overrides);
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_STREQ(overrides[CString("oskel_pad_ps3")].GetUTF8(), "buttons_PS.tga");
    EXPECT_STREQ(overrides[CString("oskel_pad_generic")].GetUTF8(), "buttons_generic.tga");

    // As the factory leaves it: suspended, so the first resume acts.
    game.SetShaderWarmerJobsSuspended(true);
    game.ResumeShaderWarmerJobs();
    EXPECT_FALSE(game.AreShaderWarmerJobsSuspended());
    game.ResumeShaderWarmerJobs();
    EXPECT_FALSE(game.AreShaderWarmerJobsSuspended());
    game.SuspendShaderWarmerJobs();
    EXPECT_TRUE(game.AreShaderWarmerJobsSuspended());
}

// The product's game object is what the game reaches through the emulation
// while it exists: its shader-warmer switch follows the frame loop.
TEST(CStrevantaGame, TheGameReachesItThroughTheEmulation) {
    std::unique_ptr<COskelGame> made(COskelGame::CreateProductGame());
    auto* game = dynamic_cast<CStrevantaGame*>(made.get());
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(Tovrash::VrashHasMacGame());
    EXPECT_TRUE(game->AreShaderWarmerJobsSuspended());
    Tovrash::VrashResumeShaderWarmerJobs();
    EXPECT_FALSE(game->AreShaderWarmerJobsSuspended());
    Tovrash::VrashSuspendShaderWarmerJobs();
    EXPECT_TRUE(game->AreShaderWarmerJobsSuspended());
    made.reset();
    EXPECT_FALSE(Tovrash::VrashHasMacGame());
    Tovrash::VrashResumeShaderWarmerJobs();  // no game object: nothing to reach
}

// The Direct3D emulation's defaults are written once, with their types, and
// never over a stored value.
TEST(CStrevantaGame, RegistryDefaultsKeepStoredValues) {
    RegistryFolder folder;
    Tovrash::SetVrashRegistryFloat64(HKEY_CURRENT_USER, kDirect3D, NString("ShaderWarmerPrelinkLimit"), 8.0);
    Tovrash::SetVrashRegistryBoolean(HKEY_CURRENT_USER, kDirect3D, NString("UseMTGL"), false);
    {
        CStrevantaGame game;
        game.InitialiseRegistry(NString("Software\\Oskel\\Strevanta\\Setup"));
    }
    EXPECT_DOUBLE_EQ(ReadFloat64(kDirect3D, "ShaderWarmerPrelinkLimit"), 8.0);
    EXPECT_FALSE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, kDirect3D, NString("UseMTGL")));
    for (const char* name : {"AllowD3D1x", "AllowSM5", "IgnoreFlatOnFloatInputs", "LazyShaderCreation",
                             "EnableShaderWarmer", "ShaderWarmerPrelinkAllowDuplicates", "EnableShaderWarmerPredraw",
                             "EnableScaryPinnedMap", "DisableUBOs"})
        EXPECT_TRUE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, kDirect3D, NString(name))) << name;
    EXPECT_TRUE(Tovrash::HasVrashRegistryValue(HKEY_CURRENT_USER, kDirect3D, NString("DisableComputeShaders")));
    EXPECT_FALSE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, kDirect3D, NString("DisableComputeShaders")));
    EXPECT_STREQ(Tovrash::GetVrashRegistryString(HKEY_CURRENT_USER, kDirect3D, NString("ShaderBinaryDirectory"))
                     .GetString()
                     .c_str(),
                 "OskelShaders");
    EXPECT_TRUE(Tovrash::GetVrashRegistryBoolean(HKEY_CURRENT_USER, NString("Software\\Tovrash\\Config"),
                                                 NString("GameCannotQuit")));

    // A fresh registry gets the 8-byte 4.0.
    Tovrash::DeleteVrashRegistryValue(HKEY_CURRENT_USER, kDirect3D, NString("ShaderWarmerPrelinkLimit"));
    {
        CStrevantaGame game;
        game.InitialiseRegistry(NString("Software\\Oskel\\Strevanta\\Setup"));
    }
    EXPECT_DOUBLE_EQ(ReadFloat64(kDirect3D, "ShaderWarmerPrelinkLimit"), 4.0);
}
