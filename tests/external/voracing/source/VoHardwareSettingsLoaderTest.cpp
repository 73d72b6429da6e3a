// The loader over the game's storage as start-up wires it: "/data/" on the
// plain file system with "system/" below the current folder, the player's
// folder C:\Game\player mounted by each operation. Written files are checked
// with xmllint and Python's ElementTree (xml_tree.py).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TestSupport/Tools.h"
#include "Tovrash/OskelShell.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "VoHardwareSettingsLoader.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"

using namespace vorn;
using namespace vorn::hardwareSettings;
using voRacing::HardwareSettingsLoader;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

const std::string kSource = TZ_SOURCE_DIR;
const std::string kDefaults = kSource + "/data/system/hardware_settings_config.xml";

std::string savedConfig(const char* version, const char* ip) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<hardware_settings_config") +
           (version ? std::string(" version=\"") + version + "\"" : "") + ">\n\t<motion enabled=\"false\" ip=\"" +
           ip + "\"/>\n\t<shadows quality=\"high\"/>\n</hardware_settings_config>\n";
}

class HardwareSettingsLoaderTest : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(Native("data/system"));
        std::filesystem::create_directories(Native("player"));
        for (const char* file : {"hardware_settings_config.xml", "hardware_settings_restrictions.xml",
                                 "oskel_hardware_settings_options.xml", "hardware_settings_ratings.xml"})
            std::filesystem::copy_file(kSource + "/data/system/" + file, Native(std::string("data/system/") + file));

        VoGlobalStorageManager::initialise(pool(), false);
        storage = VoGlobalStorageManager::it();
        ASSERT_NE(storage, nullptr);
        VoStorageDeviceParamsFS params;
        params.pool = &pool();
        params.rootPath = "C:\\Game\\data";
        params.absolute = true;
        ASSERT_EQ(storage->mount("/data/", params, false, false, dataMount, ~0u), VO_EOK);
        previousDirectory = storage->cd();
        ASSERT_EQ(storage->cd("/data/", ~0u), VO_EOK);

        for (Document* document : documents()) document->init(&pool());
        HardwareSettingsLoader::setConfigName(HardwareSettingsLoader::m_defaultConfigName);
        loader.init(&pool(), "C:\\Game\\player");
    }
    void TearDown() override {
        for (Document* document : documents()) document->init(nullptr);
        if (storage) {
            storage->cd(previousDirectory.c_str(), ~0u);
            if (dataMount) EXPECT_EQ(storage->unmount(dataMount, ~0u), VO_EOK);
        }
        HardwareSettingsLoader::setConfigName(HardwareSettingsLoader::m_defaultConfigName);
        GameFolderTest::TearDown();
    }

    static Config& config() { return VoSingleton<Config>::it(); }
    static Info& info() { return VoSingleton<Info>::it(); }
    static Restrictions& restrictions() { return VoSingleton<Restrictions>::it(); }
    static std::vector<Document*> documents() { return {&config(), &info(), &restrictions(), &Options::it()}; }

    void PutSaved(const std::string& file, const std::string& text) { Put("player/hardwaresettings/" + file, text); }
    std::string SavedPath(const std::string& file) const { return Native("player/hardwaresettings/" + file); }
    static std::string Tree(const std::string& path) {
        bool ok = false;
        const std::string out = testsupport::RunCommand("python3 '" + kSource +
                                                            "/tests/external/voracing/source/xml_tree.py' '" + path + "'",
                                                        &ok);
        EXPECT_TRUE(ok) << out;
        return out;
    }
    static bool XmlLint(const std::string& path) {
        bool ok = false;
        testsupport::RunCommand("xmllint --noout '" + path + "' 2>&1", &ok);
        return ok;
    }
    static std::string Ip() {
        const char* ip = "";
        config().get("motion").getString("ip", ip);
        return ip;
    }

    VoStorageManager* storage = nullptr;
    const VoStorageManager::Mount* dataMount = nullptr;
    VoStorageManager::Path previousDirectory;
    HardwareSettingsLoader loader;
};

