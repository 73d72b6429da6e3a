#pragma once
// What the file stream asks of the thing it streams from: block geometry,
// queries, read planning, open/read/write/close/remove, the block transform
// and waiting. The stream calls from its own thread; the four queries
// (exists, getFileFlags, getInfo, dir) also come from callers' threads, so a
// device guards its own state. At most one device I/O and one transform are
// outstanding at a time.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoSignal;
class VoStorageDirectory;

struct VoFileStreamBufferedData {
    enum State : std::uint32_t { notBuffered = 0, headBuffered = 1, tailBuffered = 2, allBuffered = 3 };
};

struct VoFileStreamOpen {
    enum Flags : std::uint32_t { forRead = 0, forWrite = 1 };
};

struct VoFileStreamBuffer {
    // The index of a stream buffer (0 or 1), or `callerMemory`.
    enum Type : std::uint32_t { first = 0, second = 1, callerMemory = 0xFFFFFFFFu };
};

struct VoFileTransformationTypes {
    enum TransformationTypes : std::uint32_t { none = 0 };
};

class VoIFileStreamDevice {
public:
    static constexpr std::uint32_t kNoTag = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;

    virtual std::uint32_t getBlockSize() const = 0;
    virtual ~VoIFileStreamDevice() = default;

    // 0 when the path exists, else VO_ENOENT.
    virtual VOerrno exists(const char* path, std::uint32_t tag) = 0;
    // Bit 0 read-only, bit 1 cacheable.
    virtual VOerrno getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t tag) = 0;
    virtual VOerrno getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                            std::uint32_t& blockCount, bool& transformed, std::uint32_t tag) = 0;
    // Adds the names matching the path (wildcards in its last part).
    virtual VOerrno dir(const char* path, VoStorageDirectory& directory, std::uint32_t tag) = 0;
    virtual std::uint64_t getBufferAlignment() const = 0;
    virtual std::uint32_t getGranularity() const = 0;
    virtual std::uint32_t getNumGranulesPerBlock() const = 0;
    // Advice for reading [firstBlock, firstBlock + blockCount) given what the
    // stream buffer labelled `bufferTag` holds. The caller sets notBuffered,
    // the largest distance, forward and not aligned before the call.
    virtual VOerrno getReadInfo(const char* path, std::uint32_t firstBlock, std::uint32_t blockCount,
                                std::uint32_t bufferTag, VoFileStreamBufferedData::State& state,
                                std::uint64_t& seekDistance, bool& forward, bool& aligned, std::uint32_t tag) = 0;
    virtual VOerrno open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle,
                         std::uint32_t tag) = 0;
    // Starts reading the blocks into destination: VO_EINPROGRESS (or 0) when
    // started. `bufferTag` comes in as the label of the buffer holding part
    // of the range and goes out as the label of destination's content; the
    // requested bytes lie at destination + dataOffset, dataSize of them.
    virtual VOerrno read(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                         VoFileStreamBuffer::Type buffer, std::uint32_t firstBlock, std::uint32_t blockCount,
                         std::uint32_t& bufferTag, std::uint32_t& dataOffset, std::uint32_t& dataSize,
                         const VoSignal& cancel, std::uint32_t tag) = 0;
    // Starts appending size bytes: VO_EINPROGRESS (or 0) when started.
    virtual VOerrno write(std::uint32_t handle, std::uint8_t* data, std::uint32_t size, std::uint32_t tag) = 0;
    virtual VOerrno close(std::uint32_t handle, std::uint32_t tag) = 0;
    // A file or an empty directory.
    virtual VOerrno rm(const char* path, std::uint32_t tag) = 0;
    virtual VOerrno getTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t& storedSize,
                                            VoFileTransformationTypes::TransformationTypes& type,
                                            std::uint32_t tag) = 0;
    virtual VOerrno setTransformedBlockInfo(std::uint32_t handle, std::uint32_t block, std::uint32_t storedSize,
                                            VoFileTransformationTypes::TransformationTypes type,
                                            std::uint32_t tag) = 0;
    virtual VOerrno poll() = 0;
    // 0 when nothing is outstanding or it succeeded; VO_EINPROGRESS when it
    // still runs at the time-out; otherwise its error.
    virtual VOerrno wait(std::uint32_t timeoutMs) = 0;
    // Must give 0 when started.
    virtual VOerrno startTransform(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                                   const std::uint8_t* source, std::uint32_t firstBlock, std::uint32_t blockCount,
                                   std::uint32_t tag) = 0;
    virtual VOerrno endTransform(std::uint32_t handle, std::uint32_t& producedSize, std::uint32_t tag) = 0;
    virtual VOerrno cache(VoFileCachePriority priority, const char* path, bool flag, std::uint32_t tag) = 0;
    virtual VOerrno cache(VoFileCachePriority priority, const char** paths, int count, bool flag,
                          std::uint32_t tag) = 0;
    // The stream is shutting down: give up blocking work.
    virtual void terminate() {}
};

}  // namespace vorn
