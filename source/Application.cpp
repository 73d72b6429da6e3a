#include "Application.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "AccessibilityShortcuts.h"
#include "ApplicationBootPreloadProcessor.h"
#include "achievements/Achievements.h"
#include "ApplicationLog.h"
#include "ApplicationStartupOperations.h"
#include "BenchmarkMode.h"
#include "InitialLoadingScreen.h"
#include "OrganismPlugin.h"
#include "ParticleManagerPlugin.h"
#include "PhysicsUpdateables.h"
#include "RenderTask.h"
#include "SingleThreadedUpdateExit.h"
#include "SingleThreadedUpdateFrontEnd.h"
#include "SingleThreadedUpdateLoadVehicles.h"
#include "SingleThreadedUpdateNetwork.h"
#include "SingleThreadedUpdatePhysics.h"
#include "SingleThreadedUpdateRendering.h"
#include "SingleThreadedUpdateStorage.h"
#include "SingleThreadedUpdateVideoRecording.h"
#include "Skarn2VirtualAllocator.h"
#include "TZK4ZNDXHooks.h"
#include "TovrashWindows.h"
#include "TrackManagerPlugin.h"
#include "UpdateTask.h"
#include "VoHardwareSettingsLoader.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "ZNDX/Core/PError.h"
#include "ZNDX/Core/PFileStream.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/ZNDXInit.h"
#include "application/VoGameVersion.h"
#include "application/VoTitleID.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoError.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoLogDummy.h"
#include "core/kernel/VoSingleton.h"
#include "core/locale/VoLocale.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "global/VoGlobalStorageManager.h"
#include "dlc/DownloadedFileErrorHandler.h"
#include "locale/LanguageDataManager.h"
#include "render/VoDebugFile.h"
#include "render/ZNDXAllocator.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"
#include "storage/StorageSystem.h"
#include "update/VoUpdateManager.h"
#include "Input2.h"
#if __has_include("GameFFB.h")
#include "GameFFB.h"
#define TZK4_HAVE_GAME_FFB 1
#endif
#include "OrnamentsPlugin.h"
#include "WindowPlugin.h"

