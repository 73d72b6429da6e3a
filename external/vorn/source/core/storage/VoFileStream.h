#pragma once
// Asynchronous, prioritised access to what one file-stream device holds.
// Requests (read, readNext, write, writeNext, open, close, rm) become
// operation records that the stream's own thread ("VoFileStream") serves one
// chunk at a time from the highest non-empty of three queues, choosing among
// reads by what its two buffers hold and how far the device must move. A
// pipeline lets the device read the next chunk while the previous one is
// transformed into the caller's memory. Queries are answered at once on the
// caller's thread.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoDelegate.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoFileStreamOp.h"
#include "core/storage/VoFileStreamSlotPool.h"
#include "core/storage/VoIFileStreamDevice.h"

namespace vorn {

class VoStorageDirectory;

class VoFileStream : private VoTask {
public:
    static constexpr std::uint32_t kOperationSlots = 512;
    static constexpr std::uint32_t kMaxSleepers = 16;

    // (operation id, path, data, size, file offset): a non-zero result ends
    // the operation with that code.
    using DataPreviewDelegate = VoDelegate<VOerrno, std::uint32_t, const char*, const std::uint8_t*, std::uint32_t,
                                           std::uint32_t>;
    // (operation id, path, type, result); the result is ignored.
    using ResultPreviewDelegate = VoDelegate<VOerrno, std::uint32_t, const char*, VoFileStreamOperation::Type, VOerrno>;

    VoFileStream(VoIFileStreamDevice& device, VoIAllocPool& pool, std::uint32_t processor,
                 std::uint32_t blocksPerRequest);
    ~VoFileStream() override;
    VoFileStream(const VoFileStream&) = delete;
    VoFileStream& operator=(const VoFileStream&) = delete;

    // Queries, answered on the calling thread.
    VOerrno exists(const char* path, std::uint32_t value);
    VOerrno getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t value);
    VOerrno getSize(const char* path, std::uint64_t& size, std::uint64_t& storedSize, std::uint32_t value);
    VOerrno dir(const char* path, VoStorageDirectory& directory, std::uint32_t value);

    // Requests: an empty reference when no record is free; otherwise wait on
    // its done signal, then read its result.
    VoFileStreamOpRef rm(const char* path, VoFilePriority::Priority priority, std::uint32_t value);
    VoFileStreamOpRef open(const char* path, bool forWrite, VoFilePriority::Priority priority, std::uint32_t value);
    VoFileStreamOpRef close(const VoFileStreamOpRef& op, std::uint32_t value);
    // size 0 reads to the end of the file.
    VoFileStreamOpRef read(const char* path, VoBuffer& buffer, VoFilePriority::Priority priority,
                           std::uint64_t offset, std::uint32_t size, bool closeWhenDone, std::uint32_t value);
    // Continues at `offset` when absolute, else that far behind the end of
    // the previous operation's data.
    VoFileStreamOpRef readNext(const VoFileStreamOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                               std::uint32_t size, bool closeWhenDone, bool absolute, std::uint32_t value);
    VoFileStreamOpRef write(const char* path, VoBuffer& buffer, std::uint32_t length,
                            VoFilePriority::Priority priority, bool closeWhenDone, std::uint32_t value);
    VoFileStreamOpRef writeNext(const VoFileStreamOpRef& previous, VoBuffer& buffer, std::uint32_t length,
                                bool closeWhenDone, std::uint32_t value);

    // VO_EINPROGRESS while a cancellation is under way, 0 when there is
    // nothing to cancel.
    VOerrno cancel(const VoFileStreamOpRef& op, std::uint32_t value);
    VOerrno cancelAll(std::uint32_t value);
    VOerrno updatePriority(const VoFileStreamOpRef& op, VoFilePriority::Priority priority);
    VOerrno getPath(const VoFileStreamOpRef& op, VoStringStatic<260u>& out) const;
    VOerrno cache(VoFileCachePriority priority, const char* path, bool flag, std::uint32_t value);

    // No device work from the first pass after an accepted sleep until every
    // sleeper has woken it. The key is the caller's, or the thread id.
    VOerrno sleep(const std::uint64_t* key);
    VOerrno wake(const std::uint64_t* key);
    // Stops the thread once the pass under way has finished its chunk.
    void terminate();
    // Raised while the thread waits for work or sleeps.
    const VoSignal& getIdleSignal() const { return m_idleSignal; }

