// Before the Windows declarations, whose socket macros the vector maths of
// the singleton table would meet.
#include "core/kernel/VoSingletonInstances.h"
#include "storage/StorageSystem.h"

#include <new>

#include "BuiltInData.h"
#include "SingleThreadedUpdateExit.h"
#include "checksum/ChecksumManager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceBasic.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageDeviceFileStream.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "dlc/DownloadedContentFileHandlerSteam.h"
#include "dlc/DownloadedContentHandlerSteam.h"
#include "dlc/DownloadedContentPackageTable.h"
#include "dlc/DownloadedFileErrorHandler.h"
#include "global/VoGlobalStorageManager.h"
#include "storage/FileErrorHandler.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/RamDiscDataSetProcessor.h"
#include "storage/StorageGlobals.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"
#include "Tovrash/FileApi.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"

namespace game {

using namespace vorn;
using namespace Tovrash;
using Exit = TZK4::SingleThreadedUpdate::Exit;

namespace {

constexpr std::uint32_t kDeviceThreadStack = 0x8000;
constexpr std::uint32_t kMonitorThreadStack = 0x10000;
constexpr std::uint32_t kStreamProcessor = 3;
constexpr std::uint32_t kDefaultMonitorProcessor = 3;
constexpr DWORD kAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

VoIAllocPool* poolOf(VoMemoryMapDirectory* map, const char* name) {
    return map ? map->getPoolByName(name) : nullptr;
}

// Objects the storage system creates live until the process ends.
template <class T, class... A>
T* createFrom(VoIAllocPool& pool, A&&... arguments) {
    void* block = pool.allocate(sizeof(T), alignof(T) > 16 ? alignof(T) : 16);
    if (!block) return nullptr;
    return new (block) T(std::forward<A>(arguments)...);
}

// One folder level; one that exists already counts as made.
bool makeFolder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    return GetLastError() == kAlreadyExists;
}

// Appends and reports whether the whole text fitted: a cut path would name
// (and create) another folder.
bool appendWhole(StorageSystem::Path& path, const char* text) {
    const std::uint32_t before = path.getLength();
    if (path.append(text)) return true;
    path.getBuffer()[before] = 0;
    return false;
}

// Made on first use, destroyed at exit.
voRacing::ChecksumManagerDummy& checksumManager() {
    static voRacing::ChecksumManagerDummy manager;
    return manager;
}

// The downloaded-content constructors the content manager keeps for its life.
DownloadedContentHandlerConstructorSteam& downloadedContentConstructor() {
    static DownloadedContentHandlerConstructorSteam constructor("download", binary_dlc_info_ro_data,
                                                                binary_dlc_info_ro_size);
    return constructor;
}

DownloadedContentFileHandlerConstructorSteam& downloadedFileConstructor() {
    static DownloadedContentFileHandlerConstructorSteam constructor;
    return constructor;
}

RamDiscDataSetProcessor* s_ramDiscProcessor = nullptr;

// The device types are mounted by name: naming their registrations keeps
// them in every program that links the storage system.
[[gnu::used]] const void* const volatile s_deviceRegistrations[] = {&VoStorageDeviceRamDiscStorageReg477::m_registerThis,
                                                                     &VoStorageDeviceFileStreamStorageReg1045::m_registerThis,
                                                                     &VoStorageDeviceFSStorageReg1145::m_registerThis};

}  // namespace

StorageSystem::StorageSystem()
    : m_storageDeviceThread("Storage device", kDeviceThreadStack),
      m_musicDeviceThread("Music storage device", kDeviceThreadStack),
      m_localisedSpeechDeviceThread("Localised Speech storage device", kDeviceThreadStack),
      m_nonLocalisedSpeechDeviceThread("Non Localised Speech storage device", kDeviceThreadStack),
      m_networkDeviceThread("Network storage device", kDeviceThreadStack),
      m_contentDeviceThread("Content storage device", kDeviceThreadStack),
      m_dataSetMonitorThread("Data Set Monitor", kMonitorThreadStack) {}

StorageSystem::~StorageSystem() = default;

