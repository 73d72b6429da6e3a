#include "Linker/GlimLinkerDynamic.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "API/GlimAPI.h"
#include "TestSupport/Tools.h"

namespace {

namespace fs = std::filesystem;

// The accessors by slot name, with the address the test library answers.
const char* const kAccessors[] = {"SteamGameServer", "SteamGameServerUtils", "SteamGameServerStats",
                                  "SteamGameServerNetworking", "SteamUser", "SteamFriends", "SteamUtils",
                                  "SteamMatchmaking", "SteamUserStats", "SteamApps", "SteamNetworking",
                                  "SteamMatchmakingServers", "SteamRemoteStorage", "SteamClient",
                                  "SteamScreenshots", "SteamController", "SteamUGC", "SteamAppList",
                                  "SteamMusic", "SteamHTMLSurface", "SteamInventory", "SteamVideo"};

void* Call(GlimLinker& l, const std::string& name) {
    const std::map<std::string, std::function<void*()>> calls = {
        {"SteamGameServer", [&] { return (void*)l.SteamGameServer(); }},
        {"SteamGameServerUtils", [&] { return (void*)l.SteamGameServerUtils(); }},
        {"SteamGameServerStats", [&] { return (void*)l.SteamGameServerStats(); }},
        {"SteamGameServerNetworking", [&] { return (void*)l.SteamGameServerNetworking(); }},
        {"SteamUser", [&] { return (void*)l.SteamUser(); }},
        {"SteamFriends", [&] { return (void*)l.SteamFriends(); }},
        {"SteamUtils", [&] { return (void*)l.SteamUtils(); }},
        {"SteamMatchmaking", [&] { return (void*)l.SteamMatchmaking(); }},
        {"SteamUserStats", [&] { return (void*)l.SteamUserStats(); }},
        {"SteamApps", [&] { return (void*)l.SteamApps(); }},
        {"SteamNetworking", [&] { return (void*)l.SteamNetworking(); }},
        {"SteamMatchmakingServers", [&] { return (void*)l.SteamMatchmakingServers(); }},
        {"SteamRemoteStorage", [&] { return (void*)l.SteamRemoteStorage(); }},
        {"SteamClient", [&] { return (void*)l.SteamClient(); }},
        {"SteamScreenshots", [&] { return (void*)l.SteamScreenshots(); }},
        {"SteamController", [&] { return (void*)l.SteamController(); }},
        {"SteamUGC", [&] { return (void*)l.SteamUGC(); }},
        {"SteamAppList", [&] { return (void*)l.SteamAppList(); }},
        {"SteamMusic", [&] { return (void*)l.SteamMusic(); }},
        {"SteamHTMLSurface", [&] { return (void*)l.SteamHTMLSurface(); }},
        {"SteamInventory", [&] { return (void*)l.SteamInventory(); }},
        {"SteamVideo", [&] { return (void*)l.SteamVideo(); }},
    };
    return calls.at(name)();
}

// A stand-in client library built by the test: every other accessor is
// exported (answering 0x1000 + its index), plus a few flat entry points.
class GlimLinkerDynamicTest : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("glimdyn-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ostringstream c;
        c << "int running = 0; int shutdowns = 0; unsigned restartAsked = 0;\n"
             "int SteamAPI_Init(void) { return 1; }\n"
             "int SteamAPI_IsSteamRunning(void) { return running; }\n"
             "void SteamAPI_Shutdown(void) { ++shutdowns; }\n"
             "int SteamAPI_RestartAppIfNecessary(unsigned app) { restartAsked = app; return app == 480; }\n"
             "int SteamGameServer_Init(unsigned ip, unsigned short a, unsigned short b, unsigned short c, int m,"
             " const char* v) { return ip == 7 && a == 1 && b == 2 && c == 3 && m == 2 && v[0] == 'v'; }\n";
        for (std::size_t i = 0; i < std::size(kAccessors); i += 2)
            c << "void* " << kAccessors[i] << "(void) { return (void*)" << (0x1000 + i) << "; }\n";
        std::ofstream(dir / "client.c") << c.str();
        library = (dir / "libsteam_api.so").string();
        bool ok = false;
        testsupport::RunCommand("gcc -shared -fPIC -o '" + library + "' '" + (dir / "client.c").string() + "' 2>&1", &ok);
        ASSERT_TRUE(ok) << "gcc -shared failed";
        // What the library really exports, as the system's tool lists it.
        std::istringstream nm(testsupport::RunCommand("nm -D --defined-only '" + library + "'", &ok));
        ASSERT_TRUE(ok);
        std::string address, kind, name;
        while (nm >> address >> kind >> name) exported.insert(name);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string library;
    std::set<std::string> exported;
};

TEST_F(GlimLinkerDynamicTest, NamesTheLibraryLacksAnswerTheFallback) {
    GlimLinkerDynamic linker;
    ASSERT_TRUE(linker.Load(library.c_str()));
    ASSERT_TRUE(exported.count("SteamUser"));
    ASSERT_FALSE(exported.count("SteamVideo"));
    for (std::size_t i = 0; i < std::size(kAccessors); ++i) {
        void* got = Call(linker, kAccessors[i]);
        if (exported.count(kAccessors[i]))
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(got), 0x1000 + i) << kAccessors[i];
        else
            EXPECT_EQ(got, nullptr) << kAccessors[i];
    }
    EXPECT_TRUE(linker.SteamAPI_Init());
    EXPECT_TRUE(linker.SteamAPI_RestartAppIfNecessary(480));
    EXPECT_FALSE(linker.SteamAPI_RestartAppIfNecessary(481));
    EXPECT_TRUE(linker.SteamGameServer_Init(7, 1, 2, 3, eServerModeAuthentication, "v1"));
    // Not exported: nothing happens, zero answers.
    EXPECT_EQ(linker.SteamGameServer_GetSteamID(), 0u);
    EXPECT_FALSE(linker.SteamGameServer_BSecure());
    linker.SteamAPI_RunCallbacks();
    linker.SteamAPI_RegisterCallback(nullptr, 1);
    linker.SteamAPI_SetMiniDumpComment("x");
    EXPECT_EQ(linker.GetLinkageType(), 3);
}

