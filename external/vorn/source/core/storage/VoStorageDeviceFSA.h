#pragma once
// The "filesystemasync" storage device: the same kind of root folder as the
// plain file-system device, but no file work on the caller's thread. Each
// request is copied into a job, queued, and run by a thread of the worker
// set given in the parameters, which ends the operation. Jobs start in the
// order they were queued; with several threads they may end out of order.
// Files can stay open between jobs for readNext and writeNext, and queued
// or running jobs can be cancelled.

#include <cstdint>

#include "core/kernel/VoList.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/storage/VoStorageDevice.h"
#include "core/storage/VoStorageDeviceFSShared.h"

namespace vorn {

class VoWorkerSet;

class VoStorageDeviceParamsFSA : public VoStorageDeviceParams {
public:
    static constexpr const char* m_deviceName = "filesystemasync";
    const char* getDeviceName() const override { return m_deviceName; }

    const char* rootPath = "";
    // Runs the jobs; required, and its threads must serve it until the
    // device has ended.
    VoWorkerSet* workerSet = nullptr;
    // Set: the root path is used as it is; clear: below the current folder.
    bool absolute = false;
    // Writes open their files with FILE_FLAG_WRITE_THROUGH.
    bool writeThrough = false;
};

class VoStorageDeviceFSA : public VoStorageDevice, public VoIJob {
public:
    // One request's arguments, stored by value in the job lists.
    struct Job {
        enum Kind : std::uint32_t {
            Dir, Mkdir, FreeSpace, Exists, Read, ReadNext, AllocRead, Write, WriteNext, Resize, Rm,
            GetFileSize, GetFileFlags, SetFileFlags, HandleRelease,
        };

        std::uint32_t kind = Dir;
        VoStorageOpRef op;
        fsdevice::Path path;
        VoStorageDirectory* directory = nullptr;
        std::uint64_t* outputs[3] = {};
        VoBuffer* target = nullptr;
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        std::uint8_t* bufferData = nullptr;
        std::uint64_t bufferSize = 0;
        bool close = false;
        bool second = false;
        VoStorageOpRef previous;
        VoIAllocPool* pool = nullptr;
        std::uint64_t alignment = 0;
        std::uint32_t granularity = 0;
        std::uint64_t newSize = 0;  // also the extra bytes of allocRead
        std::uint64_t writeLength = 0;
        std::uint32_t* flagsOut = nullptr;
        std::uint32_t flags = 0;
        bool cancelled = false;
        bool finished = false;  // its run is over (started list only)
    };

    // `err` gets VO_EINVAL when the parameters name no worker set.
    VoStorageDeviceFSA(const VoStorageDeviceParamsFSA& params, VOerrno& err);
    // Ends what is queued, closes every open file and waits until no job of
    // the device is queued or running.
    ~VoStorageDeviceFSA() override;

    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cancelAll(std::uint32_t value) override;
    VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno mkdir(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool close, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                     bool close, bool second, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t granularity,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                      VoFilePriority::Priority priority, std::uint64_t extra, VoStorageOpRef& op,
                      std::uint32_t value) override;
    VOerrno write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority priority,
                  bool close, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool close,
                      VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno rm(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno open(const char* path, bool flag, VoFilePriority::Priority priority, VoStorageOpRef& op,
                 std::uint32_t value) override;
    VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_EOK; }
    VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                        VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t value) override;

    // Runs the oldest pending job.
    void doJob() override;
    const char* getId() const override { return "VoStorageDeviceFSA"; }
    std::uint32_t getSize() const override { return sizeof(VoStorageDeviceFSA); }

    // The folder device paths are relative to: "\\" separators, "\\" at the end.
    const char* getRoot() const { return m_root.c_str(); }
    std::uint64_t getOpenCount() const;
    std::uint64_t getPendingCount() const;

private:
    class Runner;

    // Appends the job and pushes a run; the operation ends at once with the
    // error when that cannot be done.
    VOerrno queue(const Job& job, const char* path);
    // A run on the worker set for the job at the back of the pending list;
    // false (job removed, nothing pushed) when none can be had. Under the lock.
    bool push();
    // Releases the handle of an operation whose job already ran. Under the lock.
    VOerrno queueRelease(const VoStorageOpRef& op);
    // The job's work; `ended` when it ended the operation itself.
    VOerrno run(Job& job, std::uint64_t& bytes, bool& ended);
    VOerrno fullPath(const Job& job, fsdevice::Path& out) const;
    // Keeps the handle under the job's operation and ends it, both under
    // the lock, so that a release never overtakes the ending; a cancelled
    // job or a refusing map closes the handle instead.
    VOerrno keep(Job& job, Tovrash::HANDLE handle, VOerrno result, std::uint64_t bytes, bool& ended);
    VOerrno runRead(Job& job, std::uint64_t& bytes, bool& ended);
    VOerrno runReadNext(Job& job, std::uint64_t& bytes, bool& ended);
    VOerrno runAllocRead(Job& job, std::uint64_t& bytes);
    VOerrno runWrite(Job& job, std::uint64_t bytes, bool& ended);
    VOerrno runRelease(Job& job, bool& ended);

    fsdevice::Path m_root;
    VoWorkerSet* m_workerSet;
    VoCriticalSection m_lock;
    VoIAllocPool* m_pool;
    // The device pool taken under the device lock: jobs allocate off it.
    fsdevice::LockedPool m_lockedPool;
    VoList<Job> m_pending;
    VoList<Job> m_started;
    fsdevice::HandleMap m_handles;
    bool m_writeThrough;
    // What is pushed onto the worker set: one per run in flight, so that the
    // device can tell when the workers are done with it.
    Runner* m_runners = nullptr;
};

class VoStorageDeviceFSAStorageReg2018 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceFSAStorageReg2018() : VoStorageDeviceRegister(VoStorageDeviceParamsFSA::m_deviceName, true) {}
    // The device on the parameters' pool; null when it cannot be had or the
    // parameters name no worker set.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceFSAStorageReg2018 m_registerThis;
};

}  // namespace vorn
