#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Application/COskelState.h"
#include "CStrevantaGame.h"
#include "Debugging/OskelLog.h"
#include "Dizi/NCommandLine.h"
#include "Text/COskelStrings.h"
#include "User Interface/COskelAlert.h"
#include "MacGame/CMacGame.h"

namespace {

// Records the steps the chain runs; the step numbered failAt answers failCode.
class ChainGame : public CMacGame {
public:
    std::vector<std::string> calls;
    int failAt = -1;
    int failCode = 0;

    int StartInitialiseSelf() override { return Step("StartInitialiseSelf", 0); }
    int InitialiseToolbox() override { return Step("InitialiseToolbox", 1); }
    int InitialisePreferences() override { return Step("InitialisePreferences", 2); }
    int InitialiseRegion() override { return Step("InitialiseRegion", 3); }

private:
    int Step(const char* name, int index) {
        calls.emplace_back(name);
        return index == failAt ? failCode : 0;
    }
};

std::vector<std::string> Texts(const std::vector<CString>& list) {
    std::vector<std::string> out;
    for (const CString& s : list) out.emplace_back(s.GetUTF8());
    return out;
}

}  // namespace

// The chain runs the four steps in order, logs each step's status and stops
// at the first that fails, whose status becomes the chain's.
TEST(CMacGame, StepChainRunsInOrderAndStopsAtFirstFailure) {
    COskelLog* log = COskelLog::GetDebugLog();
    const unsigned outputs = log->GetLogOutputs();
    log->SetLogOutputs(kLogOutputStdout);
    {
        ChainGame game;
        testing::internal::CaptureStdout();
        EXPECT_EQ(game.ExecuteLegacyPre(), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.calls, (std::vector<std::string>{"StartInitialiseSelf", "InitialiseToolbox",
                                                         "InitialisePreferences", "InitialiseRegion"}));
        std::size_t at = 0;
        for (const char* line : {"StartInitialiseSelf 0", "InitialiseToolbox 0", "InitialisePreferences 0",
                                 "InitialiseRegion 0"}) {
            const std::size_t found = out.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << out;
            at = found;
        }
    }
    {
        ChainGame game;
        game.failAt = 1;
        game.failCode = -43;
        testing::internal::CaptureStdout();
        EXPECT_EQ(game.ExecuteLegacyPre(), -43);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(game.calls, (std::vector<std::string>{"StartInitialiseSelf", "InitialiseToolbox"}));
        EXPECT_NE(out.find("InitialiseToolbox -43"), std::string::npos) << out;
        EXPECT_EQ(out.find("InitialisePreferences"), std::string::npos) << out;
    }
    {
        ChainGame game;
        game.failAt = 3;
        game.failCode = 229;
        EXPECT_EQ(game.ExecuteLegacyPre(), 229);
        EXPECT_EQ(game.calls.size(), 4u);
    }
    log->SetLogOutputs(outputs);
}

// Each argument fills the first "%s" left, so a "%s" inside an argument is
// filled by the next one; extra arguments do nothing, missing ones leave
// their places.
TEST(CMacGame, ErrorDialogTextsFillPlaceholdersInOrder) {
    const struct {
        const char* text;
        std::vector<const char*> arguments;
        const char* expected;
    } cases[] = {
        {"Copy %s to %s", {"A"}, "Copy A to %s"},
        {"Copy %s to %s", {"A", "B"}, "Copy A to B"},
        {"Copy %s to %s", {"A", "B", "C"}, "Copy A to B"},
        {"Copy %s to %s", {"%s!", "B"}, "Copy B! to %s"},
        {"No places", {"A"}, "No places"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        std::vector<CString> arguments;
        for (const char* a : c.arguments) arguments.emplace_back(a);
        EXPECT_STREQ(CMacGame::FillPlaceholders(CString(c.text), arguments).GetUTF8(), c.expected) << c.text;
    }
}

// A build-tag text gives one line per non-blank line, trimmed of spaces,
// tabs and line ends; an empty label gives the values alone; other kinds of
// file and a null list add nothing.
TEST(CMacGame, BuildInfoLinesFromBuildTagText) {
    char pattern[] = "/tmp/buildtagXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::ofstream(folder + "/BuildTag.txt") << "  r1234 \n\n\t2026-12-17\t\r\n   \nbuilder\n";
    std::ofstream(folder + "/BuildTag.xml") << "r1234\n";

    ChainGame game;
    const CFile tag(CString((folder + "/BuildTag.txt").c_str()), kCFURLPOSIXPathStyle);
    std::vector<CString> list;
    game.AddFileToBuildInfoStringList(tag, &list, CString("Strevanta"));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"Strevanta (r1234)", "Strevanta (2026-12-17)",
                                                      "Strevanta (builder)"}));
    list.clear();
    game.AddFileToBuildInfoStringList(tag, &list, CString());
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"r1234", "2026-12-17", "builder"}));

    list.clear();
    game.AddFileToBuildInfoStringList(CFile(CString((folder + "/BuildTag.xml").c_str()), kCFURLPOSIXPathStyle),
                                      &list, CString("L"));
    EXPECT_TRUE(list.empty());
    game.AddFileToBuildInfoStringList(tag, nullptr, CString("L"));
    game.FillBuildInfoStringList(CString("P"), nullptr);
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(CMacGame, OffersLanguagesInFixedOrder) {
    const std::vector<std::string> expected = {"en_GB", "fr", "de", "it", "nl",  "sv", "es", "es_MX", "es_419", "pt",
                                               "pt_BR", "en", "da", "ja", "ru", "pl", "cs", "ko",    "zh_TW",  "ar"};
    EXPECT_EQ(Texts(CMacGame::GetPossibleLanguageNames()), expected);
}

