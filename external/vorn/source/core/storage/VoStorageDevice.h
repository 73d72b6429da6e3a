#pragma once
// What the storage manager asks of a mounted device. Paths are relative to
// the mount; every request ends through the operation it is given. Device
// types register by name so that the manager can create them. The manager
// calls a device under its own lock from any thread; registrations run
// during static initialisation and are only read afterwards.

#include <cstdint>

#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/storage/VoStorageOp.h"

namespace vorn {

struct VoFilePriority {
    // The file stream serves its highest non-empty queue; 0 is the highest.
    enum Priority : std::int32_t { high = 0, normal = 1, low = 2 };
};

enum VoFileCachePriority : std::int32_t { VoFileCachePriorityLow = 0, VoFileCachePriorityHigh = 1 };

class VoStorageDirectory;

class VoStorageDevice {
public:
    virtual ~VoStorageDevice() = default;

    virtual VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno cancelAll(std::uint32_t value) = 0;
    virtual VOerrno updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) = 0;
    virtual VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno mkdir(const char* path, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                         VoFilePriority::Priority priority, bool wait, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                             bool flag, bool absolute, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t granularity,
                              VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                              VoFilePriority::Priority priority, std::uint64_t extra, VoStorageOpRef& op,
                              std::uint32_t value) = 0;
    virtual VOerrno write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority priority,
                          bool wait, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool flag,
                              VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno rm(const char* path, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno open(const char* path, bool forWriting, VoFilePriority::Priority priority, VoStorageOpRef& op,
                         std::uint32_t value) = 0;
    virtual VOerrno close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno cache(VoFileCachePriority priority, const char* path, bool flag) = 0;
    virtual VOerrno cache(VoFileCachePriority priority, const char* const* paths, std::int32_t count, bool flag) = 0;
    virtual VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                                VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t value) = 0;
    virtual VOerrno setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t value) = 0;
};

// What `mount` gives the device type it names.
class VoStorageDeviceParams {
public:
    virtual const char* getDeviceName() const = 0;
    virtual ~VoStorageDeviceParams() = default;

    // Where the device object is created and returned at unmount.
    VoIAllocPool* pool = nullptr;
};

// A device type's registration: a name of up to 15 characters, whether it
// may be mounted inside another mount, and the link in the process-wide
// chain.
class VoStorageDeviceRegister {
public:
    // Enters the type under `name` (cut to 15 characters), replacing an
    // entry of the same name in place. Entries are never removed.
    VoStorageDeviceRegister(const char* name, bool nesting);
    virtual ~VoStorageDeviceRegister() = default;
    VoStorageDeviceRegister(const VoStorageDeviceRegister&) = delete;
    VoStorageDeviceRegister& operator=(const VoStorageDeviceRegister&) = delete;

    // A new device, or null.
    virtual VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) = 0;

    const char* getName() const { return m_name; }
    bool allowsNesting() const { return m_nesting; }
    VoStorageDeviceRegister* getNext() const { return m_next; }

    // The first registration of the chain, in registration order.
    static VoStorageDeviceRegister* getFirst();
    // The registration of that name (exact), or null.
    static VoStorageDeviceRegister* find(const char* name);

private:
    char m_name[16];
    bool m_nesting;
    VoStorageDeviceRegister* m_next = nullptr;
};

}  // namespace vorn