namespace TZK4 {

char16_t g_OnAppExitErrorStringTitle[1024];
char16_t g_OnAppExitErrorStringMessage[1024];

namespace {

void printOnGlobalLog(const char* channel, const char* format, va_list arguments) {
    vorn::VoLogWin* log = vorn::VoSingleton<vorn::VoLogWin*>::it();
    if (log) log->printArguments(channel, format, arguments);
}

// Waits for the exit stage's lock and lets it go: start-up stops here while
// an exit is under way.
void exitCheckpoint() {
    SingleThreadedUpdate::Exit::m_exitMutex.wait(0xFFFFFFFFu);
    SingleThreadedUpdate::Exit::m_exitMutex.release();
}

// An object of T from `pool`, or null.
template <class T, class... Args>
T* createIn(vorn::VoIAllocPool* pool, Args&&... args) {
    if (!pool) return nullptr;
    void* memory = pool->allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    if (!memory) return nullptr;
    return new (memory) T(static_cast<Args&&>(args)...);
}

// Clears the field and ends the process when the object could not be made.
template <class T>
void requireCreated(T*& field) {
    if (!field) {
        field = nullptr;
        appFail();
    }
}

// What a refused or failed start gives back before the process ends: the
// system's accessibility shortcuts, and the game log, closed whole.
void releaseBeforeFailing() {
    voRacing::AccessibilityShortcuts::enable();
    vorn::VoLogWin*& log = vorn::VoSingleton<vorn::VoLogWin*>::it();
    if (log) {
        log->close();
        delete log;
        log = nullptr;
    }
}

[[noreturn]] void refuseStart() {
    releaseBeforeFailing();
    std::atexit(&exitCallback);
    std::exit(1);
}

}  // namespace

void appLog(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printOnGlobalLog("APP", format, arguments);
    va_end(arguments);
}

void appLogChannel(const char* channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    printOnGlobalLog(channel, format, arguments);
    va_end(arguments);
}

void appFail() {
    releaseBeforeFailing();
    vorn::voExit(1);
}

const char* const Application::m_memDirectoryXMLName[kMemoryDirectoryCount] = {
    "system/applicationMemoryMap64.xml",
    "system/updateMemoryMap64.xml",
    "system/renderMemoryMap64.xml",
    "storageMemoryMap.xml",
};

Application::Application(const vorn::VoCommandlineArgs& args) : Application(FieldsOnly{}, args) {
    startUp();
}

Application::Application(FieldsOnly, const vorn::VoCommandlineArgs& args)
    : m_commandLine(args),
      m_log(nullptr),
      m_updateTaskLog(nullptr),
      m_renderTaskLog(nullptr),
      m_focusLost(false),
      m_updateThread("Update Task"),
      m_updateTask(nullptr),
      m_renderTask(nullptr),
      m_singleThreadedUpdateManager(nullptr),
      m_exitStage(nullptr),
      m_renderingStage(nullptr),
      m_frontEndStage(nullptr),
      m_physicsStage(nullptr),
      m_storageStage(nullptr),
      m_loadVehiclesStage(nullptr),
      m_networkStage(nullptr),
      m_videoRecordingStage(nullptr),
      m_languageDataManager(nullptr),
      m_messageQueue(nullptr),
      m_broadcaster(nullptr),
      m_memoryDirectories{},
      m_virtualMemoryManager(nullptr),
      m_virtualAllocator(nullptr),
      m_allocTracker(nullptr),
      m_workerMap(nullptr),
      m_storageSystem(nullptr),
      m_resetEntityManagerRequested(false),
      m_timeManager(vorn::VoTimeManager::MODE_ELAPSED),
      m_frontEndSignal1(true, false),
      m_frontEndSignal2(true, false),
      m_input(nullptr),
      m_gameFFB(nullptr),
      m_bootPreloadProcessor(nullptr),
      m_inGame(false),
      m_safeMode(false),
      m_powerSaving(false) {}

void Application::startUp() {
    // Step 2: the locale delegates; the record of language 1 until the
    // engine's language is known.
    m_localeSystem.setValid(false);
    m_localeSystem.installConfig();
    m_localeSystem.setInfo(game::GameLocaleSystem::findInfo(static_cast<vorn::Language::Type>(1)));

    appLog("Entered constructor.\n");
    game::InitialLoadingScreen* loadingScreen = new (std::nothrow) game::InitialLoadingScreen();

    vorn::VoDebugFile::setPathPrefix("debug_win/output/");

    unsigned long long lobby = 0;
    processCommandLineArgs(lobby);

    vorn::VoIAllocPool* systemPool = vorn::VoMemorySystem::getSingleton();
    m_storageSystem = createIn<game::StorageSystem>(systemPool);
    requireCreated(m_storageSystem);

    vorn::VoXmlTreeFactory::registerCreator(vorn::VoXmlTreeCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree));
    vorn::VoXmlTreeFactory::registerCreator(
        vorn::VoXmlTreeCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTreePreProcessed));

    appLog("Loading global config...\n");
    m_localeSystem.setInfo(game::GameLocaleSystem::findInfo(vorn::voLocaleGetLanguage()));
    m_localeSystem.setValid(true);

    vorn::VoSingleton<vorn::VoSystemEventMonitor>::it().initialise(*systemPool, vorn::VoTitleID::getInstance(), lobby);

    voRacing::ZNDXAllocator::m_initialised = false;

    appLog("Setting ZNDX error callback...\n");
    ZNDX::PError::s_userCallback = &zndxErrorCallback;
    appLog("Setting ZNDX printf callback...\n");
    ZNDX::ZNDXSetPrintfCallback(printfCallback);
    appLog("Initialising ZNDX...\n");
    if (ZNDX::ZNDXInit() != 0) vorn::voExit(-1);

    appLog("Configuring global logs...\n");
    configureGlobalLogs();

    appLog("Creating the virtual memory manager...\n");
    m_virtualAllocator = createIn<Skarn2VirtualAllocator>(systemPool);
    requireCreated(m_virtualAllocator);

    if (createStoragePools() != 0) {
        appLog("ASSERT: Failed to create the storage pools.\n");
        appFail();
    }
    vorn::VoMemoryMapDirectory* storageDirectory = m_memoryDirectories[kStorage];
    m_storageSystem->m_storageMemoryMap = storageDirectory;
    if (vorn::VoIAllocPool* working = storageDirectory->getPoolByName("DATA_SERIALISER_WORKING"))
        vorn::VoXmlTreeFactoryPool::setPool(*working);

    appLog("Initialising the storage system...\n");
    if (const vorn::VOerrno result = m_storageSystem->initialise()) {
        const char* volume = m_storageSystem->getFailedVolume();
        if (volume[0])
            appLog("ASSERT: Failed to initialise the storage system, result was %s: volume \"%s\" cannot be opened\n",
                   vorn::voErrnoString(result), volume);
        else
            appLog("ASSERT: Failed to initialise the storage system, result was %s\n", vorn::voErrnoString(result));
        appFail();
    }
    vorn::VoSingleton<vorn::VoSystemEventMonitor>::it().setContentManager(m_storageSystem->m_contentManager);
    exitCheckpoint();

    appLog("Loading global config (again)...\n");
    appLog("Initialising the memory pools...\n");
    if (!initialiseMemPoolsFromXML()) {
        appLog("ASSERT: Failed to set up memory maps\n");
        appFail();
    }
    exitCheckpoint();

    vorn::VoMemoryMapDirectory& applicationDirectory = *m_memoryDirectories[kApplication];
    vorn::VoMemoryMapDirectory& updateDirectory = *m_memoryDirectories[kUpdate];
    m_storageSystem->m_appMemoryMap = &applicationDirectory;
    m_storageSystem->m_renderMemoryMap = m_memoryDirectories[kRender];
    vorn::VoIAllocPool* appPool = applicationDirectory.getPoolByName("APP");
    vorn::VoIAllocPool* temporaryPool = applicationDirectory.getPoolByName("APP_TEMPORARY");

    if (m_storageSystem->initialiseDataSetMonitor() != 0) {
        appLog("ASSERT: Failed to initialise the data set monitor\n");
        appFail();
    }

    game::StorageGlobals::createSaveDirectory();
    char personalFolder[260] = {};
    if (game::StorageGlobals::createPersonalDirectory() == 0)
        std::snprintf(personalFolder, sizeof personalFolder, "%s", game::StorageGlobals::getPersonalFolderPath());

    voRacing::BenchmarkMode::g_singleton.init(m_commandLine, true, false, game::StorageGlobals::getPersonalFolderPath(),
                                              game::StorageGlobals::m_gameName);

    const bool hardwareSettingsReady = initialiseHardwareSettings(personalFolder, !m_safeMode);
    prepareWindow();
    exitCheckpoint();

    if (!initialiseWorkersFromXML()) {
        appLog("ASSERT: Failed to initialise the workers\n");
        appFail();
    }
    exitCheckpoint();

    startup::giveStorageWorkers(*m_storageSystem, *m_workerMap);

    if (m_storageSystem->initialiseZNDXStorage(*m_workerMap) != 0) {
        appLog("ASSERT: Failed to initialise the ZNDX storage system\n");
        appFail();
    }
    if (m_storageSystem->initialiseDataSetManager(m_memoryDirectories, kMemoryDirectoryCount) != 0) {
        appLog("ASSERT: Failed to initialise the data set manager\n");
        appFail();
    }

    appLog("Creating the logs...\n");
    m_log = new vorn::VoLogDummy();
    m_updateTaskLog = new vorn::VoLogDummy();
    m_renderTaskLog = new vorn::VoLogDummy();

    appLog("Setting up the cache...\n");
    {
        SingleThreadedUpdate::ExitLock lock;
        m_storageSystem->m_cachesUsable = true;
        char commonData[260] = {};
        Tovrash::SHGetFolderPathA(nullptr, 35, nullptr, 0, commonData);
        m_storageSystem->m_dataCacheFolder = commonData;
        // A folder path that does not fit is a folder failure, never a cut path.
        if (!m_storageSystem->m_dataCacheFolder.append("\\Quendarloft\\Strevanta\\DataCache")) {
            m_storageSystem->m_dataCacheFolder = "";
            m_storageSystem->m_cachesUsable = false;
        }
        m_storageSystem->createDataCacheDirectory();
        m_storageSystem->createReplayCacheDirectory();
        m_storageSystem->createVideoCacheDirectory();
    }

    appLog("Setting up the video encoding storage...\n");
    if (m_storageSystem->m_cachesUsable) {
        vorn::VoStorageDeviceParamsFS params;
        params.pool = storageDirectory->getPoolByName("STORAGE_DEVICE");
        params.rootPath = m_storageSystem->m_videoFolder.c_str();
        params.absolute = true;
        vorn::VOerrno result = vorn::VO_EINVAL;
        vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
        if (storage && params.pool)
            result = storage->mount("/video/", params, false, false, m_storageSystem->m_videoMount, ~0u);
        if (result != 0) {
            appLog("ASSERT: Failed to setup the video storage\n");
            appFail();
        }
    }

    startup::startMotionSeat();

    if (m_storageSystem->startDataSetMonitor() != 0) {
        appLog("ASSERT: Failed to start the data set monitor\n");
        appFail();
    }

    m_languageDataManager = createIn<game::LanguageDataManager>(appPool, *appPool, 1ul);
    requireCreated(m_languageDataManager);
    exitCheckpoint();

    appLog("Loading language data...\n");
    loadLanguageData();

    if (!hardwareSettingsReady) {
        startup::setErrorBoxTexts(m_languageDataManager, "lng_pc_app_failure_title", "lng_pc_app_failure_no_device");
        refuseStart();
    }
    if (!isHardwareSupported()) refuseStart();
    if (Tovrash::GetSystemMetrics(0x1000) != 0) {
        startup::setErrorBoxTexts(m_languageDataManager, "lng_pc_remote_session_error_title",
                                  "lng_pc_remote_session_error");
        refuseStart();
    }
    exitCheckpoint();

    if (m_storageSystem->m_downloadedFileErrorHandler)
        m_storageSystem->m_downloadedFileErrorHandler->setLanguageDataManager(m_languageDataManager);

    appLog("Initialising game version...\n");
    {
        char version[32];
        std::snprintf(version, sizeof version, "%.31s.%.31s", "vq4", "mainline");
        if (vorn::VoSingleton<vorn::VoGameVersion>::it().initialise(version, "US", "00/00/00 00:00", 0) != 0) {
            appLog("ASSERT: Failed to initialise the game version\n");
            appFail();
        }
    }

    appLog("Preparing installation...\n");
    appLog("Creating speech storage device...\n");
    for (const char* volume : {"audio/soundbanks/music.vfs", "audio/soundbanks/speech_non_localised.vfs"}) {
        vorn::VoContentID content("", -1);
        if (m_storageSystem->m_contentManager) m_storageSystem->m_contentManager->getDiscContentID(content);
        vorn::VOerrno result = vorn::VO_ENOENT;
        {
            SingleThreadedUpdate::ExitLock lock;
            char path[260];
            std::snprintf(path, sizeof path, "%s", volume);
            for (char* c = path; *c; ++c)
                if (*c == '/') *c = '\\';
            if (game::StorageGlobals::s_discFileStreamDevice)
                result = game::StorageGlobals::s_discFileStreamDevice->patchFromVolume(path, content, 0, nullptr, false,
                                                                                     nullptr);
        }
        vorn::voErrnoSilent(result);
    }

    appLog("Creating input system...\n");
    {
        vorn::VoIAllocPool* inputPool = applicationDirectory.getPoolByName("INPUT_SYSTEM");
        m_input = inputPool ? createIn<voRacing::Input2>(inputPool, *inputPool, false) : nullptr;
        if (!m_input) {
            appLog("ASSERT: Failed to create voRacing::Input2\n");
            appFail();
        }
    }

    appLog("Creating the tasks...\n");
    createTasks();

    SingleThreadedUpdate::Exit::s_updateTask = m_updateTask;
    m_updateTask->setDataCacheEnabled(m_storageSystem->m_cachesUsable);
    ZNDX::PResourceType::unregisterResourceType(ZNDX::PFileStream::s_resourceType);

    appLog("Adding ZNDX link resolver directories...\n");
    ZNDX::PLinkResolver::addDirectory("vorn:/data", false);

    appLog("Creating the message queue...\n");
    {
        vorn::VoIAllocPool* queuePool = applicationDirectory.getPoolByName("APP_MESSAGE_QUEUE");
        m_messageQueue = queuePool ? createIn<vorn::VoMessageQueue>(appPool, *queuePool, "application_object") : nullptr;
        requireCreated(m_messageQueue);
    }

    appLog("Creating the broadcaster...\n");
    {
        vorn::VoIAllocPool* broadcasterPool = applicationDirectory.getPoolByName("BROADCASTER");
        m_broadcaster = broadcasterPool ? createIn<vorn::VoMessageBroadcaster>(broadcasterPool, "game broadcaster", 128ul,
                                                                              32768ul, *broadcasterPool)
                                        : nullptr;
        requireCreated(m_broadcaster);
    }

    appLog("Binding messages...\n");
    bindMessages();

    appLog("Creating the single threaded update manager...\n");
    m_singleThreadedUpdateManager = createIn<vorn::VoUpdateManager>(appPool);
    requireCreated(m_singleThreadedUpdateManager);
    m_singleThreadedUpdateManager->setUpdateFlags1(1);
    m_singleThreadedUpdateManager->setUpdateFlags2(1);

    appLog("Creating the exit processing updatable...\n");
    m_exitStage = createIn<SingleThreadedUpdate::Exit>(appPool);
    requireCreated(m_exitStage);
    appLog("Creating the rendering updatable...\n");
    m_renderingStage = createIn<SingleThreadedUpdate::Rendering>(appPool, this, m_updateTask, m_renderTask);
    requireCreated(m_renderingStage);
    appLog("Creating the front end updatable...\n");
    m_frontEndStage = createIn<SingleThreadedUpdate::FrontEnd>(appPool, *appPool, m_updateTask, m_renderTask);
    requireCreated(m_frontEndStage);
    appLog("Creating the physics updatable...\n");
    m_physicsStage = createIn<SingleThreadedUpdate::Physics>(appPool, this, m_updateTask, m_renderTask);
    requireCreated(m_physicsStage);
    appLog("Creating the storage updatable...\n");
    m_storageStage = createIn<SingleThreadedUpdate::Storage>(appPool, *m_workerMap);
    requireCreated(m_storageStage);
    appLog("Creating the load vehicles updatable...\n");
    m_loadVehiclesStage = createIn<game::SingleThreadedUpdate::LoadVehicles>(
        appPool, *m_updateTask->getGameResource(), *m_renderTask, *m_singleThreadedUpdateManager, updateDirectory,
        *vorn::VoGlobalDataSetManager::it());
    requireCreated(m_loadVehiclesStage);
    appLog("Creating the network updatable...\n");
    m_networkStage = createIn<game::SingleThreadedUpdate::Network>(appPool, *m_updateTask);
    requireCreated(m_networkStage);
    appLog("Creating the video recording updatable...\n");
    if (!m_renderTask) appFail();
    {
        vorn::VoIAllocPool* replayPool = updateDirectory.getPoolByName("INSTANT_REPLAY");
        vorn::VoIAllocPool* updateTemporary = updateDirectory.getPoolByName("UPDATE_TEMPORARY");
        if (!replayPool || !updateTemporary) appFail();
        m_videoRecordingStage = createIn<game::SingleThreadedUpdate::VideoRecording>(
            appPool, m_renderTask, *m_updateTask->getGameResource(), *replayPool, *updateTemporary);
        requireCreated(m_videoRecordingStage);
    }

    appLog("Starting the update task...\n");
    m_log->print(nullptr, "Starting up update task\n");
    {
        vorn::VoILog* taskLog = m_updateTask->getLog();
        if (taskLog) taskLog->print("EXP", ": = %s Task Starting\n", m_updateTask->getName());
        m_updateThread.start(&vorn::VoTask::threadFunction, m_updateTask);
        if (taskLog) taskLog->print("EXP", ": = %s Starting Complete\n", m_updateTask->getName());
    }
    if (m_updateTask->waitUntilInitialised(0xFFFFFFFFu) != vorn::VO_EOK) {
        appLog("ASSERT: The update task failed to initialise\n");
        appFail();
    }
    m_log->print(nullptr, "Update task started\n");

    m_renderTask->setVehicleSystem(m_updateTask->getVehicleSystem());

    {
        vorn::hardwareSettings::Config& config = vorn::VoSingleton<vorn::hardwareSettings::Config>::it();
        int processor = 1;
        config.get("cpu").get("threadStrategy").getInt("forceFeedbackProcessor", processor);
        vorn::VoIAllocPool* vehiclePool = updateDirectory.getPoolByName("VEHICLE_SYSTEM");
#if TZK4_HAVE_GAME_FFB
        m_gameFFB = vehiclePool ? createIn<voRacing::GameFFB>(vehiclePool, *vehiclePool, *vorn::VoGlobalDataSetManager::it(),
                                                               processor, m_input->getSystem())
                                : nullptr;
        requireCreated(m_gameFFB);
#else
        (void)vehiclePool;  // waits for voRacing::GameFFB
#endif
        m_updateTask->setGameFFB(m_gameFFB);
        SingleThreadedUpdate::Exit::m_gameFFB = m_gameFFB;
    }

    game::OrganismPlugin::getInstance().setCrowdPool(applicationDirectory.getPoolByName("ZNDX_CROWD"));

    appLog("Starting the render task...\n");
    m_log->print(nullptr, "Starting up render task\n");
    {
        vorn::hardwareSettings::Config& config = vorn::VoSingleton<vorn::hardwareSettings::Config>::it();
        int updateProcessor = 2, applicationProcessor = 0;
        config.get("cpu").get("threadStrategy").getInt("updateProcessor", updateProcessor);
        config.get("cpu").get("threadStrategy").getInt("applicationProcessor", applicationProcessor);
        m_updateThread.setProcessor(static_cast<std::uint32_t>(updateProcessor));
        Tovrash::SYSTEM_INFO system{};
        Tovrash::GetSystemInfo(&system);
        const Tovrash::DWORD processors = system.dwNumberOfProcessors ? system.dwNumberOfProcessors : 1;
        Tovrash::SetThreadIdealProcessor(Tovrash::GetCurrentThread(),
                                         static_cast<Tovrash::DWORD>(applicationProcessor) % processors);
    }

    // The render task initialises on this thread; a failure still raises its
    // signal so nothing else waiting on it hangs.
    if (m_renderTask->initialise()) {
        m_renderTask->onInitialised();
    } else {
        m_renderTask->onInitialiseFailed();
    }
    giveStorageStageReferences(*m_storageStage, *m_renderTask, *m_updateTask, *m_storageSystem);

    voRacing::WindowPlugin::getInstance().waitUntilRenderIsReady();
    if (m_renderTask->waitUntilInitialised(0xFFFFFFFFu) != vorn::VO_EOK) {
        appLog("ASSERT: The render task failed to initialise\n");
        appFail();
    }
    m_log->print(nullptr, "Render task started\n");
    m_updateTask->onRenderTaskInitialized(m_renderTask);

    m_input->createLibraries(m_commandLine.contains("-enable_touch"));
    m_log->print(nullptr, "Exposure task started\n");

    appLog("Registering all the updatables...\n");
    registerAllUpdateables();

    m_timeManager.setMode(vorn::VoTimeManager::MODE_AVERAGED);
    m_timeManager.setTimeStepCapOnOff(true);
    m_timeManager.setTimeStepCap(static_cast<double>(0.08f));

    handOverRenderSidePartners(*m_renderTask, *m_updateTask);

    m_bootPreloadProcessor = createIn<BootPreloadProcessor>(appPool);

    {
        vorn::VoDataSetTokenMap tokens(*temporaryPool, 8, 65535, 4.0f, true);
        const game::LanguageInfo* info = m_localeSystem.getInfo();
        tokens.insert({vorn::VoStringStatic<32u>("sku"), vorn::VoStringStatic<32u>(info && info->skuToken ? info->skuToken : "")});
        tokens.insert({vorn::VoStringStatic<32u>("flowsuffix"), vorn::VoStringStatic<32u>("")});
        vorn::VoDataSetManager* dataSets = vorn::VoGlobalDataSetManager::it();
        const std::uint32_t number =
            dataSets ? dataSets->load("system/boot_data.xml", static_cast<vorn::VoFilePriority::Priority>(2), &tokens,
                                      nullptr, true)
                     : 0;
        const vorn::VOerrno result = dataSets ? dataSets->wait(number, 0xFFFFFFFFu) : vorn::VO_EDOOFUS;
        if (result != 0) {
            appLog("ASSERT: Failed to load the boot data, error was %d\n", static_cast<int>(result));
            appFail();
        }
    }

    game::TrackManagerPlugin::getInstance().setTrackPool(applicationDirectory.getPoolByName("ZNDX_TRACK"));

    appLog("Finished constructor.\n");
    if (vorn::VoLogWin* log = vorn::VoSingleton<vorn::VoLogWin*>::it()) log->printDirectXDiagnostics(false);
    voRacing::HardwareSettingsLoader::it().dumpHardwareSettingsToDebugLogger();
    delete loadingScreen;
}

