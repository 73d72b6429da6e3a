// The storage system: its whole sequence over a temporary disc root (in a
// process of its own: one content manager per process) with the archive the
// build packs with scripts/vofs-pack as the overlay on "/data/"; the failure
// of a missing pool; the cache folders, including folders that cannot be
// made; and what the file stream's previews tell the checksum manager.

#include <gtest/gtest.h>

#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include "checksum/ChecksumManager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "dlc/DownloadedFileErrorHandler.h"
#include "global/VoGlobalStorageManager.h"
#include "source/storage/StorageTestSupport.h"
#include "storage/FileErrorHandler.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"
#include "storage/StorageSystem.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"
#include "Tovrash/WinSysInfo.h"

using namespace vorn;
using game::StorageGlobals;
using game::StorageSystem;

namespace {

const std::string kDataRoot = TZ_BUILD_DIR "/tzk4.app/Contents/Resources/Data";

const char* kAppMap =
    "<?xml version='1.0' encoding='utf-8'?><memorymap name='APPLICATION'>"
    "<memorypool name='APP' type='HEAP' size='4mb' align='16' virtual='1' shared='1' />"
    "<memorypool name='DATA_SET_WORKING' type='HEAP' size='4mb' align='16' virtual='1' shared='1' />"
    "<memorypool name='APP_TEMPORARY' type='HEAP' size='1mb' align='16' virtual='1' shared='1' />"
    "<memorypool name='ZNDX_STORAGE_REGISTER' type='HEAP' size='64kb' align='16' virtual='1' shared='1' />"
    "<memorypool name='ZNDX_STORAGE_INTERFACE' type='HEAP' size='4mb' align='16' virtual='1' shared='1' />"
    "</memorymap>";

std::string userName() {
    char name[300] = {};
    Tovrash::DWORD size = 260;
    return Tovrash::GetUserNameA(name, &size) ? name : "";
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")) names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

void runSequence() {
    storagetest::InstallFolders folders;
    const std::string install = folders.install();
    // The built-in table names its volume in the disc root; beneath the
    // archive, the plain disc folders.
    storagetest::WriteWhole(install + "/disc_000.vol", storagetest::ReadWhole(TZ_BUILD_DIR "/disc/disc_000.vol"));
    storagetest::WriteWhole(install + "/system/workermap.xml", "the plain copy beneath the archive");
    storagetest::WriteWhole(install + "/plain/beneath.txt", "only in the plain folders");
    const std::string archived = storagetest::ReadWhole(kDataRoot + "/system/workermap.xml");
    ASSERT_FALSE(archived.empty());

    auto* system = new StorageSystem;  // lives until the process ends, as in the game
    system->m_storageMemoryMap = storagetest::ParseMap(storagetest::StorageMapText(), "storage");
    ASSERT_EQ(system->initialise(), VO_EOK);
    VoStorageManager& storage = *VoGlobalStorageManager::it();

    EXPECT_STREQ(system->m_rootPath.c_str(), "C:\\oskel_installdir\\");
    EXPECT_STREQ(storage.cd().c_str(), "/data/");
    struct Mounted {
        const VoStorageManager::Mount* mount;
        const char* path;
        bool writable, layered;
    };
    for (const Mounted& m : {Mounted{system->m_ramDiscMount, "/ramdisc/", true, false},
                             Mounted{system->m_dataMount, "/data/", false, false},
                             Mounted{system->m_archiveOverlayMount, "/data/", false, true},
                             Mounted{system->m_networkMount, "/data/network/", false, false}}) {
        SCOPED_TRACE(m.path);
        ASSERT_NE(m.mount, nullptr);
        EXPECT_STREQ(m.mount->path.c_str(), m.path);
        EXPECT_EQ(m.mount->writable, m.writable);
        EXPECT_EQ(m.mount->layered, m.layered);
    }
    EXPECT_EQ(storage.getMountCount(), 4);

    // What the rest of the game reaches.
    EXPECT_EQ(StorageGlobals::s_contentManager, system->m_contentManager);
    EXPECT_EQ(StorageGlobals::s_fileSystemPatchManager, system->m_patchManager);
    EXPECT_EQ(StorageGlobals::s_discFileStream, system->m_archiveFileStream);
    EXPECT_EQ(StorageGlobals::s_discFileStreamDevice, system->m_archiveStreamDevice);
    EXPECT_NE(system->m_checksumManager, nullptr);
    ASSERT_NE(system->m_gameFileErrorHandler, nullptr);
    EXPECT_EQ(system->m_gameFileErrorHandler->getKind(), 1u);
    EXPECT_EQ(system->m_downloadedFileErrorHandler->getKind(), 2);
    EXPECT_EQ(system->m_patchFileErrorHandler->getKind(), 0);
    EXPECT_EQ(system->m_contentManager->getFileErrorHandler(Content::Disc), system->m_gameFileErrorHandler);
    EXPECT_EQ(system->m_contentManager->getFileErrorHandler(Content::Downloaded),
              system->m_downloadedFileErrorHandler);
    EXPECT_EQ(system->m_contentManager->getFileErrorHandler(Content::Patch), system->m_patchFileErrorHandler);
    EXPECT_EQ(system->m_publicKey.magic, VoRSAPublicKey::kMagic);

    // The archive overlay answers first; what it lacks comes from the plain
    // folders; relative paths start at "/data/".
    std::string text;
    ASSERT_EQ(storagetest::ReadThrough(storage, "system/workermap.xml", text), VO_EOK);
    EXPECT_TRUE(text == archived);
    ASSERT_EQ(storagetest::ReadThrough(storage, "/data/plain/beneath.txt", text), VO_EOK);
    EXPECT_EQ(text, "only in the plain folders");
    EXPECT_NE(storagetest::ReadThrough(storage, "/data/network/system/workermap.xml", text), VO_EOK);

    // "/ramdisc/" holds what is written to it.
    alignas(16) std::uint8_t bytes[] = "cached";
    VoBuffer buffer{bytes, 6};
    EXPECT_EQ(storagetest::Finish(storage.write("/ramdisc/a.bin", buffer, 6, VoFilePriority::normal, true, ~0u)),
              VO_EOK);
    alignas(16) std::uint8_t back[16] = {};
    VoBuffer into{back, sizeof back};
    VoStorageOpRef read = storage.read("/ramdisc/a.bin", into, 0, 0, VoFilePriority::normal, true, ~0u);
    ASSERT_EQ(storagetest::Finish(read), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), read->m_byteCount), "cached");

