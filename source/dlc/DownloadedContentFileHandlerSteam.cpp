#include "dlc/DownloadedContentFileHandlerSteam.h"

#include <cstring>
#include <new>

#include "core/storage/VoStorageManager.h"
#include "global/VoGlobalStorageManager.h"

namespace game {

DownloadedContentFileHandleSteam::DownloadedContentFileHandleSteam(vorn::VoIAllocPool* pool,
                                                                   DownloadedContentFileHandlerSteam& handler)
    : VoIContentFileHandle(pool), m_fileHandler(&handler) {}
DownloadedContentFileHandleSteam::~DownloadedContentFileHandleSteam() {
    // A read still running writes into this handle's buffer record: end it
    // before the slot goes back.
    if (m_pendingOp && m_pendingOp->wait(0) == vorn::VO_ETIMEDOUT) {
        if (vorn::VoStorageManager* manager = vorn::VoGlobalStorageManager::it()) manager->cancel(m_pendingOp, vorn::VO_INFINITE);
        m_pendingOp->wait(vorn::VO_INFINITE);
    }
    DownloadedContentHandleAllocatorSteam::get().forget(*this);
}
vorn::VoIContentFileHandler* DownloadedContentFileHandleSteam::getFileHandler() const {
    return DownloadedContentHandleAllocatorSteam::get().handlerOf(*this);
}
vorn::VOerrno DownloadedContentFileHandleSteam::wait(std::uint32_t milliseconds) const {
    return m_pendingOp ? m_pendingOp->wait(milliseconds) : vorn::VO_EOK;
}
Tovrash::HANDLE DownloadedContentFileHandleSteam::getWaitableHandle() const {
    return m_pendingOp ? m_pendingOp->m_signal.getWaitableHandle() : nullptr;
}
bool DownloadedContentFileHandleSteam::operator==(Tovrash::HANDLE const& handle) const {
    return m_pendingOp && m_pendingOp->m_signal.getWaitableHandle() == handle;
}

DownloadedContentFindHandleSteam::DownloadedContentFindHandleSteam(vorn::VoIAllocPool* pool,
                                                                   DownloadedContentFileHandlerSteam& handler,
                                                                   vorn::VoIAllocPool& listingPool)
    : VoIContentFindHandle(pool), m_fileHandler(&handler), m_directory(listingPool) {}
DownloadedContentFindHandleSteam::~DownloadedContentFindHandleSteam() {
    DownloadedContentHandleAllocatorSteam::get().forget(*this);
}
vorn::VoIContentFileHandler* DownloadedContentFindHandleSteam::getFileHandler() const {
    return DownloadedContentHandleAllocatorSteam::get().handlerOf(*this);
}

DownloadedContentHandleAllocatorSteam::DownloadedContentHandleAllocatorSteam()
    : m_files(vorn::VoMemorySlot::VoSlotInitialiser("unknown", kFileHandles,
                                                    kSlotSize<DownloadedContentFileHandleSteam>, m_fileIndices)),
      m_finds(vorn::VoMemorySlot::VoSlotInitialiser("unknown", kFindHandles,
                                                    kSlotSize<DownloadedContentFindHandleSteam>, m_findIndices)) {}

DownloadedContentHandleAllocatorSteam& DownloadedContentHandleAllocatorSteam::get() {
    // Kept to the very end: handles held by objects destroyed at exit still
    // go back to it.
    alignas(DownloadedContentHandleAllocatorSteam) static unsigned char storage[sizeof(DownloadedContentHandleAllocatorSteam)];
    static DownloadedContentHandleAllocatorSteam* const allocator = new (storage) DownloadedContentHandleAllocatorSteam;
    return *allocator;
}

DownloadedContentFileHandleSteam* DownloadedContentHandleAllocatorSteam::createFileHandle(
    DownloadedContentFileHandlerSteam& handler) {
    void* slot = m_files.allocate(sizeof(DownloadedContentFileHandleSteam), alignof(DownloadedContentFileHandleSteam));
    if (!slot) return nullptr;
    auto* handle = new (slot) DownloadedContentFileHandleSteam(&m_files, handler);
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFiles)
        if (!live) {
            live = handle;
            break;
        }
    return handle;
}

