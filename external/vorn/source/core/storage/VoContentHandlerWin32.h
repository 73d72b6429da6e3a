#pragma once
// Content on real files through the Win32 file API: the file handler with
// its overlapped reads, directory searches and library loads, the handles
// it gives out from fixed process-wide pools, and the disc handler whose
// root is the executable's folder.
// Any thread may open, search and load; a read is waited for on the thread
// that issued it, as its completion routine runs only in that thread's
// alertable waits. The handle pools and each handler's access count have locks
// of their own.

#include <cstdint>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinTypes.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemorySlot.h"
#include "core/memory/VoMemoryStatic.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoMutex.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTimer.h"
#include "core/storage/VoContentHandler.h"

namespace vorn {

class VoContentFileHandlerWin32;
class VoContentHandleAllocatorWin32;

class VoContentFileHandleWin32 final : public VoIContentFileHandle {
public:
    VoContentFileHandleWin32(VoIAllocPool* pool, VoContentFileHandlerWin32& handler);
    // Closes the system file.
    ~VoContentFileHandleWin32() override;

    bool isValid() const override { return m_valid; }
    std::uint64_t getFileSize() const override { return m_fileSize; }
    // Null once the handler that made the handle is gone.
    VoIContentFileHandler* getFileHandler() const override;

    // Wait for the read in flight. The waits are alertable, so that the
    // read's completion routine runs when they are made on the thread that
    // issued it.
    VOerrno wait(std::uint32_t milliseconds) const override;
    VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_completion.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return getWaitableHandle() == handle; }

private:
    friend class VoContentFileHandlerWin32;
    friend class VoContentHandleAllocatorWin32;

    // The record handed to the system, with the way back to its handle.
    struct Overlapped {
        Tovrash::OVERLAPPED record;
        VoContentFileHandleWin32* owner;
    };

    static void ioComplete(Tovrash::DWORD errorCode, Tovrash::DWORD bytes, Tovrash::OVERLAPPED* overlapped);

    VoContentFileHandlerWin32* m_fileHandler;
    bool m_valid = false;
    std::uint64_t m_fileSize = 0;
    Tovrash::HANDLE m_file = Tovrash::INVALID_HANDLE_VALUE;
    Overlapped m_overlapped{};
    // Raised whenever no read is in flight.
    VoSignal m_completion{false, true};
    std::uint32_t* m_bytesRead = nullptr;
    std::uint32_t m_lastError = 0;
    // Holds the handle while its read is in flight: the completion routine
    // still writes into it after the caller may have let go.
    VoContentFileHandleRef m_inFlight;
};

class VoContentFindHandleWin32 final : public VoIContentFindHandle {
public:
    VoContentFindHandleWin32(VoIAllocPool* pool, VoContentFileHandlerWin32& handler, const VoContentID& id,
                             VoIDownloadedContentHandler* downloaded);
    // A valid search is closed, its access ended and its content unlocked.
    ~VoContentFindHandleWin32() override;

    bool isValid() const override { return m_valid; }
    VoIContentFileHandler* getFileHandler() const override;

private:
    friend class VoContentFileHandlerWin32;
    friend class VoContentHandleAllocatorWin32;

    VoContentFileHandlerWin32* m_fileHandler;
    VoIDownloadedContentHandler* m_downloaded;
    VoContentID m_id;
    bool m_valid = false;
    Tovrash::HANDLE m_search = Tovrash::INVALID_HANDLE_VALUE;
    VoStringStatic<260> m_directory;
};

class VoContentLibraryHandleWin32 final : public VoIContentLibraryHandle {
public:
    explicit VoContentLibraryHandleWin32(VoIAllocPool* pool) : VoIContentLibraryHandle(pool) {}
    ~VoContentLibraryHandleWin32() override;

    Tovrash::HMODULE getModule() const { return m_module; }

private:
    friend class VoContentFileHandlerWin32;
    Tovrash::HMODULE m_module = nullptr;
};

// The fixed pools of every Win32 file handler's handles: 32 open files, 4
// live searches and 32 loaded libraries at once, process-wide.
class VoContentHandleAllocatorWin32 {
public:
    static constexpr std::uint32_t kFileHandles = 32;
    static constexpr std::uint32_t kFindHandles = 4;
    static constexpr std::uint32_t kLibraryHandles = 32;

    // Built on first use and kept to the end of the process: handles held
    // by objects destroyed at exit still go back to it.
    static VoContentHandleAllocatorWin32& get();

    // Null when the pool is full.
    VoContentFileHandleWin32* createFileHandle(VoContentFileHandlerWin32& handler);
    VoContentFindHandleWin32* createFindHandle(VoContentFileHandlerWin32& handler, const VoContentID& id,
                                               VoIDownloadedContentHandler* downloaded);
    VoContentLibraryHandleWin32* createLibraryHandle();

    std::uint64_t getFileHandlesInUse() const { return m_files.getSlotsInUse(); }
    std::uint64_t getFindHandlesInUse() const { return m_finds.getSlotsInUse(); }
    std::uint64_t getLibraryHandlesInUse() const { return m_libraries.getSlotsInUse(); }

private:
    friend class VoContentFileHandleWin32;
    friend class VoContentFindHandleWin32;
    friend class VoContentFileHandlerWin32;

    template <class T>
    static constexpr std::size_t kSlotSize = (sizeof(T) + 15) & ~static_cast<std::size_t>(15);
    using Pool = VoMemoryShared<VoMemorySlot>;

    VoContentHandleAllocatorWin32();

