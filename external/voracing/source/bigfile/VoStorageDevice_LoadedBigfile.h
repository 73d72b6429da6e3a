#pragma once
// A read-only storage device over the archive image of the race being
// loaded, and over up to four cached files handed over by name. One device
// exists in the process (registered as "LoadedBigFile").

#include <cstdint>

#include "Tovrash/StaticVariable.h"
#include "bigfile/VoLoadedBigfile.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoStorageDeviceParams_LoadedBigfile : public VoStorageDeviceParams {
public:
    static const char* const m_deviceName;
    const char* getDeviceName() const override { return m_deviceName; }

    VoLoadedBigfile* image = nullptr;
    VoIAllocPool* imagePool = nullptr;
};

class VoStorageDevice_LoadedBigfile : public VoStorageDevice {
public:
    static constexpr int kCachedFiles = 4;
    static constexpr int kRips = 8;
    static constexpr std::uint32_t kStampMask = 0xFFFFFF;
    // Blocks are shrunk once they hold this much more than is left unread.
    static constexpr std::uint64_t kShrinkMargin = 1048675;

    struct CachedFile {
        VoIAllocPool* pool;
        unsigned char* block;
        std::uint64_t unread;
        std::uint64_t fileSize;
        std::uint64_t allocated;
        char name[64];
        bool requested;
        bool abandoned;
    };

    struct Rip {
        VoStorageOpRef op;
        std::uint64_t position;
        CachedFile* cached;
        int entry;
        std::int32_t stamp;  // -1: free
    };

    explicit VoStorageDevice_LoadedBigfile(const VoStorageDeviceParams_LoadedBigfile& params);
    ~VoStorageDevice_LoadedBigfile() override;

    VOerrno cancel(VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno cancelAll(std::uint32_t) override { return VO_ENOSYS; }
    VOerrno updatePriority(VoStorageOpRef&, VoFilePriority::Priority) override { return VO_ENOSYS; }
    VOerrno dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno mkdir(const char*, VoStorageOpRef& op, std::uint32_t) override { return refuse(op); }
    VOerrno freeSpace(const char*, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t) override {
        bytes = 0;
        return refuse(op);
    }
    VOerrno exists(const char* path, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool wait, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, bool flag,
                     bool absolute, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t granularity,
                      VoBuffer& buffer, std::uint64_t offset, std::uint64_t length, VoFilePriority::Priority priority,
                      std::uint64_t extra, VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno write(const char*, VoBuffer&, std::uint64_t, VoFilePriority::Priority, bool, VoStorageOpRef& op,
                  std::uint32_t) override {
        return refuse(op);
    }
    VOerrno writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op, std::uint32_t) override {
        return refuse(op);
    }
    VOerrno resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) override { return refuse(op); }
    VOerrno rm(const char*, VoStorageOpRef& op, std::uint32_t) override { return refuse(op); }
    VOerrno open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) override {
        return refuse(op);
    }
    VOerrno close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) override { return refuse(op); }
    VOerrno cache(VoFileCachePriority, const char*, bool) override { return VO_ENOSYS; }
    VOerrno cache(VoFileCachePriority, const char* const*, std::int32_t, bool) override { return VO_ENOSYS; }
    VOerrno getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2, std::uint64_t& size3,
                        VoStorageOpRef& op, std::uint32_t value) override;
    VOerrno getFileFlags(const char*, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t) override {
        flags = 0;
        return refuse(op);
    }
    VOerrno setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) override { return refuse(op); }

    // Names a record for a cached file that is still to come, so that
    // `exists` can tell the game to wait for it (or give it up). VO_ENOSPC
    // when the four records are taken.
    VOerrno expectCachedFile(const char* name);
    // Takes the block (reversed in place) into the record of that name,
    // naming a free record when none has it. VO_ENOSPC when none is free:
    // the block then goes back to its pool.
    VOerrno registerCachedFile(unsigned char* block, int size, VoIAllocPool* pool, const char* name);
    void deRegisterCachedFile(const char* name);
    void registerBigFile(VoLoadedBigfile* image, VoIAllocPool* pool) {
        m_image = image;
        m_imagePool = pool;
    }

    // The image entry of the path's last component, or -1.
    int getIndexFromPath(const char* path) const;
    const CachedFile* getCachedFile(int index) const { return index >= 0 && index < m_cachedCount ? &m_cached[index] : nullptr; }
    int getCachedCount() const { return m_cachedCount; }
    const Rip& getRip(int index) const { return m_rips[index]; }

private:
    VOerrno refuse(VoStorageOpRef& op);
    CachedFile* findCached(const char* path);
    CachedFile* nameRecord(const char* name);
    void consume(CachedFile& record, std::uint64_t bytes);
    void release(CachedFile& record);
    // Copies from the file at `position`; the result and count to complete with.
    VOerrno copyOut(CachedFile* cached, int entry, VoBuffer& buffer, std::uint64_t position, std::uint64_t length,
                    std::uint64_t& count);
    Rip* getNewRip();

    CachedFile m_cached[kCachedFiles];
    int m_cachedCount = 0;
    Rip m_rips[kRips];
    std::uint32_t m_stampCounter = 0;
    VoCriticalSection m_lock;
    VoLoadedBigfile* m_image;
    VoIAllocPool* m_imagePool;
};

// The process's device (null when none is constructed) and the signal raised
// while it exists.
extern VoStorageDevice_LoadedBigfile* gGlobalStorageDeviceLoadedBigFile;
extern CHStaticVariable<VoSignal, bool, bool> gStorageDeviceConstructed;

bool VoStorageDevice_LoadedBigfile_IsConstructed();
void VoStorageDevice_LoadedBigfile_RegisterBigFile(VoLoadedBigfile* image, VoIAllocPool* pool);
VOerrno VoStorageDevice_LoadedBigfile_RegisterCachedFile(unsigned char* block, int size, VoIAllocPool* pool,
                                                         const char* name);
void VoStorageDevice_LoadedBigfile_DeRegisterCachedFile(const char* name);

}  // namespace vorn
