// The Mac game object's chain beyond its first steps, and its quit and
// command handlers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Application/COskelEvent.h"
#include "Debugging/OskelLog.h"
#include "MacGame/CMacGame.h"
#include "Files/TovrashRegistry.h"
#include "Tovrash/WinReg.h"
#include "User Interface/COskelAlert.h"

namespace {

// Records every step; chosen steps answer chosen statuses; chosen
// properties answer chosen numbers.
class RecordingGame : public CMacGame {
public:
    std::vector<std::string> calls;
    std::map<std::string, int> answers;
    std::map<std::string, std::int32_t> properties;

    std::int32_t GetPropertyNumber(FPropertyCode code) override {
        const char name[5] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                              static_cast<char>(code >> 8), static_cast<char>(code), 0};
        const auto found = properties.find(name);
        if (found != properties.end()) return found->second;
        if (std::string(name) == "crpt") return 0;  // no crash-report folder from tests
        return CMacGame::GetPropertyNumber(code);
    }

#define RECORDED_STEP(name) \
    int name() override { return Step(#name); }
    RECORDED_STEP(StartInitialiseSelf)
    RECORDED_STEP(CheckInitialInstallation)
    RECORDED_STEP(InitialiseToolbox)
    RECORDED_STEP(InitialisePreferences)
    RECORDED_STEP(InitOskelNet)
    RECORDED_STEP(InitSteam)
    RECORDED_STEP(InitialiseRegion)
    RECORDED_STEP(CheckSystemRequirements)
    RECORDED_STEP(CheckForSoftwareUpdate)
    RECORDED_STEP(RegisterSocialNetwork)
    RECORDED_STEP(DoStartupDialog)
    RECORDED_STEP(CheckInstallation)
    RECORDED_STEP(InitializeExtras)
    RECORDED_STEP(CopyRequiredDataFilesToPrefs)
    RECORDED_STEP(ChangePermissionsOfDataFiles)
    RECORDED_STEP(InitialiseDataPacks)
    RECORDED_STEP(InitialiseSelf)
    RECORDED_STEP(InitialiseDisplay)
    RECORDED_STEP(InitialiseInput)
    RECORDED_STEP(FinishInitialiseSelf)
#undef RECORDED_STEP
    int ProcessAvailableDLC(const CFile*) override { return Step("ProcessAvailableDLC"); }

    bool Called(const std::string& name) const {
        for (const std::string& call : calls)
            if (call == name) return true;
        return false;
    }

private:
    int Step(const char* name) {
        calls.emplace_back(name);
        const auto found = answers.find(name);
        return found == answers.end() ? 0 : found->second;
    }
};

// A private registry for the test.
class PrivateRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/macgamechainXXXXXX";
        mHome = mkdtemp(pattern) ? pattern : "";
        if (const char* old = std::getenv("XDG_DATA_HOME")) mOld = old;
        setenv("XDG_DATA_HOME", (mHome + "/share").c_str(), 1);
        Tovrash::_ResetVrashRegistryForTesting("Vendor/Test/registry.xml", (mHome + "/legacy").c_str());
    }
    void TearDown() override {
        Tovrash::_ResetVrashRegistryForTesting(nullptr, nullptr);
        if (mOld.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", mOld.c_str(), 1);
        std::system(("rm -rf '" + mHome + "'").c_str());
    }
    std::string mHome;
    std::string mOld;
};

struct QuietLog {
    QuietLog() : outputs(COskelLog::GetDebugLog()->GetLogOutputs()) { COskelLog::GetDebugLog()->SetLogOutputs(0); }
    ~QuietLog() { COskelLog::GetDebugLog()->SetLogOutputs(outputs); }
    unsigned outputs;
};

}  // namespace

TEST(CMacGameChain, AllStepsRunInOrder) {
    QuietLog quiet;
    RecordingGame game;
    EXPECT_EQ(game.ExecuteLegacyPre(), 0);
    const std::vector<std::string> expected = {
        "StartInitialiseSelf", "CheckInitialInstallation", "InitialiseToolbox", "InitialisePreferences",
        "InitOskelNet", "InitSteam", "InitialiseRegion", "CheckSystemRequirements", "CheckForSoftwareUpdate",
        "RegisterSocialNetwork", "DoStartupDialog", "CheckInstallation", "ProcessAvailableDLC", "InitializeExtras",
        "CopyRequiredDataFilesToPrefs", "ChangePermissionsOfDataFiles", "InitialiseSelf", "InitialiseDisplay",
        "InitialiseInput", "FinishInitialiseSelf"};
    EXPECT_EQ(game.calls, expected);
}

