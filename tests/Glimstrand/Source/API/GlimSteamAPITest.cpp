#include "API/GlimAPI.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "API/GlimSteamCallbacks.h"
#include "Fake/Common/CFakeAchievements.h"
#include "Fake/Common/CFakeCallbacks.h"
#include "Fake/Stubs/IStubUser.h"

namespace {

// Inside a forked child: report and leave with status 1.
#define CHILD_CHECK(cond)                                                     \
    do {                                                                      \
        if (!(cond)) {                                                        \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            std::exit(1);                                                     \
        }                                                                     \
    } while (0)

class Listener : public CCallbackBase {
public:
    void Run(void*) override { ++runs; }
    void Run(void*, bool, SteamAPICall_t) override { ++runs; }
    int GetCallbackSizeBytes() override { return 0; }
    bool Registered() const { return IsRegistered(); }
    int runs = 0;
};

// A linker of the maker's kind that counts what reaches it.
class CountingLinker : public GlimLinkerStubs {
public:
    GlimLinkage_t GetLinkageType() override { return 1; }
    bool SteamAPI_Init() override { return ++inits >= 2; }
    void SteamAPI_RegisterCallback(CCallbackBase* object, int id) override { registered.push_back({object, id}); }
    int inits = 0;
    std::vector<std::pair<CCallbackBase*, int>> registered;
};

void InitLifecycle() {
    CHILD_CHECK(glim_set_linkage(1) == 0);  // no glim_init yet: the none linker answers
    Listener early, gone, late;
    SteamAPI_RegisterCallback(&early, 331);
    SteamAPI_RegisterCallback(&gone, 704);
    SteamAPI_RegisterCallback(&late, 1005);
    CHILD_CHECK(glim_delayed_callback_count() == 3);
    CHILD_CHECK(gone.Registered());
    SteamAPI_UnregisterCallback(&gone);  // leaves the waiting list
    CHILD_CHECK(glim_delayed_callback_count() == 2);
    CHILD_CHECK(!gone.Registered());

    CountingLinker linker;
    GlimLinker::SetCurrent(&linker);
    CHILD_CHECK(!SteamAPI_Init());  // fails, yet the waiting ones reach the linker in order
    CHILD_CHECK(linker.registered.size() == 2);
    CHILD_CHECK(linker.registered[0].first == &early && linker.registered[0].second == 331);
    CHILD_CHECK(linker.registered[1].first == &late && linker.registered[1].second == 1005);
    CHILD_CHECK(glim_delayed_callback_count() == 0);
    CHILD_CHECK(SteamAPI_Init());   // asks again after a failure
    CHILD_CHECK(SteamAPI_Init());   // then no more
    CHILD_CHECK(linker.inits == 2);
    GlimLinker::SetCurrent(nullptr);
    std::exit(0);
}

TEST(GlimSteamAPI, InitHandsWaitingRegistrationsOverAndUnregisteredOnesNeverArrive) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the shim's state is process-wide
    EXPECT_EXIT(InitLifecycle(), testing::ExitedWithCode(0), "");
}

void DroppedWhenStillNone() {
    Listener waiting;
    SteamAPI_RegisterCallback(&waiting, 704);
    CHILD_CHECK(!SteamAPI_Init());
    CHILD_CHECK(glim_delayed_callback_count() == 0);
    CHILD_CHECK(!waiting.Registered());
    std::exit(0);
}

TEST(GlimSteamAPI, WaitingRegistrationsAreDroppedWhenInitFindsNoLinkage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DroppedWhenStillNone(), testing::ExitedWithCode(0), "");
}

class GlimLinkageTest : public testing::Test {
protected:
    void SetUp() override { glim_init(); }
    void TearDown() override { EXPECT_EQ(glim_shutdown(), 0); }
};