DownloadedContentFindHandleSteam* DownloadedContentHandleAllocatorSteam::createFindHandle(
    DownloadedContentFileHandlerSteam& handler, vorn::VoIAllocPool& listingPool) {
    void* slot = m_finds.allocate(sizeof(DownloadedContentFindHandleSteam), alignof(DownloadedContentFindHandleSteam));
    if (!slot) return nullptr;
    auto* handle = new (slot) DownloadedContentFindHandleSteam(&m_finds, handler, listingPool);
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFinds)
        if (!live) {
            live = handle;
            break;
        }
    return handle;
}

void DownloadedContentHandleAllocatorSteam::detach(const DownloadedContentFileHandlerSteam& handler) {
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    for (auto* live : m_liveFiles)
        if (live && live->m_fileHandler == &handler) live->m_fileHandler = nullptr;
    for (auto* live : m_liveFinds)
        if (live && live->m_fileHandler == &handler) live->m_fileHandler = nullptr;
}

DownloadedContentFileHandlerSteam* DownloadedContentHandleAllocatorSteam::handlerOf(
    const DownloadedContentFileHandleSteam& handle) const {
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    return handle.m_fileHandler;
}

DownloadedContentFileHandlerSteam* DownloadedContentHandleAllocatorSteam::handlerOf(
    const DownloadedContentFindHandleSteam& handle) const {
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    return handle.m_fileHandler;
}

void DownloadedContentHandleAllocatorSteam::forget(const DownloadedContentFileHandleSteam& handle) {
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFiles)
        if (live == &handle) live = nullptr;
}

void DownloadedContentHandleAllocatorSteam::forget(const DownloadedContentFindHandleSteam& handle) {
    vorn::VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFinds)
        if (live == &handle) live = nullptr;
}

std::uint64_t DownloadedContentHandleAllocatorSteam::getFileHandlesInUse() const { return m_files.getSlotsInUse(); }
std::uint64_t DownloadedContentHandleAllocatorSteam::getFindHandlesInUse() const { return m_finds.getSlotsInUse(); }

DownloadedContentFileHandlerSteam::DownloadedContentFileHandlerSteam(vorn::VoIContentManagerHandlerInterface& manager,
                                                                     DownloadedContentHandleAllocatorSteam& allocator)
    : m_manager(&manager), m_allocator(&allocator) {}

DownloadedContentFileHandlerSteam::~DownloadedContentFileHandlerSteam() { m_allocator->detach(*this); }

void DownloadedContentFileHandlerSteam::setAccess(bool access) {
    if (vorn::VoIContentFileHandler* disc = m_manager->getFileHandler(vorn::Content::Disc)) disc->setAccess(access);
}
namespace {

// The path without one leading '/'.
const char* relative(const char* path) {
    if (!path) return "";
    return path[0] == '/' ? path + 1 : path;
}

vorn::VoStorageManager* storage() { return vorn::VoGlobalStorageManager::it(); }

}  // namespace

