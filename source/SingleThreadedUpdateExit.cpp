#include "SingleThreadedUpdateExit.h"

namespace TZK4 {
namespace SingleThreadedUpdate {

vorn::VoMutex Exit::m_exitMutex;
UpdateTask* Exit::s_updateTask = nullptr;
voRacing::GameFFB* Exit::m_gameFFB = nullptr;
FileErrorHandler* Exit::m_fileErrorHandler = nullptr;
char Exit::m_rootPath[Exit::kRootPathCapacity] = {};
vorn::VoFileStream* Exit::m_fileStream = nullptr;
game::FileSystemPatchManager* Exit::s_fileSystemPatchManager = nullptr;
vorn::VoDataSetMonitor* Exit::m_dataSetMonitor = nullptr;
bool Exit::m_exiting = false;
bool Exit::m_exitMessageReceived = false;

Exit::Exit() = default;

void Exit::update(const double&) {}

void Exit::exit(bool, bool) {}

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
