#include "core/storage/VoContentHandlerWin32.h"

#include <cstring>
#include <new>

#include "Tovrash/LibLoaderAPI.h"
#include "Tovrash/Stdio.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace vorn {

using namespace Tovrash;

namespace {

constexpr std::size_t kPathCapacity = 260;
constexpr DWORD kOpenFlags = FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING | FILE_ATTRIBUTE_NORMAL;
constexpr DWORD kMediumErrors[] = {ERROR_NOT_READY, 1110 /* media changed */, 1167 /* device not connected */};

bool isMediumError(DWORD error) {
    for (DWORD code : kMediumErrors)
        if (error == code) return true;
    return false;
}

// Open, search and read issue.
VOerrno translateIssue(DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return voErrnoSilent(VO_ENOENT);
    if (isMediumError(error)) return voErrnoSilent(VO_ENXIO);
    return voErrnoSilent(VO_EIO);
}

// The outcome a completed read left.
VOerrno translateCompletion(DWORD error) {
    if (error == 0 || error == ERROR_HANDLE_EOF) return VO_EOK;
    if (isMediumError(error)) return voErrnoSilent(VO_ENXIO);
    if (error == ERROR_OPERATION_ABORTED) return voErrnoSilent(VO_ECANCELED);
    return voErrnoSilent(VO_EIO);
}

// root, a backslash and the path, with slashes turned into backslashes when
// asked. A joined path that would not fit is refused rather than cut: a cut
// path names another file. Content without a root has no path at all.
VOerrno joinPath(const char* root, const char* path, bool convertSlashes, VoStringStatic<kPathCapacity>& out) {
    if (!root) return voErrnoSilent(VO_EINVAL);
    out = root;
    bool fits = out.getLength() + 1 < kPathCapacity;
    if (path && path[0]) fits = out.append("\\") && out.append(path);
    if (!fits) return voErrnoSilent(VO_ENAMETOOLONG);
    if (convertSlashes)
        for (char* c = out.getBuffer(); *c; ++c)
            if (*c == '/') *c = '\\';
    return VO_EOK;
}

bool isDotName(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// An alertable wait on one signal that ends only when the signal is raised
// (or the time runs out): completion routines of other reads run in it
// without ending it.
DWORD waitAlertably(DWORD count, const HANDLE* handles, HANDLE own, std::uint32_t timeoutMs) {
    const std::int64_t start = voGetTickCount();
    for (;;) {
        std::uint32_t left = timeoutMs;
        if (timeoutMs != VO_INFINITE) {
            const std::int64_t elapsed = (voGetTickCount() - start) * 1000 / voGetTickFrequencyHz();
            left = elapsed >= timeoutMs ? 0 : timeoutMs - static_cast<std::uint32_t>(elapsed);
        }
        const DWORD waited = count == 1 ? WaitForSingleObjectEx(handles[0], left, TRUE)
                                        : WaitForMultipleObjectsEx(count, handles, FALSE, left, TRUE);
        if (waited != WAIT_IO_COMPLETION) return waited;
        // A routine ran: the read waited for is complete only once its own
        // signal is up; one of the caller's signals may be up too.
        if (WaitForSingleObject(own, 0) == WAIT_OBJECT_0) return WAIT_IO_COMPLETION;
        if (count > 1) {
            const DWORD others = WaitForMultipleObjects(count - 1, handles, FALSE, 0);
            if (others < count - 1) return others;
        }
        if (left == 0) return WAIT_TIMEOUT;
    }
}

VOerrno waitCode(DWORD waited) {
    if (waited == WAIT_ABANDONED) return voErrnoSilent(VO_ECANCELED);
    if (waited == WAIT_TIMEOUT) return voErrnoSilent(VO_ETIMEDOUT);
    return voErrnoSilent(VO_EPERM);
}

}  // namespace

// ---- file handles ------------------------------------------------------------------

VoContentFileHandleWin32::VoContentFileHandleWin32(VoIAllocPool* pool, VoContentFileHandlerWin32& handler)
    : VoIContentFileHandle(pool), m_fileHandler(&handler) {
    m_overlapped.owner = this;
}

VoContentFileHandleWin32::~VoContentFileHandleWin32() {
    if (m_valid) CloseHandle(m_file);
    VoContentHandleAllocatorWin32::get().forget(this);
}

VoIContentFileHandler* VoContentFileHandleWin32::getFileHandler() const {
    VoCriticalSectionLock hold(VoContentHandleAllocatorWin32::get().m_handlerLock);
    return m_fileHandler;
}

VOerrno VoContentFileHandleWin32::wait(std::uint32_t milliseconds) const {
    const HANDLE own = m_completion.getWaitableHandle();
    const DWORD waited = waitAlertably(1, &own, own, milliseconds);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_IO_COMPLETION) return VO_EOK;
    return waitCode(waited);
}

