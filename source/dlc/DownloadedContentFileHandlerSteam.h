#pragma once
// The file handler of downloaded content: opens, reads and lists files below
// a package's root path through the global storage manager, which sees the
// package archives once they are mounted. Its handles come from two fixed
// process-wide pools: 32 open files and 4 listings at once.

#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoMemoryShared.h"
#include "core/memory/VoMemoryStatic.h"
#include "core/memory/VoMemorySlot.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoContentHandler.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageOp.h"

namespace game {

class DownloadedContentFileHandlerSteam;
class DownloadedContentHandleAllocatorSteam;

class DownloadedContentFileHandleSteam final : public vorn::VoIContentFileHandle {
public:
    DownloadedContentFileHandleSteam(vorn::VoIAllocPool* pool, DownloadedContentFileHandlerSteam& handler);
    ~DownloadedContentFileHandleSteam() override;

    bool isValid() const override { return m_valid; }
    std::uint64_t getFileSize() const override { return m_fileSize; }
    vorn::VoIContentFileHandler* getFileHandler() const override;

    // On the pending read's signal; VO_EOK without one.
    vorn::VOerrno wait(std::uint32_t milliseconds) const override;
    vorn::VOerrno poll() const override { return wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override;
    bool operator==(Tovrash::HANDLE const& handle) const override;

private:
    friend class DownloadedContentFileHandlerSteam;
    friend class DownloadedContentHandleAllocatorSteam;

    DownloadedContentFileHandlerSteam* m_fileHandler;
    bool m_valid = false;
    std::uint64_t m_fileSize = 0;
    vorn::VoStringStatic<260> m_fullPath;
    vorn::VoStorageOpRef m_pendingOp;
    // The current read's buffer and size; devices may keep the record.
    vorn::VoBuffer m_buffer;
    std::uint32_t* m_bytesRead = nullptr;
};

class DownloadedContentFindHandleSteam final : public vorn::VoIContentFindHandle {
public:
    DownloadedContentFindHandleSteam(vorn::VoIAllocPool* pool, DownloadedContentFileHandlerSteam& handler,
                                     vorn::VoIAllocPool& listingPool);
    ~DownloadedContentFindHandleSteam() override;

    bool isValid() const override { return m_valid; }
    vorn::VoIContentFileHandler* getFileHandler() const override;

private:
    friend class DownloadedContentFileHandlerSteam;
    friend class DownloadedContentHandleAllocatorSteam;

    DownloadedContentFileHandlerSteam* m_fileHandler;
    bool m_valid = false;
    vorn::VoStorageDirectory m_directory;
    vorn::VoStringStatic<260> m_searchPath;
    vorn::VoStringStatic<260> m_fullPath;
    vorn::VoStorageDirectory::NameList::iterator m_fileCursor;
    vorn::VoStorageDirectory::NameList::iterator m_directoryCursor;
};

// The process-wide handle pools, built by the first createFileHandler and
// kept to the end of the process.
class DownloadedContentHandleAllocatorSteam {
public:
    static constexpr std::uint32_t kFileHandles = 32;
    static constexpr std::uint32_t kFindHandles = 4;

    static DownloadedContentHandleAllocatorSteam& get();

    // Null when the pool is full.
    DownloadedContentFileHandleSteam* createFileHandle(DownloadedContentFileHandlerSteam& handler);
    DownloadedContentFindHandleSteam* createFindHandle(DownloadedContentFileHandlerSteam& handler,
                                                       vorn::VoIAllocPool& listingPool);

    std::uint64_t getFileHandlesInUse() const;
    std::uint64_t getFindHandlesInUse() const;

    // The handles of a handler that is being destroyed forget it.
    void detach(const DownloadedContentFileHandlerSteam& handler);
    // The handle's handler, or null once it was destroyed.
    DownloadedContentFileHandlerSteam* handlerOf(const DownloadedContentFileHandleSteam& handle) const;
    DownloadedContentFileHandlerSteam* handlerOf(const DownloadedContentFindHandleSteam& handle) const;
    void forget(const DownloadedContentFileHandleSteam& handle);
    void forget(const DownloadedContentFindHandleSteam& handle);

private:
    template <class T>
    static constexpr std::size_t kSlotSize = (sizeof(T) + 15) & ~static_cast<std::size_t>(15);
    using Pool = vorn::VoMemoryShared<vorn::VoMemorySlot>;