    // The data-set monitor runs once started.
    system->m_appMemoryMap = storagetest::ParseMap(kAppMap, "application");
    ASSERT_EQ(system->initialiseDataSetMonitor(), VO_EOK);
    ASSERT_NE(system->m_dataSetMonitor, nullptr);
    ASSERT_EQ(system->startDataSetMonitor(), VO_EOK);
    EXPECT_EQ(system->m_dataSetMonitor->getInitialisedSignal().wait(0), VO_EOK);
    EXPECT_EQ(system->m_dataSetMonitorThread.getState(), VoThread::State::running);

    // The scene-graph storage on the "zndx_storage" workers, then the
    // data-set manager with the storage services, the maps and the monitor.
    const std::string workerMapText = storagetest::ReadWhole(TZ_SOURCE_DIR "/data/system/workerMap.xml");
    VoIAllocPool& heap = *VoMemorySystem::getSingleton();
    VoWorkerMap* workers =
        VoWorkerMap::createFromDocument(workerMapText.data(), workerMapText.size(), heap, heap, nullptr);
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(system->initialiseZNDXStorage(*workers), VO_EOK);
    EXPECT_NE(VoGlobalZNDXStorageInterface::it(), nullptr);
    EXPECT_TRUE(VoZNDXStorageRegister::it().isInitialised());
    VoMemoryMapDirectory* maps[] = {system->m_storageMemoryMap, system->m_appMemoryMap};
    ASSERT_EQ(system->initialiseDataSetManager(maps, 2), VO_EOK);
    VoDataSetManager* manager = VoGlobalDataSetManager::it();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(manager->findProcessor("RamDisc"), nullptr);
    EXPECT_EQ(manager->findMemoryMap(system->m_appMemoryMap->getMapName()), system->m_appMemoryMap);
    // A second monitor cannot be registered: the error is returned.
    EXPECT_NE(system->initialiseDataSetManager(maps, 0), VO_EOK);