VOerrno StorageSystem::initialise() {
    VoIAllocPool* storagePool = poolOf(m_storageMemoryMap, "STORAGE_MANAGER");
    if (!storagePool) return voErrnoSilent(VO_EINVAL);
    VoGlobalStorageManager::initialise(*storagePool, true);
    VoStorageManager* storage = VoGlobalStorageManager::it();
    if (!storage) return voErrnoSilent(VO_ENOMEM);

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    m_gameFileErrorHandler = createFrom<TZK4::FileErrorHandler>(pool, 1u);
    if (!m_gameFileErrorHandler) return voErrnoSilent(VO_ENOMEM);
    Exit::m_fileErrorHandler = m_gameFileErrorHandler;
    m_downloadedFileErrorHandler = createFrom<DownloadedFileErrorHandler>(pool, 2);
    m_patchFileErrorHandler = createFrom<PatchFileErrorHandler>(pool, 0);

    if (VOerrno result = createContentManager()) return result;

    m_rootPath.set(m_contentManager->getDiscContentRootPath());
    // A root that does not fit would name another folder.
    if (!appendWhole(m_rootPath, "\\")) return voErrnoSilent(VO_ENAMETOOLONG);
    voStrCopy(Exit::m_rootPath, m_rootPath.c_str(), Exit::kRootPathCapacity);

    if (VOerrno result = m_publicKey.deserialise(binary_rsa_key_ro_data)) return result;

    VoIAllocPool* temporaryPool = poolOf(m_storageMemoryMap, "STORAGE_TEMPORARY");
    if (!temporaryPool) return voErrnoSilent(VO_EINVAL);
    VoStorageDeviceParamsRamDisc ramDisc(temporaryPool);
    if (VOerrno result = storage->mount("/ramdisc/", ramDisc, true, false, m_ramDiscMount, ~0u)) return result;

    if (VOerrno result = createFileStream()) return result;
    if (VOerrno result = createFileSystemPatchManager()) return result;
    if (VOerrno result = mountStorageDevice()) return result;
    if (VOerrno result = createNetworkFileStream()) return result;
    if (VOerrno result = mountNetworkStorageDevice()) return result;

    m_checksumManager = &checksumManager();
    return storage->cd("/data/", ~0u);
}

VOerrno StorageSystem::createContentManager() {
    VoIAllocPool* contentPool = poolOf(m_storageMemoryMap, "CONTENT_MANAGER");
    VoIAllocPool* temporaryPool = poolOf(m_storageMemoryMap, "STORAGE_TEMPORARY");
    if (!contentPool || !temporaryPool) return voErrnoSilent(VO_EINVAL);
    m_contentManager = createFrom<VoContentManager>(*contentPool, *contentPool, *contentPool, *temporaryPool);
    if (!m_contentManager) return voErrnoSilent(VO_ENOMEM);

    m_contentManager->setFileErrorHandler(m_gameFileErrorHandler, vorn::Content::Disc);
    m_contentManager->setFileErrorHandler(m_downloadedFileErrorHandler, vorn::Content::Downloaded);
    m_contentManager->setFileErrorHandler(m_patchFileErrorHandler, vorn::Content::Patch);
    m_contentManager->setDownloadedContentHandlerConstructor(downloadedContentConstructor());
    m_contentManager->setFileHandlerConstructor(vorn::Content::Downloaded, downloadedFileConstructor());

    // An exit request must not tear the content manager down half-built.
    Exit::m_exitMutex.wait(VO_INFINITE);
    if (VOerrno started = m_contentManager->initialise()) {
        Exit::m_exitMutex.release();
        return started;
    }
    VOerrno result = VO_EOK;
    const VOerrno waited = m_contentManager->waitForResult(result, VO_INFINITE);
    Exit::m_exitMutex.release();
    if (waited != VO_EOK) return waited;
    if (result != VO_EOK) return result;
    StorageGlobals::s_contentManager = m_contentManager;
    return VO_EOK;
}

VOerrno StorageSystem::createFileStream() {
    VoIAllocPool* streamPool = poolOf(m_storageMemoryMap, "FILE_STREAM");
    VoIAllocPool* devicePool = poolOf(m_storageMemoryMap, "FILE_STREAM_DEVICE");
    if (!streamPool || !devicePool) return voErrnoSilent(VO_EINVAL);
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    m_basicStreamDevice =
        createFrom<VoFileStreamDeviceBasic>(pool, "", 131072u, 512u, *devicePool, m_defaultFileErrorHandler);
    if (!m_basicStreamDevice) return voErrnoSilent(VO_ENOMEM);
    m_fileStream = createFrom<VoFileStream>(pool, *m_basicStreamDevice, *streamPool, kStreamProcessor, 4u);
    if (!m_fileStream) return voErrnoSilent(VO_ENOMEM);
    m_fileStream->m_dataPreviewDelegate =
        VoFileStream::DataPreviewDelegate(this, &StorageSystem::fileStreamDataPreviewDelegate);
    m_fileStream->m_resultPreviewDelegate =
        VoFileStream::ResultPreviewDelegate(this, &StorageSystem::fileStreamResultPreviewDelegate);
    Exit::m_fileStream = m_fileStream;
    return VO_EOK;
}

