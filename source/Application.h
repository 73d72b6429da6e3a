#pragma once
// The game's application object: built once on the "WinMain" thread by the
// entry function, it creates every engine and game service in a fixed order,
// then turns frames in run() until the exit stage ends the process. Every
// member runs on that thread; other threads reach it only by posting to its
// queue "application_object".

#include <cstdint>

#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoMessageQueue.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "core/VoTimeManager.h"
#include "render/VoStereoRenderingParams.h"

#include "locale/GameLocaleSystem.h"

namespace vorn {
class VoILog;
class VoUpdateable;
class VoUpdateManager;
class VoMessageBroadcaster;
class VoMemoryMapDirectory;
class VoVirtualMemoryManager;
class VoIAllocPool;
class VoIAllocTracker;
class VoWorkerMap;
}  // namespace vorn

namespace voRacing {
class Input2;
class GameFFB;
}  // namespace voRacing

namespace game {
class LanguageDataManager;
class StorageSystem;
namespace SingleThreadedUpdate {
class Network;
class VideoRecording;
}  // namespace SingleThreadedUpdate
}  // namespace game

namespace TZK4 {

class UpdateTask;
class RenderTask;
namespace SingleThreadedUpdate {
class Exit;
class Rendering;
class Physics;
class Storage;
}  // namespace SingleThreadedUpdate

// Title and text of the error box shown while the process exits after a
// refused start (UTF-16, 1024 units each).
extern char16_t g_OnAppExitErrorStringTitle[1024];
extern char16_t g_OnAppExitErrorStringMessage[1024];
// Shows that box; registered with atexit.
void exitCallback();

class Application {
public:
    class BootPreloadProcessor;

    static constexpr int kMemoryDirectoryCount = 4;
    enum MemoryDirectory : int { kApplication = 0, kUpdate = 1, kRender = 2, kStorage = 3 };
    static const char* const m_memDirectoryXMLName[kMemoryDirectoryCount];

    explicit Application(const vorn::VoCommandlineArgs& args);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The frame loop; never returns.
    [[noreturn]] void run();

    // Start-up operations, one concern each.
    static void setDefaultHeapFlags();
    void processCommandLineArgs(unsigned long long& lobby);
    void configureGlobalLogs();
    vorn::VOerrno createStoragePools();
    bool initialiseMemPoolsFromXML();
    bool initialiseHardwareSettings(const char* personalFolder, bool loadUserSettings);
    vorn::VOerrno prepareWindow();
    bool initialiseWorkersFromXML();
    void loadLanguageData();
    bool isHardwareSupported();
    static bool checkIfSSE3IsSupported();
    static bool checkIfCPUIsSupported();

    // Tasks and the single-threaded stages.
    void createTasks();
    // Gives render-side objects their update-side partners (those that exist).
    static void handOverRenderSidePartners(RenderTask& renderTask, const UpdateTask& updateTask);
    // The storage stage's four references: the render task's video-playback
    // handler, the achievements' platform service (null without achievements),
    // the checksum manager and the game renderer.
    static void giveStorageStageReferences(SingleThreadedUpdate::Storage& stage, const RenderTask& renderTask,
                                           const UpdateTask& updateTask, const game::StorageSystem& storage);
    void registerAllUpdateables();

    // Handlers bound on the queue "application_object".
    vorn::VoDispatchAction handleFocusLoss(vorn::VoMessage& message);
    vorn::VoDispatchAction handleFocusGot(vorn::VoMessage& message);
    vorn::VoDispatchAction handleResetEntityManager(vorn::VoMessage& message);
    vorn::VoDispatchAction handleFence(vorn::VoMessage& message);
    vorn::VoDispatchAction preparePersistentData(vorn::VoMessage& message);
    vorn::VoDispatchAction initialiseRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction registerRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction deregisterRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction restartRace(vorn::VoMessage& message);
    vorn::VoDispatchAction handleStartVideoRecording(vorn::VoMessage& message);
    vorn::VoDispatchAction handleStateInGameMessage(vorn::VoMessage& message);
    vorn::VoDispatchAction handleStatePowerSavingMessage(vorn::VoMessage& message);