    // Handles of a handler that is being destroyed forget it.
    void detach(VoContentFileHandlerWin32& handler);
    void forget(VoContentFileHandleWin32* handle);
    void forget(VoContentFindHandleWin32* handle);

    std::uint32_t m_fileIndices[kFileHandles];
    std::uint32_t m_findIndices[kFindHandles];
    std::uint32_t m_libraryIndices[kLibraryHandles];
    VoMemoryStatic<Pool, kFileHandles * kSlotSize<VoContentFileHandleWin32>> m_files;
    VoMemoryStatic<Pool, kFindHandles * kSlotSize<VoContentFindHandleWin32>> m_finds;
    VoMemoryStatic<Pool, kLibraryHandles * kSlotSize<VoContentLibraryHandleWin32>> m_libraries;

    // Guards the lists below and every handle's way to its handler.
    VoCriticalSection m_handlerLock;
    VoContentFileHandleWin32* m_liveFiles[kFileHandles] = {};
    VoContentFindHandleWin32* m_liveFinds[kFindHandles] = {};
};

class VoContentFileHandlerWin32 final : public VoIContentFileHandler {
public:
    VoContentFileHandlerWin32(VoIContentManagerHandlerInterface& manager, VoContentHandleAllocatorWin32& allocator);
    // Handles still held elsewhere stay usable for what needs no handler
    // (size, release); they can no longer be read.
    ~VoContentFileHandlerWin32() override;
    VoContentFileHandlerWin32(const VoContentFileHandlerWin32&) = delete;
    VoContentFileHandlerWin32& operator=(const VoContentFileHandlerWin32&) = delete;

    void setAccess(bool access) override;
    VOerrno initialise() override { return VO_EOK; }
    VOerrno open(const char* path, const VoContentID& id, VoContentFileHandleRef& handle,
                 std::uint32_t mode) override;
    VOerrno read(const VoContentFileHandleRef& handle, std::uint8_t* destination, std::uint64_t offset,
                 std::uint32_t size, std::uint32_t* bytesRead) const override;
    VOerrno cancel(const VoContentFileHandleRef& handle) const override;
    VOerrno waitForResult(const VoContentFileHandleRef& handle, VOerrno& result,
                          std::uint32_t timeoutMs) const override;
    VOerrno waitForResultOrSignal(const VoContentFileHandleRef& handle, VOerrno& result, const VoSignal** signals,
                                  std::uint32_t signalCount, std::uint32_t& index,
                                  std::uint32_t timeoutMs) const override;
    VOerrno findFirstEntry(const char* directory, const VoContentID& id, VoContentFindHandleRef& find,
                           VoContentDirectoryEntry& entry) override;
    VOerrno findNextEntry(const VoContentFindHandleRef& find, VoContentDirectoryEntry& entry) const override;
    VOerrno loadLibrary(const char* path, const VoContentID& id, VoContentLibraryHandleRef& library) override;
    std::int64_t getNumTicksSinceLastAccess() const override;

private:
    friend class VoContentFileHandleWin32;
    friend class VoContentFindHandleWin32;

    void beginAccess() const;
    void endAccess() const;
    // This handler's own file handle behind the reference, or null.
    VoContentFileHandleWin32* ownHandle(const VoContentFileHandleRef& handle) const;
    // Locks the content list and mounts downloaded content; `downloaded`
    // gets the handler to unlock the list with (null for other kinds).
    VOerrno mountDownloaded(const VoContentID& id, bool keep, VoIDownloadedContentHandler*& downloaded);
    VOerrno fillEntry(const VoContentFindHandleWin32& find, const Tovrash::WIN32_FIND_DATAA& data,
                      VoContentDirectoryEntry& entry) const;

    VoIContentManagerHandlerInterface* m_manager;
    VoContentHandleAllocatorWin32* m_allocator;
    mutable VoMutex m_mutex;
    mutable VoTimer m_idleTimer;
    mutable std::uint32_t m_accessCount = 0;
};

class VoContentFileHandlerConstructorWin32 final : public VoIContentFileHandlerConstructor {
public:
    // Makes the handler in the manager's system pool (VO_ENOMEM, out null).
    VOerrno createFileHandler(VoIContentManagerHandlerInterface& manager, VoIContentFileHandler*& out) const override;
    VOerrno destroyFileHandler(VoIContentManagerHandlerInterface& manager,
                               VoIContentFileHandler* handler) const override;
};

class VoDiscContentHandlerWin final : public VoIDiscContentHandler {
public:
    VoDiscContentHandlerWin() = default;
    VoDiscContentHandlerWin(const VoDiscContentHandlerWin&) = delete;
    VoDiscContentHandlerWin& operator=(const VoDiscContentHandlerWin&) = delete;

    // "" before initialise.
    const char* getRootPath() const override { return m_root.c_str(); }
    // The executable's folder becomes the root; VO_EPERM the second time.
    VOerrno initialise() override;

private:
    VoStringStatic<260> m_root;
    bool m_initialised = false;
};

// Hands out the one process-wide disc handler; once a manager has given it
// back, no other may have it (VO_EPERM).
class VoDiscContentHandlerConstructorWin final : public VoIDiscContentHandlerConstructor {
public:
    VOerrno createContentHandler(VoIContentManagerHandlerInterface& manager,
                                 VoIDiscContentHandler*& out) const override;
    VOerrno destroyContentHandler(VoIContentManagerHandlerInterface& manager,
                                  VoIDiscContentHandler* handler) const override;
};

}  // namespace vorn
