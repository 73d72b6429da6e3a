// The small storage services: the personal and save folders, the server
// settings handed to their processors, the database row wrapper and the
// "RamDisc" data-set processor.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "external/vorn_extensions/source/database/DatabaseTestSupport.h"
#include "source/storage/StorageTestSupport.h"
#include "storage/DBObjectWrapper.h"
#include "storage/RamDiscDataSetProcessor.h"
#include "storage/ServerSettings.h"
#include "storage/StorageGlobals.h"

using namespace vorn;
using game::StorageGlobals;

namespace {

class PersonalFolder : public ::testing::Test {
protected:
    void SetUp() override { StorageGlobals::m_personalFolderPath = ""; }
    void TearDown() override { StorageGlobals::m_personalFolderPath = ""; }
    storagetest::InstallFolders folders;
};

TEST_F(PersonalFolder, IsMadeBelowTheDocumentsFolderAndAnExistingOneCounts) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(StorageGlobals::createPersonalDirectory(), VO_EOK);
        EXPECT_STREQ(StorageGlobals::m_personalFolderPath.c_str(), "C:\\oskel_appdata\\My Games\\Strevanta");
        EXPECT_TRUE(storagetest::IsFolder(folders.appData() + "/My Games/Strevanta"));
    }
}

TEST_F(PersonalFolder, AFailureLeavesThePathEmptyAndTheNextUseTriesAgain) {
    storagetest::WriteWhole(folders.appData() + "/My Games", "a file where the folder should be");
    EXPECT_EQ(StorageGlobals::createPersonalDirectory(), VO_EIO);
    EXPECT_STREQ(StorageGlobals::getPersonalFolderPath(), "");
    std::remove((folders.appData() + "/My Games").c_str());
    EXPECT_STREQ(StorageGlobals::getPersonalFolderPath(), "C:\\oskel_appdata\\My Games\\Strevanta");
}

TEST(SaveFolder, IsTheShimsStorageFolderAndNeverCountsAsMade) {
    EXPECT_EQ(StorageGlobals::createSaveDirectory(), VO_EIO);
    EXPECT_STREQ(StorageGlobals::m_saveFolderPath.c_str(), "C:\\Oskel\\Steam\\Storage");
    EXPECT_STREQ(StorageGlobals::s_gameMutexName, "Quendarloft Strevanta");
}

class RecordingProcessor : public game::ServerSettings::ISettingsProcessor {
public:
    explicit RecordingProcessor(const char* name) : m_name(name) {}
    const char* getNodeName() const override { return m_name; }
    void process(VoXmlTreeIterator& element) override {
        const char* value = element.getAttribute("Enabled");
        seen.push_back(std::string(element.getName()) + "=" + (value ? value : "-"));
    }
    std::vector<std::string> seen;

private:
    const char* m_name;
};

TEST(ServerSettings, EachProcessorGetsTheFirstElementOfItsNameInRegistrationOrder) {
    VoXmlTreeFactory::clearCreators();
    VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
    const std::string text =
        "<config multiplayer_override='attribute, not element'>"
        "<other Enabled='x'/><multiplayer_override Enabled='1'/><multiplayer_override Enabled='0'/>"
        "</config>";
    VoXmlTreeFactory factory;
    ASSERT_EQ(factory.open(*VoMemorySystem::getSingleton(), text.data(), text.size()), VO_EOK);
    VoXmlTreeIterator root = factory.getIterator();

    game::ServerSettings settings(*VoMemorySystem::getSingleton());
    RecordingProcessor career("multiplayer_override"), other("other"), absent("absent");
    settings.registerProcessor(&career);
    settings.registerProcessor(&absent);
    settings.registerProcessor(&other);
    settings.process(root);
    EXPECT_EQ(career.seen, std::vector<std::string>{"multiplayer_override=1"});
    EXPECT_EQ(other.seen, std::vector<std::string>{"other=x"});
    EXPECT_TRUE(absent.seen.empty());
    VoXmlTreeFactory::clearCreators();
}

class DBObjectWrapperTest : public dbtest::DatabaseTest {};

TEST_F(DBObjectWrapperTest, BindsTheFirstRowWithTheIdAndRefusesEveryMiss) {
    dbtest::TestDatabase t;
    ASSERT_EQ(t.populateXml(dbtest::document(R"(
      <Maker><id>10</id><name>Alpha</name></Maker>
      <Car><id>1</id><name>roadster</name><speed>1.5</speed><fast>true</fast><maker>10</maker></Car>
      <Car><id>3</id><name>ster</name><speed>0.0</speed><fast>TRUE</fast><maker>10</maker></Car>)")),
              VO_EOK);
    const char* name = nullptr;
    game::DBObjectWrapper car;
    ASSERT_TRUE(car.initialise(t.db, "Car", 3));
    ASSERT_TRUE(car.getStringValue("name", &name));
    EXPECT_STREQ(name, "ster");
    game::DBObjectWrapper maker;
    ASSERT_TRUE(maker.initialise(t.db, "Maker", 10));
    ASSERT_TRUE(maker.getStringValue("name", &name));
    EXPECT_STREQ(name, "Alpha");

    struct Miss {
        const char* table;
        int id;
    };
    for (const Miss& miss : {Miss{"Car", 0}, Miss{"Car", -1}, Miss{nullptr, 1}, Miss{"Nothing", 1}, Miss{"Car", 2}}) {
        SCOPED_TRACE(std::string(miss.table ? miss.table : "null") + " " + std::to_string(miss.id));
        game::DBObjectWrapper wrapper;
        EXPECT_FALSE(wrapper.initialise(t.db, miss.table, miss.id));
        EXPECT_FALSE(wrapper.initialised());
    }
}

TEST(RamDiscProcessor, AFormatCallEmptiesTheRamDiscAndEverythingElseIsIgnored) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoStorageManager storage(pool, true);
    const VoStorageManager::Mount* mount = nullptr;
    VoStorageDeviceParamsRamDisc params(&pool);
    ASSERT_EQ(storage.mount("/ramdisc/", params, true, false, mount, ~0u), VO_EOK);
    auto exists = [&](const char* path) { return storagetest::Finish(storage.exists(path, ~0u)) == VO_EOK; };
    auto fill = [&] {
        alignas(16) static std::uint8_t bytes[4] = {1, 2, 3, 4};
        VoBuffer buffer{bytes, 4};
        for (const char* path : {"/ramdisc/a.bin", "/ramdisc/b.dat"})
            ASSERT_EQ(storagetest::Finish(storage.write(path, buffer, 4, VoFilePriority::normal, true, ~0u)), VO_EOK);
    };
    fill();

    game::RamDiscDataSetProcessor processor(nullptr, &storage, "/ramdisc/");
    VoStringStatic<256u> other("Flush"), format("fOrMaT");
    VoDataSetDataPackageCall otherCall(nullptr, &other, nullptr);
    VoDataSetDataPackageError notACall(nullptr, &format, nullptr);
    EXPECT_EQ(processor.process(otherCall), VO_EOK);
    EXPECT_EQ(processor.process(notACall), VO_EOK);
    EXPECT_TRUE(exists("/ramdisc/a.bin"));
    EXPECT_TRUE(exists("/ramdisc/b.dat"));

    VoDataSetDataPackageCall formatCall(nullptr, &format, nullptr);
    EXPECT_EQ(processor.process(formatCall), VO_EOK);
    EXPECT_FALSE(exists("/ramdisc/a.bin"));
    EXPECT_FALSE(exists("/ramdisc/b.dat"));
    EXPECT_EQ(storage.unmount(mount, ~0u), VO_EOK);
}

}  // namespace