// The standard substitutions replace their own names and keep every other
// one; "update_code" is the value of "-beta".
TEST(CMacGame, StandardSubstitutionsKeepOthers) {
    COskelStrings* strings = COskelStrings::Get();
    const std::map<NString, NString> saved = strings->GetSubstitutions();
    strings->AddSubstitution(NString("dlc_code"), NString("pack1"), true);
    strings->AddSubstitution(NString("disk_type"), NString("CD"), true);
    const std::vector<NString> arguments = NCommandLine::Get()->GetArguments();
    NCommandLine::Get()->SetArguments(std::vector<NString>{NString("tzk4"), NString("-beta=b7")});
    {
        CStrevantaGame game;
        game.SetStandardSubstitutions();
    }
    NCommandLine::Get()->SetArguments(arguments);
    std::map<NString, NString> values = strings->GetSubstitutions();
    strings->SetSubstitutions(saved);

    const struct {
        const char* name;
        const char* value;
    } expected[] = {{"dlc_code", "pack1"},     {"disk_type", "DVD"},          {"disk_type_plural", "DVD"},
                    {"current_year", "2015"},  {"os_name", "OS X"},           {"game_file_name", "Strevanta"},
                    {"game_code", "strevanta"}, {"game_code_email", "strevanta"}, {"update_code", "b7"}};
    for (const auto& e : expected) EXPECT_EQ(values[NString("#{") + NString(e.name) + NString("}")].GetString(), e.value) << e.name;
    const std::string language = values[NString("#{language_code}")].GetString();
    EXPECT_FALSE(language.empty());
    for (char c : language) EXPECT_FALSE(c >= 'A' && c <= 'Z') << language;
    for (const char* name : {"game_name", "game_name_base", "original_publisher", "original_developer",
                             "copyright_year", "sku_name", "support_email", "im_client_name", "game_version",
                             "game_edition", "MAS_ID", "right_click_key", "url_access_id"})
        EXPECT_EQ(values.count(NString("#{") + NString(name) + NString("}")), 1u) << name;
}

// An error dialog names its alert, fills the message's places, and while it
// is up the application is paused with the alert state set.
TEST(CMacGame, ErrorDialogPausesWhileShowing) {
    struct Seen {
        std::string message;
        bool alertState = false;
        int pauses = 0;
    } seen;
    COskelAlert::SetResponder([&seen](const COskelAlert& alert) {
        seen.message = alert.GetMessage().GetString();
        seen.alertState = COskelState::Get().HaveAppState(kAppStateAlertShowing);
        seen.pauses = COskelState::Get().GetPauseCount();
        return std::size_t{0};
    });
    ChainGame game;
    bool checkbox = true;
    const int pausesBefore = COskelState::Get().GetPauseCount();
    EXPECT_EQ(game.DoErrorDialog(CString("kErroriCloudStorageNotAvailable"), CString("x"), CString("y"), &checkbox),
              5);
    COskelAlert::SetResponder(nullptr);
    EXPECT_EQ(seen.message, "kErroriCloudStorageNotAvailable");
    EXPECT_TRUE(seen.alertState);
    EXPECT_EQ(seen.pauses, pausesBefore + 1);
    EXPECT_FALSE(COskelState::Get().HaveAppState(kAppStateAlertShowing));
    EXPECT_EQ(COskelState::Get().GetPauseCount(), pausesBefore);
    EXPECT_FALSE(checkbox);
}

// Without a social manager Game Center is switched off, whatever it was.
TEST(CMacGame, GameCenterOffWithoutSocialManager) {
    ChainGame game;
    CGameCenter::SetAvailability(true);
    EXPECT_EQ(game.InitGameCenter(), 0);
    EXPECT_FALSE(CGameCenter::GetAvailability());
    EXPECT_EQ(game.InitSocialManager(), 0);
}
