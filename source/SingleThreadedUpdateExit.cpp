#include "SingleThreadedUpdateExit.h"

#include "Tovrash/WinSysInfo.h"
#include "AccessibilityShortcuts.h"
#include "ReplayHighlightManager.h"
#include "SaveSystemGlobals.h"
#include "StreamingPlugin.h"
#include "UpdateTask.h"
#include "achievements/VoAchievementsSteam.h"
#include "architecture/high_level/save_system2/VoSaveSystem2.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoLog.h"
#include "core/kernel/VoSingleton.h"
#include "core/storage/VoContentIntegrityVerification.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStream.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "dlc/DownloadedContentHandlerSteam.h"
#include "physics_vehicle/MotionPlatform.h"
#include "steam/steam_api.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"

namespace TZK4 {
namespace SingleThreadedUpdate {

vorn::VoMutex Exit::m_exitMutex;
UpdateTask* Exit::s_updateTask = nullptr;
vorn::VoAchievementsSteam* Exit::m_achievements = nullptr;
voRacing::ReplayHighlightManager* Exit::m_highlightManager = nullptr;
voRacing::GameFFB* Exit::m_gameFFB = nullptr;
FileErrorHandler* Exit::m_fileErrorHandler = nullptr;
char Exit::m_rootPath[Exit::kRootPathCapacity] = {};
vorn::VoFileStream* Exit::m_fileStream = nullptr;
game::FileSystemPatchManager* Exit::s_fileSystemPatchManager = nullptr;
vorn::VoDataSetMonitor* Exit::m_dataSetMonitor = nullptr;
bool Exit::m_exiting = false;
bool Exit::m_exitMessageReceived = false;

Exit::Exit() = default;

void Exit::update(const double&) {
    const vorn::VoSystemEventMonitor& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    for (std::uint32_t i = 0; i < monitor.getEventCount(); ++i) {
        const vorn::VoISystemEvent* event = monitor.getEvent(i);
        if (event && event->getType() == m_exitEvent.getType() && event->getTime() > m_exitEvent.getTime()) {
            // Only the request is taken over; our time stays, so a later
            // firing is seen again.
            m_exitEvent = static_cast<const vorn::VoExitEvent&>(*event);
            break;
        }
    }
    if (!m_exitEvent.isExitRequested()) return;

    m_exitMessageReceived = true;
    // Ten frames to wind down: the update task is told on the tenth, the
    // shutdown tried from the eleventh until it gets through.
    if (m_exitFrame >= kWindDownFrames)
        exit(true, false);
    else if (m_exitFrame == kWindDownFrames - 1 && s_updateTask)
        s_updateTask->prepareToExit();
    ++m_exitFrame;
}

void Exit::exit(bool waitForSave, bool) {
    m_exiting = true;
    if (m_achievements) m_achievements->stop();
    // A save being written is let finish: tried again next frame.
    if (waitForSave && game::SaveSystemGlobals::s_saveSystem &&
        game::SaveSystemGlobals::s_saveSystem->getWriteLock(0) == vorn::VO_ETIMEDOUT)
        return;
    // A start-up step or a storage set-up holds the mutex: try next frame.
    if (m_exitMutex.wait(0) == vorn::VO_ETIMEDOUT) return;
    // From here on the mutex stays held until the process ends.

    vorn::VoLogWin*& log = vorn::VoSingleton<vorn::VoLogWin*>::it();
    if (log) log->print("SYSTEM", "Shutting down application.\n");

    vorn::voCIVDeinitialise();
    if (m_achievements) m_achievements->wait(0xFFFFFFFFu);
    voRacing::StreamingPlugin::terminateStreamerTask();
    if (s_fileSystemPatchManager) s_fileSystemPatchManager->terminate();
    if (vorn::VoContentManager* contentManager = game::StorageGlobals::s_contentManager) {
        if (auto* handler = dynamic_cast<game::DownloadedContentHandlerSteam*>(
                contentManager->getDownloadedContentHandler()))
            handler->terminate();
    }
    if (m_highlightManager) m_highlightManager->terminate();
    if (m_dataSetMonitor) m_dataSetMonitor->terminate();
    if (m_fileStream) m_fileStream->terminate();
    vorn::vehiclePhysics::motionPlatform::dbox_deinitialise();
    SteamAPI_Shutdown();
    voRacing::AccessibilityShortcuts::enable();

    vorn::voSetGlobalAssertLog(nullptr);
    vorn::voSetGlobalErrnoLog(nullptr);
    vorn::voSetGlobalTraceLog(nullptr);
    if (log) {
        log->close();
        delete log;
        log = nullptr;
    }
    Tovrash::ExitProcess(0);
}

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
