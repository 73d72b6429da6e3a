// The start-up data sets of the default data, loaded as the game's storage
// start-up wires the pipeline: the bundle's resources assembled by
// scripts/assemble-data, the data root mounted on the "filesystem" device
// (the virtual file system lowering names below it, as at run time), the
// application, update and render maps from the data root with the storage
// map, the worker map's "zndx_storage" set behind the scene-graph storage
// interface, the content manager, the monitor with its processing thread and
// the global manager with the storage tracker.

#include "external/vorn/source/core/dataset/DataSetTestSupport.h"

#include <fstream>
#include <iterator>
#include <set>

#include "Carbon/Files/CFile.h"
#include "Carbon/Text/CString.h"
#include "core/locale/VoLanguageString.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentManager.h"
#include "zndx_utilities/VoZNDXStorageInterface.h"

using namespace vorn;
using namespace datasettest;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Notes the thread of every call.
class ThreadLog {
public:
    void note() {
        std::lock_guard<std::mutex> hold(m_lock);
        m_threads.insert(VoThread::getCurrentThreadID());
    }
    std::set<std::uint64_t> threads() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::set<std::uint64_t> m_threads;
};

class BootPreload : public Recorder {
public:
    explicit BootPreload(VoDataSetManager* manager) : Recorder(manager, "BootPreload") {}
    VOerrno process(VoIDataSetDataPackage& package) override {
        log.note();
        return Recorder::process(package);
    }
    ThreadLog log;
};

class Language : public VoLanguageDataManager {
public:
    explicit Language(VoIAllocPool& pool) : VoLanguageDataManager(pool) {}
    ~Language() override { leave(); }
    VOerrno process(VoIDataSetDataPackage& package) override {
        log.note();
        calls.fetch_add(1);
        return VoLanguageDataManager::process(package);
    }
    ThreadLog log;
    std::atomic<int> calls{0};
};

// The storage system's tracker, noting every error it is told.
class ErrorTracker : public VoDataSetStorageTracker {
public:
    VOerrno setError(std::uint32_t, VOerrno code) override { return note("set", code); }
    VOerrno elementError(std::uint32_t, VOerrno code) override { return note("element", code); }
    std::vector<std::string> errors() {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_errors;
    }

private:
    VOerrno note(const char* what, VOerrno code) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_errors.push_back(std::string(what) + " " + CodeName(code));
        return code;
    }
    std::mutex m_lock;
    std::vector<std::string> m_errors;
};

// Ends the monitor's threads however the test leaves.
struct MonitorStop {
    VoDataSetMonitor& monitor;
    ~MonitorStop() {
        if (!monitor.isTerminated()) monitor.terminate();
    }
};

class DefaultDataSets : public tovrash_test::GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        if (HasFatalFailure()) return;
        bool ok = false;
        const std::string out = testsupport::RunCommand(
            "python3 '" TZ_SOURCE_DIR "/scripts/assemble-data' '" TZ_SOURCE_DIR "/data' '" TZ_SOURCE_DIR
            "/shell/Resources' '" + mFolder + "/Resources' --set TZ_BUILD_REVISION=1 --set TZ_BUILD_DATE=now "
            "--set TZ_BUILD_USER=test 2>&1", &ok);
        ASSERT_TRUE(ok) << out;
        // C:\Game is the data root; names below it are looked up lower-cased.
        dataRoot = mFolder;
        testsupport::RunCommand("cp -R '" + mFolder + "/Resources/Data/.' '" + dataRoot + "/'", &ok);
        ASSERT_TRUE(ok);
        mVFS->Get().SetLoweredSubpaths(CFile(CString(dataRoot.c_str()), kCFURLPOSIXPathStyle), true, true);
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);

        // The four directories the application registers, in its order.
        const struct {
            const char* name;
            std::string text;
        } maps[] = {
            {"application", ReadFile(dataRoot + "/system/applicationmemorymap64.xml")},
            {"update", ReadFile(dataRoot + "/system/updatememorymap64.xml")},
            {"render", ReadFile(dataRoot + "/system/rendermemorymap64.xml")},
            {"storage", ReadFile(TZ_SOURCE_DIR "/tests/external/vorn/source/core/memory/fixtures/storageMemoryMap.xml")},
        };
        for (const auto& map : maps) {
            ASSERT_FALSE(map.text.empty()) << map.name;
            directories.push_back(new VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, map.name));
            ASSERT_EQ(directories.back()->parseDocument(map.text.data(), map.text.size()), VO_EOK)
                << map.name << ": " << directories.back()->getLastError();
        }
    }
    void TearDown() override {
        for (VoMemoryMapDirectory* directory : directories) {
            vomemorymaptest::MemoryMapFixture::releasePools(*directory, objects);
            delete directory;
        }
        VoXmlTreeFactory::clearCreators();
        GameFolderTest::TearDown();
    }
    VoIAllocPool* Pool(std::size_t map, const char* name) { return directories[map]->getPoolByName(name); }

    VoMemorySystem objects{VoAllocInitialiser(0, "default_data_map_objects", nullptr)};
    VoMemorySystem storagePool{VoAllocInitialiser(0, "default_data_storage", nullptr)};
    std::vector<VoMemoryMapDirectory*> directories;
    std::string dataRoot;
};

}  // namespace