void VoContentFileHandleWin32::ioComplete(DWORD errorCode, DWORD bytes, OVERLAPPED* overlapped) {
    VoContentFileHandleWin32* handle = reinterpret_cast<Overlapped*>(overlapped)->owner;
    VoCriticalSection& countLock = VoContentFileHandleRef::criticalSection();
    // The in-flight reference moves here and goes when the routine ends.
    VoContentFileHandleRef keep;
    {
        VoCriticalSectionLock hold(countLock);
        keep = handle->m_inFlight;
        handle->m_inFlight = nullptr;
    }
    handle->m_lastError = errorCode;
    {
        // When only this routine still holds the handle, the reader is gone
        // and so may be the place its byte count was to go.
        VoCriticalSectionLock hold(countLock);
        if (handle->m_bytesRead && handle->getRefCount() > 1) *handle->m_bytesRead = bytes;
        handle->m_bytesRead = nullptr;
    }
    {
        VoCriticalSectionLock hold(VoContentHandleAllocatorWin32::get().m_handlerLock);
        if (handle->m_fileHandler) handle->m_fileHandler->endAccess();
    }
    handle->m_completion.raise();
}

// ---- find and library handles ---------------------------------------------------------

VoContentFindHandleWin32::VoContentFindHandleWin32(VoIAllocPool* pool, VoContentFileHandlerWin32& handler,
                                                   const VoContentID& id, VoIDownloadedContentHandler* downloaded)
    : VoIContentFindHandle(pool), m_fileHandler(&handler), m_downloaded(downloaded), m_id(id) {}

VoContentFindHandleWin32::~VoContentFindHandleWin32() {
    VoContentHandleAllocatorWin32& allocator = VoContentHandleAllocatorWin32::get();
    if (m_valid) {
        FindClose(m_search);
        VoCriticalSectionLock hold(allocator.m_handlerLock);
        if (m_fileHandler) m_fileHandler->endAccess();
        if (m_downloaded) m_downloaded->unlockMountedContent(m_id);
    }
    allocator.forget(this);
}

VoIContentFileHandler* VoContentFindHandleWin32::getFileHandler() const {
    VoCriticalSectionLock hold(VoContentHandleAllocatorWin32::get().m_handlerLock);
    return m_fileHandler;
}

VoContentLibraryHandleWin32::~VoContentLibraryHandleWin32() {
    if (m_module) FreeLibrary(m_module);
}

// ---- the handle allocator -----------------------------------------------------------------

VoContentHandleAllocatorWin32::VoContentHandleAllocatorWin32()
    : m_files(VoMemorySlot::VoSlotInitialiser("CONTENT_FILE_HANDLES", kFileHandles,
                                              kSlotSize<VoContentFileHandleWin32>, m_fileIndices)),
      m_finds(VoMemorySlot::VoSlotInitialiser("CONTENT_FIND_HANDLES", kFindHandles,
                                              kSlotSize<VoContentFindHandleWin32>, m_findIndices)),
      m_libraries(VoMemorySlot::VoSlotInitialiser("CONTENT_LIBRARY_HANDLES", kLibraryHandles,
                                                  kSlotSize<VoContentLibraryHandleWin32>, m_libraryIndices)) {}

VoContentHandleAllocatorWin32& VoContentHandleAllocatorWin32::get() {
    alignas(VoContentHandleAllocatorWin32) static unsigned char storage[sizeof(VoContentHandleAllocatorWin32)];
    static VoContentHandleAllocatorWin32* const allocator = new (storage) VoContentHandleAllocatorWin32;
    return *allocator;
}

VoContentFileHandleWin32* VoContentHandleAllocatorWin32::createFileHandle(VoContentFileHandlerWin32& handler) {
    void* slot = m_files.allocate(sizeof(VoContentFileHandleWin32), alignof(VoContentFileHandleWin32));
    if (!slot) return nullptr;
    auto* handle = new (slot) VoContentFileHandleWin32(&m_files, handler);
    VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFiles)
        if (!live) {
            live = handle;
            break;
        }
    return handle;
}

