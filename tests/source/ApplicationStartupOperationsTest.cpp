// The application's start-up operations: switches, the storage map, the
// worker map, the base language data and the hardware checks.

#include "ApplicationStartupOperations.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Application.h"
#include "Fake/Stubs/IStubRemoteStorage.h"
#include "Fake/Stubs/IStubUtils.h"
#include "Linker/GlimLinker.h"
#include "Skarn2VirtualAllocator.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"
#include "locale/GameLocaleSystem.h"
#include "locale/LanguageDataManager.h"
#include "core/storage/VoContentManager.h"
#include "physics_vehicle/MotionPlatform.h"
#include "storage/StorageSystem.h"
#include "steam/isteamremotestorage.h"

namespace {

using namespace TZK4;

// Takes the lines the global log would print.
class CaptureLog : public vorn::VoLogWin {
public:
    CaptureLog() { vorn::VoSingleton<vorn::VoLogWin*>::it() = this; }
    ~CaptureLog() override { vorn::VoSingleton<vorn::VoLogWin*>::it() = nullptr; }
    bool printArguments(const char* tag, const char* format, va_list arguments) override {
        char text[1024];
        std::vsnprintf(text, sizeof text, format, arguments);
        lines.push_back(std::string("[") + tag + "] " + text);
        if (toStderr) std::fprintf(stderr, "%s", lines.back().c_str());
        return true;
    }
    std::vector<std::string> lines;
    bool toStderr = false;
};

vorn::VoCommandlineArgs Args(std::vector<const char*> arguments) {
    arguments.insert(arguments.begin(), "tzk4");
    return vorn::VoCommandlineArgs(static_cast<int>(arguments.size()), arguments.data(),
                                   *vorn::VoMemorySystem::getSingleton());
}

struct FakeRemoteStorage : IStubRemoteStorage {
    bool FileWrite(const char*, const void*, int32) override { return false; }
    int32 FileRead(const char*, void*, int32) override { return 0; }
    UGCFileWriteStreamHandle_t FileWriteStreamOpen(const char*) override { return 0; }
    bool FileExists(const char*) override { return false; }
    int32 GetFileSize(const char*) override { return 0; }
    bool GetQuota(int32*, int32*) override { return false; }
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return true; }
    UGCHandle_t GetCachedUGCHandle(int32) override { return 0; }
    bool FileDelete(const char* file) override {
        deleteCalls.push_back(file);
        if (std::string(file) == stuck) return false;
        if (keepsDeleted) {
            // A wipe that never ends: stop it so the test can fail.
            if (deleteCalls.size() > 100) files.clear();
            return true;
        }
        for (auto it = files.begin(); it != files.end(); ++it)
            if (*it == file) {
                files.erase(it);
                return true;
            }
        return false;
    }
    int32 GetFileCount() override { return static_cast<int32>(files.size()); }
    const char* GetFileNameAndSize(int index, int32*) override {
        return index >= 0 && index < int(files.size()) ? files[index].c_str() : nullptr;
    }
    std::vector<std::string> files;
    std::vector<std::string> deleteCalls;
    std::string stuck;
    bool keepsDeleted = false;  // deletes answer success and leave the file listed
};

struct FakeApps : ISteamApps {
    const char* GetCurrentGameLanguage() override { return language; }
    const char* language = "english";
};

struct FakeLinker : GlimLinkerStubs {
    GlimLinkage_t GetLinkageType() override { return 1; }
    ISteamRemoteStorage* SteamRemoteStorage() override { return remote ? &storage : nullptr; }
    ISteamApps* SteamApps() override { return &apps; }
    FakeRemoteStorage storage;
    FakeApps apps;
    bool remote = true;
};

class LinkedTest : public testing::Test {
protected:
    void SetUp() override { GlimLinker::sCurrent = &linker; }
    void TearDown() override { GlimLinker::sCurrent = nullptr; }
    FakeLinker linker;
};

using StartupCommandLine = LinkedTest;

