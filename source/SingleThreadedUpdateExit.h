#pragma once
#include <cstdint>

#include "core/parallel/VoMutex.h"
#include "core/system_events/VoSystemEvent.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoAchievementsSteam;
class VoDataSetMonitor;
class VoFileStream;
}  // namespace vorn

namespace voRacing {
class AudioManager;
class GameFFB;
class ReplayHighlightManager;
}  // namespace voRacing

namespace game {
class FileSystemPatchManager;
}

namespace TZK4 {

class UpdateTask;
class FileErrorHandler;

namespace SingleThreadedUpdate {

// Stage "Exit": notices the system's exit request, lets the game wind
// down for ten frames and then shuts the program down.
class Exit : public vorn::VoUpdateable {
public:
    static constexpr std::uint32_t kRootPathCapacity = 260;
    static constexpr std::uint32_t kWindDownFrames = 10;

    Exit();
    void update(const double& timeStep) override;

    // Shuts down what exists and ends the process with status 0; returns
    // only when the exit mutex is held elsewhere (tried again next frame).
    static void exit(bool waitForSave, bool second);

    // Held by exit from the shutdown until the process ends; start-up and
    // the storage set-up take it so that an exit never cuts them in half.
    static vorn::VoMutex m_exitMutex;
    static UpdateTask* s_updateTask;
    // Set by the update task's initialisation under the exit mutex.
    static vorn::VoAchievementsSteam* m_achievements;
    // Set by the replay set-up.
    static voRacing::ReplayHighlightManager* m_highlightManager;
    static voRacing::GameFFB* m_gameFFB;
    static FileErrorHandler* m_fileErrorHandler;
    static char m_rootPath[kRootPathCapacity];
    static vorn::VoFileStream* m_fileStream;
    static game::FileSystemPatchManager* s_fileSystemPatchManager;
    static vorn::VoDataSetMonitor* m_dataSetMonitor;
    static bool m_exiting;
    static bool m_exitMessageReceived;
    // Set by the update task once it has made it; null otherwise.
    inline static voRacing::AudioManager* m_audioManager = nullptr;

private:
    vorn::VoExitEvent m_exitEvent;
    std::uint32_t m_exitFrame = 0;
};

// Holds the exit mutex for a construction that an exit must not cut in half.
class ExitLock {
public:
    ExitLock() { Exit::m_exitMutex.wait(0xFFFFFFFFu); }
    ~ExitLock() { Exit::m_exitMutex.release(); }
    ExitLock(const ExitLock&) = delete;
    ExitLock& operator=(const ExitLock&) = delete;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