vorn::VOerrno DownloadedContentFileHandlerSteam::fileSize(const char* path, std::uint64_t& size) {
    vorn::VoStorageManager* manager = storage();
    if (!manager) return vorn::VO_ENOMEM;
    std::uint64_t storedSize = 0, bufferSize = 0;
    vorn::VoStorageOpRef op = manager->getFileSize(path, size, storedSize, bufferSize, 0);
    if (!op) return vorn::VO_ENOMEM;
    if (op->wait(vorn::VO_INFINITE) == vorn::VO_ETIMEDOUT) return vorn::VO_EINPROGRESS;
    return op->m_result;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::open(const char* path, const vorn::VoContentID& id,
                                                      vorn::VoContentFileHandleRef& handle, std::uint32_t) {
    const char* root = m_manager->getDownloadedContentRootPath(id);
    if (!root) return vorn::VO_EINVAL;
    DownloadedContentFileHandleSteam* file = m_allocator->createFileHandle(*this);
    if (!file) return vorn::VO_EMFILE;
    handle = file;
    if (file->m_fullPath.sprintf("%s/%s", root, relative(path)) >= 260) return vorn::VO_ENAMETOOLONG;
    std::uint64_t size = 0;
    if (vorn::VOerrno result = fileSize(file->m_fullPath.c_str(), size)) return result;
    file->m_fileSize = size;
    file->m_valid = true;
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::read(const vorn::VoContentFileHandleRef& handle,
                                                      std::uint8_t* destination, std::uint64_t offset,
                                                      std::uint32_t size, std::uint32_t* bytesRead) const {
    auto* file = static_cast<DownloadedContentFileHandleSteam*>(handle.get());
    if (!file || !file->m_valid) return vorn::VO_EINVAL;
    if (file->m_pendingOp &&
        (file->m_pendingOp->wait(0) == vorn::VO_ETIMEDOUT || file->m_pendingOp->m_result == vorn::VO_EINPROGRESS))
        return vorn::VO_EBUSY;
    if (offset % kReadAlignment != 0) return vorn::VO_EINVAL;
    vorn::VoStorageManager* manager = storage();
    if (!manager) return vorn::VO_ENOMEM;
    file->m_buffer.data = destination;
    file->m_buffer.size = size;
    file->m_bytesRead = bytesRead;
    vorn::VoStorageOpRef op =
        file->m_pendingOp ? manager->readNext(file->m_pendingOp, file->m_buffer, offset, size, false, true, 0)
                          : manager->read(file->m_fullPath.c_str(), file->m_buffer, offset, size,
                                          vorn::VoFilePriority::low, false, 0);
    file->m_pendingOp = op;
    if (!op) return vorn::VO_ENOMEM;
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::cancel(const vorn::VoContentFileHandleRef& handle) const {
    auto* file = static_cast<DownloadedContentFileHandleSteam*>(handle.get());
    vorn::VoStorageManager* manager = storage();
    if (!file || !manager) return vorn::VO_EINVAL;
    return manager->cancel(file->m_pendingOp, vorn::VO_INFINITE);
}

void DownloadedContentFileHandlerSteam::reportResult(DownloadedContentFileHandleSteam& file, vorn::VOerrno& result) {
    const vorn::VoStorageOp& op = *file.m_pendingOp;
    result = op.wait(0) == vorn::VO_ETIMEDOUT ? vorn::VO_EINPROGRESS : op.m_result;
    if (file.m_bytesRead) *file.m_bytesRead = static_cast<std::uint32_t>(op.m_byteCount);
}

vorn::VOerrno DownloadedContentFileHandlerSteam::waitForResult(const vorn::VoContentFileHandleRef& handle,
                                                               vorn::VOerrno& result, std::uint32_t timeoutMs) const {
    auto* file = static_cast<DownloadedContentFileHandleSteam*>(handle.get());
    if (!file || !file->m_pendingOp || file->m_pendingOp->wait(timeoutMs) != vorn::VO_EOK) return vorn::VO_EOK;
    reportResult(*file, result);
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::waitForResultOrSignal(const vorn::VoContentFileHandleRef& handle,
                                                                       vorn::VOerrno& result,
                                                                       const vorn::VoSignal** signals,
                                                                       std::uint32_t signalCount,
                                                                       std::uint32_t& index,
                                                                       std::uint32_t timeoutMs) const {
    auto* file = static_cast<DownloadedContentFileHandleSteam*>(handle.get());
    if (!file || !file->m_pendingOp) return vorn::VO_EOK;
    // The caller's signals, then the read's: up to 64 in all.
    if (signalCount > 63) return vorn::VO_EDOM;
    const vorn::VoIWaitable* waitables[64];
    for (std::uint32_t i = 0; i < signalCount; ++i) waitables[i] = signals[i];
    waitables[signalCount] = &file->m_pendingOp->m_signal;
    std::uint32_t raised = 0;
    const vorn::VOerrno waited = vorn::voWaitForMultiple(waitables, signalCount + 1, timeoutMs, false, &raised);
    if (waited == vorn::VO_EOK && raised == signalCount) {
        index = 0xFFFFFFFFu;
        reportResult(*file, result);
    }
    if (file->m_pendingOp->wait(0) == vorn::VO_EOK) reportResult(*file, result);
    return waited;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::findFirstEntry(const char* directory, const vorn::VoContentID& id,
                                                                vorn::VoContentFindHandleRef& find,
                                                                vorn::VoContentDirectoryEntry& entry) {
    const char* root = m_manager->getDownloadedContentRootPath(id);
    if (!root) return vorn::VO_EINVAL;
    DownloadedContentFindHandleSteam* search = m_allocator->createFindHandle(*this, *m_manager->getTemporaryPool());
    if (!search) return vorn::VO_EMFILE;
    find = search;
    vorn::VOerrno result = vorn::VO_EOK;
    search->m_searchPath = relative(directory);
    vorn::VoStorageManager* manager = storage();
    if (search->m_fullPath.sprintf("%s/%s", root, search->m_searchPath.c_str()) >= 260) {
        result = vorn::VO_ENAMETOOLONG;
    } else if (!manager) {
        result = vorn::VO_ENOMEM;
    } else {
        vorn::VoStorageOpRef op = manager->dir(search->m_fullPath.c_str(), search->m_directory, 0);
        if (!op)
            result = vorn::VO_ENOMEM;
        else if (op->wait(vorn::VO_INFINITE) == vorn::VO_ETIMEDOUT)
            result = vorn::VO_EINPROGRESS;
        else
            result = op->m_result;
    }
    if (result == vorn::VO_EOK) {
        search->m_fileCursor = search->m_directory.m_files.begin();
        search->m_directoryCursor = search->m_directory.m_directories.begin();
        result = findNextEntry(find, entry);
        search->m_valid = result == vorn::VO_EOK;
    }
    if (result != vorn::VO_EOK) find = nullptr;
    return result;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::findNextEntry(const vorn::VoContentFindHandleRef& find,
                                                               vorn::VoContentDirectoryEntry& entry) const {
    auto* search = static_cast<DownloadedContentFindHandleSteam*>(find.get());
    if (!search) return vorn::VO_EINVAL;
    if (search->m_fileCursor != search->m_directory.m_files.end()) {
        const char* name = (search->m_fileCursor++)->c_str();
        // The listed path's last component is a pattern: names belong to the
        // folder before it, "folder/" + name.
        const char* full = search->m_fullPath.c_str();
        const char* slash = std::strrchr(full, '/');
        const int folderLength = slash ? static_cast<int>(slash - full) + 1 : 0;
        vorn::VoStringStatic<260> path;
        if (path.sprintf("%.*s%s", folderLength, full, name) >= 260) return vorn::VO_ENAMETOOLONG;
        std::uint64_t size = 0;
        if (vorn::VOerrno result = fileSize(path.c_str(), size)) return result;
        return m_manager->setDirectoryEntryInfo(entry, search->m_searchPath.c_str(), name, '/',
                                                vorn::Content::DirectoryEntry::File, size);
    }
    if (search->m_directoryCursor != search->m_directory.m_directories.end()) {
        const char* name = (search->m_directoryCursor++)->c_str();
        return m_manager->setDirectoryEntryInfo(entry, search->m_searchPath.c_str(), name, '/',
                                                vorn::Content::DirectoryEntry::Directory, 0);
    }
    return vorn::VO_ENOENT;
}

vorn::VOerrno DownloadedContentFileHandlerSteam::loadLibrary(const char*, const vorn::VoContentID&,
                                                             vorn::VoContentLibraryHandleRef&) {
    return vorn::VO_ENOSYS;
}

std::int64_t DownloadedContentFileHandlerSteam::getNumTicksSinceLastAccess() const {
    return m_manager->getNumTicksSinceLastAccess(vorn::Content::Disc);
}

vorn::VOerrno DownloadedContentFileHandlerConstructorSteam::createFileHandler(
    vorn::VoIContentManagerHandlerInterface& manager, vorn::VoIContentFileHandler*& out) const {
    DownloadedContentHandleAllocatorSteam& allocator = DownloadedContentHandleAllocatorSteam::get();
    void* memory = manager.getSystemPool()->allocate(sizeof(DownloadedContentFileHandlerSteam),
                                                     alignof(DownloadedContentFileHandlerSteam));
    if (!memory) {
        out = nullptr;
        return vorn::VO_ENOMEM;
    }
    out = new (memory) DownloadedContentFileHandlerSteam(manager, allocator);
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentFileHandlerConstructorSteam::destroyFileHandler(
    vorn::VoIContentManagerHandlerInterface& manager, vorn::VoIContentFileHandler* handler) const {
    if (!handler) return vorn::VO_EOK;
    handler->~VoIContentFileHandler();
    manager.getSystemPool()->deallocate(handler);
    return vorn::VO_EOK;
}

}  // namespace game