TEST_F(StartupCommandLine, Switches) {
    const struct {
        std::vector<const char*> args;
        bool safeMode;
        unsigned long long lobby;
        std::vector<std::string> lines;
    } cases[] = {
        {{}, false, 0, {}},
        {{"-safemode"}, true, 0, {"[ARG] Safemode enabled.\n"}},
        {{"-SafeMode"}, true, 0, {"[ARG] Safemode enabled.\n"}},
        {{"+connect_lobby", "1234"}, false, 1234, {"[ARG] Launched From Steam Invite to lobby 1234.\n"}},
        {{"+CONNECT_LOBBY", "0x10"}, false, 16, {"[ARG] Launched From Steam Invite to lobby 0x10.\n"}},
        {{"+connect_lobby", "017"}, false, 15, {"[ARG] Launched From Steam Invite to lobby 017.\n"}},
        {{"+connect_lobby", "12ab"}, false, 12, {"[ARG] Launched From Steam Invite to lobby 12ab.\n"}},
        {{"+connect_lobby", "-5"}, false, 0, {"[ARG] Launched From Steam Invite to lobby -5.\n"}},
        {{"+connect_lobby", "18446744073709551615"}, false, ~0ull, {"[ARG] Launched From Steam Invite to lobby 18446744073709551615.\n"}},
        {{"+connect_lobby"}, false, 0, {}},  // last argument: nothing
        // The number after the switch is itself looked at.
        {{"+connect_lobby", "-safemode"}, true, 0,
         {"[ARG] Launched From Steam Invite to lobby -safemode.\n", "[ARG] Safemode enabled.\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "none" : c.args[0] + std::string(" ") + (c.args.size() > 1 ? c.args[1] : ""));
        CaptureLog log;
        bool safeMode = false;
        unsigned long long lobby = 0;
        startup::processCommandLine(Args(c.args), safeMode, lobby);
        EXPECT_EQ(safeMode, c.safeMode);
        EXPECT_EQ(lobby, c.lobby);
        EXPECT_EQ(log.lines, c.lines);
    }
    // Without a global log the switches still work.
    bool safeMode = false;
    unsigned long long lobby = 7;
    startup::processCommandLine(Args({"-safemode", "+connect_lobby"}), safeMode, lobby);
    EXPECT_TRUE(safeMode);
    EXPECT_EQ(lobby, 7u);
}

TEST_F(StartupCommandLine, WipeCloudSaves) {
    linker.storage.files = {"a.sav", "stuck.sav", "b.sav", "c.sav"};
    linker.storage.stuck = "stuck.sav";
    CaptureLog log;
    bool safeMode = false;
    unsigned long long lobby = 0;
    startup::processCommandLine(Args({"-WIPE_CLOUD_SAVES"}), safeMode, lobby);
    EXPECT_EQ(linker.storage.files, std::vector<std::string>{"stuck.sav"});
    EXPECT_EQ(linker.storage.deleteCalls, (std::vector<std::string>{"a.sav", "stuck.sav", "b.sav", "c.sav"}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"[ARG] Wiped all steam cloud saves"});

    // A service that answers success but keeps listing the file: each file
    // is asked for once and the wipe ends.
    log.lines.clear();
    linker.storage.deleteCalls.clear();
    linker.storage.stuck.clear();
    linker.storage.files = {"a.sav", "b.sav"};
    linker.storage.keepsDeleted = true;
    startup::processCommandLine(Args({"-wipe_cloud_saves"}), safeMode, lobby);
    EXPECT_EQ(linker.storage.deleteCalls, (std::vector<std::string>{"a.sav", "b.sav"}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"[ARG] Wiped all steam cloud saves"});
    linker.storage.keepsDeleted = false;

    // No files, or no remote storage: nothing is done or said.
    log.lines.clear();
    linker.storage.files.clear();
    startup::processCommandLine(Args({"-wipe_cloud_saves"}), safeMode, lobby);
    linker.remote = false;
    startup::processCommandLine(Args({"-wipe_cloud_saves"}), safeMode, lobby);
    EXPECT_TRUE(log.lines.empty());
}

TEST(StartupLogs, PerUserLogName) {
    EXPECT_EQ(startup::findLogForMeUsername(Args({})), nullptr);
    EXPECT_EQ(startup::findLogForMeUsername(Args({"iam"})), nullptr);
    EXPECT_STREQ(startup::findLogForMeUsername(Args({"IAM", "ada"})), "ada");
    EXPECT_STREQ(startup::findLogForMeUsername(Args({"iam", "ada", "-safemode", "iam", "bob"})), "bob");
    EXPECT_STREQ(startup::findLogForMeUsername(Args({"iam", "ada", "iam"})), "ada");
}

TEST(StartupHardware, GraphicsDetailAndPresentInterval) {
    const struct {
        int system, cpu, card;
        const char* detail;
    } ratings[] = {{5, 3, 4, "high"}, {5, 5, 5, "ultra"}, {4, 4, 4, "ultra"}, {9, 9, 3, "high"},
                   {2, 4, 4, "medium"}, {1, 1, 1, "low"}, {4, 4, 0, "ultralow"}, {-3, 4, 4, "ultralow"}};
    for (const auto& r : ratings)
        EXPECT_STREQ(startup::graphicsDetailFromRatings(r.system, r.cpu, r.card), r.detail)
            << r.system << " " << r.cpu << " " << r.card;
    const int intervals[][2] = {{0, 5}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {-1, 5}};
    for (const auto& i : intervals) EXPECT_EQ(startup::presentIntervalFromVsync(i[0]), i[1]) << i[0];
}

// The built-in storage map and the data folder's start-up documents, read by
// xmllint and Python's ElementTree.
TEST(StartupData, DocumentsReadByOtherTools) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/storage-map-" + std::to_string(::getpid()) + ".xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << game::g_storageMemoryMap;
    }
    for (const std::string& file :
         {path, std::string(TZ_DATA_DIR "/system/applicationMemoryMap64.xml"),
          std::string(TZ_DATA_DIR "/system/updateMemoryMap64.xml"),
          std::string(TZ_DATA_DIR "/system/renderMemoryMap64.xml"), std::string(TZ_DATA_DIR "/system/workerMap.xml"),
          std::string(TZ_DATA_DIR "/system/boot_data.xml"),
          std::string(TZ_DATA_DIR "/language/language_base_data.xml")})
        EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0) << file;
    EXPECT_EQ(std::system(("python3 " TZ_SOURCE_DIR "/tests/source/check_startup_data.py '" + path + "' " TZ_DATA_DIR)
                              .c_str()),
              0);
    std::remove(path.c_str());
}