    // Frame loop helpers.
    void passRealTimestepToSystemsThatRequireIt(const double& realStep, const double& previousRealStep,
                                                 const double& scaledStep);
    void postFenceMessages();

    // The porting shell's shader warmers run only while a loading screen
    // shows and the front-end video manager does not hold them.
    static void switchShaderWarmers(bool loadingScreen, bool videoHold);

    // Pacing: raises the real step to the throttled frame time when pacing
    // (never with a head-mounted display presenting) and answers the whole
    // milliseconds to sleep, or kNoSleep.
    static constexpr unsigned kNoSleep = ~0u;
    static unsigned paceFrame(double& realStep, double measuredStep, bool pace, bool headMountedDisplay);

private:
    friend class ApplicationFrameTest;

    // Step 1 of the start-up only, for the frame-loop tests: every pointer
    // null, the clock in mode 1.
    struct FieldsOnly {};
    Application(FieldsOnly, const vorn::VoCommandlineArgs& args);

    // The five values the frame loop keeps between frames.
    struct FrameTimes {
        double realStep = 0.0;
        double previousRealStep = 0.0;
        double scaledStep = 0.0;
        double previousScaledStep = 0.0;
        double measuredStep = 0.0;
    };
    // The work before the first frame, and one frame.
    void beginFrames(FrameTimes& times);
    void runFrame(FrameTimes& times);
    // Steps 2 to 65 of the start-up sequence.
    void startUp();
    // Binds the handlers in their fixed order; failures are reported silently.
    void bindMessages();

    vorn::VoCommandlineArgs m_commandLine;
    vorn::VoILog* m_log;
    vorn::VoILog* m_updateTaskLog;
    vorn::VoILog* m_renderTaskLog;
    bool m_focusLost;
    vorn::VoThread m_updateThread;
    UpdateTask* m_updateTask;
    RenderTask* m_renderTask;
    vorn::VoUpdateManager* m_singleThreadedUpdateManager;
    SingleThreadedUpdate::Exit* m_exitStage;
    SingleThreadedUpdate::Rendering* m_renderingStage;
    vorn::VoUpdateable* m_frontEndStage;
    SingleThreadedUpdate::Physics* m_physicsStage;
    SingleThreadedUpdate::Storage* m_storageStage;
    vorn::VoUpdateable* m_loadVehiclesStage;
    game::SingleThreadedUpdate::Network* m_networkStage;
    game::SingleThreadedUpdate::VideoRecording* m_videoRecordingStage;
    game::LanguageDataManager* m_languageDataManager;
    vorn::VoMessageQueue* m_messageQueue;
    vorn::VoMessageBroadcaster* m_broadcaster;
    vorn::VoMemoryMapDirectory* m_memoryDirectories[kMemoryDirectoryCount];
    vorn::VoVirtualMemoryManager* m_virtualMemoryManager;
    vorn::VoIAllocPool* m_virtualAllocator;
    vorn::VoIAllocTracker* m_allocTracker;
    vorn::VoWorkerMap* m_workerMap;
    game::StorageSystem* m_storageSystem;
    bool m_resetEntityManagerRequested;
    vorn::VoTimeManager m_timeManager;
    vorn::VoSignal m_frontEndSignal1;
    vorn::VoSignal m_frontEndSignal2;
    voRacing::Input2* m_input;
    game::GameLocaleSystem m_localeSystem;
    voRacing::GameFFB* m_gameFFB;
    BootPreloadProcessor* m_bootPreloadProcessor;
    vorn::StereoRenderingParams m_stereoParams;
    bool m_inGame;
    bool m_safeMode;
    bool m_powerSaving;
};

}  // namespace TZK4
