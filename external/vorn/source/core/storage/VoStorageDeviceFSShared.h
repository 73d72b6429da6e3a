#pragma once
// What the plain and the asynchronous file-system devices share: the map of
// files kept open between calls, paths below the root, chunked transfers,
// folder listings and removal by pattern. Both reach the disc only through
// the Win32 file functions.

#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoStorageOp.h"

namespace vorn {

class VoStorageDirectory;

namespace fsdevice {

using Path = VoStringStatic<260u>;

// How a device reads paths and reports a failed Win32 call. The plain
// device translates the last error; the asynchronous one reports VO_EIO.
// Either way a failure never reads as success, even when the last error
// is 0.
struct Policy {
    bool translate;
    // Whether VO_ENOENT from a search goes to the thread's error catchers.
    bool recordMissing;
    // Whether a listing's pattern starts after the last "\\" too; when not,
    // a backslash in it escapes a wildcard.
    bool backslashSeparates;

    VOerrno failure(Tovrash::DWORD lastError) const;
    VOerrno missing() const { return recordMissing ? voErrnoSilent(VO_ENOENT) : VO_ENOENT; }
};

// A pool used under a lock of its user's: work that runs off the user's
// lock still shares the pool with the user's other threads safely.
class LockedPool : public VoIAllocPool {
public:
    LockedPool(VoIAllocPool& pool, const VoCriticalSection& lock) : m_pool(pool), m_lock(lock) {}

    void* allocate(std::size_t size, std::size_t alignment) override;
    void* allocate(const char* file, int line, std::size_t size, std::size_t alignment) override;
    VOerrno reallocDown(void* address, std::size_t newSize) override;
    VOerrno deallocate(void* address) override;
    VOerrno deallocate(void* address, std::size_t size) override;
    VOerrno reinitialise() override;
    void* getBuffer() const override;
    std::size_t getSize() const override;
    VOerrno setSize(std::size_t size) override;
    std::size_t getSizeFree() const override;
    std::size_t getSizeUsed() const override;
    std::size_t getLargestFreeBlock(std::size_t alignment) const override;
    std::size_t getAllocationSize(const void* address) const override;
    VOerrno checkIntegrity() const override;
    VOerrno getStats(VoAllocStats& stats) const override;
    const char* getName() const override;
    VOerrno setName(const char* name) override;
    VoIAllocTracker* getTracker() const override;
    void setTracker(VoIAllocTracker* tracker) override;
    std::uint32_t getFlags() const override;
    bool isThreadSafe() const override { return true; }
    bool isAddressInRange(const void* address) const override;
    // The code alone: the message stays with the caller.
    VOerrno handleError(VOerrno code, const char*, int, const char*, const char*, ...) override { return code; }

private:
    VoIAllocPool& m_pool;
    const VoCriticalSection& m_lock;
};

// Files left open by an operation, ordered by the operation's address. An
// entry holds one count on its operation. Not locked: the owner is.
class HandleMap {
public:
    struct Entry {
        VoStorageOpRef op;
        Tovrash::HANDLE handle;
    };

    explicit HandleMap(VoIAllocPool& pool) : m_entries(pool) {}

    // VO_ENOMEM (recorded) when no entry can be had; the handle is then
    // still the caller's.
    VOerrno enter(const VoStorageOpRef& op, Tovrash::HANDLE handle);
    // Removes the operation's entry and hands its handle over.
    bool take(const VoStorageOp* op, Tovrash::HANDLE& handle);
    bool contains(const VoStorageOp* op) const;
    // Removes the first entry and hands both over.
    bool takeFirst(VoStorageOpRef& op, Tovrash::HANDLE& handle);
    bool empty() const { return m_entries.empty(); }
    std::uint64_t size() const { return m_entries.size(); }
    VoList<Entry>& entries() { return m_entries; }

private:
    VoList<Entry> m_entries;
};

// Root followed by the device path. VO_ENAMETOOLONG (recorded) when it
// does not fit: a cut path would name another file. VO_EINVAL (recorded)
// for a ".." component, which would leave the root.
VOerrno joinPath(const char* root, const char* path, Path& out);
void toBackslashes(Path& path);

// Whole transfers in chunks of at most 0xFFFFFFFF bytes.
enum class Transfer { Done, Failed, Short };
Transfer readAll(Tovrash::HANDLE file, std::uint8_t* data, std::uint64_t count, Tovrash::DWORD& lastError);
Transfer writeAll(Tovrash::HANDLE file, const std::uint8_t* data, std::uint64_t count, Tovrash::DWORD& lastError);

// Moves to the 64-bit offset from the start (SetFilePointer with the high
// word); false on failure.
bool seekFromStart(Tovrash::HANDLE file, std::uint64_t offset);

// Lists the folder that the full text (root + path) names up to its last
// separator, keeping the entries that match the rest.
VOerrno listFolder(const char* fullText, VoStorageDirectory& directory, const Policy& policy);

// Removes the files and folder trees below `root` that the path names.
// Folders queued for removal and patterns still to search live on `pool`.
VOerrno removeMatching(VoIAllocPool& pool, const char* root, const char* path, const Policy& policy);

}  // namespace fsdevice
}  // namespace vorn