TEST_F(GlimLinkerDynamicTest, ClosingCallsShutdownOnlyWhileTheServiceRuns) {
    // Held open by the test too, so its counters can be read after the
    // linker closed it.
    void* own = dlopen(library.c_str(), RTLD_NOW);
    ASSERT_NE(own, nullptr);
    int* running = static_cast<int*>(dlsym(own, "running"));
    int* shutdowns = static_cast<int*>(dlsym(own, "shutdowns"));
    {
        GlimLinkerDynamic linker;
        ASSERT_TRUE(linker.Load(library.c_str()));
    }
    EXPECT_EQ(*shutdowns, 0);
    *running = 1;
    {
        GlimLinkerDynamic linker;
        ASSERT_TRUE(linker.Load(library.c_str()));
    }
    EXPECT_EQ(*shutdowns, 1);
    dlclose(own);
}

TEST_F(GlimLinkerDynamicTest, WithoutALibraryEveryOperationAnswersNothing) {
    GlimLinkerDynamic linker;
    EXPECT_FALSE(linker.Load((dir / "missing.so").string().c_str()));
    EXPECT_FALSE(linker.Load(nullptr));
    for (const char* name : kAccessors) EXPECT_EQ(Call(linker, name), nullptr) << name;
    EXPECT_FALSE(linker.SteamAPI_Init());
    EXPECT_FALSE(linker.SteamAPI_IsSteamRunning());
}

TEST_F(GlimLinkerDynamicTest, GlimDlopenLoadsTheLinkageThreeLibrary) {
    EXPECT_FALSE(glim_dlopen(library.c_str()));  // before glim_init
    glim_init();
    ASSERT_TRUE(glim_dlopen(library.c_str()));
    ASSERT_EQ(glim_set_linkage(3), 3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(static_cast<void*>(SteamUser())), 0x1000u + 4);
    EXPECT_EQ(SteamFriends(), nullptr);  // index 5: not exported
    EXPECT_EQ(glim_shutdown(), 0);
    EXPECT_EQ(SteamUser(), nullptr);
}

}  // namespace