// Pools of a directory and their blocks given back; the memory system
// serves virtual pools itself and stays.
void ReleasePools(vorn::VoMemoryMapDirectory* directory) {
    vorn::VoIAllocPool* system = vorn::VoMemorySystem::getSingleton();
    for (std::uint64_t i = directory->getPoolRecords().size(); i-- > 0;) {
        vorn::VoIAllocPool* pool = directory->getPoolRecords()[i]->m_pool;
        if (pool == system) continue;
        void* buffer = pool->getBuffer();
        pool->~VoIAllocPool();
        system->deallocate(pool);
        if (buffer) system->deallocate(buffer);
    }
    directory->~VoMemoryMapDirectory();
    system->deallocate(directory);
}

TEST(StartupStorageMap, BuildsTheFourteenPools) {
    vorn::VoXmlTreeFactory::clearCreators();
    vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
    Skarn2VirtualAllocator virtualAllocator;
    vorn::VoIAllocPool& system = *vorn::VoMemorySystem::getSingleton();
    vorn::VoMemoryMapDirectory* directory =
        startup::newMemoryDirectory(system, nullptr, &virtualAllocator, nullptr, "storageMemoryMap.xml");
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(startup::parseStorageMemoryMap(*directory, game::g_storageMemoryMap,
                                             std::strlen(game::g_storageMemoryMap)),
              vorn::VO_EOK)
        << directory->getLastError();
    EXPECT_STREQ(directory->getMapName(), "STORAGE");
    EXPECT_EQ(directory->getPoolRecords().size(), 14u);
    // Virtual pools are served by the memory system itself; the others are
    // heaps of their own size, all shared between threads.
    const struct {
        const char* name;
        std::size_t size;  // 0: virtual
    } pools[] = {{"STORAGE_TEMPORARY", 0},        {"FILE_STREAM_DEVICE", 784u << 10}, {"FILE_STREAM", 1536u << 10},
                 {"SPEECH_STORAGE_DEVICE", 600u << 10}, {"DATA_SERIALISER_WORKING", 0}, {"CONTENT_MANAGER", 64u << 10},
                 {"PATCH_MANAGER", 64u << 10},    {"NETWORK", 0}};
    for (const auto& p : pools) {
        vorn::VoIAllocPool* pool = directory->getPoolByName(p.name);
        ASSERT_NE(pool, nullptr) << p.name;
        if (p.size == 0) {
            EXPECT_EQ(pool, &system) << p.name;
        } else {
            EXPECT_EQ(pool->getSize(), p.size) << p.name;
            EXPECT_TRUE(pool->isThreadSafe()) << p.name;
        }
    }
    ReleasePools(directory);

    // Text the factory cannot open.
    directory = startup::newMemoryDirectory(system, nullptr, &virtualAllocator, nullptr, "storageMemoryMap.xml");
    ASSERT_NE(directory, nullptr);
    const char broken[] = "<memorymap name='STORAGE'><memorypool";
    EXPECT_EQ(startup::parseStorageMemoryMap(*directory, broken, sizeof broken - 1), vorn::VO_EDOOFUS);
    ReleasePools(directory);
    vorn::VoXmlTreeFactory::clearCreators();
}

