#pragma once
// The "content" storage device: read-only files out of content packages
// through the content manager. A path names a file inside one piece of
// content, picked by the content id after its last "@" (eight hexadecimal
// digits of the number, then the name). Each request becomes a job attached
// to its operation, queued, and run by a thread of the worker set (or at
// once on the caller's thread without one). A read that leaves bytes unread
// (VO_EFBIG) may keep its reader for a following readNext.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoList.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoDelegate.h"
#include "core/parallel/VoIJob.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoContentFileReader;
class VoContentManager;
class VoStorageDirectory;
class VoWorkerSet;

// The pool (the device pool) serves the callers' and the workers' threads
// at once: jobs, readers and runners come from it.
class VoStorageDeviceParamsContent : public VoStorageDeviceParams {
public:
    // Only PathTypeDisc means anything to the device: paths without a
    // content id then name the disc content.
    enum PathType : std::uint32_t { PathTypeContentID = 0, PathTypeDisc = 1 };
    using SetWorkerSet = VoDelegate<void, VoWorkerSet&>;
    using WorkerSetRequest = VoDelegate<void, const SetWorkerSet&>;

    static constexpr const char* m_deviceName = "content";
    const char* getDeviceName() const override { return m_deviceName; }

    VoContentManager* contentManager = nullptr;
    // Null: jobs run on the caller's thread until setWorkerSet.
    VoWorkerSet* workerSet = nullptr;
    std::uint32_t queueCapacity = 16;
    PathType pathType = PathTypeContentID;
    // Without a worker set, called with the device's setWorkerSet.
    WorkerSetRequest workerSetRequest;
};

class VoStorageDeviceContent : public VoStorageDevice, public VoIJob {
public:
    // One request: attached to its operation (which owns and destroys it)
    // and holding a reference to the operation until it has ended it.
    class IJob : public VoStorageOp::DeviceData {
    public:
        IJob(VoContentManager& manager, VoIAllocPool& pool, const VoStorageOpRef& op, std::uint32_t pathType,
             const char* path);
        // Destroys a reader the job still owns.
        ~IJob() override;
        IJob(const IJob&) = delete;
        IJob& operator=(const IJob&) = delete;

        // Runs the request and ends its operation; the job may be gone when
        // this returns.
        virtual void doJob() = 0;

        // Cuts the content id after the path's last "@" off `path` into
        // `id`. Without one, path type PathTypeDisc names the disc content;
        // other types, and an id that does not read, give VO_EINVAL.
        VOerrno stripContentID(VoStringBase& path, VoContentID& id) const;
        static VOerrno stripContentID(VoStringBase& path, VoContentID& id, std::uint32_t pathType,
                                      const VoContentManager* manager);

        void addCancel() { m_cancelCount.fetch_add(1, std::memory_order_acq_rel); }
        bool isCancelled() const { return m_cancelCount.load(std::memory_order_acquire) > 0; }
        // Ends the operation of a job that will never run.
        void abandon(VOerrno result);

    protected:
        friend class VoStorageDeviceContent;

        // Ends the operation and lets go of it (which may destroy the job).
        void finish(VOerrno result, std::uint64_t bytes);
        // The common start: false (operation ended) when cancelled or when
        // the content id does not read.
        bool start(VoContentID& id);
        // A reader on the job's pool, opened on the path; null with the
        // operation ended on failure.
        VoContentFileReader* openReader(const VoContentID& id);
        void destroyReader(VoContentFileReader* reader);
        // Reads `size` bytes at `offset` in pieces the reader takes; `count`
        // gets what arrived.
        static VOerrno readAll(VoContentFileReader& reader, std::uint8_t* destination, std::uint64_t offset,
                               std::uint64_t size, std::uint64_t& count);
        // Reads into the buffer as ReadJob and ReadNextJob do, keeping the
        // reader for a readNext when bytes are left and `close` is clear.
        void readInto(VoContentFileReader* reader, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                      bool close, VOerrno rangeResult);

        VoContentManager* m_manager;
        VoIAllocPool* m_pool;
        VoStorageOpRef m_op;
        std::uint32_t m_pathType;
        std::atomic<VoContentFileReader*> m_reader{nullptr};
        std::uint64_t m_nextPosition = 0;
        std::atomic<std::uint32_t> m_cancelCount{0};
        VoStringStatic<260u> m_path;
    };

    class GetFileSizeJob;
    class AllocReadJob;
    class ReadNextJob;
    class ReadJob;
    class ExistsJob;
    class DirJob;

    VoStorageDeviceContent(const VoStorageDeviceParamsContent& params, VOerrno& err);
    // Queued jobs end with VO_ECANCELED; waits until the worker set's
    // threads are done with the device.
    ~VoStorageDeviceContent() override;

    // Jobs queued from now on run on this set.
    void setWorkerSet(VoWorkerSet& workerSet);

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
                     bool close, bool absolute, VoStorageOpRef& op, std::uint32_t value) override;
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
    VOerrno open(const char* path, bool forWriting, VoFilePriority::Priority priority, VoStorageOpRef& op,
                 std::uint32_t value) override;
    VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_EOK; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_EOK; }
    VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                        VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t value) override;

    // Runs the oldest queued job; VO_ENOENT is recorded when none is queued.
    void doJob() override;
    const char* getId() const override { return "VoStorageDeviceContent"; }
    std::uint32_t getSize() const override { return sizeof(VoStorageDeviceContent); }

    std::uint64_t getQueuedCount() const;

private:
    // What goes onto the worker set for each queued job: the workers still
    // touch it after the run, so it belongs to the device until they are
    // done, whatever became of the job.
    class Runner;

    template <class Job, class... Args>
    VOerrno queue(VoStorageOpRef& op, Args&&... arguments);
    static VOerrno endAtOnce(VoStorageOpRef& op, VOerrno result);
    // An idle runner, or a new one; null when none can be had. Under the lock.
    Runner* takeRunner();

    VoIAllocPool* m_pool;
    VoContentManager* m_manager;
    std::atomic<VoWorkerSet*> m_workerSet;
    std::uint32_t m_queueCapacity;
    std::uint32_t m_pathType;
    VoList<IJob*> m_queue;
    VoCriticalSection m_queueLock;
    Runner* m_runners = nullptr;
};

class VoStorageDeviceContentStorageReg1070 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceContentStorageReg1070()
        : VoStorageDeviceRegister(VoStorageDeviceParamsContent::m_deviceName, false) {}
    // The device on the parameters' pool; null when that cannot be had or
    // the parameters are not a content device's or name no content manager.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceContentStorageReg1070 m_registerThis;
};

}  // namespace vorn
