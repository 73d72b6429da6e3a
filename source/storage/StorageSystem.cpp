#include "storage/StorageSystem.h"

namespace game {

StorageSystem::StorageSystem()
    : m_storageDeviceThread("Storage device", 0x8000),
      m_musicDeviceThread("Music storage device", 0x8000),
      m_localisedSpeechDeviceThread("Localised Speech storage device", 0x8000),
      m_nonLocalisedSpeechDeviceThread("Non Localised Speech storage device", 0x8000),
      m_networkDeviceThread("Network storage device", 0x8000),
      m_contentDeviceThread("Content storage device", 0x8000),
      m_dataSetMonitorThread("Data Set Monitor", 0x10000) {}

StorageSystem::~StorageSystem() = default;

vorn::VOerrno StorageSystem::initialise() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::createContentManager() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::createFileStream() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::createFileSystemPatchManager() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::mountStorageDevice() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::createNetworkFileStream() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::mountNetworkStorageDevice() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::initialiseDataSetMonitor() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::initialiseZNDXStorage(vorn::VoWorkerMap&) { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::initialiseDataSetManager(vorn::VoMemoryMapDirectory**, unsigned int) {
    return vorn::VO_ENOSYS;
}
vorn::VOerrno StorageSystem::startDataSetMonitor() { return vorn::VO_ENOSYS; }
vorn::VOerrno StorageSystem::createDataCacheDirectory() { return vorn::VO_EOK; }
vorn::VOerrno StorageSystem::createReplayCacheDirectory() { return vorn::VO_EOK; }
vorn::VOerrno StorageSystem::createVideoCacheDirectory() { return vorn::VO_EOK; }
vorn::VOerrno StorageSystem::fileStreamDataPreviewDelegate(unsigned int, const char*, const unsigned char*,
                                                           unsigned int, unsigned int) {
    return vorn::VO_EOK;
}
vorn::VOerrno StorageSystem::fileStreamResultPreviewDelegate(unsigned int, const char*,
                                                             vorn::VoFileStreamOperation::Type, vorn::VOerrno) {
    return vorn::VO_EOK;
}

}  // namespace game
