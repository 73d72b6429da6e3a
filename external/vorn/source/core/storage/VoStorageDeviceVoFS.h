#pragma once
// The storage device "vofs": serves the files of one plain (unencrypted)
// packed archive that is itself read through the storage manager from
// another mount. Reads are relayed as reads of the archive file at the
// file's stored bytes (no block transform), clamped to the file; a thread of
// the device's own ends the caller's operations when the relayed ones end.
// Everything that would write is refused.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoDelegate.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"
#include "core/storage/VoFileSystem.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoStorageManager;
class VoThread;

class VoStorageDeviceParamsVoFS : public VoStorageDeviceParams {
public:
    static const char* const m_deviceName;

    const char* getDeviceName() const override { return m_deviceName; }

    // `pool` (the base's) holds the device, its table of contents and its
    // pair table.
    VoIAllocPool* tocBufferPool = nullptr;  // the temporary header and TOC buffers
    VoStorageManager* storageManager = nullptr;
    const char* archivePath = "";  // as the storage manager knows it
    VoThread* thread = nullptr;    // runs the device's task
    // Called with the device's archive once the device runs.
    VoDelegate<void, VoFileSystem&> readyDelegate;
};

class VoStorageDeviceVoFS : public VoStorageDevice, public VoTask {
public:
    static constexpr std::uint32_t kReservedPairs = 512;

    // The caller's operation on this device and the manager's that reads the
    // archive for it.
    struct OpInfo {
        OpInfo(VoStorageOpRef outer, VoStorageOpRef inner) : outer(outer), inner(inner) {}
        VoStorageOpRef outer;
        VoStorageOpRef inner;
    };

    // A non-zero `err` tells that the device cannot work.
    VoStorageDeviceVoFS(const VoStorageDeviceParamsVoFS& params, VOerrno& err);
    ~VoStorageDeviceVoFS() override;
    VoStorageDeviceVoFS(const VoStorageDeviceVoFS&) = delete;
    VoStorageDeviceVoFS& operator=(const VoStorageDeviceVoFS&) = delete;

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

    const VoFileSystem& getFileSystem() const { return m_fileSystem; }
    bool isReady() const { return m_ready.load(); }
    // Relayed reads not ended yet.
    std::uint64_t getPendingCount();

private:
    VOerrno readToc(VoIAllocPool& bufferPool);
    // The part of the archive file a read of the entry at offset covers;
    // false with the code to end with.
    bool relayRange(const char* path, std::uint64_t offset, std::uint64_t length, std::uint64_t& start,
                    std::uint64_t& count, VOerrno& code) const;
    VOerrno relayed(VoStorageOpRef& op, const VoStorageOpRef& inner);
    bool addOpInfo(VoStorageOpRef& op, const VoStorageOpRef& inner);

    VoIAllocPool& m_pool;
    VoStorageManager* m_manager;
    VoStringStatic<260u> m_archivePath;
    VoFileSystem m_fileSystem;
    VoArray<OpInfo> m_pairs;
    std::atomic<bool> m_closing{false};
    VoSemaphore m_pending{0, 65535};
    VoSemaphore m_gate{1, 65535};
    VoSignal m_interrupt{false, false};
    VoCriticalSection m_tableLock;
    std::atomic<bool> m_ready{false};
    VoThread* m_thread = nullptr;
    bool m_started = false;
};

class VoStorageDeviceVoFSStorageReg794 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceVoFSStorageReg794() : VoStorageDeviceRegister("vofs", true) {}
    // A new device in the parameters' pool, or null when it cannot work.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceVoFSStorageReg794 m_registerThis;
};

}  // namespace vorn