    DownloadedContentHandleAllocatorSteam();

    std::uint32_t m_fileIndices[kFileHandles];
    std::uint32_t m_findIndices[kFindHandles];
    vorn::VoMemoryStatic<Pool, kFileHandles * kSlotSize<DownloadedContentFileHandleSteam>> m_files;
    vorn::VoMemoryStatic<Pool, kFindHandles * kSlotSize<DownloadedContentFindHandleSteam>> m_finds;
    // Guards the lists and every handle's way to its handler.
    vorn::VoCriticalSection m_handlerLock;
    DownloadedContentFileHandleSteam* m_liveFiles[kFileHandles] = {};
    DownloadedContentFindHandleSteam* m_liveFinds[kFindHandles] = {};
};

class DownloadedContentFileHandlerSteam final : public vorn::VoIContentFileHandler {
public:
    static constexpr std::uint32_t kReadAlignment = 32768;

    DownloadedContentFileHandlerSteam(vorn::VoIContentManagerHandlerInterface& manager,
                                      DownloadedContentHandleAllocatorSteam& allocator);
    // Handles still held elsewhere then answer no handler.
    ~DownloadedContentFileHandlerSteam() override;
    DownloadedContentFileHandlerSteam(const DownloadedContentFileHandlerSteam&) = delete;
    DownloadedContentFileHandlerSteam& operator=(const DownloadedContentFileHandlerSteam&) = delete;

    void setAccess(bool access) override;
    vorn::VOerrno initialise() override { return vorn::VO_EOK; }
    vorn::VOerrno open(const char* path, const vorn::VoContentID& id, vorn::VoContentFileHandleRef& handle,
                       std::uint32_t mode) override;
    vorn::VOerrno read(const vorn::VoContentFileHandleRef& handle, std::uint8_t* destination, std::uint64_t offset,
                       std::uint32_t size, std::uint32_t* bytesRead) const override;
    vorn::VOerrno cancel(const vorn::VoContentFileHandleRef& handle) const override;
    vorn::VOerrno waitForResult(const vorn::VoContentFileHandleRef& handle, vorn::VOerrno& result,
                                std::uint32_t timeoutMs) const override;
    vorn::VOerrno waitForResultOrSignal(const vorn::VoContentFileHandleRef& handle, vorn::VOerrno& result,
                                        const vorn::VoSignal** signals, std::uint32_t signalCount,
                                        std::uint32_t& index, std::uint32_t timeoutMs) const override;
    vorn::VOerrno findFirstEntry(const char* directory, const vorn::VoContentID& id,
                                 vorn::VoContentFindHandleRef& find, vorn::VoContentDirectoryEntry& entry) override;
    vorn::VOerrno findNextEntry(const vorn::VoContentFindHandleRef& find,
                                vorn::VoContentDirectoryEntry& entry) const override;
    // Libraries are never loaded from downloaded content: VO_ENOSYS.
    vorn::VOerrno loadLibrary(const char* path, const vorn::VoContentID& id,
                              vorn::VoContentLibraryHandleRef& library) override;
    std::int64_t getNumTicksSinceLastAccess() const override;

    vorn::VoIContentManagerHandlerInterface& getHandlerInterface() const { return *m_manager; }

private:
    // The storage manager's size of `path`: VO_ENOMEM without an operation,
    // VO_EINPROGRESS when the wait times out, else the operation's result.
    static vorn::VOerrno fileSize(const char* path, std::uint64_t& size);
    // Reports a pending read's result and byte count.
    static void reportResult(DownloadedContentFileHandleSteam& handle, vorn::VOerrno& result);

    vorn::VoIContentManagerHandlerInterface* m_manager;
    DownloadedContentHandleAllocatorSteam* m_allocator;
};

class DownloadedContentFileHandlerConstructorSteam : public vorn::VoIContentFileHandlerConstructor {
public:
    ~DownloadedContentFileHandlerConstructorSteam() override = default;

    // A handler from the content manager's system pool; VO_ENOMEM (out null)
    // when that fails.
    vorn::VOerrno createFileHandler(vorn::VoIContentManagerHandlerInterface& manager,
                                    vorn::VoIContentFileHandler*& out) const override;
    vorn::VOerrno destroyFileHandler(vorn::VoIContentManagerHandlerInterface& manager,
                                     vorn::VoIContentFileHandler* handler) const override;
};

}  // namespace game