// An application map that reads but lacks a pool the start-up builds on
// without asking is refused (it would reach the pool through a null pointer).
TEST(StartupApplicationMap, APoolTheStartBuildsOnMustBeThere) {
    vorn::VoXmlTreeFactory::clearCreators();
    vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
    vorn::VoIAllocPool& system = *vorn::VoMemorySystem::getSingleton();
    const struct {
        const char* pools;
        const char* missing;
    } cases[] = {
        {"<memorypool name='APP' type='HEAP' size='64kb'/><memorypool name='APP_TEMPORARY' type='HEAP' size='64kb'/>",
         nullptr},
        {"<memorypool name='APP_TEMPORARY' type='HEAP' size='64kb'/>", "APP"},
        {"<memorypool name='APP' type='HEAP' size='64kb'/><memorypool name='APP_TEMP' type='HEAP' size='64kb'/>",
         "APP_TEMPORARY"},
        {"", "APP"},
    };
    for (const auto& c : cases) {
        vorn::VoMemoryMapDirectory* directory =
            startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "applicationMemoryMap64.xml");
        ASSERT_NE(directory, nullptr);
        const std::string map = std::string("<memorymap name='APPLICATION'>") + c.pools + "</memorymap>";
        ASSERT_EQ(directory->parseDocument(map.data(), map.size()), vorn::VO_EOK) << map;
        const char* missing = startup::missingApplicationPool(*directory);
        EXPECT_STREQ(missing ? missing : "(none)", c.missing ? c.missing : "(none)") << map;
        ReleasePools(directory);
    }
    vorn::VoXmlTreeFactory::clearCreators();
}

// An application directory with the two pools the worker map needs, and a
// storage manager serving the data folder (with files in memory on top).
class StartupWorkers : public testing::Test {
protected:
    void SetUp() override {
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
        directory = startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "application");
        const std::string map =
            "<memorymap name='APPLICATION'><memorypool name='APP_TEMPORARY' type='HEAP' size='4mb' shared='1'/>"
            "<memorypool name='WORKERS' type='HEAP' size='4mb' shared='1'/></memorymap>";
        ASSERT_EQ(directory->parseDocument(map.data(), map.size()), vorn::VO_EOK);
        tztest::TestStorageParams params(&system);
        params.root = TZ_DATA_DIR;
        params.files = {{"system/empty.xml", ""}, {"system/broken.xml", "<workerMap><workerThread"},
                        {"system/comment.xml", "<!-- no root -->"}};
        const vorn::VoStorageManager::Mount* mount = nullptr;
        ASSERT_EQ(storage.mount("/data/", params, false, false, mount, ~0u), vorn::VO_EOK);
        device = static_cast<tztest::TestStorageDevice*>(mount->device);
        ASSERT_EQ(storage.cd("/data/", ~0u), vorn::VO_EOK);
    }
    void TearDown() override {
        if (directory) ReleasePools(directory);
        vorn::VoXmlTreeFactory::clearCreators();
    }
    vorn::VoIAllocPool& system = *vorn::VoMemorySystem::getSingleton();
    vorn::VoStorageManager storage{system, false};
    vorn::VoMemoryMapDirectory* directory = nullptr;
    tztest::TestStorageDevice* device = nullptr;
};

TEST_F(StartupWorkers, ReadsTheDataFoldersWorkerMapWithASpareByte) {
    EXPECT_STREQ(startup::workerMapFileName(), "system/workerMap.xml");
    vorn::VoWorkerMap* map = startup::readWorkerMap(*directory, storage, startup::workerMapFileName());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(device->lastExtra, 1u);  // room for the terminator
    EXPECT_EQ(device->lastAlignment, 16u);
    EXPECT_NE(map->getWorkerSet("storage"), nullptr);

    // Its "storage" set is the content manager's; a map without one clears it.
    vorn::VoContentManager content(system, system, system);
    game::StorageSystem storageSystem;
    storageSystem.m_contentManager = &content;
    startup::giveStorageWorkers(storageSystem, *map);
    EXPECT_EQ(content.getWorkerSet(), map->getWorkerSet("storage"));
    vorn::VoWorkerMap::destroy(map);
    EXPECT_EQ(directory->getPoolByName("APP_TEMPORARY")->getSizeUsed(), 0u);  // the file buffer went back
}

