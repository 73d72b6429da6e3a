// The hardware-settings start-up over the game's own documents: safe mode,
// a saved configuration and the graphics detail chosen from the ratings.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ApplicationStartupOperations.h"
#include "Tovrash/Source/Files/TovrashFilesTestSupport.h"
#include "VoHardwareSettingsLoader.h"
#include "core/kernel/VoSingleton.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareInfo.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"

namespace {

using namespace vorn;
using namespace vorn::hardwareSettings;

const std::string kSource = TZ_SOURCE_DIR;

bool FakeAdapter(VoAdapterFacts& facts) {
    std::snprintf(facts.description, sizeof facts.description, "Fake Adapter");
    facts.vendorId = 0x10de;
    facts.deviceId = 0x1b80;
    facts.dedicatedVideoMemory = std::uint64_t(4096) << 20;
    for (unsigned size : {720u, 1080u}) {
        VoDisplayMode mode;
        mode.width = size * 16 / 9;
        mode.height = size;
        mode.refreshNumerator = 60;
        mode.refreshDenominator = 1;
        mode.scanlineOrdering = 1;
        EXPECT_EQ(facts.modes.pushBack(mode), VO_EOK);
    }
    facts.currentWidth = 1920;
    facts.currentHeight = 1080;
    return true;
}

class StartupHardwareSettings : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(Native("data/system"));
        std::filesystem::create_directories(Native("player"));
        for (const char* file : {"hardware_settings_config.xml", "hardware_settings_restrictions.xml",
                                 "oskel_hardware_settings_options.xml", "hardware_settings_ratings.xml"})
            std::filesystem::copy_file(kSource + "/data/system/" + file, Native(std::string("data/system/") + file));
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        VoGlobalStorageManager::initialise(system, false);
        storage = VoGlobalStorageManager::it();
        ASSERT_NE(storage, nullptr);
        VoStorageDeviceParamsFS params;
        params.pool = &system;
        params.rootPath = "C:\\Game\\data";
        params.absolute = true;
        ASSERT_EQ(storage->mount("/data/", params, false, false, dataMount, ~0u), VO_EOK);
        previousDirectory = storage->cd();
        ASSERT_EQ(storage->cd("/data/", ~0u), VO_EOK);
        application = TZK4::startup::newMemoryDirectory(system, nullptr, nullptr, nullptr, "application");
        const std::string map =
            "<memorymap name='APPLICATION'><memorypool name='HARDWARE_SETTINGS' type='HEAP' size='2mb'/>"
            "<memorypool name='APP_TEMPORARY' type='HEAP' size='4mb'/></memorymap>";
        ASSERT_EQ(application->parseDocument(map.data(), map.size()), VO_EOK);
        VoHardwareInfoWin32::setAdapterQuery(&FakeAdapter);
        voRacing::HardwareSettingsLoader::setConfigName(voRacing::HardwareSettingsLoader::m_defaultConfigName);
    }
    void TearDown() override {
        VoHardwareInfoWin32::setAdapterQuery(nullptr);
        for (Document* document : {static_cast<Document*>(&config()), static_cast<Document*>(&info()),
                                   static_cast<Document*>(&Options::it()),
                                   static_cast<Document*>(&VoSingleton<Restrictions>::it())})
            document->init(nullptr);
        if (storage) {
            storage->cd(previousDirectory.c_str(), ~0u);
            if (dataMount) EXPECT_EQ(storage->unmount(dataMount, ~0u), VO_EOK);
        }
        if (application) {
            // The pools' blocks came from the memory system.
            for (std::uint64_t i = application->getPoolRecords().size(); i-- > 0;) {
                VoIAllocPool* pool = application->getPoolRecords()[i]->m_pool;
                void* buffer = pool->getBuffer();
                pool->~VoIAllocPool();
                system.deallocate(pool);
                if (buffer) system.deallocate(buffer);
            }
            application->~VoMemoryMapDirectory();
            system.deallocate(application);
        }
        VoXmlTreeFactory::clearCreators();
        GameFolderTest::TearDown();
    }

    static Config& config() { return VoSingleton<Config>::it(); }
    static Info& info() { return VoSingleton<Info>::it(); }
    static std::string Quality(const char* node) {
        const char* quality = "";
        config().get(node).getString("quality", quality);
        return quality;
    }
    static int Resolution(const char* attribute) {
        NodeTrotter resolution = config().get("graphics_card");
        int value = -1;
        resolution.get("resolution").getInt(attribute, value);
        return value;
    }
    static int Rating(const char* node) {
        int value = 1;
        info().get(node).getInt("rating", value);
        return value;
    }
    // A saved configuration of the current version with every preset ultra.
    void PutSavedUltra() {
        std::string text = ReadFile(kSource + "/data/system/hardware_settings_config.xml");
        for (std::size_t at; (at = text.find("quality=\"medium\"")) != std::string::npos;)
            text.replace(at, 16, "quality=\"ultra\"");
        std::filesystem::create_directories(Native("player/hardwaresettings"));
        Put(std::string("player/hardwaresettings/") + voRacing::HardwareSettingsLoader::m_defaultConfigName, text);
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    VoIAllocPool& system = *VoMemorySystem::getSingleton();
    VoStorageManager* storage = nullptr;
    const VoStorageManager::Mount* dataMount = nullptr;
    VoStorageManager::Path previousDirectory;
    VoMemoryMapDirectory* application = nullptr;
};

TEST_F(StartupHardwareSettings, DefaultConfigurationTakesTheDetailOfTheRatings) {
    ASSERT_TRUE(TZK4::startup::initialiseHardwareSettings(*application, "C:\\Game\\player", true, false));
    EXPECT_TRUE(voRacing::HardwareSettingsLoader::it().isUsingDefaultConfig());
    const std::string detail = TZK4::startup::graphicsDetailFromRatings(Rating("systemInfo"), Rating("cpu"),
                                                                        Rating("graphics_card"));
    EXPECT_EQ(Quality("textures"), detail);
    EXPECT_EQ(Quality("shadows"), detail == "ultralow" ? "off" : detail);
}

TEST_F(StartupHardwareSettings, SafeModeSkipsTheSavedSettingsAndTheRatings) {
    PutSavedUltra();
    ASSERT_TRUE(TZK4::startup::initialiseHardwareSettings(*application, "C:\\Game\\player", false, true));
    EXPECT_EQ(Quality("shadows"), "off");
    EXPECT_EQ(Quality("textures"), "low");
    EXPECT_EQ(Resolution("width"), 1024);
    NodeTrotter resolution = config().get("graphics_card");
    bool fullscreen = true;
    EXPECT_TRUE(resolution.get("resolution").getBool("fullscreen", fullscreen));
    EXPECT_FALSE(fullscreen);
}

TEST_F(StartupHardwareSettings, ASavedConfigurationKeepsItsOwnDetail) {
    PutSavedUltra();
    ASSERT_TRUE(TZK4::startup::initialiseHardwareSettings(*application, "C:\\Game\\player", true, false));
    EXPECT_FALSE(voRacing::HardwareSettingsLoader::it().isUsingDefaultConfig());
    EXPECT_EQ(Quality("shadows"), "ultra");
}

TEST_F(StartupHardwareSettings, AMachineThatCannotBeDescribedIsRefused) {
    // No Direct3D 11 device can be made.
    VoHardwareInfoWin32::setAdapterQuery([](vorn::VoAdapterFacts&) { return false; });
    EXPECT_FALSE(TZK4::startup::initialiseHardwareSettings(*application, "C:\\Game\\player", true, false));
}

}  // namespace