    VoIFileStreamDevice& getDevice() const { return m_device; }
    std::uint32_t getBlocksPerRequest() const { return m_blocksPerRequest; }
    std::uint32_t getBufferSize() const { return m_bufferSize; }

    DataPreviewDelegate m_dataPreviewDelegate;
    ResultPreviewDelegate m_resultPreviewDelegate;

private:
    struct StreamBuffer {
        std::uint8_t* data = nullptr;
        std::uint32_t tag = 0xFFFFFFFFu;
    };

    struct StageRecord {
        std::uint32_t firstBlock = 0;
        std::uint8_t* source = nullptr;
        std::uint8_t* destination = nullptr;
        std::uint32_t capacity = 0;
        std::uint32_t count = 0;
        std::uint32_t previewSize = 0;
        bool lastChunk = false;
        std::uint32_t dataOffset = 0;
        std::uint32_t dataSize = 0;
        StreamBuffer* bufferSlot = nullptr;
        std::uint32_t* bufferedTag = nullptr;
    };

    struct Stage {
        VoFileStreamOpRef op;
        StageRecord record;
        void empty() {
            op = nullptr;
            record = StageRecord();
        }
    };

    using Queue = VoArray<VoFileStreamOpRef>;

    bool initialise() override { return true; }
    void update() override;
    void cleanup() override;

    std::uint32_t nextId();
    // A record from the operation pool, or an empty reference.
    VoFileStreamOpRef newOp(const char* path, VoFileStreamOp::Operation operation,
                            VoFilePriority::Priority priority, std::uint64_t fileSize, std::uint32_t fileBlocks,
                            VoFileStreamOp::Transformed transformed, VoFileStreamOp::TransferType transferType,
                            std::uint64_t length, std::uint32_t blockCount, std::uint64_t offset,
                            std::uint32_t firstBlock, std::uint8_t* buffer, std::uint32_t bufferSize,
                            VoFileStreamOp::TransferState state, VOerrno expected,
                            const VoFileStreamOpRef& previous, std::uint32_t id);
    // Ends a request that failed its checks at once.
    VoFileStreamOpRef fail(const VoFileStreamOpRef& op, VOerrno code);
    // Queues a request that passed its checks; `openSet` enters it in the
    // open-file set.
    VoFileStreamOpRef enqueue(const VoFileStreamOpRef& op, bool openSet);
    Queue& queueOf(std::int32_t priority);
    void dropFinishedPrevious(VoFileStreamOp& op);

    // Under the queue lock.
    void addToOpenSet(const VoFileStreamOpRef& op);
    void removeFromOpenSet(VoFileStreamOp& op);
    void requeueForCancel(const VoFileStreamOpRef& op);

    void removeCompletedOps(Queue& queue);
    bool findBestNextOp();
    void startOp();
    void startTransformData();
    void previewData();
    void endTransformData();
    void endOp();
    VOerrno previewResult(VoFileStreamOp& op, VOerrno result);
    // Takes the predecessor's handle, or opens the file; false on failure.
    bool obtainHandle(VoFileStreamOp& op);
    void closeHandle(VoFileStreamOp& op);

    VoIFileStreamDevice& m_device;
    VoIAllocPool& m_pool;
    // Outlives the stream while records are still held.
    VoFileStreamSlotPool* m_operationPool;
    Queue m_queues[3];
    VoCriticalSection m_queueLock;
    VoThread m_thread;
    std::uint32_t m_blocksPerRequest;
    std::uint32_t m_maxRequestBytes;
    std::uint32_t m_currentBuffer = 0;
    std::uint32_t m_bufferSize;
    // Fixed room for every record that can exist; `m_openCount` in use.
    VoFileStreamOpRef* m_openSet = nullptr;
    std::uint32_t m_openCount = 0;
    VoSemaphore m_requestSemaphore{0, kOperationSlots};
    std::atomic<bool> m_terminating{false};
    VoSignal m_idleSignal{false, false};
    VoSemaphore m_sleepSemaphore{0, 0x7FFFFFFF};
    VoSemaphore m_wakeSemaphore{0, 0x7FFFFFFF};
    VoCriticalSection m_sleepLock;
    std::uint64_t m_sleepers[kMaxSleepers] = {};
    std::uint32_t m_sleeperCount = 0;
    std::atomic<std::uint32_t> m_operationIdCounter{0};
    StreamBuffer m_buffers[2];
    Stage m_ioStage;
    Stage m_transformStage;
    Stage m_previewStage;
    bool m_started = false;
    bool m_terminated = false;
};

}  // namespace vorn
