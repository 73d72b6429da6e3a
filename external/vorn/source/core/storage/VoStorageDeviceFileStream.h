#pragma once
// The storage device "FileStream": puts a file stream behind the storage
// manager. Paths are prefixed with the mount's root inside the stream;
// reads, writes, opens, closes and removals become stream operations, and a
// thread of the device's own ends the caller's operations when the stream's
// end. Files the stream marks cacheable are first looked for under a cache
// path on another mount, and are written there once read.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"
#include "core/storage/VoFileStreamOp.h"
#include "core/storage/VoFileStreamSlotPool.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoFileStream;
class VoStorageManager;
class VoThread;

class VoStorageDeviceParamsFileStream : public VoStorageDeviceParams {
public:
    static const char* const m_deviceName;

    const char* getDeviceName() const override { return m_deviceName; }

    VoStorageManager* storageManager = nullptr;  // for the cache only
    VoFileStream* fileStream = nullptr;
    const char* rootPath = "";
    VoThread* thread = nullptr;  // runs the device's task
    const char* cachePath = "";  // empty: no cache
};

class VoStorageDeviceFileStream : public VoStorageDevice, public VoTask {
public:
    static constexpr std::uint32_t kDeviceDataSlots = 512;

    struct OpInfo {
        VoStorageOpRef op;
        VoFileStreamOpRef streamOp;
    };

    class FileStreamDeviceData : public VoStorageOp::DeviceData {
    public:
        FileStreamDeviceData(const VoFileStreamOpRef& streamOp, const char* path) : m_streamOp(streamOp), m_path(path) {}
        VoFileStreamOpRef m_streamOp;
        VoStringStatic<260u> m_path;  // the caller's, without the root
    };

    // A non-zero `err` tells that the device cannot work.
    VoStorageDeviceFileStream(const VoStorageDeviceParamsFileStream& params, VOerrno& err);
    ~VoStorageDeviceFileStream() override;

    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cancelAll(std::uint32_t value) override;
    VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno mkdir(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool flag, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, bool flag,
                     bool absolute, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t granularity,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority priority,
                      std::uint64_t extra, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority priority,
                  bool flag, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool flag, VoStorageOpRef& op,
                      std::uint32_t value) override;
    VOerrno resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno rm(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno open(const char* path, bool flag, VoFilePriority::Priority priority, VoStorageOpRef& op,
                 std::uint32_t value) override;
    VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cache(VoFileCachePriority priority, const char* path, bool flag) override;
    VOerrno cache(VoFileCachePriority priority, const char* const* paths, std::int32_t count, bool flag) override;
    VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                        VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t value) override;

    bool initialise() override { return true; }
    void update() override;
    void cleanup() override {}

    // Relayed operations still waiting for their stream operation.
    std::uint64_t getPendingCount();

private:
    using Path = VoStringStatic<260u>;

    void fullPath(const char* path, Path& out) const;
    VOerrno end(VoStorageOpRef& op, VOerrno code, std::uint64_t bytes = 0);
    // A device-data slot for `op`, after dropping what an earlier use left.
    void* takeDataSlot(VoStorageOpRef& op);
    void releaseDataSlot(void* slot);
    // Attaches the stream operation to `op` in `slot` and ends `op` now or
    // when the stream operation ends.
    VOerrno relay(VoStorageOpRef& op, void* slot, const VoFileStreamOpRef& streamOp, const char* path);
    // Ends `op` with the stream operation's outcome, after writing a
    // cacheable file it read whole to the cache.
    void finishRelayed(VoStorageOpRef& op, const VoFileStreamOpRef& streamOp);
    // Enters the pair; false when the table cannot hold it.
    bool addOpInfo(VoStorageOpRef& op, const VoFileStreamOpRef& streamOp);
    FileStreamDeviceData* dataOf(const VoStorageOpRef& op) const;
    // The cache's answer, or false when the stream must serve the read.
    bool readFromCache(const char* path, VoBuffer* buffer, VoIAllocPool* pool, std::uint64_t alignment,
                       std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority priority, bool flag,
                       std::uint64_t extra, VoStorageOpRef& op);

    VoFileStream* m_fileStream;
    VoIAllocPool& m_pool;
    VoStorageManager* m_manager;
    Path m_rootPath;
    Path m_cachePath;
    VoSemaphore m_pending{0, 65535};
    VoSignal m_interrupt{false, false};
    VoSemaphore m_gate{1, 65535};
    VoArray<OpInfo> m_pairs;
    VoCriticalSection m_tableLock;
    // Stays while operations held elsewhere still carry its data.
    VoFileStreamSlotPool* m_dataPool;
    std::atomic<bool> m_closing{false};
    bool m_caching;
    VoThread* m_thread;
    bool m_started = false;
};

class VoStorageDeviceFileStreamStorageReg1045 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceFileStreamStorageReg1045() : VoStorageDeviceRegister("FileStream", true) {}
    // A new device in the parameters' pool, or null when it cannot work.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceFileStreamStorageReg1045 m_registerThis;
};

}  // namespace vorn