VOerrno StorageSystem::createFileSystemPatchManager() {
    VoIAllocPool* patchPool = poolOf(m_storageMemoryMap, "PATCH_MANAGER");
    if (!patchPool) return voErrnoSilent(VO_EINVAL);
    m_patchManager = createFrom<FileSystemPatchManager>(*VoMemorySystem::getSingleton(), *patchPool);
    if (!m_patchManager) return voErrnoSilent(VO_ENOMEM);
    StorageGlobals::s_fileSystemPatchManager = m_patchManager;
    Exit::s_fileSystemPatchManager = m_patchManager;
    return VO_EOK;
}

VOerrno StorageSystem::mountStorageDevice() {
    m_storageDeviceThread.setProcessor(kStreamProcessor);
    VoIAllocPool* devicePool = poolOf(m_storageMemoryMap, "STORAGE_DEVICE");
    if (!devicePool) return voErrnoSilent(VO_EINVAL);
    VoStorageManager* storage = VoGlobalStorageManager::it();
    if (!storage || !m_fileStream) return voErrnoSilent(VO_EINVAL);
    VoStorageDeviceParamsFileStream params;
    params.pool = devicePool;
    params.storageManager = storage;
    params.fileStream = m_fileStream;
    params.rootPath = m_rootPath.c_str();
    params.thread = &m_storageDeviceThread;
    params.cachePath = "/ramdisc/";
    return storage->mount("/data/", params, false, false, m_dataMount, ~0u);
}

VOerrno StorageSystem::createNetworkFileStream() {
    VoIAllocPool* streamPool = poolOf(m_storageMemoryMap, "NETWORK_FILE_STREAM");
    VoIAllocPool* devicePool = poolOf(m_storageMemoryMap, "NETWORK_FILE_STREAM_DEVICE");
    VoIAllocPool* temporaryPool = poolOf(m_storageMemoryMap, "STORAGE_TEMPORARY");
    if (!streamPool || !devicePool || !temporaryPool) return voErrnoSilent(VO_EINVAL);
    if (!m_contentManager) return voErrnoSilent(VO_EINVAL);
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    m_archiveStreamDevice = createFrom<VoFileStreamDeviceFileSystem>(pool, m_publicKey, *devicePool, *temporaryPool,
                                                                     64u, *m_contentManager);
    if (!m_archiveStreamDevice) return voErrnoSilent(VO_ENOMEM);
    VoContentID disc("", -1);
    m_contentManager->getDiscContentID(disc);
    if (VOerrno result = m_archiveStreamDevice->initialiseFromVolume(binary_disc_vofs_ro_data, binary_disc_vofs_ro_size,
                                                                     binary_disc_vofs_rw_data, binary_disc_vofs_rw_size,
                                                                     "", disc, false, 0, 0))
        return voErrnoSilent(result);
    m_archiveFileStream = createFrom<VoFileStream>(pool, *m_archiveStreamDevice, *streamPool, kStreamProcessor, 4u);
    if (!m_archiveFileStream) return voErrnoSilent(VO_ENOMEM);
    StorageGlobals::s_discFileStream = m_archiveFileStream;
    StorageGlobals::s_discFileStreamDevice = m_archiveStreamDevice;
    return VO_EOK;
}

const char* StorageSystem::getFailedVolume() const {
    return m_archiveStreamDevice ? m_archiveStreamDevice->getFailedVolume() : "";
}

VOerrno StorageSystem::mountNetworkStorageDevice() {
    m_networkDeviceThread.setProcessor(kStreamProcessor);
    m_contentDeviceThread.setProcessor(kStreamProcessor);
    VoIAllocPool* devicePool = poolOf(m_storageMemoryMap, "NETWORK_STORAGE_DEVICE");
    if (!devicePool) return voErrnoSilent(VO_EINVAL);
    VoStorageManager* storage = VoGlobalStorageManager::it();
    if (!storage || !m_archiveFileStream) return voErrnoSilent(VO_EINVAL);
    VoStorageDeviceParamsFileStream params;
    params.pool = devicePool;
    params.storageManager = storage;
    params.fileStream = m_archiveFileStream;
    params.rootPath = "";
    params.thread = &m_contentDeviceThread;
    params.cachePath = "";
    if (VOerrno result = storage->mount("/data/", params, false, true, m_archiveOverlayMount, ~0u)) return result;
    params.rootPath = "/network/";
    params.thread = &m_networkDeviceThread;
    return storage->mount("/data/network/", params, false, false, m_networkMount, ~0u);
}