    EXPECT_EQ(system->m_dataSetMonitor->terminate(), VO_EOK);
}

TEST(StorageSystem, BuildsTheChainOverTheDiscFoldersWithTheBuiltInArchiveAsOverlay) {
    STORAGE_IN_CHILD(runSequence());
}

void failWithoutTheTemporaryPool() {
    StorageSystem& system = *new StorageSystem;  // what it made lives on, as in the game
    system.m_storageMemoryMap =
        storagetest::ParseMap(storagetest::WithoutPool(storagetest::StorageMapText(), "STORAGE_TEMPORARY"), "storage");
    // The storage manager and the three file-error handlers exist; the
    // content manager needs the temporary pool.
    EXPECT_EQ(system.initialise(), VO_EINVAL);
    EXPECT_NE(VoGlobalStorageManager::it(), nullptr);
    EXPECT_NE(system.m_gameFileErrorHandler, nullptr);
    EXPECT_NE(system.m_downloadedFileErrorHandler, nullptr);
    EXPECT_NE(system.m_patchFileErrorHandler, nullptr);
    EXPECT_EQ(system.m_contentManager, nullptr);

    StorageSystem& none = *new StorageSystem;
    EXPECT_EQ(none.initialise(), VO_EINVAL);
    EXPECT_EQ(none.initialiseDataSetMonitor(), VO_EINVAL);
    EXPECT_EQ(none.createFileStream(), VO_EINVAL);
    EXPECT_EQ(none.createFileSystemPatchManager(), VO_EINVAL);
    EXPECT_EQ(none.startDataSetMonitor(), VO_EINVAL);
    EXPECT_TRUE(none.isHDDVersion());
}

TEST(StorageSystem, AMissingPoolFailsTheStepThatNeedsIt) { STORAGE_IN_CHILD(failWithoutTheTemporaryPool()); }

class CacheFolders : public ::testing::Test {
protected:
    void SetUp() override {
        system.m_cachesUsable = true;
        system.m_dataCacheFolder = "C:\\oskel_appdata\\Quendarloft\\Strevanta\\DataCache";
    }
    std::string native(const std::string& below) const { return folders.appData() + "/" + below; }

    storagetest::InstallFolders folders;
    StorageSystem system;
};

TEST_F(CacheFolders, DataReplayAndVideoFoldersAreMadeBelowTheUserAndMadeAgainWhenTheyExist) {
    const std::string user = userName();
    ASSERT_FALSE(user.empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(system.createDataCacheDirectory(), VO_EOK);
        EXPECT_EQ(system.createReplayCacheDirectory(), VO_EOK);
        EXPECT_EQ(system.createVideoCacheDirectory(), VO_EOK);
        EXPECT_TRUE(system.m_cachesUsable);
        const std::string base = std::string(system.m_dataCacheFolder.c_str()) + "\\" + user;
        EXPECT_EQ(std::string(system.m_replayFolder.c_str()), base + "\\replay\\");
        EXPECT_EQ(std::string(system.m_miniReplayFolder.c_str()), base + "\\mini_replay\\");
        EXPECT_EQ(std::string(system.m_videoFolder.c_str()), base + "\\video\\");
        for (const char* below : {"replay", "mini_replay", "video"})
            EXPECT_TRUE(storagetest::IsFolder(native("Quendarloft/Strevanta/DataCache/" + user + "/" + below)))
                << below;
    }
}

TEST_F(CacheFolders, AFolderThatCannotBeMadeOnlyClearsTheFlag) {
    // A file where a level should be.
    storagetest::WriteWhole(native("Quendarloft"), "a file, not a folder");
    EXPECT_EQ(system.createDataCacheDirectory(), VO_EOK);
    EXPECT_FALSE(system.m_cachesUsable);
    // Later steps do nothing.
    EXPECT_EQ(system.createReplayCacheDirectory(), VO_EOK);
    EXPECT_EQ(system.createVideoCacheDirectory(), VO_EOK);
    EXPECT_STREQ(system.m_replayFolder.c_str(), "");
    EXPECT_STREQ(system.m_videoFolder.c_str(), "");

    // Below a file: the user level fails and the sequence goes on, then the
    // replay level fails and clears the flag.
    system.m_cachesUsable = true;
    system.m_dataCacheFolder = "C:\\oskel_appdata\\Quendarloft";
    EXPECT_EQ(system.createReplayCacheDirectory(), VO_EOK);
    EXPECT_FALSE(system.m_cachesUsable);
    system.m_cachesUsable = true;
    EXPECT_EQ(system.createVideoCacheDirectory(), VO_EOK);
    EXPECT_FALSE(system.m_cachesUsable);
}

