#pragma once
// The worker pool that spreads per-frame modifier work: jobs are queued in
// one of two buffers on the caller's thread, a started buffer is handed to
// every worker with one semaphore signal each, and worker i runs jobs i,
// i + n, i + 2n, ... in its own workspace slice. The pool stops and joins
// its workers before it frees what they use.

#include <atomic>
#include <cstdint>

#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

class PThreadPoolBase;

class PThreadPoolJob {
public:
    virtual ~PThreadPoolJob() = default;
    virtual void doWork(unsigned char* workspace, unsigned int workspaceSize) = 0;

    // The buffer the job was queued in, written by enqueueJob.
    std::uint32_t m_bufferIndex = 0;
};

struct PThreadPoolThreadInfo {
    PThreadPoolBase* pool;
    unsigned char* workspace;
    PListElement* thread;
    std::uint16_t index;
    std::uint16_t count;
};
static_assert(sizeof(PThreadPoolThreadInfo) == 32, "one 32-byte record per worker");

class PThreadPoolBase : public PMemoryBase {
public:
    virtual unsigned workerThread(PThreadPoolThreadInfo* info) = 0;
    virtual ~PThreadPoolBase();
    PThreadPoolBase(const PThreadPoolBase&) = delete;
    PThreadPoolBase& operator=(const PThreadPoolBase&) = delete;
    // 14 when the buffer being filled is full, or the workers are not all
    // running; the job is not queued then.
    virtual PResult enqueueJob(PThreadPoolJob& job) = 0;
    virtual void startProcessing() = 0;
    virtual void waitCompleted(PThreadPoolJob& job) = 0;

    // The thread entry: runs the pool's workerThread for the info.
    static unsigned staticWorkerThread(void* info);

    // Allocates workspaceSize bytes per worker (one block aligned to 128)
    // and starts the workers. 13 when memory runs out, 9 when a thread
    // cannot be started; the pool must then be destroyed, which ends the
    // workers that did start.
    PResult startWorkers(unsigned workspaceSize, unsigned stackSize);

    unsigned getThreadCount() const { return m_threadCount; }
    unsigned getWorkspaceSize() const { return m_workspaceSize; }
    // True once construction got everything it needed.
    virtual bool isValid() const { return m_threadInfos && m_jobBuffer0; }

    static unsigned s_instanceCount;
    // 0: no pool. Start-up sets the processor count, 0 for one processor.
    static unsigned s_preferredThreadCount;
    static unsigned s_preferredWorkspaceSize;
    // Below the platform's floor (16 KiB on Linux), which applies instead.
    static unsigned s_preferredStackSize;
    static unsigned s_preferredMaxJobCount;

protected:
    PThreadPoolBase(unsigned threadCount, unsigned maxJobCount);

    bool workersRunning() const { return m_runningCount == m_threadCount && m_threadCount; }
    unsigned runningCount() const { return m_runningCount; }

    PThreadPoolThreadInfo* m_threadInfos = nullptr;
    unsigned m_threadCount;
    unsigned char* m_workspace = nullptr;
    unsigned m_workspaceSize = 0;
    PThreadPoolJob** m_jobBuffer0 = nullptr;

private:
    unsigned m_runningCount = 0;
};

class PThreadPoolQueued : public PThreadPoolBase {
public:
    PThreadPoolQueued(unsigned threadCount, unsigned maxJobCount);
    // Waits for a started batch, stops and joins the workers, then frees.
    ~PThreadPoolQueued() override;

    unsigned workerThread(PThreadPoolThreadInfo* info) override;
    PResult enqueueJob(PThreadPoolJob& job) override;
    // Hands the filled buffer to the workers (nothing when it is empty). A
    // batch started before and not yet waited for is waited for first: the
    // workers read one batch count and the buffer is about to be reused.
    void startProcessing() override;
    void waitCompleted(PThreadPoolJob& job) override;
    bool isValid() const override;

    // The pool of the preferred size, built on first use and destroyed at
    // process exit; null when the preferred thread count is 0 or the pool
    // cannot be built whole.
    static PThreadPoolQueued* getSingleton();

    static PThreadPoolQueued* s_singleton;

private:
    PListElement* m_start[2] = {nullptr, nullptr};
    PListElement* m_done[2] = {nullptr, nullptr};
    std::uint32_t m_fillIndex = 0;
    std::uint32_t m_processingIndex = 0;
    PThreadPoolJob** m_jobBuffer1 = nullptr;
    std::uint32_t m_queuedCount = 0;
    std::uint32_t m_batchCount = 0;
    std::uint32_t m_capacity;
    std::uint8_t m_completed[2] = {1, 1};
    std::atomic<bool> m_stopping{false};

    void waitForBatch(unsigned buffer);
};

}  // namespace ZNDX