TEST_F(GlimLinkageTest, KindsOutsideTheBuildSelectTheNoneLinker) {
    EXPECT_EQ(glim_set_linkage(2), 2);
    EXPECT_EQ(glim_set_linkage(4), 0);
    EXPECT_EQ(glim_get_linkage(), 0);
    EXPECT_EQ(glim_set_linkage(-1), 0);
    EXPECT_EQ(glim_set_linkage(3), 3);
    EXPECT_EQ(SteamUser(), nullptr);  // no library loaded
    EXPECT_EQ(glim_set_linkage(0), 0);
    EXPECT_EQ(SteamUtils(), nullptr);
    EXPECT_EQ(glim_SteamUtils_GetIPCountry(), nullptr);
}

TEST_F(GlimLinkageTest, GameSettingsAreKeptForLinkagesOneAndTwoOnly) {
    GlimGameSettings record;
    glim_gamesettings_init(&record);
    EXPECT_STREQ(record.currentLanguage, "english");
    EXPECT_STREQ(record.supportedLanguages[0], "english");
    EXPECT_EQ(record.supportedLanguages[1], nullptr);
    record.appId = 12345;
    EXPECT_EQ(glim_get_gamesettings(), nullptr);  // linkage 0
    EXPECT_FALSE(glim_set_gamesettings(&record));
    glim_set_linkage(3);
    EXPECT_FALSE(glim_set_gamesettings(&record));
    ASSERT_NE(glim_get_gamesettings(), nullptr);
    EXPECT_EQ(glim_get_gamesettings()->appId, 0u);
    glim_set_linkage(1);
    EXPECT_TRUE(glim_set_gamesettings(&record));
    EXPECT_EQ(glim_get_gamesettings()->appId, 12345u);
    *glim_get_gamesettings() = GlimGameSettings{};
}

TEST_F(GlimLinkageTest, AchievementsAreRenamedByTheRemapTable) {
    static const char* const kTable[] = {"WIN_RACE", "ach.win", "DRIFT", "ach.drift", "WIN_RACE", "ach.win2",
                                         nullptr, "ignored", "AFTER", "x"};
    glim_set_linkage(1);
    GlimGameSettings record;
    glim_gamesettings_init(&record);
    record.achievementRemap = kTable;
    ASSERT_TRUE(glim_set_gamesettings(&record));
    CFakeAchievements map;
    map.BuildAchievementMap();
    EXPECT_STREQ(map.RemapAchievement("DRIFT"), "ach.drift");
    EXPECT_STREQ(map.RemapAchievement("WIN_RACE"), "ach.win2");
    const char* missing = "AFTER";
    EXPECT_EQ(map.RemapAchievement(missing), missing);
    *glim_get_gamesettings() = GlimGameSettings{};
}

class IdUser : public IStubUser {
public:
    CSteamID GetSteamID() override { return id; }
    bool GetUserDataFolder(char* buffer, int size) override {
        std::snprintf(buffer, std::size_t(size), "/data");
        return true;
    }
    CSteamID id;
};

class UserLinker : public GlimLinkerStubs {
public:
    GlimLinkage_t GetLinkageType() override { return 2; }
    ISteamUser* SteamUser() override { return &user; }
    IdUser user;
};