TEST_F(StartupWorkers, MissingOrMalformedMapsGiveNone) {
    for (const char* file : {"system/noSuchMap.xml", "system/empty.xml", "system/broken.xml", "system/comment.xml"}) {
        EXPECT_EQ(startup::readWorkerMap(*directory, storage, file), nullptr) << file;
        EXPECT_EQ(directory->getPoolByName("APP_TEMPORARY")->getSizeUsed(), 0u) << file;
    }
    // A directory without the pools gives none either.
    vorn::VoMemoryMapDirectory* bare = startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "bare");
    const std::string text = "<memorymap name='BARE'><memorypool name='APP' type='HEAP' size='64kb'/></memorymap>";
    ASSERT_EQ(bare->parseDocument(text.data(), text.size()), vorn::VO_EOK);
    EXPECT_EQ(startup::readWorkerMap(*bare, storage, "system/workerMap.xml"), nullptr);
    ReleasePools(bare);
}

std::string LanguageFile(const std::vector<std::string>& pairs) {
    const std::string path = std::string(TZ_BUILD_DIR) + "/startup-language-" + std::to_string(::getpid()) + ".bin";
    std::string command =
        "python3 " TZ_SOURCE_DIR "/tests/external/vorn/source/core/locale/write_language_file.py '" + path + "' 8 0 31";
    for (const std::string& pair : pairs) command += " '" + pair + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return bytes;
}

// The process-wide data-set manager with its monitor thread, reading the
// data folder's language data set; the compiled English file is served
// from memory.
class StartupLanguage : public StartupWorkers {
protected:
    void SetUp() override {
        StartupWorkers::SetUp();
        if (HasFatalFailure()) return;
        GlimLinker::sCurrent = &linker;
        device->files()["language/eng/language_base.lng"] =
            LanguageFile({"lng_pc_hardware_error_title=Hardware error", "lng_yes=Yes"});
        const std::string map = "<memorymap name='APPLICATION'><memorypool name='APP' type='HEAP' size='4mb' "
                                "shared='1'/><memorypool name='WORK' type='HEAP' size='8mb' shared='1'/></memorymap>";
        dataSetMap = startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "dataset");
        ASSERT_EQ(dataSetMap->parseDocument(map.data(), map.size()), vorn::VO_EOK);
        vorn::VoIAllocPool& work = *dataSetMap->getPoolByName("WORK");
        vorn::VoGlobalDataSetManager::initialise(work, work, nullptr);
        manager = vorn::VoGlobalDataSetManager::it();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->registerStorageManager(storage), vorn::VO_EOK);
        ASSERT_EQ(manager->registerMemoryMap(*dataSetMap), vorn::VO_EOK);
        monitor = std::make_unique<vorn::VoDataSetMonitor>(work);
        ASSERT_EQ(manager->registerMonitor(*monitor), vorn::VO_EOK);
        thread = std::make_unique<vorn::VoThread>("Data Set Monitor", 0);
        ASSERT_EQ(thread->start(&vorn::VoTask::threadFunction, monitor.get()), vorn::VO_EOK);
        ASSERT_EQ(monitor->getInitialisedSignal().wait(10000), vorn::VO_EOK);
        languages = std::make_unique<game::LanguageDataManager>(*dataSetMap->getPoolByName("APP"), 1);
    }
    void TearDown() override {
        languages.reset();
        if (monitor) EXPECT_EQ(monitor->terminate(), vorn::VO_EOK);
        vorn::VoGlobalDataSetManager::shutdown();
        monitor.reset();
        thread.reset();
        vorn::voLocaleResetConfig();
        GlimLinker::sCurrent = nullptr;
        if (dataSetMap) ReleasePools(dataSetMap);
        StartupWorkers::TearDown();
    }
    vorn::VoIAllocPool& temporary() { return *directory->getPoolByName("APP_TEMPORARY"); }

    FakeLinker linker;
    vorn::VoMemoryMapDirectory* dataSetMap = nullptr;
    vorn::VoDataSetManager* manager = nullptr;
    std::unique_ptr<vorn::VoDataSetMonitor> monitor;
    std::unique_ptr<vorn::VoThread> thread;
    std::unique_ptr<game::LanguageDataManager> languages;
};

