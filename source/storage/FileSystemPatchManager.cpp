#include "storage/FileSystemPatchManager.h"

#include <cstring>

namespace game {

thread_local bool FileSystemPatchManager::s_useWorkerSet = true;

bool FileSystemPatchManager::PatchInfo::sameArchive(const PatchInfo& other) const {
    return contentID == other.contentID && std::strcmp(path.c_str(), other.path.c_str()) == 0;
}

FileSystemPatchManager::FileSystemPatchManager(vorn::VoIAllocPool& pool)
    : m_appliedPatches(pool),
      m_pendingPatches(pool),
      m_idToContentID(vorn::VoAllocSTL<std::pair<const unsigned, vorn::VoContentID>>(&pool)),
      m_pool(pool) {}

FileSystemPatchManager::~FileSystemPatchManager() = default;

vorn::VOerrno FileSystemPatchManager::patchAndReplace(PatchType*, vorn::VoStringStatic<260u>*, vorn::VoContentID*,
                                                      unsigned) {
    return vorn::VO_EOK;
}
vorn::VOerrno FileSystemPatchManager::unpatch(unsigned) { return vorn::VO_EOK; }
vorn::VOerrno FileSystemPatchManager::mapIDToContentID(unsigned, const vorn::VoContentID&) { return vorn::VO_EOK; }
void FileSystemPatchManager::clearIDToContentIDMap() { m_idToContentID.clear(); }
const vorn::VoContentID* FileSystemPatchManager::findContentID(unsigned) const { return nullptr; }
vorn::VOerrno FileSystemPatchManager::terminate() { return m_terminateSignal.raise(); }
void FileSystemPatchManager::doJob() {}
bool FileSystemPatchManager::mountsBefore(const PatchInfo&, const PatchInfo&) { return false; }
bool FileSystemPatchManager::claim() { return false; }
vorn::VOerrno FileSystemPatchManager::start() { return vorn::VO_EOK; }
void FileSystemPatchManager::release() {}

}  // namespace game
