#pragma once
// The engine's one entry point for file access by path: a table of mounts,
// each binding an absolute path prefix such as "/data/" to a device created
// by name from the device registry. A path is resolved against the current
// directory, normalised, matched against the mounts newest first, and the
// rest of it goes to that mount's device with an operation record that the
// device completes. Mounts and records come from fixed slot pools: no
// operation allocates from the heap. Any thread may call; one recursive
// lock serialises every operation, probes of layered mounts included, and
// devices may call back in on the same thread.

#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoStorageDevice.h"
#include "core/storage/VoFileStreamSlotPool.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageOp.h"

namespace vorn {

class VoStorageManager {
public:
    static constexpr int kMountLimit = 16;
    static constexpr std::uint32_t kRecordLimit = 512;
    static constexpr std::size_t kPathCapacity = 260;
    using Path = VoStringStatic<kPathCapacity>;

    struct Mount {
        VoStorageDevice* device = nullptr;
        Path path;
        VoIAllocPool* devicePool = nullptr;
        bool writable = false;
        bool layered = false;
        // Given at mount, never reused: tells records of this mount from
        // those of an earlier one whose device lay at the same address.
        std::uint32_t serial = 0;
        Mount* next = nullptr;
        Mount* prev = nullptr;
    };

    // The three slot pools and their bookkeeping come from `pool`, which
    // must outlive the manager and every record it hands out.
    VoStorageManager(VoIAllocPool& pool, bool checkAlignment);
    // Unmounts everything, newest first. Records still held elsewhere stay
    // valid; their pool goes when the last of them is released.
    ~VoStorageManager();
    VoStorageManager(const VoStorageManager&) = delete;
    VoStorageManager& operator=(const VoStorageManager&) = delete;

    VOerrno mount(const char* path, const VoStorageDeviceParams& params, bool writable, bool layered,
                  const Mount*& out, std::uint32_t value);
    VOerrno unmount(const Mount* mount, std::uint32_t value);

    const Path& cd() const { return m_currentDirectory; }
    VOerrno cd(const char* path, std::uint32_t value);

    // Every call below that starts work returns a new record, or an empty
    // reference (VO_ENOMEM recorded) when all 512 are in use.

    // Reads into the caller's buffer.
    VoStorageOpRef read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                        VoFilePriority::Priority priority, bool wait, std::uint32_t value);
    // Reads into memory the device allocates from `pool`, with `extraBytes`
    // spare bytes behind the data; an alignment below 4 is raised to 4.
    VoStorageOpRef allocRead(const char* path, VoIAllocPool& pool, VoBuffer& buffer, std::uint64_t offset,
                             std::uint64_t length, VoFilePriority::Priority priority, std::uint64_t extraBytes,
                             std::uint64_t alignment, std::uint32_t value);
    // Continue a transfer on the device of the previous record.
    VoStorageOpRef readNext(VoStorageOpRef previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                            bool flag, bool absolute, std::uint32_t value);
    VoStorageOpRef writeNext(VoStorageOpRef previous, VoBuffer& buffer, std::uint64_t length, bool flag,
                             std::uint32_t value);
    VoStorageOpRef close(VoStorageOpRef target, std::uint32_t value);
    // Served by the newest mount that is writable or not layered.
    VoStorageOpRef write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority priority,
                         bool wait, std::uint32_t value);
    VoStorageOpRef mkdir(const char* path, std::uint32_t value);
    // The last component may be a pattern; the mount must be writable.
    VoStorageOpRef rm(const char* path, std::uint32_t value);
    // VO_EOK when the file exists, else the device's error.
    VoStorageOpRef exists(const char* path, std::uint32_t value);
    // The device fills the three sizes before the record completes.
    VoStorageOpRef getFileSize(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                               std::uint64_t& bufferSize, std::uint32_t value);
    // The last component may be a pattern. Layered mounts and their base
    // merge into `directory`; mounts below a listed folder name their first
    // component among its sub-directories.
    VoStorageOpRef dir(const char* path, VoStorageDirectory& directory, std::uint32_t value);

    // The record's device's answer; VO_EDOOFUS for a record without one.
    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value);
    // VO_EINVAL for a record without a device.
    VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority);

    // The normaliser: absolute, "." and ".." resolved when the path holds a
    // ".", cut at 259 characters. VO_EINVAL for an empty or invalid path.
    VOerrno fullPath(const char* path, Path& out, bool wildcards) const;
    // The newest mount before `after` (or of all) whose path prefixes the
    // normalised path; `out` gets the rest. Null when none.
    Mount* findMount(Mount* after, const char* path, Path& out, bool wildcards) const;

    int getMountCount() const { return m_mountCount; }

private:
    // A fresh record from `pool` tied to `device`, or an empty reference
    // (VO_ENOMEM recorded) when none can be had.
    VoStorageOpRef newOp(VoFileStreamSlotPool* pool, const Mount* mount);
    // A fresh record completed at once with the error.
    VoStorageOpRef failedOp(VOerrno error);
    // The mount that serves a read of `path`, or null with the error the
    // record completes with. A layered mount serves only when its device
    // has the file; `probedBytes` gets the probe's count then.
    Mount* routeRead(const char* path, Path& rest, VOerrno& error, std::uint64_t* probedBytes = nullptr);
    // findMount over a path already normalised.
    Mount* matchMount(Mount* after, const char* full, Path& out) const;
    // The mount that serves a write of `path`, or null with the error.
    Mount* routeWrite(const char* path, Path& rest, VOerrno& error);
    // The current mount that served the record, or null: records outlive
    // unmounts, their devices do not.
    const Mount* mountOf(const VoStorageOp& op) const;
    // A follow-up record on the device of `previous`, or one failed with
    // VO_EINVAL when there is none; `device` gets the device.
    VoStorageOpRef followUp(const VoStorageOpRef& previous, VoStorageDevice*& device);
    void destroyMount(Mount* mount);

    VoIAllocPool& m_pool;
    VoFileStreamSlotPool* m_mountPool;
    Mount* m_firstMount = nullptr;
    Mount* m_lastMount = nullptr;
    int m_mountCount = 0;
    std::uint32_t m_lastSerial = 0;
    VoFileStreamSlotPool* m_opPool;
    VoFileStreamSlotPool* m_probeOpPool;
    Path m_currentDirectory;
    bool m_checkAlignment;
    VoCriticalSection m_lock;
};

}  // namespace vorn