TEST_F(DefaultDataSets, BootAndLanguageDataReachTheirProcessorsOnTheProcessingThread) {
    VoIAllocPool* app = Pool(0, "APP");
    VoIAllocPool* working = Pool(0, "DATA_SET_WORKING");
    VoIAllocPool* temporary = Pool(0, "APP_TEMPORARY");
    VoIAllocPool* workersPool = Pool(0, "WORKERS");
    VoIAllocPool* interfacePool = Pool(0, "ZNDX_STORAGE_INTERFACE");
    VoIAllocPool* mipmaps = Pool(2, "ORNAMENT_MIPMAP_DATA");
    VoIAllocPool* content = Pool(3, "CONTENT_MANAGER");
    VoIAllocPool* storageTemporary = Pool(3, "STORAGE_TEMPORARY");
    for (VoIAllocPool* pool : {app, working, temporary, workersPool, interfacePool, mipmaps, content, storageTemporary})
        ASSERT_NE(pool, nullptr);

    VoStorageManager storage(storagePool, false);
    VoStorageDeviceParamsFS params;
    params.pool = &storagePool;
    params.rootPath = "C:\\Game";
    params.absolute = true;
    const VoStorageManager::Mount* mount = nullptr;
    ASSERT_EQ(storage.mount("/data/", params, false, false, mount, ~0u), VO_EOK);
    ASSERT_EQ(storage.cd("/data/", ~0u), VO_EOK);

    const std::string workerText = ReadFile(dataRoot + "/system/workermap.xml");
    VoWorkerMap* workers =
        VoWorkerMap::createFromDocument(workerText.data(), workerText.size(), *temporary, *workersPool, nullptr);
    ASSERT_NE(workers, nullptr);
    VoWorkerSet* zndxWorkers = workers->getWorkerSet("zndx_storage");
    ASSERT_NE(zndxWorkers, nullptr);
    {
        VoZNDXStorageInterface zndx(storage, *zndxWorkers, "vorn", 0x80000, *interfacePool);
        VoContentManager contentManager(*content, *content, *storageTemporary);
        ErrorTracker tracker;

        VoDataSetMonitor monitor(*working);
        EXPECT_STREQ(monitor.getProcessingThread().getThreadName(), "Data Set Monitor (Processing)");
        VoThread taskThread("Data Set Monitor", 0);
        ASSERT_EQ(taskThread.start(&VoTask::threadFunction, &monitor), VO_EOK);
        MonitorStop stop{monitor};
        ASSERT_EQ(monitor.getInitialisedSignal().wait(10000), VO_EOK);

        VoGlobalDataSetManager::initialise(*working, *temporary, mipmaps);
        VoDataSetManager* manager = VoGlobalDataSetManager::it();
        ASSERT_NE(manager, nullptr);
        ASSERT_EQ(manager->registerStorageManager(storage), VO_EOK);
        ASSERT_EQ(manager->registerZNDXStorageInterface(zndx), VO_EOK);
        ASSERT_EQ(manager->registerContentManager(contentManager), VO_EOK);
        for (VoMemoryMapDirectory* directory : directories) ASSERT_EQ(manager->registerMemoryMap(*directory), VO_EOK);
        ASSERT_EQ(manager->registerMonitor(monitor), VO_EOK);
        manager->setDataSetTracker(&tracker);
        {
            BootPreload boot(manager);
            Language language(*app);
            ASSERT_EQ(manager->findProcessor("BootPreload"), &boot);
            ASSERT_EQ(manager->findProcessor(VoLanguageDataManager::c_processorName),
                      static_cast<VoIDataSetDataProcessor*>(&language));

            const auto priority = static_cast<VoFilePriority::Priority>(2);
            VoDataSetTokenMap bootTokens(*temporary, 8, 65535, 4.0f, true);
            bootTokens.insert({VoStringStatic<32u>("sku"), VoStringStatic<32u>("def")});
            bootTokens.insert({VoStringStatic<32u>("flowsuffix"), VoStringStatic<32u>("")});
            VoDataSetTokenMap languageTokens(*temporary, 8, 65535, 4.0f, true);
            languageTokens.insert({VoStringStatic<32u>("language"), VoStringStatic<32u>("eng")});
            const std::uint32_t bootNumber = manager->load("system/boot_data.xml", priority, &bootTokens, nullptr, true);
            const std::uint32_t languageNumber =
                manager->load("language/language_base_data.xml", priority, &languageTokens, nullptr, true);
            ASSERT_NE(bootNumber, 0u);
            ASSERT_NE(languageNumber, 0u);
            EXPECT_EQ(manager->wait(bootNumber, 20000), VO_EOK);
            EXPECT_EQ(manager->wait(languageNumber, 20000), VO_EOK);

            // Every boot file, with the sku token in its user data and the
            // bytes of the file; the empty flow suffix names devInput.xml.
            std::vector<std::string> expected;
            for (const char* path : {"system/workerMap.xml", "system/hardware_settings_config.xml",
                                     "system/oskel_hardware_settings_options.xml", "actionmap/devInput.xml"}) {
                std::string lowered = path;
                for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::string bytes = ReadFile(dataRoot + "/" + lowered);
                ASSERT_FALSE(bytes.empty()) << path;
                expected.push_back(std::string("binary|") + path + "|def||" + testsupport::Hex(bytes.data(), bytes.size()));
            }
            std::sort(expected.begin(), expected.end());
            const std::vector<std::string> records = boot.records();
            EXPECT_EQ(records.size(), expected.size());
            for (std::size_t i = 0; i < records.size() && i < expected.size(); ++i)
                EXPECT_TRUE(records[i] == expected[i]) << records[i].substr(0, 120) << "\n" << expected[i].substr(0, 120);
            EXPECT_EQ(tracker.errors(), std::vector<std::string>{});

            // The base strings of the language the token named.
            EXPECT_EQ(language.calls.load(), 1);
            ASSERT_NE(language.find("lng_pc_already_running"), nullptr);
            EXPECT_STREQ(language.find("lng_pc_already_running"), "%S is already running!");
            EXPECT_STREQ(language.find("lng_pc_app_failure_title"), "Strevanta cannot start");
            EXPECT_EQ(language.find("lng_unknown"), nullptr);

            const std::set<std::uint64_t> processing{monitor.getProcessingThread().getThreadID()};
            EXPECT_EQ(boot.log.threads(), processing);
            EXPECT_EQ(language.log.threads(), processing);

            // update reaps both sets.
            for (int i = 0; i < 500 && manager->getDataSetCount() != 0; ++i) {
                manager->update();
                Tovrash::Sleep(2);
            }
            EXPECT_EQ(manager->getDataSetCount(), 0u);
            EXPECT_EQ(manager->wait(bootNumber, 0), VO_EOK) << "reaped: known no more";
            EXPECT_EQ(monitor.terminate(), VO_EOK);
        }
        VoGlobalDataSetManager::shutdown();
    }
    VoWorkerMap::destroy(workers);
    ASSERT_EQ(storage.unmount(mount, ~0u), VO_EOK);
}