TEST(GlimShellFunctions, SteamIdsAreSplitAndValidatedByThePublishedRule) {
    UserLinker linker;
    GlimLinker::SetCurrent(&linker);
    uint64 out[2] = {7, 7};
    EXPECT_FALSE(glim_SteamUser_GetSteamID(nullptr));
    struct Case {
        CSteamID id;
        bool valid;
    } cases[] = {
        {CSteamID(42, 1, k_EUniversePublic, k_EAccountTypeIndividual), true},
        {CSteamID(42, 5, k_EUniversePublic, k_EAccountTypeIndividual), false},  // instance above 4
        {CSteamID(0, 1, k_EUniversePublic, k_EAccountTypeIndividual), false},
        {CSteamID(42, 0, k_EUniversePublic, k_EAccountTypeClan), true},
        {CSteamID(42, 1, k_EUniversePublic, k_EAccountTypeClan), false},
        {CSteamID(0, 0, k_EUniversePublic, k_EAccountTypeGameServer), false},
        {CSteamID(0, 0, k_EUniversePublic, k_EAccountTypeAnonUser), true},
        {CSteamID(42, 1, k_EUniverseInvalid, k_EAccountTypeIndividual), false},
        {CSteamID(42, 1, EUniverse(5), k_EAccountTypeIndividual), false},
        {CSteamID(42, 1, k_EUniversePublic, EAccountType(11)), false},
        {CSteamID(), false},
    };
    for (const Case& c : cases) {
        linker.user.id = c.id;
        EXPECT_EQ(glim_SteamUser_GetSteamID(out), c.valid) << std::hex << c.id.ConvertToUint64();
        EXPECT_EQ(out[0], c.id.GetAccountID());
        EXPECT_EQ(out[1], c.id.ConvertToUint64());
    }
    char buffer[8] = "xxxxxxx";
    EXPECT_TRUE(glim_SteamUser_GetUserDataFolder(buffer, 0));
    EXPECT_EQ(buffer[0], 'x');  // size 0: untouched
    EXPECT_TRUE(glim_SteamUser_GetUserDataFolder(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "/data");
    GlimLinker::SetCurrent(nullptr);
    EXPECT_FALSE(glim_SteamUser_GetUserDataFolder(buffer, sizeof buffer));
    EXPECT_EQ(buffer[0], '\0');
}

int gOverlayCalls = 0;
uint32 gOverlayActive = 99;
void OverlayHook(GlimGameOverlayActivated_t* event) {
    ++gOverlayCalls;
    gOverlayActive = event->active;
}
void OtherOverlayHook(GlimGameOverlayActivated_t* event) { gOverlayActive = event->active + 100; }
int gShots = 0;
void ShotHook() { ++gShots; }

TEST_F(GlimLinkageTest, OverlayAndScreenshotHooksReceiveTheRegistrysRecords) {
    ASSERT_EQ(glim_set_linkage(1), 1);
    glim_SteamAPI_RegisterCallback_GameOverlayActivated(&OverlayHook);
    glim_SteamAPI_RegisterCallback_ScreenshotRequested(&ShotHook);
    auto* record = static_cast<GameOverlayActivated_t*>(std::malloc(sizeof(GameOverlayActivated_t)));
    record->m_bActive = 1;
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t::k_iCallback, record);
    CFakeCallbacks::Get()->QueueCallback(ScreenshotRequested_t{});
    SteamAPI_RunCallbacks();
    EXPECT_EQ(gOverlayCalls, 1);
    EXPECT_EQ(gOverlayActive, 1u);
    EXPECT_EQ(gShots, 1);
    // A second hook replaces the first without a second registration.
    glim_SteamAPI_RegisterCallback_GameOverlayActivated(&OtherOverlayHook);
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{0});
    SteamAPI_RunCallbacks();
    EXPECT_EQ(gOverlayCalls, 1);
    EXPECT_EQ(gOverlayActive, 100u);
    // After shutdown nothing is registered any more.
    ASSERT_EQ(glim_shutdown(), 0);
    glim_set_linkage(1);
    CFakeCallbacks::Get()->QueueCallback(GameOverlayActivated_t{1});
    CFakeCallbacks::Get()->RunCallbacks();
    EXPECT_EQ(gOverlayActive, 100u);
    glim_init();
}

TEST_F(GlimLinkageTest, TheServiceShutdownCallbackReachesListenersUnderBothEmulatedLinkages) {
    struct Game {
        void OnShutdown(SteamShutdown_t*) { ++shutdowns; }
        int shutdowns = 0;
    } game;
    for (GlimLinkage_t kind : {1, 2}) {
        ASSERT_EQ(glim_set_linkage(kind), kind);
        game.shutdowns = 0;
        {
            CCallback<Game, SteamShutdown_t> listener(&game, &Game::OnShutdown);
            CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
            SteamAPI_RunCallbacks();
            EXPECT_EQ(game.shutdowns, 1) << "linkage " << kind;
        }  // unregistered as it ends
        CFakeCallbacks::Get()->QueueCallback(SteamShutdown_t{});
        SteamAPI_RunCallbacks();
        EXPECT_EQ(game.shutdowns, 1) << "linkage " << kind;
    }
}