VoContentFindHandleWin32* VoContentHandleAllocatorWin32::createFindHandle(VoContentFileHandlerWin32& handler,
                                                                          const VoContentID& id,
                                                                          VoIDownloadedContentHandler* downloaded) {
    void* slot = m_finds.allocate(sizeof(VoContentFindHandleWin32), alignof(VoContentFindHandleWin32));
    if (!slot) return nullptr;
    auto* handle = new (slot) VoContentFindHandleWin32(&m_finds, handler, id, downloaded);
    VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFinds)
        if (!live) {
            live = handle;
            break;
        }
    return handle;
}

VoContentLibraryHandleWin32* VoContentHandleAllocatorWin32::createLibraryHandle() {
    void* slot = m_libraries.allocate(sizeof(VoContentLibraryHandleWin32), alignof(VoContentLibraryHandleWin32));
    return slot ? new (slot) VoContentLibraryHandleWin32(&m_libraries) : nullptr;
}

void VoContentHandleAllocatorWin32::detach(VoContentFileHandlerWin32& handler) {
    VoCriticalSectionLock hold(m_handlerLock);
    for (VoContentFileHandleWin32* live : m_liveFiles)
        if (live && live->m_fileHandler == &handler) live->m_fileHandler = nullptr;
    // A search cannot go on without its handler: it ends here, and gives
    // back the content it kept mounted while the content handler is there.
    for (VoContentFindHandleWin32* live : m_liveFinds)
        if (live && live->m_fileHandler == &handler) {
            if (live->m_valid) {
                FindClose(live->m_search);
                if (live->m_downloaded) live->m_downloaded->unlockMountedContent(live->m_id);
                live->m_valid = false;
            }
            live->m_fileHandler = nullptr;
            live->m_downloaded = nullptr;
        }
}

void VoContentHandleAllocatorWin32::forget(VoContentFileHandleWin32* handle) {
    VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFiles)
        if (live == handle) live = nullptr;
}

void VoContentHandleAllocatorWin32::forget(VoContentFindHandleWin32* handle) {
    VoCriticalSectionLock hold(m_handlerLock);
    for (auto*& live : m_liveFinds)
        if (live == handle) live = nullptr;
}

// ---- the file handler -------------------------------------------------------------------------

VoContentFileHandlerWin32::VoContentFileHandlerWin32(VoIContentManagerHandlerInterface& manager,
                                                     VoContentHandleAllocatorWin32& allocator)
    : m_manager(&manager), m_allocator(&allocator) {}

VoContentFileHandlerWin32::~VoContentFileHandlerWin32() { m_allocator->detach(*this); }

void VoContentFileHandlerWin32::setAccess(bool access) {
    if (access)
        beginAccess();
    else
        endAccess();
}

void VoContentFileHandlerWin32::beginAccess() const {
    m_mutex.wait(VO_INFINITE);
    if (m_accessCount++ == 0) {
        m_idleTimer.pause(true);
        m_idleTimer.reset();
    }
    m_mutex.release();
}

void VoContentFileHandlerWin32::endAccess() const {
    m_mutex.wait(VO_INFINITE);
    if (m_accessCount > 0 && --m_accessCount == 0) m_idleTimer.pause(false);
    m_mutex.release();
}

std::int64_t VoContentFileHandlerWin32::getNumTicksSinceLastAccess() const {
    m_mutex.wait(VO_INFINITE);
    const double milliseconds = m_accessCount ? 0.0 : m_idleTimer.getElapsedMilliseconds();
    m_mutex.release();
    return static_cast<std::int64_t>(milliseconds * static_cast<double>(voGetTickFrequencyHz()) / 1000.0);
}

VoContentFileHandleWin32* VoContentFileHandlerWin32::ownHandle(const VoContentFileHandleRef& handle) const {
    if (!handle || handle->getFileHandler() != this) return nullptr;
    return static_cast<VoContentFileHandleWin32*>(handle.get());
}

VOerrno VoContentFileHandlerWin32::mountDownloaded(const VoContentID& id, bool keep,
                                                   VoIDownloadedContentHandler*& downloaded) {
    downloaded = nullptr;
    if (m_manager->getContentType(id) != Content::Downloaded) return VO_EOK;
    VoIDownloadedContentHandler* handler = m_manager->getDownloadedContentHandler();
    if (!handler) return voErrnoSilent(VO_EINVAL);
    if (VOerrno result = handler->lockContentList()) return result;
    if (VOerrno result = handler->mountContent(id, keep)) {
        handler->unlockContentList();
        return result;
    }
    downloaded = handler;
    return VO_EOK;
}

