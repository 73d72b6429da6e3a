#pragma once
// A flat set of whole files kept in memory under their lower-cased names,
// filled by writes and emptied by removals or at unmount. Every request is
// complete when the call returns.

#include <cstddef>
#include <map>
#include <new>

#include "core/kernel/VoString.h"
#include "core/memory/VoAllocSTL.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoStorageDeviceParamsRamDisc : public VoStorageDeviceParams {
public:
    static const char* const m_deviceName;

    explicit VoStorageDeviceParamsRamDisc(VoIAllocPool* devicePool = nullptr) { pool = devicePool; }
    const char* getDeviceName() const override { return m_deviceName; }
};

class VoStorageDeviceRamDisc : public VoStorageDevice {
public:
    // The device's files, their contents and the map's nodes come from `pool`.
    explicit VoStorageDeviceRamDisc(VoIAllocPool& pool);
    ~VoStorageDeviceRamDisc() override;
    VoStorageDeviceRamDisc(const VoStorageDeviceRamDisc&) = delete;
    VoStorageDeviceRamDisc& operator=(const VoStorageDeviceRamDisc&) = delete;

    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cancelAll(std::uint32_t value) override;
    VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno mkdir(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool wait, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, bool flag,
                     bool absolute, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t flags,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority priority,
                      std::uint64_t extra, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority priority,
                  bool wait, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool flag, VoStorageOpRef& op,
                      std::uint32_t value) override;
    VOerrno resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno rm(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno open(const char* path, bool forWriting, VoFilePriority::Priority priority, VoStorageOpRef& op,
                 std::uint32_t value) override;
    VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cache(VoFileCachePriority priority, const char* path, bool flag) override;
    VOerrno cache(VoFileCachePriority priority, const char* const* paths, std::int32_t count, bool flag) override;
    VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                        VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t value) override;

private:
    using Key = VoStringStatic<260u>;
    struct KeyLess {
        bool operator()(const Key& a, const Key& b) const;
    };
    // The map's nodes come from the device's pool; a refused node is thrown
    // as std::bad_alloc and caught in `write`.
    using FileMap = std::map<Key, VoBuffer, KeyLess, VoAllocSTL<std::pair<const Key, VoBuffer>>>;

    // The stored file for `path`, or null.
    const VoBuffer* find(const char* path) const;
    static Key lowered(const char* path);

    VoIAllocPool* m_pool;
    FileMap m_files;
    VoCriticalSection m_lock;
};

class VoStorageDeviceRamDiscStorageReg477 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceRamDiscStorageReg477();
    // A new empty RAM disc in the parameters' pool, or null.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceRamDiscStorageReg477 m_registerThis;
};

}  // namespace vorn