TEST_F(StartupLanguage, LoadsTheFilesOfTheChosenLanguage) {
    game::GameLocaleSystem locale;
    // Not valid yet, then valid without a record (Portuguese): nothing is loaded.
    EXPECT_EQ(startup::loadBaseLanguageData(locale, manager, temporary(), languages.get()), 0u);
    linker.apps.language = "portuguese";
    locale.selectCurrentLanguage();
    EXPECT_EQ(startup::loadBaseLanguageData(locale, manager, temporary(), languages.get()), 0u);
    EXPECT_EQ(languages->find("lng_yes"), nullptr);

    linker.apps.language = "english";
    locale.selectCurrentLanguage();
    ASSERT_EQ(startup::loadBaseLanguageData(locale, manager, temporary(), languages.get()), 0u);
    EXPECT_STREQ(languages->find("lng_yes"), "Yes");
    EXPECT_EQ(temporary().getSizeUsed(), 0u);

    // The error box: a key with text gives the text, one without gives itself.
    startup::setErrorBoxTexts(languages.get(), "lng_pc_hardware_error_title", "lng_pc_hardware_error_message");
    EXPECT_EQ(std::u16string(g_OnAppExitErrorStringTitle), u"Hardware error");
    EXPECT_EQ(std::u16string(g_OnAppExitErrorStringMessage), u"lng_pc_hardware_error_message");
}

TEST_F(StartupLanguage, ABrokenDataSetFailsAndEndsTheProcessWithStatusOne) {
    game::GameLocaleSystem locale;
    locale.selectCurrentLanguage();
    const struct {
        const char* path;
        const char* text;
    } broken[] = {{"language/eng/language_base.lng", "not a language file"},
                  {"language/language_base_data.xml", "<dataset><binary filename="},
                  {"language/language_base_data.xml", ""}};
    for (const auto& b : broken) {
        device->files()[b.path] = b.text;
        EXPECT_NE(startup::loadBaseLanguageData(locale, manager, temporary(), languages.get()), 0u) << b.text;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Made as the entry makes the game log: the failure closes and frees it.
            auto* log = new CaptureLog;
            log->toStderr = true;
            startup::loadLanguageDataOrExit(locale, manager, temporary(), languages.get());
        },
        testing::ExitedWithCode(1), "\\[APP\\] ASSERT: Failed to load the base language data, error was [1-9]");
}

class StartupChecks : public testing::Test {
protected:
    void SetUp() override { info.init(vorn::VoMemorySystem::getSingleton()); }
    void TearDown() override { info.init(nullptr); }
    void setCpu(const char* cores, const char* hyperThreading, const char* sse3) {
        info.init(vorn::VoMemorySystem::getSingleton());
        vorn::hardwareSettings::Node* cpu = info.getRoot()->addNode("cpu");
        ASSERT_NE(cpu, nullptr);
        if (cores) vorn::hardwareSettings::NodeTrotter(cpu).setString("cores", cores);
        if (hyperThreading) vorn::hardwareSettings::NodeTrotter(cpu).setString("hyperThreading", hyperThreading);
        if (sse3) vorn::hardwareSettings::NodeTrotter(cpu).setString("sse3Supported", sse3);
    }
    vorn::hardwareSettings::Info& info = vorn::VoSingleton<vorn::hardwareSettings::Info>::it();
};

TEST_F(StartupChecks, ProcessorAndSSE3WithTheirTexts) {
    const struct {
        const char *cores, *hyperThreading, *sse3;
        bool supported;
        const char16_t* message;  // null: the buffers are not touched
    } cases[] = {
        {"4", "false", "true", true, nullptr},
        {"2", nullptr, nullptr, true, nullptr},  // SSE3 assumed when not described
        {"1", "true", "true", true, nullptr},
        {"1", "false", "true", false, u"lng_pc_hardware_error_message"},
        {nullptr, nullptr, nullptr, false, u"lng_pc_hardware_error_message"},  // no cores known
        {"8", "false", "false", false, u"lng_pc_error_sse3_incompatibility"},
        {"1", "false", "false", false, u"lng_pc_hardware_error_message"},  // the processor's texts win
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cores ? c.cores : "-") + " " + (c.hyperThreading ? c.hyperThreading : "-") + " " +
                     (c.sse3 ? c.sse3 : "-"));
        setCpu(c.cores, c.hyperThreading, c.sse3);
        g_OnAppExitErrorStringTitle[0] = g_OnAppExitErrorStringMessage[0] = 0;
        EXPECT_EQ(startup::checkHardware(nullptr), c.supported);
        EXPECT_EQ(std::u16string(g_OnAppExitErrorStringMessage), c.message ? c.message : u"");
        EXPECT_EQ(std::u16string(g_OnAppExitErrorStringTitle), c.message ? u"lng_pc_hardware_error_title" : u"");
    }
}

}  // namespace