VOerrno VoContentFileHandlerWin32::open(const char* path, const VoContentID& id, VoContentFileHandleRef& handle,
                                        std::uint32_t) {
    handle = nullptr;
    if (!voContentPathStaysInside(path)) return voErrnoSilent(VO_EINVAL);
    VoIDownloadedContentHandler* downloaded = nullptr;
    if (VOerrno result = mountDownloaded(id, false, downloaded)) return result;
    VoStringStatic<kPathCapacity> full;
    VOerrno result = joinPath(m_manager->getContentRootPath(id), path, true, full);
    VoContentFileHandleWin32* file = nullptr;
    if (result == VO_EOK) {
        file = m_allocator->createFileHandle(*this);
        if (!file) result = voErrnoSilent(VO_EMFILE);
    }
    if (file) {
        handle = file;
        beginAccess();
        file->m_file = CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, kOpenFlags,
                                   nullptr);
        if (file->m_file == INVALID_HANDLE_VALUE) {
            DWORD error = GetLastError();
            // The emulation reports every refused open alike; whether the
            // file is there tells a missing file from other failures.
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
                GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES)
                error = ERROR_FILE_NOT_FOUND;
            result = translateIssue(error);
        } else {
            file->m_valid = true;
            LARGE_INTEGER size{};
            if (GetFileSizeEx(file->m_file, &size)) {
                file->m_fileSize = static_cast<std::uint64_t>(size.QuadPart);
            } else {
                result = voErrnoSilent(VO_EIO);
            }
        }
        endAccess();
        if (result != VO_EOK) handle = nullptr;
    }
    if (downloaded) downloaded->unlockContentList();
    return result;
}

VOerrno VoContentFileHandlerWin32::read(const VoContentFileHandleRef& handle, std::uint8_t* destination,
                                        std::uint64_t offset, std::uint32_t size, std::uint32_t* bytesRead) const {
    VoContentFileHandleWin32* file = ownHandle(handle);
    if (!file || !file->m_valid) return voErrnoSilent(VO_EINVAL);
    if (file->m_completion.poll() == VO_ETIMEDOUT) return voErrnoSilent(VO_EBUSY);
    if (VOerrno result = file->m_completion.reset()) return result;
    file->m_bytesRead = bytesRead;
    file->m_lastError = 0;
    beginAccess();
    std::memset(&file->m_overlapped.record, 0, sizeof file->m_overlapped.record);
    file->m_overlapped.record.Offset = static_cast<DWORD>(offset);
    file->m_overlapped.record.OffsetHigh = static_cast<DWORD>(offset >> 32);
    file->m_inFlight = handle.get();
    if (ReadFileEx(file->m_file, destination, size, &file->m_overlapped.record, &VoContentFileHandleWin32::ioComplete))
        return VO_EOK;
    const DWORD error = GetLastError();
    // Pending: the routine will come.
    if (error == ERROR_IO_PENDING) return VO_EOK;
    // No routine comes for a read refused at issue: it ends here, so that
    // no wait is left hanging. At the end of the file it read nothing.
    VOerrno result = VO_EOK;
    if (error == ERROR_HANDLE_EOF) {
        file->m_lastError = error;
        if (bytesRead) *bytesRead = 0;
    } else {
        result = isMediumError(error) ? voErrnoSilent(VO_ENXIO) : voErrnoSilent(VO_EIO);
    }
    file->m_bytesRead = nullptr;
    file->m_inFlight = nullptr;
    endAccess();
    file->m_completion.raise();
    return result;
}

VOerrno VoContentFileHandlerWin32::cancel(const VoContentFileHandleRef& handle) const {
    VoContentFileHandleWin32* file = ownHandle(handle);
    if (!file) return voErrnoSilent(VO_EINVAL);
    if (file->m_valid) CancelIo(file->m_file);
    return VO_EOK;
}