VOerrno StorageSystem::initialiseDataSetMonitor() {
    VoIAllocPool* appPool = poolOf(m_appMemoryMap, "APP");
    VoIAllocPool* workingPool = poolOf(m_appMemoryMap, "DATA_SET_WORKING");
    if (!appPool || !workingPool) return voErrnoSilent(VO_EINVAL);
    m_dataSetMonitor = createFrom<VoDataSetMonitor>(*appPool, *workingPool);
    if (!m_dataSetMonitor) return voErrnoSilent(VO_ENOMEM);
    return VO_EOK;
}

VOerrno StorageSystem::initialiseZNDXStorage(VoWorkerMap& workers) {
    VoIAllocPool* registerPool = poolOf(m_appMemoryMap, "ZNDX_STORAGE_REGISTER");
    if (!registerPool) return voErrnoSilent(VO_EINVAL);
    if (VOerrno result = VoZNDXStorageRegister::it().initialise(*registerPool)) return result;
    VoIAllocPool* appPool = poolOf(m_appMemoryMap, "APP");
    VoIAllocPool* interfacePool = poolOf(m_appMemoryMap, "ZNDX_STORAGE_INTERFACE");
    VoWorkerSet* workerSet = workers.getWorkerSet("zndx_storage");
    VoStorageManager* storage = VoGlobalStorageManager::it();
    if (!appPool || !interfacePool || !workerSet || !storage) return voErrnoSilent(VO_EINVAL);
    VoGlobalZNDXStorageInterface::initialise(*appPool, *storage, *workerSet, "vorn", 0x80000, *interfacePool);
    return VO_EOK;
}

VOerrno StorageSystem::initialiseDataSetManager(VoMemoryMapDirectory** maps, unsigned int count) {
    VoIAllocPool* workingPool = poolOf(m_appMemoryMap, "DATA_SET_WORKING");
    VoIAllocPool* temporaryPool = poolOf(m_appMemoryMap, "APP_TEMPORARY");
    if (!workingPool || !temporaryPool) return voErrnoSilent(VO_EINVAL);
    VoGlobalDataSetManager::initialise(*workingPool, *temporaryPool, poolOf(m_renderMemoryMap, "ORNAMENT_MIPMAP_DATA"));
    VoDataSetManager* manager = VoGlobalDataSetManager::it();
    if (!manager) return voErrnoSilent(VO_ENOMEM);
    if (VoStorageManager* storage = VoGlobalStorageManager::it()) manager->registerStorageManager(*storage);
    if (VoZNDXStorageInterface* zndx = VoGlobalZNDXStorageInterface::it()) manager->registerZNDXStorageInterface(*zndx);
    if (m_contentManager) manager->registerContentManager(*m_contentManager);
    for (unsigned int i = 0; i < count; ++i) {
        if (!maps || !maps[i]) return voErrnoSilent(VO_EINVAL);
        if (VOerrno result = manager->registerMemoryMap(*maps[i])) return result;
    }
    if (!m_dataSetMonitor) return voErrnoSilent(VO_EINVAL);
    if (VOerrno result = manager->registerMonitor(*m_dataSetMonitor)) return result;
    manager->setDataSetTracker(&m_dataSetTracker);
    if (!s_ramDiscProcessor)
        s_ramDiscProcessor = createFrom<RamDiscDataSetProcessor>(*VoMemorySystem::getSingleton(), manager,
                                                                 VoGlobalStorageManager::it(), "/ramdisc/");
    return VO_EOK;
}

VOerrno StorageSystem::startDataSetMonitor() {
    if (!m_dataSetMonitor) return voErrnoSilent(VO_EINVAL);
    int processor = static_cast<int>(kDefaultMonitorProcessor);
    VoSingleton<hardwareSettings::Config>::it().get("cpu").get("threadStrategy").getInt("dataSetMonitorProcessor",
                                                                                       processor);
    m_dataSetMonitorThread.setProcessor(static_cast<std::uint32_t>(processor));
    VoILog* log = m_dataSetMonitor->getLog();
    if (log) log->print("EXP", ": = %s Task Starting\n", m_dataSetMonitor->getName());
    const VOerrno started = m_dataSetMonitorThread.start(&VoTask::threadFunction, static_cast<VoTask*>(m_dataSetMonitor));
    if (log) log->print("EXP", ": = %s Starting Complete\n", m_dataSetMonitor->getName());
    if (started != VO_EOK) return voErrnoSilent(VO_EINVAL);
    if (m_dataSetMonitor->waitUntilInitialised(VO_INFINITE) != VO_EOK) {
        m_dataSetMonitorThread.wait(VO_INFINITE);
        return voErrnoSilent(VO_ECANCELED);
    }
    Exit::m_dataSetMonitor = m_dataSetMonitor;
    return VO_EOK;
}