TEST_F(CacheFolders, AFolderPathThatDoesNotFitIsAFailureAndNothingCutIsMade) {
    // 17 + 240 characters: the folder fits, a level below it does not.
    const std::string longName(240, 'd');
    ASSERT_EQ(std::system(("mkdir -p '" + native(longName) + "'").c_str()), 0);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        system.m_cachesUsable = true;
        system.m_dataCacheFolder = ("C:\\oskel_appdata\\" + longName).c_str();
        EXPECT_EQ(which ? system.createVideoCacheDirectory() : system.createReplayCacheDirectory(), VO_EOK);
        EXPECT_FALSE(system.m_cachesUsable);
        EXPECT_TRUE(entriesOf(native(longName)).empty());
    }
}

class RecordingChecksums : public voRacing::IChecksumManager {
public:
    void addFileData(const char*, const unsigned char*, std::uint32_t) override { calls += "data "; }
    void addFileDataStream(std::uint32_t id, const char* path, const unsigned char*, std::uint32_t size,
                           std::uint32_t offset) override {
        calls += "stream(" + std::to_string(id) + "," + path + "," + std::to_string(size) + "," +
                 std::to_string(offset) + ") ";
    }
    void endFileDataStream(std::uint32_t id) override { calls += "end(" + std::to_string(id) + ") "; }
    void cancelFileDataStream(std::uint32_t id) override { calls += "cancel(" + std::to_string(id) + ") "; }
    void setFileNotFound(const char* path) override { calls += std::string("missing(") + path + ") "; }
    bool allChecksumsValid() override { return true; }
    std::string calls;
};

TEST(StorageSystemPreviews, ResultsReachTheChecksumManagerByOperationAndResult) {
    using Op = VoFileStreamOperation;
    struct Case {
        Op::Type operation;
        VOerrno result;
        const char* calls;
    };
    const Case cases[] = {
        {Op::exists, VO_ENOENT, "missing(f) "},       {Op::getFileFlags, VO_EIO, "missing(f) "},
        {Op::getSize, VO_EACCES, "missing(f) "},      {Op::open, VO_ENOENT, "missing(f) "},
        {Op::exists, VO_EOK, ""},                     {Op::open, VO_EOK, ""},
        {Op::read, VO_EOK, "end(9) "},                {Op::readNext, VO_EOK, "end(9) "},
        {Op::read, VO_ENOENT, "missing(f) "},         {Op::read, VO_EFBIG, ""},
        {Op::readNext, VO_ERANGE, ""},                {Op::read, VO_ECANCELED, "cancel(9) "},
        {Op::read, VO_EIO, "cancel(9) missing(f) "},  {Op::readNext, VO_EINVAL, "cancel(9) missing(f) "},
        {Op::write, VO_EIO, ""},                      {Op::rm, VO_ENOENT, ""},
        {Op::dir, VO_ENOENT, ""},                     {Op::close, VO_EIO, ""},
    };
    StorageSystem system;
    RecordingChecksums checksums;
    system.m_checksumManager = &checksums;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.operation) + " " + std::to_string(c.result));
        checksums.calls.clear();
        EXPECT_EQ(system.fileStreamResultPreviewDelegate(9, "f", c.operation, c.result), VO_EOK);
        EXPECT_EQ(checksums.calls, c.calls);
    }
    checksums.calls.clear();
    const unsigned char data[3] = {1, 2, 3};
    EXPECT_EQ(system.fileStreamDataPreviewDelegate(4, "p", data, 3, 131072), VO_EOK);
    EXPECT_EQ(checksums.calls, "stream(4,p,3,131072) ");
}

}  // namespace