namespace {

namespace hw = vorn::hardwareSettings;

// The configuration document with a few values set, the rest absent.
class StartupWindow : public testing::Test {
protected:
    void SetUp() override {
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
        config.init(vorn::VoMemorySystem::getSingleton());
        info.init(vorn::VoMemorySystem::getSingleton());
    }
    void TearDown() override {
        config.init(nullptr);
        info.init(nullptr);
        vorn::VoSingleton<hw::Options>::it().init(nullptr);
        vorn::VoSingleton<hw::Restrictions>::it().init(nullptr);
        startup::setDisplayOptionsLoader(nullptr);
        vorn::VoXmlTreeFactory::clearCreators();
    }
    hw::NodeTrotter node(hw::Document& document, std::initializer_list<const char*> path) {
        hw::Node* at = document.getRoot();
        for (const char* name : path) {
            hw::Node* next = hw::NodeTrotter(at).get(name).getNode();
            at = next ? next : at->addNode(name);
        }
        return hw::NodeTrotter(at);
    }
    hw::Config& config = vorn::VoSingleton<hw::Config>::it();
    hw::Info& info = vorn::VoSingleton<hw::Info>::it();
};

TEST_F(StartupWindow, SettingsFromTheConfiguration) {
    vorn::StereoRenderingParams stereo;
    vorn::VoWindowSettings plain = startup::makeWindowSettings(Args({}), stereo);
    EXPECT_STREQ(plain.m_title, "Strevanta");
    EXPECT_EQ(plain.getRenderType(), 2);
    EXPECT_TRUE(plain.m_fullscreen);
    EXPECT_EQ(plain.m_width, 800u);
    EXPECT_EQ(plain.m_height, 600u);
    EXPECT_EQ(plain.m_refreshRate, 0u);
    EXPECT_EQ(plain.m_presentInterval, 5u);  // vsync 0
    EXPECT_TRUE(plain.m_stereoEnabled);
    EXPECT_FLOAT_EQ(plain.m_gamma, vorn::VoWindowSettings().m_gamma);
    EXPECT_EQ(plain.m_backgroundColour, 0x141214u);
    EXPECT_EQ(startup::makeWindowSettings(Args({"-FORCE_DX10"}), stereo).getRenderType(), 1);

    node(config, {"graphics_card", "directx"}).setBool("forcedx10", true);
    hw::NodeTrotter resolution = node(config, {"graphics_card", "resolution"});
    resolution.setBool("fullscreen", false);
    resolution.setInt("width", 1280);
    resolution.setInt("height", 720);
    resolution.setInt("vsync", 2);
    node(config, {"graphics_card", "resolution", "refreshRate"}).setInt("rate", 144);
    hw::NodeTrotter stereoNode = node(config, {"graphics_card", "stereo"});
    stereoNode.setBool("enabled", false);
    stereoNode.setFloat("separation", 0.25f);
    stereoNode.setFloat("convergence", 3.5f);
    node(config, {"graphics_card", "gamma"}).setFloat("level", 1.1f);
    vorn::VoWindowSettings set = startup::makeWindowSettings(Args({}), stereo);
    EXPECT_EQ(set.getRenderType(), 1);
    EXPECT_FALSE(set.m_fullscreen);
    EXPECT_EQ(set.m_width, 1280u);
    EXPECT_EQ(set.m_height, 720u);
    EXPECT_EQ(set.m_refreshRate, 144u);
    EXPECT_EQ(set.m_presentInterval, 2u);
    EXPECT_FALSE(set.m_stereoEnabled);
    EXPECT_FLOAT_EQ(set.m_gamma, 1.1f);
    // The settings point at the application's stereo parameters.
    EXPECT_EQ(set.m_stereoSeparation, &stereo.separation);
    EXPECT_EQ(set.m_stereoConvergence, &stereo.convergence);
    EXPECT_FLOAT_EQ(stereo.separation, 0.25f);
    EXPECT_FLOAT_EQ(stereo.convergence, 3.5f);
    EXPECT_FLOAT_EQ(set.m_pixelAspectRatio, 1.0f);  // in a window

    // The configuration names the worker map.
    node(config, {"cpu", "threadStrategy"}).setString("workerMapFile", "system/otherWorkers.xml");
    EXPECT_STREQ(startup::workerMapFileName(), "system/otherWorkers.xml");
}

// Without a temporary pool nothing is loaded, but the shell's stored display
// options still override the configuration's resolution.
TEST_F(StartupWindow, StoredDisplayOptionsOverrideTheResolution) {
    vorn::VoIAllocPool& system = *vorn::VoMemorySystem::getSingleton();
    vorn::VoMemoryMapDirectory* application = startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "app");
    const std::string map =
        "<memorymap name='APPLICATION'><memorypool name='HARDWARE_SETTINGS' type='HEAP' size='1mb'/></memorymap>";
    ASSERT_EQ(application->parseDocument(map.data(), map.size()), vorn::VO_EOK);