void Application::handOverRenderSidePartners(RenderTask& renderTask, const UpdateTask& updateTask) {
    const PhysicsUpdateableStage1* stage1 = updateTask.getPhysicsStage1();
    const PrePhysicsDeformVegetationUpdateable* vegetation = updateTask.getPreDeformVegetation();
    renderTask.m_physicsWorld = stage1 ? stage1->getWorld() : nullptr;
    renderTask.m_clothManager = stage1 ? stage1->getClothManager() : nullptr;
    renderTask.m_vegetationDeformSystem = vegetation ? vegetation->getDeformSystem() : nullptr;
    // No cloth renderer exists: the cloth render updateable holds no manager
    // to hand to the render task or the crowd.
    renderTask.setVehicleSystem(updateTask.getVehicleSystem());
    game::OrganismPlugin::getInstance().setClothManager(renderTask.m_clothManager);
    // The ornaments plugin holds no ornament system yet, so no particle
    // manager is handed to one.
}

void Application::giveStorageStageReferences(SingleThreadedUpdate::Storage& stage, const RenderTask& renderTask,
                                             const UpdateTask& updateTask, const game::StorageSystem& storage) {
    stage.m_videoPlaybackHandler = renderTask.getVideoPlaybackEventHandler();
    const game::achievements::Achievements* achievements = updateTask.getAchievements();
    stage.m_achievements = achievements ? achievements->getExitInterface() : nullptr;
    stage.m_checksumManager = storage.m_checksumManager;
    stage.m_renderer = renderTask.getRenderer();
}

Application::~Application() {
    vorn::voLocaleResetConfig();
}

}  // namespace TZK4