VOerrno VoContentFileHandlerWin32::waitForResult(const VoContentFileHandleRef& handle, VOerrno& result,
                                                 std::uint32_t timeoutMs) const {
    result = VO_EDOOFUS;
    VoContentFileHandleWin32* file = ownHandle(handle);
    if (!file) return voErrnoSilent(VO_EINVAL);
    const HANDLE own = file->m_completion.getWaitableHandle();
    const DWORD waited = waitAlertably(1, &own, own, timeoutMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_IO_COMPLETION) return waitCode(waited);
    result = translateCompletion(file->m_lastError);
    return VO_EOK;
}

VOerrno VoContentFileHandlerWin32::waitForResultOrSignal(const VoContentFileHandleRef& handle, VOerrno& result,
                                                         const VoSignal** signals, std::uint32_t signalCount,
                                                         std::uint32_t& index, std::uint32_t timeoutMs) const {
    VoContentFileHandleWin32* file = ownHandle(handle);
    if (!file) return voErrnoSilent(VO_EINVAL);
    // The system waits for at most 64 objects, the completion among them.
    if (signalCount > 63 || (signalCount && !signals)) return voErrnoSilent(VO_EINVAL);
    HANDLE handles[64];
    for (std::uint32_t i = 0; i < signalCount; ++i) {
        if (!signals[i]) return voErrnoSilent(VO_EINVAL);
        handles[i] = signals[i]->getWaitableHandle();
    }
    const HANDLE own = file->m_completion.getWaitableHandle();
    handles[signalCount] = own;
    const DWORD waited = waitAlertably(signalCount + 1, handles, own, timeoutMs);
    if (waited < signalCount) {
        index = waited;
        return VO_EOK;
    }
    if (waited == signalCount || waited == WAIT_IO_COMPLETION) {
        index = 0xFFFFFFFFu;
        result = translateCompletion(file->m_lastError);
        return VO_EOK;
    }
    return waitCode(waited);
}

VOerrno VoContentFileHandlerWin32::fillEntry(const VoContentFindHandleWin32& find, const WIN32_FIND_DATAA& data,
                                             VoContentDirectoryEntry& entry) const {
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::uint64_t size =
        folder ? 0 : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow);
    return m_manager->setDirectoryEntryInfo(entry, find.m_directory.c_str(), data.cFileName, '\\',
                                            folder ? Content::DirectoryEntry::Directory : Content::DirectoryEntry::File,
                                            size);
}

VOerrno VoContentFileHandlerWin32::findFirstEntry(const char* directory, const VoContentID& id,
                                                  VoContentFindHandleRef& find, VoContentDirectoryEntry& entry) {
    find = nullptr;
    if (!directory) directory = "";
    if (!voContentPathStaysInside(directory)) return voErrnoSilent(VO_EINVAL);
    VoIDownloadedContentHandler* downloaded = nullptr;
    if (VOerrno result = mountDownloaded(id, true, downloaded)) return result;
    VoStringStatic<kPathCapacity> pattern;
    VOerrno result = joinPath(m_manager->getContentRootPath(id), directory, true, pattern);
    VoContentFindHandleWin32* search = nullptr;
    if (result == VO_EOK && !pattern.append("\\*")) result = voErrnoSilent(VO_ENAMETOOLONG);
    if (result == VO_EOK) {
        search = m_allocator->createFindHandle(*this, id, downloaded);
        if (!search) result = voErrnoSilent(VO_EMFILE);
    }
    if (!search) {
        // Nothing holds the mount that was taken for the search.
        if (downloaded) downloaded->unlockMountedContent(id);
    } else {
        find = search;
        beginAccess();
        WIN32_FIND_DATAA data;
        search->m_search = FindFirstFileA(pattern.c_str(), &data);
        if (search->m_search == INVALID_HANDLE_VALUE) {
            result = translateIssue(GetLastError());
            endAccess();
            if (downloaded) downloaded->unlockMountedContent(id);
            find = nullptr;
        } else {
            // From here the handle ends the access and releases the mount.
            search->m_valid = true;
            search->m_directory = directory;
            result = isDotName(data.cFileName) ? findNextEntry(find, entry) : fillEntry(*search, data, entry);
            if (result != VO_EOK) find = nullptr;
        }
    }
    if (downloaded) downloaded->unlockContentList();
    return result;
}

