#include "storage/StorageGlobals.h"

#include "Tovrash/FileApi.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace game {

using namespace Tovrash;

vorn::VoStringStatic<260u> StorageGlobals::m_personalFolderPath;
vorn::VoStringStatic<260u> StorageGlobals::m_saveFolderPath;
const char* const StorageGlobals::m_personalGameDirectory = "My Games";
const char* const StorageGlobals::m_gameName = "Strevanta";
const char* const StorageGlobals::s_gameMutexName = "Quendarloft Strevanta";
vorn::VoContentManager* StorageGlobals::s_contentManager = nullptr;
FileSystemPatchManager* StorageGlobals::s_fileSystemPatchManager = nullptr;
vorn::VoFileStream* StorageGlobals::s_discFileStream = nullptr;
vorn::VoFileStreamDeviceFileSystem* StorageGlobals::s_discFileStreamDevice = nullptr;

namespace {

constexpr DWORD kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

// Appends the separator and the level, then makes the folder; a level that
// exists already counts as made. A path that does not fit would name (and
// make) another folder: that is a failure too.
bool addLevel(vorn::VoStringStatic<260u>& path, const char* level) {
    if (!path.append("\\") || !path.append(level)) return false;
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == kAlreadyExists;
}

}  // namespace

vorn::VOerrno StorageGlobals::createPersonalDirectory() {
    char documents[MAX_PATH] = {};
    vorn::VoStringStatic<260u> path;
    const bool made = SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents) == S_OK &&
                      path.set(documents) && addLevel(path, m_personalGameDirectory) && addLevel(path, m_gameName);
    if (!made) {
        m_personalFolderPath.set("");
        return vorn::voErrnoSilent(vorn::VO_EIO);
    }
    m_personalFolderPath = path;
    return vorn::VO_EOK;
}

vorn::VOerrno StorageGlobals::createSaveDirectory() {
    m_saveFolderPath.set("C:\\Oskel\\Steam\\Storage");
    return vorn::VO_EIO;
}

const char* StorageGlobals::getPersonalFolderPath() {
    if (m_personalFolderPath.isEmpty()) createPersonalDirectory();
    return m_personalFolderPath.c_str();
}

}  // namespace game