TEST_F(HardwareSettingsLoaderTest, InitMakesThePlayersFolderOnce) {
    struct stat info {};
    ASSERT_EQ(stat(Native("player/hardwaresettings").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_STREQ(loader.getFolderPath(), "C:\\Game\\player/hardwaresettings/");
    PutSaved("keep.txt", "x");
    loader.init(&pool(), "C:\\Game\\player");
    EXPECT_EQ(Get("player/hardwaresettings/keep.txt"), "x");
    // Every operation unmounts what it mounted.
    EXPECT_EQ(storage->getMountCount(), 1);
}

TEST_F(HardwareSettingsLoaderTest, WithoutAFolderOnlyTheGamesFilesAreRead) {
    PutSaved("hardware_settings_config.xml", savedConfig("21", "10.0.0.9"));
    HardwareSettingsLoader bare;
    bare.init(&pool(), nullptr);
    EXPECT_STREQ(bare.getFolderPath(), "");
    bare.load(true);
    EXPECT_TRUE(bare.isUsingDefaultConfig());
    EXPECT_EQ(Ip(), "127.0.0.1");
    EXPECT_NE(bare.save(), VO_EOK);
    EXPECT_EQ(storage->getMountCount(), 1);
    EXPECT_EQ(Get("player/hardwaresettings/hardware_settings_config.xml"), savedConfig("21", "10.0.0.9"));
}

// A player's folder whose settings path does not fit is no folder: the cut
// path would name another folder, which would take the settings instead.
TEST_F(HardwareSettingsLoaderTest, AFolderWhosePathDoesNotFitIsNoFolder) {
    const std::string name(240, 'p');
    // Where "C:\Game\ppp...p/hardwaresettings/" cut to 259 characters leads.
    std::filesystem::create_directories(Native(name + "/hardwarese"));
    HardwareSettingsLoader longer;
    longer.init(&pool(), ("C:\\Game\\" + name).c_str());
    EXPECT_STREQ(longer.getFolderPath(), "");
    longer.load(true);
    EXPECT_TRUE(longer.isUsingDefaultConfig());
    EXPECT_NE(longer.save(), VO_EOK);
    EXPECT_TRUE(std::filesystem::is_empty(Native(name + "/hardwarese")));
    EXPECT_EQ(storage->getMountCount(), 1);
}

TEST_F(HardwareSettingsLoaderTest, ConfigurationComesFromThePlayerOnlyWhenValidAndOfTheCurrentVersion) {
    struct Case {
        const char* what;
        const char* saved;  // null: no saved file
        bool loadUser;
        const char* configName;
        bool usingDefault;
        const char* ip;
    };
    const std::string v21 = savedConfig("21", "10.0.0.9");
    const std::string v20 = savedConfig("20", "10.0.0.9");
    const std::string noVersion = savedConfig(nullptr, "10.0.0.9");
    // Cut inside an element: the reader reports it, nothing of it is kept.
    const std::string cut = v21.substr(0, v21.find("<shadows") + 12);
    const Case cases[] = {
        {"nothing saved", nullptr, true, nullptr, true, "127.0.0.1"},
        {"saved version 21", v21.c_str(), true, nullptr, false, "10.0.0.9"},
        {"saved version 20", v20.c_str(), true, nullptr, true, "127.0.0.1"},
        {"saved without version", noVersion.c_str(), true, nullptr, true, "127.0.0.1"},
        {"saved but malformed", cut.c_str(), true, nullptr, true, "127.0.0.1"},
        {"saved but not asked for", v21.c_str(), false, nullptr, true, "127.0.0.1"},
        {"benchmark's file missing", v21.c_str(), true, "bench_hw.xml", false, "10.0.0.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(SavedPath("hardware_settings_config.xml"));
        if (c.saved) PutSaved("hardware_settings_config.xml", c.saved);
        HardwareSettingsLoader::setConfigName(c.configName ? c.configName : HardwareSettingsLoader::m_defaultConfigName);
        config().init(&pool());
        HardwareSettingsLoader fresh;
        fresh.init(&pool(), "C:\\Game\\player");
        fresh.load(c.loadUser);
        EXPECT_EQ(fresh.isUsingDefaultConfig(), c.usingDefault);
        EXPECT_EQ(Ip(), c.ip);
        EXPECT_STREQ(HardwareSettingsLoader::m_configName, "hardware_settings_config.xml");
    }
    EXPECT_EQ(storage->getMountCount(), 1);
}

TEST_F(HardwareSettingsLoaderTest, NothingReadableKeepsTheConfigurationAndTheFlag) {
    PutSaved("hardware_settings_config.xml", savedConfig("21", "10.0.0.9"));
    loader.load(true);
    ASSERT_FALSE(loader.isUsingDefaultConfig());
    std::filesystem::remove(Native("data/system/hardware_settings_config.xml"));
    PutSaved("hardware_settings_config.xml", "<hardware_settings_config version=\"21\"><motion ip=\"1.2.3.4\"");
    loader.load(true);
    EXPECT_FALSE(loader.isUsingDefaultConfig());
    EXPECT_EQ(Ip(), "10.0.0.9");
}

TEST_F(HardwareSettingsLoaderTest, RestrictionsFromThePlayerFirstAndPresetsFromTheGame) {
    loader.load(true);
    EXPECT_TRUE(restrictions().getRoot()->findNode("cpu"));
    EXPECT_TRUE(Options::it().getRoot()->findNode("category", "name", "graphicsDetail"));
    PutSaved("hardware_settings_restrictions.xml",
             "<hardware_settings_restrictions><players_own/></hardware_settings_restrictions>");
    loader.load(true);
    EXPECT_TRUE(restrictions().getRoot()->findNode("players_own"));
    EXPECT_FALSE(restrictions().getRoot()->findNode("cpu"));
    // A player's file that does not read gives way to the game's.
    PutSaved("hardware_settings_restrictions.xml", "<hardware_settings_restrictions><players_own>");
    loader.load(true);
    EXPECT_FALSE(restrictions().getRoot()->findNode("players_own"));
    EXPECT_TRUE(restrictions().getRoot()->findNode("cpu"));
}

TEST_F(HardwareSettingsLoaderTest, SavedDocumentsPassXmllintAndReadBackUnchanged) {
    Put("data/info.xml",
        "<hardware_settings_info><systemInfo os=\"10.15.7\"/><cpu cores=\"8\" speed=\"2400\" "
        "sse3Supported=\"true\"/><graphics_card memory=\"2048\" vendor=\"Mesa &amp; co &lt;llvmpipe&gt;\">"
        "<capabilities><multisampling><mode name=\"off\"/><mode name=\"cmaa\"/></multisampling></capabilities>"
        "</graphics_card><audio_card/></hardware_settings_info>");
    ASSERT_EQ(HardwareSettingsLoader::load(pool(), "/data/", "info.xml", info()), VO_EOK);
    loader.load(true);
    ASSERT_TRUE(loader.isUsingDefaultConfig());
    EXPECT_EQ(loader.save(), VO_EOK);

    const std::string configPath = SavedPath("hardware_settings_config.xml");
    const std::string infoPath = SavedPath("hardware_settings_info.xml");
    EXPECT_TRUE(XmlLint(configPath));
    EXPECT_TRUE(XmlLint(infoPath));
    EXPECT_EQ(Tree(configPath), Tree(kDefaults));
    EXPECT_EQ(Tree(infoPath), Tree(Native("data/info.xml")));

    // The same document laid out by xmllint --format reads back to the same
    // tree and is kept as the player's own.
    bool ok = false;
    testsupport::RunCommand("xmllint --format '" + kDefaults + "' > '" + configPath + "'", &ok);
    ASSERT_TRUE(ok);
    std::filesystem::remove(infoPath);
    HardwareSettingsLoader again;
    again.init(&pool(), "C:\\Game\\player");
    again.load(true);
    EXPECT_FALSE(again.isUsingDefaultConfig());
    EXPECT_EQ(again.save(), VO_EOK);
    EXPECT_EQ(Tree(configPath), Tree(kDefaults));
    EXPECT_EQ(storage->getMountCount(), 1);
}

// The porting shell's registry copy of the quality settings follows every
// save, once both files are written; a disabled save asks it nothing.
TEST_F(HardwareSettingsLoaderTest, SavingDisabledWritesNothingAndTheShellsCopyFollowsEachSave) {
    static int copies;
    static bool filesWereThere;
    static std::string configPath, infoPath;
    copies = 0;
    filesWereThere = true;
    configPath = SavedPath("hardware_settings_config.xml");
    infoPath = SavedPath("hardware_settings_info.xml");
    static const Tovrash::VrashShellServices services = {nullptr, nullptr, nullptr, nullptr, [] {
        ++copies;
        filesWereThere = filesWereThere && std::filesystem::exists(configPath) && std::filesystem::exists(infoPath);
    }};
    Tovrash::VrashSetShellServices(&services);
    loader.load(true);
    loader.setSaveEnabled(false);
    EXPECT_EQ(loader.save(), VO_EOK);
    EXPECT_FALSE(NativeExists("player/hardwaresettings/hardware_settings_config.xml"));
    EXPECT_FALSE(NativeExists("player/hardwaresettings/hardware_settings_info.xml"));
    EXPECT_EQ(copies, 0);
    loader.setSaveEnabled(true);
    EXPECT_EQ(loader.save(), VO_EOK);
    EXPECT_TRUE(NativeExists("player/hardwaresettings/hardware_settings_config.xml"));
    EXPECT_EQ(loader.save(), VO_EOK);
    Tovrash::VrashSetShellServices(nullptr);
    EXPECT_EQ(copies, 2);
    EXPECT_TRUE(filesWereThere);
}

// Quotes and ampersands are written as entities six times their size; the
// reader must take back whatever the writer gave it.
TEST_F(HardwareSettingsLoaderTest, ValuesFullOfQuotesReadBackAfterASave) {
    loader.load(true);
    Node* node = config().getRoot()->addNode("extra");
    ASSERT_NE(node, nullptr);
    const std::string quotes(60, '"'), ampersands(60, '&');
    for (const char* name : {"a", "b", "c", "d"}) node->findOrAddAttribute(name)->setValue(quotes.c_str());
    node->findOrAddAttribute("e")->setValue(ampersands.c_str());
    EXPECT_EQ(loader.save(), VO_EOK);
    const std::string configPath = SavedPath("hardware_settings_config.xml");
    ASSERT_TRUE(XmlLint(configPath));

    HardwareSettingsLoader again;
    again.init(&pool(), "C:\\Game\\player");
    again.load(true);
    EXPECT_FALSE(again.isUsingDefaultConfig());
}

TEST_F(HardwareSettingsLoaderTest, TextLargerThanTheSaveBufferIsWrittenWholeOrNotAtAll) {
    loader.load(true);
    // Well past the configuration's 4096-byte save buffer.
    Node* root = config().getRoot();
    for (int i = 0; i < 150; ++i) {
        Node* node = root->addNode("extra");
        ASSERT_NE(node, nullptr);
        node->setIntAttribute("index", i);
        node->findOrAddAttribute("quality")->setValue("a_value_long_enough_to_fill_the_buffer");
    }
    EXPECT_EQ(loader.save(), VO_EOK);
    const std::string configPath = SavedPath("hardware_settings_config.xml");
    EXPECT_GT(std::filesystem::file_size(configPath), 4096u);
    EXPECT_TRUE(XmlLint(configPath));
    EXPECT_NE(Tree(configPath).find("<extra index='149',quality="), std::string::npos);

    // Beyond what the buffer may grow to: refused, the old file kept.
    PutSaved("small.xml", "<small/>");
    Document small("small", 16);
    small.init(&pool());
    for (int i = 0; i < 100; ++i) small.getRoot()->addNode("child")->setIntAttribute("index", i);
    VoStorageDeviceParamsFS params;
    params.pool = &pool();
    params.rootPath = "C:\\Game\\player\\hardwaresettings";
    params.absolute = true;
    const VoStorageManager::Mount* mount = nullptr;
    ASSERT_EQ(storage->mount("/hwsave/", params, true, false, mount, ~0u), VO_EOK);
    EXPECT_EQ(HardwareSettingsLoader::save(pool(), "/hwsave/", "small.xml", small), VO_ENOBUFS);
    // A document without save buffer is never written.
    Document none("small", 0);
    none.init(&pool());
    EXPECT_EQ(HardwareSettingsLoader::save(pool(), "/hwsave/", "small.xml", none), VO_EDOOFUS);
    EXPECT_EQ(storage->unmount(mount, ~0u), VO_EOK);
    small.init(nullptr);
    none.init(nullptr);
    EXPECT_EQ(Get("player/hardwaresettings/small.xml"), "<small/>");
}

TEST_F(HardwareSettingsLoaderTest, RatingsComeFromTheGamesRules) {
    Put("data/info.xml",
        "<hardware_settings_info><systemInfo/><cpu cores=\"8\"/><graphics_card memory=\"2048\"/>"
        "</hardware_settings_info>");
    ASSERT_EQ(HardwareSettingsLoader::load(pool(), "/data/", "info.xml", info()), VO_EOK);
    std::filesystem::rename(Native("data/system/hardware_settings_ratings.xml"), Native("data/ratings.xml"));
    loader.generateRatings();
    int rating = -1;
    EXPECT_FALSE(info().get("cpu").getInt("rating", rating));

    std::filesystem::rename(Native("data/ratings.xml"), Native("data/system/hardware_settings_ratings.xml"));
    loader.generateRatings();
    struct Expected {
        const char* node;
        int rating;
    };
    for (const Expected& e : {Expected{"cpu", 4}, Expected{"graphics_card", 3}, Expected{"systemInfo", 4}}) {
        rating = -1;
        EXPECT_TRUE(info().get(e.node).getInt("rating", rating)) << e.node;
        EXPECT_EQ(rating, e.rating) << e.node;
    }
}

TEST_F(HardwareSettingsLoaderTest, DumpCopiesBothSavedFilesIntoTheLog) {
    VoLogWin* log = new VoLogWin();
    ASSERT_TRUE(log->open("dump.txt", "C:\\Game"));
    VoLogWin*& global = VoSingleton<VoLogWin*>::it();
    // Without the log nothing is asked of the files.
    ASSERT_EQ(global, nullptr);
    loader.dumpHardwareSettingsToDebugLogger();
    global = log;
    PutSaved("hardware_settings_info.xml", "<hardware_settings_info/>");
    PutSaved("hardware_settings_config.xml", "<hardware_settings_config version=\"21\"/>");
    loader.dumpHardwareSettingsToDebugLogger();
    global = nullptr;
    log->close();
    delete log;

    const std::string slashes(80, '/');
    const std::string expected = "\n" + slashes + "\n// Hardware Info\n" + slashes + "\n<hardware_settings_info/>\n" +
                                 slashes + "\n\n" + slashes + "\n// Hardware Config\n" + slashes +
                                 "\n<hardware_settings_config version=\"21\"/>\n" + slashes + "\n\n";
    EXPECT_EQ(Get("logs/dump.txt"), expected);
}

}  // namespace