VOerrno VoContentFileHandlerWin32::findNextEntry(const VoContentFindHandleRef& find,
                                                 VoContentDirectoryEntry& entry) const {
    if (!find || find->getFileHandler() != this || !find->isValid()) return voErrnoSilent(VO_EINVAL);
    auto* search = static_cast<VoContentFindHandleWin32*>(find.get());
    WIN32_FIND_DATAA data;
    do {
        if (!FindNextFileA(search->m_search, &data)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) return voErrnoSilent(VO_ENOENT);
            return isMediumError(error) ? voErrnoSilent(VO_ENXIO) : voErrnoSilent(VO_EIO);
        }
    } while (isDotName(data.cFileName));
    return fillEntry(*search, data, entry);
}

VOerrno VoContentFileHandlerWin32::loadLibrary(const char* path, const VoContentID& id,
                                               VoContentLibraryHandleRef& library) {
    library = nullptr;
    if (!voContentPathStaysInside(path)) return voErrnoSilent(VO_EINVAL);
    VoIDownloadedContentHandler* downloaded = nullptr;
    if (VOerrno result = mountDownloaded(id, false, downloaded)) return result;
    VoStringStatic<kPathCapacity> full;
    VOerrno result = joinPath(m_manager->getContentRootPath(id), path, false, full);
    VoContentLibraryHandleWin32* module = nullptr;
    if (result == VO_EOK) {
        module = m_allocator->createLibraryHandle();
        if (!module) result = voErrnoSilent(VO_EMFILE);
    }
    if (module) {
        library = module;
        beginAccess();
        module->m_module = LoadLibraryA(full.c_str());
        endAccess();
        if (!module->m_module) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                result = voErrnoSilent(VO_ENOENT);
            else if (isMediumError(error))
                result = voErrnoSilent(VO_ENXIO);
            else if (error == 487 /* invalid address */)
                result = voErrnoSilent(VO_EINVAL);
            else
                result = voErrnoSilent(VO_EIO);
        }
    }
    if (downloaded) downloaded->unlockContentList();
    return result;
}

// ---- constructors and the disc handler --------------------------------------------------------

VOerrno VoContentFileHandlerConstructorWin32::createFileHandler(VoIContentManagerHandlerInterface& manager,
                                                                VoIContentFileHandler*& out) const {
    out = nullptr;
    VoContentHandleAllocatorWin32& allocator = VoContentHandleAllocatorWin32::get();
    VoIAllocPool* pool = manager.getSystemPool();
    void* memory = pool ? pool->allocate(sizeof(VoContentFileHandlerWin32), alignof(VoContentFileHandlerWin32))
                        : nullptr;
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    out = new (memory) VoContentFileHandlerWin32(manager, allocator);
    return VO_EOK;
}

VOerrno VoContentFileHandlerConstructorWin32::destroyFileHandler(VoIContentManagerHandlerInterface& manager,
                                                                 VoIContentFileHandler* handler) const {
    if (!handler) return VO_EOK;
    handler->~VoIContentFileHandler();
    manager.getSystemPool()->deallocate(handler);
    return VO_EOK;
}

VOerrno VoDiscContentHandlerWin::initialise() {
    if (m_initialised) return voErrnoSilent(VO_EPERM);
    char path[kPathCapacity];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A cut path would name another folder.
    if (length == 0 || length >= sizeof path) return voErrnoSilent(VO_EIO);
    PathRemoveFileSpecA(path);
    m_root = path;
    m_initialised = true;
    return VO_EOK;
}

namespace {

struct DiscHandlerState {
    VoDiscContentHandlerWin* handler = nullptr;
    bool destroyed = false;
};

// Process-wide and kept to the end: the root may be asked for at exit.
DiscHandlerState& discState() {
    static DiscHandlerState state;
    return state;
}

}  // namespace

VOerrno VoDiscContentHandlerConstructorWin::createContentHandler(VoIContentManagerHandlerInterface&,
                                                                 VoIDiscContentHandler*& out) const {
    DiscHandlerState& state = discState();
    if (state.destroyed) {
        out = nullptr;
        return voErrnoSilent(VO_EPERM);
    }
    if (!state.handler) {
        alignas(VoDiscContentHandlerWin) static unsigned char storage[sizeof(VoDiscContentHandlerWin)];
        state.handler = new (storage) VoDiscContentHandlerWin;
    }
    out = state.handler;
    return VO_EOK;
}

VOerrno VoDiscContentHandlerConstructorWin::destroyContentHandler(VoIContentManagerHandlerInterface&,
                                                                  VoIDiscContentHandler*) const {
    discState().destroyed = true;
    return VO_EOK;
}

}  // namespace vorn