    // No shell game object: the documents are set up afresh and stay empty.
    node(config, {"graphics_card", "resolution"}).setInt("width", 1024);
    EXPECT_TRUE(startup::initialiseHardwareSettings(*application, nullptr, true, false));
    EXPECT_NE(config.getRoot(), nullptr);
    EXPECT_FALSE(config.get("graphics_card").valid());

    static startup::DisplayOptions seen;
    startup::setDisplayOptionsLoader([](startup::DisplayOptions& options) {
        seen = options;
        options.width = 2560;
        options.height = 1440;
        options.fullscreen = false;
        return true;
    });
    EXPECT_TRUE(startup::initialiseHardwareSettings(*application, nullptr, true, false));
    // The options came in with the configuration's values (here its defaults).
    EXPECT_TRUE(seen.fullscreen);
    EXPECT_EQ(seen.width, 800);
    EXPECT_EQ(seen.height, 600);
    hw::NodeTrotter resolution = config.get("graphics_card");
    resolution.get("resolution");
    int width = 0, height = 0;
    bool fullscreen = true;
    EXPECT_TRUE(resolution.getInt("width", width));
    EXPECT_TRUE(resolution.getInt("height", height));
    EXPECT_TRUE(resolution.getBool("fullscreen", fullscreen));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);
    EXPECT_FALSE(fullscreen);
    // The documents' trees live in the directory's pool.
    TearDown();
    ReleasePools(application);
}

// Only an enabled motion setting whose address names "dbox" starts the seat;
// the default address and others belong to the telemetry exporter.
TEST_F(StartupWindow, MotionSeatStartsOnlyForAnEnabledDbox) {
    const struct {
        const char* enabled;  // null: absent
        const char* ip;       // null: absent
        bool started;
    } cases[] = {
        {nullptr, "dbox", false}, {"false", "dbox", false}, {"true", nullptr, false},
        {"true", "127.0.0.1", false}, {"true", "DBox", true}, {"true", "dbox2", false},
    };
    for (const auto& c : cases) {
        config.init(vorn::VoMemorySystem::getSingleton());
        hw::NodeTrotter motion = node(config, {"motion"});
        if (c.enabled) motion.setBool("enabled", std::strcmp(c.enabled, "true") == 0);
        if (c.ip) motion.setString("ip", c.ip);
        vorn::vehiclePhysics::motionPlatform::dbox_deinitialise();
        EXPECT_EQ(startup::startMotionSeat(), c.started) << (c.enabled ? c.enabled : "-") << " " << (c.ip ? c.ip : "-");
        EXPECT_EQ(vorn::vehiclePhysics::motionPlatform::dbox_is_initialised(), c.started);
    }
    vorn::vehiclePhysics::motionPlatform::dbox_deinitialise();
}

// A directory without the hardware-settings pool leaves everything alone.
TEST_F(StartupWindow, NoHardwareSettingsPoolIsNotAFailure) {
    vorn::VoIAllocPool& system = *vorn::VoMemorySystem::getSingleton();
    vorn::VoMemoryMapDirectory* application = startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "app");
    const std::string map = "<memorymap name='APPLICATION'><memorypool name='APP' type='HEAP' size='64kb'/></memorymap>";
    ASSERT_EQ(application->parseDocument(map.data(), map.size()), vorn::VO_EOK);
    node(config, {"graphics_card", "resolution"}).setInt("width", 1024);
    EXPECT_TRUE(startup::initialiseHardwareSettings(*application, nullptr, true, false));
    int width = 0;
    EXPECT_TRUE(config.get("graphics_card").get("resolution").getInt("width", width));
    EXPECT_EQ(width, 1024);
    ReleasePools(application);
}

}  // namespace