VOerrno StorageSystem::createDataCacheDirectory() {
    char common[MAX_PATH] = {};
    Path folder;
    bool made = SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, common) == S_OK && folder.set(common);
    for (const char* level : {"\\Quendarloft", "\\Strevanta", "\\DataCache"}) {
        if (!made) break;
        made = appendWhole(folder, level) && makeFolder(folder.c_str());
    }
    if (!made) {
        voErrnoSilent(VO_EIO);
        m_cachesUsable = false;
    }
    return VO_EOK;
}

VOerrno StorageSystem::createReplayCacheDirectory() {
    if (!m_cachesUsable) return VO_EOK;
    m_replayFolder = m_dataCacheFolder;
    m_miniReplayFolder = m_dataCacheFolder;
    char user[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (GetUserNameA(user, &size)) {
        if (appendWhole(m_replayFolder, "\\") && appendWhole(m_replayFolder, user)) {
            m_miniReplayFolder = m_replayFolder;
            if (!makeFolder(m_replayFolder.c_str())) voErrnoSilent(VO_EIO);
        } else {
            // The user level does not fit: the replay levels below cannot either.
            m_cachesUsable = false;
            voErrnoSilent(VO_EIO);
            return VO_EOK;
        }
    } else {
        voErrnoSilent(VO_EIO);
    }
    const bool made = appendWhole(m_replayFolder, "\\replay") && makeFolder(m_replayFolder.c_str()) &&
                      appendWhole(m_replayFolder, "\\") && appendWhole(m_miniReplayFolder, "\\mini_replay") &&
                      makeFolder(m_miniReplayFolder.c_str()) && appendWhole(m_miniReplayFolder, "\\");
    if (!made) {
        voErrnoSilent(VO_EIO);
        m_cachesUsable = false;
    }
    return VO_EOK;
}

VOerrno StorageSystem::createVideoCacheDirectory() {
    if (!m_cachesUsable) return VO_EOK;
    m_videoFolder = m_dataCacheFolder;
    char user[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    if (GetUserNameA(user, &size)) {
        if (appendWhole(m_videoFolder, "\\") && appendWhole(m_videoFolder, user)) {
            if (!makeFolder(m_videoFolder.c_str())) voErrnoSilent(VO_EIO);
        } else {
            m_cachesUsable = false;
            voErrnoSilent(VO_EIO);
            return VO_EOK;
        }
    } else {
        voErrnoSilent(VO_EIO);
    }
    const bool made = appendWhole(m_videoFolder, "\\video") && makeFolder(m_videoFolder.c_str()) &&
                      appendWhole(m_videoFolder, "\\");
    if (!made) {
        voErrnoSilent(VO_EIO);
        m_cachesUsable = false;
    }
    return VO_EOK;
}

VOerrno StorageSystem::fileStreamDataPreviewDelegate(unsigned int streamId, const char* path,
                                                     const unsigned char* data, unsigned int size,
                                                     unsigned int offset) {
    if (m_checksumManager) m_checksumManager->addFileDataStream(streamId, path, data, size, offset);
    return VO_EOK;
}

VOerrno StorageSystem::fileStreamResultPreviewDelegate(unsigned int streamId, const char* path,
                                                       VoFileStreamOperation::Type operation, VOerrno result) {
    if (!m_checksumManager) return VO_EOK;
    switch (operation) {
        case VoFileStreamOperation::exists:
        case VoFileStreamOperation::getFileFlags:
        case VoFileStreamOperation::getSize:
        case VoFileStreamOperation::open:
            if (result != VO_EOK) m_checksumManager->setFileNotFound(path);
            break;
        case VoFileStreamOperation::read:
        case VoFileStreamOperation::readNext:
            if (result == VO_EOK) {
                m_checksumManager->endFileDataStream(streamId);
            } else if (result == VO_ENOENT) {
                m_checksumManager->setFileNotFound(path);
            } else if (result == VO_EFBIG || result == VO_ERANGE) {
            } else if (result == VO_ECANCELED) {
                m_checksumManager->cancelFileDataStream(streamId);
            } else {
                m_checksumManager->cancelFileDataStream(streamId);
                m_checksumManager->setFileNotFound(path);
            }
            break;
        default:
            break;
    }
    return VO_EOK;
}

}  // namespace game
