#pragma once
// The "filesystem" storage device: files and folders below one root folder
// of the host file system, served synchronously on the caller's thread
// through the Win32 file functions. Files can stay open between calls so
// that reads and writes continue with readNext and writeNext.
// The storage manager's lock serialises calls: the device takes none.

#include <cstdint>

#include "core/storage/VoStorageDevice.h"
#include "core/storage/VoStorageDeviceFSShared.h"

namespace vorn {

class VoStorageDeviceParamsFS : public VoStorageDeviceParams {
public:
    static constexpr const char* m_deviceName = "filesystem";
    const char* getDeviceName() const override { return m_deviceName; }

    const char* rootPath = "";
    // Set: the root path is used as it is; clear: below the current folder.
    bool absolute = false;
};

class VoStorageDeviceFS : public VoStorageDevice {
public:
    VoStorageDeviceFS(const VoStorageDeviceParamsFS& params, VOerrno& err);
    // Closes every file still open.
    ~VoStorageDeviceFS() override;

    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cancelAll(std::uint32_t value) override;
    VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op,
                std::uint32_t value) override;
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

    // The folder device paths are relative to: "/" separators, "/" at the end.
    const char* getRoot() const { return m_root.c_str(); }
    std::uint64_t getOpenCount() const { return m_handles.size(); }

private:
    // Root + path with "\\" separators, or the error the operation ended with.
    VOerrno fullPath(const char* path, fsdevice::Path& out, VoStorageOpRef& op);
    // Keeps the handle for a continuation, or closes it when that fails.
    VOerrno keep(VoStorageOpRef& op, Tovrash::HANDLE handle);
    VOerrno transferFrom(Tovrash::HANDLE handle, VoBuffer& buffer, std::uint64_t position,
                         std::uint64_t size, std::uint64_t length, bool continued, bool close, VoStorageOpRef& op);
    VOerrno writeOn(Tovrash::HANDLE handle, VoBuffer& buffer, std::uint64_t length, bool close,
                    VoStorageOpRef& op);

    fsdevice::Path m_root;
    VoIAllocPool* m_pool;
    fsdevice::HandleMap m_handles;
};

class VoStorageDeviceFSStorageReg1145 : public VoStorageDeviceRegister {
public:
    VoStorageDeviceFSStorageReg1145() : VoStorageDeviceRegister(VoStorageDeviceParamsFS::m_deviceName, true) {}
    // The device on the parameters' pool; null when it cannot be had.
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override;

    static VoStorageDeviceFSStorageReg1145 m_registerThis;
};

}  // namespace vorn
