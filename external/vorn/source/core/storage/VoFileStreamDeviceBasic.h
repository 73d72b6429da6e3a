#pragma once
// The file-stream device over a folder tree of the host: plain files read
// and written through the Win32 file API with this module's readers and
// writers, whole blocks at a time, no transform. At most one read or write
// of all its files is outstanding at a time.
// The stream calls it from its own thread; the queries (exists, getFileFlags,
// getInfo, dir) and cache may run beside that from any thread, everything else
// takes the device's lock.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoIFileStreamDevice.h"

namespace vorn {

class VoFileReader;
class VoFileWriter;

class VoFileStreamDeviceBasic : public VoIFileStreamDevice {
public:
    struct OpenFile {
        enum Type : std::uint32_t { reader = 0, writer = 1 };
        void* file;  // VoFileReader or VoFileWriter, owned
        Type type;
        // The file's size for a reader, the bytes written so far for a writer.
        std::uint64_t total;
        VoStringStatic<260u> path;
    };

    // A non-empty root is made a full path; the game passes an empty one.
    VoFileStreamDeviceBasic(const char* root, std::uint32_t blockSize, std::uint32_t maxOpenFiles,
                            VoIAllocPool& pool, VoFileErrorHandler& handler);
    ~VoFileStreamDeviceBasic() override;
    VoFileStreamDeviceBasic(const VoFileStreamDeviceBasic&) = delete;
    VoFileStreamDeviceBasic& operator=(const VoFileStreamDeviceBasic&) = delete;

    std::uint32_t getBlockSize() const override { return m_blockSize; }
    VOerrno exists(const char* path, std::uint32_t tag) override;
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t tag) override;
    VOerrno getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize, std::uint32_t& blockCount,
                    bool& transformed, std::uint32_t tag) override;
    VOerrno dir(const char* path, VoStorageDirectory& directory, std::uint32_t tag) override;
    std::uint64_t getBufferAlignment() const override { return m_bufferAlignment; }
    std::uint32_t getGranularity() const override { return m_granularity; }
    std::uint32_t getNumGranulesPerBlock() const override { return m_granulesPerBlock; }
    VOerrno getReadInfo(const char* path, std::uint32_t firstBlock, std::uint32_t blockCount,
                        std::uint32_t bufferTag, VoFileStreamBufferedData::State& state,
                        std::uint64_t& seekDistance, bool& forward, bool& aligned, std::uint32_t tag) override;
    VOerrno open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle, std::uint32_t tag) override;
    VOerrno read(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                 VoFileStreamBuffer::Type buffer, std::uint32_t firstBlock, std::uint32_t blockCount,
                 std::uint32_t& bufferTag, std::uint32_t& dataOffset, std::uint32_t& dataSize,
                 const VoSignal& cancel, std::uint32_t tag) override;
    VOerrno write(std::uint32_t handle, std::uint8_t* data, std::uint32_t size, std::uint32_t tag) override;
    VOerrno close(std::uint32_t handle, std::uint32_t tag) override;
    VOerrno rm(const char* path, std::uint32_t tag) override;
    VOerrno getTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t& storedSize,
                                    VoFileTransformationTypes::TransformationTypes& type,
                                    std::uint32_t tag) override;
    VOerrno setTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t storedSize,
                                    VoFileTransformationTypes::TransformationTypes type, std::uint32_t tag) override;
    VOerrno poll() override { return wait(0); }
    VOerrno wait(std::uint32_t timeoutMs) override;
    VOerrno startTransform(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                           const std::uint8_t* source, std::uint32_t firstBlock, std::uint32_t blockCount,
                           std::uint32_t tag) override;
    VOerrno endTransform(std::uint32_t handle, std::uint32_t& producedSize, std::uint32_t tag) override;
    VOerrno cache(VoFileCachePriority priority, const char* path, bool flag, std::uint32_t tag) override;
    VOerrno cache(VoFileCachePriority priority, const char** paths, int count, bool flag,
                  std::uint32_t tag) override;

    const char* getRoot() const { return m_root.c_str(); }

private:
    using Path = VoStringStatic<260u>;

    // Root followed by the path, "/" turned into "\\"; false when that does
    // not fit, as a cut path would name another file.
    bool fullPath(const char* path, Path& out) const;
    OpenFile* find(std::uint32_t handle) const;
    void destroy(OpenFile* file);

    Path m_root;
    std::uint32_t m_blockSize;
    std::uint32_t m_maxOpenFiles;
    VoFileErrorHandler& m_handler;
    VoIAllocPool& m_pool;
    std::uint64_t m_bufferAlignment = 0x10000;
    std::uint32_t m_granularity = 0x10000;
    std::uint32_t m_granulesPerBlock;
    VoArray<std::uint32_t> m_freeHandles;
    // Indexed by handle; null where the handle is free.
    VoArray<OpenFile*> m_openFiles;
    VoCriticalSection m_lock;
    OpenFile* m_outstanding = nullptr;
    // What the outstanding transfer must move for the chunk to be whole.
    std::uint32_t m_expectedBytes = 0;
    std::uint32_t m_transferred = 0;
};

}  // namespace vorn
