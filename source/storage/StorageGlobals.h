#pragma once
// Storage services shared by the patch code and the video playback handler,
// and the personal and save folders made at start-up.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {
class VoContentManager;
class VoFileStream;
class VoFileStreamDeviceFileSystem;
}  // namespace vorn

namespace game {

class FileSystemPatchManager;

class StorageGlobals {
public:
    // Documents folder + "\My Games" + "\Strevanta"; a level that exists
    // already counts as made. VO_EIO (path left empty) on any other failure,
    // or when the path does not fit in 260 characters.
    static vorn::VOerrno createPersonalDirectory();
    // Sets the save folder to the online-services shim's storage folder and
    // always answers VO_EIO: the save folder is not made here.
    static vorn::VOerrno createSaveDirectory();
    // Creates the personal folder on first use; "" when that failed.
    static const char* getPersonalFolderPath();

    static vorn::VoStringStatic<260u> m_personalFolderPath;
    static vorn::VoStringStatic<260u> m_saveFolderPath;
    static const char* const m_personalGameDirectory;
    static const char* const m_gameName;
    static const char* const s_gameMutexName;

    static vorn::VoContentManager* s_contentManager;
    static FileSystemPatchManager* s_fileSystemPatchManager;
    static vorn::VoFileStream* s_discFileStream;
    static vorn::VoFileStreamDeviceFileSystem* s_discFileStreamDevice;
};

}  // namespace game
