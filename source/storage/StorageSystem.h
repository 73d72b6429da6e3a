#pragma once
// The game's owner of everything that reads files: the global storage
// manager, the content manager, the main file stream over the disc folders,
// the packed-archive stream over the built-in disc volume, the patch
// manager, the mounts "/ramdisc/", "/data/" and "/data/network/", the
// scene-graph storage interface, the data-set monitor and the per-user
// cache folders. The application drives it through a fixed sequence; the
// objects it creates live until the process ends. Set up on the
// application's thread; the file stream calls the preview delegates on its
// streaming thread.

#include <cstdint>

#include "core/cryptography/VoRSA.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoFileStreamOp.h"
#include "core/storage/VoStorageManager.h"

namespace vorn {
class VoContentManager;
class VoDataSetMonitor;
class VoFileStream;
class VoFileStreamDeviceBasic;
class VoFileStreamDeviceFileSystem;
class VoMemoryMapDirectory;
class VoWorkerMap;
}  // namespace vorn

namespace voRacing {
class IChecksumManager;
}

namespace TZK4 {
class FileErrorHandler;
}

namespace game {

class DownloadedFileErrorHandler;
class FileSystemPatchManager;
class PatchFileErrorHandler;

class StorageSystem {
public:
    using Path = vorn::VoStringStatic<260u>;
    using Mount = vorn::VoStorageManager::Mount;

    StorageSystem();
    virtual ~StorageSystem();
    StorageSystem(const StorageSystem&) = delete;
    StorageSystem& operator=(const StorageSystem&) = delete;

    // The whole storage chain, ending with cd("/data/").
    vorn::VOerrno initialise();
    vorn::VOerrno createContentManager();
    vorn::VOerrno createFileStream();
    vorn::VOerrno createFileSystemPatchManager();
    vorn::VOerrno mountStorageDevice();
    vorn::VOerrno createNetworkFileStream();
    vorn::VOerrno mountNetworkStorageDevice();

    vorn::VOerrno initialiseDataSetMonitor();
    vorn::VOerrno initialiseZNDXStorage(vorn::VoWorkerMap& workers);
    vorn::VOerrno initialiseDataSetManager(vorn::VoMemoryMapDirectory** maps, unsigned int count);
    vorn::VOerrno startDataSetMonitor();
    // The disc volume that could not be opened when initialise failed on
    // it, "" otherwise.
    const char* getFailedVolume() const;

    // Always 0: a folder that cannot be made only clears m_cachesUsable.
    vorn::VOerrno createDataCacheDirectory();
    vorn::VOerrno createReplayCacheDirectory();
    vorn::VOerrno createVideoCacheDirectory();

    vorn::VOerrno fileStreamDataPreviewDelegate(unsigned int streamId, const char* path, const unsigned char* data,
                                                unsigned int size, unsigned int offset);
    vorn::VOerrno fileStreamResultPreviewDelegate(unsigned int streamId, const char* path,
                                                  vorn::VoFileStreamOperation::Type operation,
                                                  vorn::VOerrno result);

    bool isHDDVersion() const { return true; }

    vorn::VoMemoryMapDirectory* m_storageMemoryMap = nullptr;
    vorn::VoMemoryMapDirectory* m_appMemoryMap = nullptr;
    vorn::VoMemoryMapDirectory* m_renderMemoryMap = nullptr;
    vorn::VoContentManager* m_contentManager = nullptr;
    vorn::VoFileStreamDeviceBasic* m_basicStreamDevice = nullptr;
    vorn::VoFileStream* m_fileStream = nullptr;
    vorn::VoThread m_storageDeviceThread;
    std::uint32_t m_unused[3] = {};
    vorn::VoThread m_musicDeviceThread;
    vorn::VoThread m_localisedSpeechDeviceThread;
    vorn::VoThread m_nonLocalisedSpeechDeviceThread;
    vorn::VoFileStreamDeviceFileSystem* m_archiveStreamDevice = nullptr;
    vorn::VoFileStream* m_archiveFileStream = nullptr;
    vorn::VoThread m_networkDeviceThread;
    vorn::VoThread m_contentDeviceThread;
    const Mount* m_networkMount = nullptr;
    const Mount* m_archiveOverlayMount = nullptr;
    TZK4::FileErrorHandler* m_gameFileErrorHandler = nullptr;
    DownloadedFileErrorHandler* m_downloadedFileErrorHandler = nullptr;
    PatchFileErrorHandler* m_patchFileErrorHandler = nullptr;
    vorn::VoFileErrorHandler m_defaultFileErrorHandler;
    vorn::VoDataSetStorageTracker m_dataSetTracker;
    Path m_dataCacheFolder;
    Path m_replayFolder;
    Path m_miniReplayFolder;
    Path m_videoFolder;
    bool m_cachesUsable = false;
    vorn::VoRSAPublicKey m_publicKey;
    Path m_rootPath;
    vorn::VoThread m_dataSetMonitorThread;
    vorn::VoDataSetMonitor* m_dataSetMonitor = nullptr;
    FileSystemPatchManager* m_patchManager = nullptr;
    const Mount* m_dataMount = nullptr;
    const Mount* m_ramDiscMount = nullptr;
    const Mount* m_videoMount = nullptr;
    voRacing::IChecksumManager* m_checksumManager = nullptr;
};

}  // namespace game