TEST_F(GlimLinkageTest, TheMakersLinkageAnswersWithStubsAfterInit) {
    ASSERT_EQ(glim_set_linkage(1), 1);
    GlimLinker* linker = GlimLinker::GetCurrent();
    EXPECT_EQ(linker->SteamUser(), nullptr);  // before init
    EXPECT_TRUE(linker->SteamAPI_IsSteamRunning());
    EXPECT_EQ(linker->SteamGameServer_GetSteamID(), 0u);
    ASSERT_TRUE(linker->SteamAPI_Init());
    EXPECT_EQ(linker->SteamScreenshots(), nullptr);
    ASSERT_NE(linker->SteamHTMLSurface(), nullptr);
    EXPECT_TRUE(linker->SteamHTMLSurface()->Init());
    EXPECT_EQ(linker->SteamHTMLSurface()->CreateBrowser("agent", nullptr), 0u);
    ASSERT_NE(SteamMatchmakingServers(), nullptr);
    EXPECT_EQ(SteamMatchmakingServers()->RequestInternetServerList(1, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(SteamMatchmakingServers()->PingServer(1, 2, nullptr), -1);
    int32 total = 11, available = 22;
    EXPECT_FALSE(SteamRemoteStorage()->GetQuota(&total, &available));
    EXPECT_EQ(total, 11);
    EXPECT_EQ(available, 22);
    EXPECT_EQ(SteamRemoteStorage()->GetCachedUGCHandle(0), ~uint64{0});
    EXPECT_EQ(SteamRemoteStorage()->FileWriteStreamOpen("save"), ~uint64{0});
    EXPECT_EQ(SteamRemoteStorage()->GetSyncPlatforms("save"), k_ERemoteStoragePlatformWindows);
    EXPECT_EQ(SteamRemoteStorage()->UGCDownloadToLocation(1, "/tmp", 0), 0u);  // the last slot
    EXPECT_STREQ(SteamUtils()->GetIPCountry(), "US");
    EXPECT_EQ(SteamUtils()->GetAppID(), 4294967295u);
    EXPECT_EQ(SteamUtils()->GetCurrentBatteryPower(), 255);
    EXPECT_EQ(SteamUtils()->GetAPICallFailureReason(1), k_ESteamAPICallFailureNone);
    EXPECT_STREQ(SteamFriends()->GetPersonaName(), "");
    EXPECT_STREQ(SteamMatchmaking()->GetLobbyData(CSteamID(), "k"), "");
    EXPECT_EQ(SteamUser()->GetVoice(true, nullptr, 0, nullptr, false, nullptr, 0, nullptr, 0),
              k_EVoiceResultNotInitialized);
    EXPECT_EQ(SteamNetworking()->GetSocketConnectionType(0), 1);
    EXPECT_EQ(SteamClient()->GetISteamUser(1, 1, "SteamUser019"), nullptr);
    EXPECT_TRUE(linker->SteamGameServer_Init(0, 0, 27015, 27016, eServerModeNoAuthentication, "1.0"));
    ASSERT_NE(linker->SteamGameServerNetworking(), nullptr);
    linker->SteamGameServer_Shutdown();
    EXPECT_EQ(linker->SteamGameServer(), nullptr);
    EXPECT_EQ(linker->SteamGameServer_GetSteamID(), 0u);
    EXPECT_NE(linker->SteamGameServerNetworking(), nullptr);
    SteamAPI_RunCallbacks();  // pumps the stubs' frames
    linker->SteamAPI_Shutdown();
    EXPECT_EQ(SteamUser(), nullptr);
}

}  // namespace