// The online-services client's failure is ignored; any other early failure
// skips the later early steps, a late one stops at once; -27 comes back.
TEST(CMacGameChain, StatusRules) {
    QuietLog quiet;
    {
        RecordingGame game;
        game.answers["InitOskelNet"] = -1;
        EXPECT_EQ(game.ExecuteLegacyPre(), 0);
        EXPECT_TRUE(game.Called("FinishInitialiseSelf"));
    }
    {
        RecordingGame game;
        game.answers["CheckSystemRequirements"] = -27;
        EXPECT_EQ(game.ExecuteLegacyPre(), -27);
        EXPECT_FALSE(game.Called("CheckForSoftwareUpdate"));
        EXPECT_FALSE(game.Called("RegisterSocialNetwork"));
    }
    {
        RecordingGame game;
        game.answers["DoStartupDialog"] = -27;
        EXPECT_EQ(game.ExecuteLegacyPre(), -27);
        EXPECT_FALSE(game.Called("CheckInstallation"));
    }
}

// 'rprm' decides whether a failed permission change stops start-up; 'sdpk'
// whether data packs are initialised.
TEST(CMacGameChain, PermissionAndDataPackProperties) {
    QuietLog quiet;
    for (const int rprm : {0, 1}) {
        RecordingGame game;
        game.properties["rprm"] = rprm;
        game.answers["ChangePermissionsOfDataFiles"] = -54;
        EXPECT_EQ(game.ExecuteLegacyPre(), rprm ? -54 : 0) << rprm;
        EXPECT_EQ(game.Called("InitialiseSelf"), rprm == 0) << rprm;
        EXPECT_FALSE(game.Called("InitialiseDataPacks"));
    }
    RecordingGame packs;
    packs.properties["sdpk"] = 1;
    packs.answers["InitialiseDataPacks"] = -27;
    EXPECT_EQ(packs.ExecuteLegacyPre(), -27);
    EXPECT_FALSE(packs.Called("InitialiseSelf"));
}

// With "GameCannotQuit" the quit command asks first; a confirmed quit goes
// ahead and passes the next request through; as a plug-in the command is
// left to others.
using CMacGameEvents = PrivateRegistry;

TEST_F(CMacGameEvents, QuitCommandAndConfirmation) {
    QuietLog quiet;
    ASSERT_EQ(Tovrash::SetRegistryFlag(HKEY_CURRENT_USER, "Software\\Tovrash\\Config", "GameCannotQuit", true), 0);

    RecordingGame game;
    COskelEvent quit(kEventClassCommand, kEventCommandProcess);
    quit.SetCommandID(3);

    int alerts = 0;
    // Confirmed: the quit goes ahead; the next request passes through.
    COskelAlert::SetResponder([&](const COskelAlert&) {
        ++alerts;
        return std::size_t{0};
    });
    EXPECT_EQ(game.DoEventCommandProcess(quit), 0);
    EXPECT_TRUE(game.IsQuitting());
    EXPECT_EQ(game.DoEventQuit(), -9874);
    EXPECT_EQ(alerts, 1);
    COskelAlert::SetResponder(nullptr);

    // As a plug-in the command is left to others; the system's quit request
    // is not taken while the game cannot quit.
    game.properties["ifpn"] = 1;
    EXPECT_EQ(game.DoEventCommandProcess(quit), kEventNotHandledErr);
    COskelEvent shouldQuit(kEventClassApplication, kEventAppShouldQuit);
    EXPECT_EQ(game.DoEventAppShouldQuit(shouldQuit), kEventNotHandledErr);
}

TEST_F(CMacGameEvents, CommandStatus) {
    RecordingGame game;
    for (std::int32_t command : {1, 3, 1000, 1999, 15}) {
        COskelEvent status(kEventClassCommand, kEventCommandUpdateStatus);
        status.SetCommandID(command);
        EXPECT_EQ(game.DoEventCommandUpdateStatus(status), 0) << command;
    }
    for (std::int32_t command : {2, 11, 2000}) {
        COskelEvent status(kEventClassCommand, kEventCommandUpdateStatus);
        status.SetCommandID(command);
        EXPECT_EQ(game.DoEventCommandUpdateStatus(status), kEventNotHandledErr) << command;
    }
}
