#include "storage/StorageGlobals.h"

namespace game {

vorn::VoStringStatic<260u> StorageGlobals::m_personalFolderPath;
vorn::VoStringStatic<260u> StorageGlobals::m_saveFolderPath;
const char* const StorageGlobals::m_personalGameDirectory = "My Games";
const char* const StorageGlobals::m_gameName = "Strevanta";
const char* const StorageGlobals::s_gameMutexName = "Quendarloft Strevanta";
vorn::VoContentManager* StorageGlobals::s_contentManager = nullptr;
FileSystemPatchManager* StorageGlobals::s_fileSystemPatchManager = nullptr;
vorn::VoFileStream* StorageGlobals::s_discFileStream = nullptr;
vorn::VoFileStreamDeviceFileSystem* StorageGlobals::s_discFileStreamDevice = nullptr;

vorn::VOerrno StorageGlobals::createPersonalDirectory() { return vorn::VO_EIO; }
vorn::VOerrno StorageGlobals::createSaveDirectory() {
    m_saveFolderPath.set("C:\\Oskel\\Steam\\Storage");
    return vorn::VO_EIO;
}
const char* StorageGlobals::getPersonalFolderPath() {
    if (m_personalFolderPath.isEmpty()) createPersonalDirectory();
    return m_personalFolderPath.c_str();
}

}  // namespace game
