#include "ZNDX/Core/PThreadPool.h"

#include <cstring>
#include <mutex>

#include "ZNDX/Core/PThread.h"

namespace ZNDX {

unsigned PThreadPoolBase::s_instanceCount = 0;
unsigned PThreadPoolBase::s_preferredThreadCount = 0;
unsigned PThreadPoolBase::s_preferredWorkspaceSize = 262144;
unsigned PThreadPoolBase::s_preferredStackSize = 10240;
unsigned PThreadPoolBase::s_preferredMaxJobCount = 1024;
PThreadPoolQueued* PThreadPoolQueued::s_singleton = nullptr;

namespace {

constexpr unsigned kWorkspaceAlignment = 128;
// Worker indices and counts are kept in 16 bits.
constexpr unsigned kMostThreads = 0xFFFF;

PThreadPoolJob** allocateJobBuffer(unsigned capacity) {
    const std::size_t size = std::size_t(capacity ? capacity : 1) * sizeof(PThreadPoolJob*);
    auto* buffer = static_cast<PThreadPoolJob**>(PMALLOC(size));
    if (buffer) std::memset(buffer, 0, size);
    return buffer;
}

}  // namespace

// ---- Base ------------------------------------------------------------------------------------

PThreadPoolBase::PThreadPoolBase(unsigned threadCount, unsigned maxJobCount)
    : m_threadCount(threadCount > kMostThreads ? kMostThreads : threadCount) {
    ++s_instanceCount;
    if (m_threadCount) {
        const std::size_t size = std::size_t(m_threadCount) * sizeof(PThreadPoolThreadInfo);
        m_threadInfos = static_cast<PThreadPoolThreadInfo*>(PMALLOC(size));
        if (m_threadInfos) std::memset(m_threadInfos, 0, size);
    }
    m_jobBuffer0 = allocateJobBuffer(maxJobCount);
}

PThreadPoolBase::~PThreadPoolBase() {
    // The derived pool has joined its workers; nothing here is in use.
    PFree(m_threadInfos);
    PFree(m_jobBuffer0);
    PFree(m_workspace);
    --s_instanceCount;
}

unsigned PThreadPoolBase::staticWorkerThread(void* info) {
    auto* thread = static_cast<PThreadPoolThreadInfo*>(info);
    return thread->pool->workerThread(thread);
}

PResult PThreadPoolBase::startWorkers(unsigned workspaceSize, unsigned stackSize) {
    if (!isValid() || !m_threadCount || m_runningCount || m_workspace) return PRESULT_INVALID_ARGUMENT;
    const std::size_t total = std::size_t(workspaceSize) * m_threadCount;
    m_workspace = static_cast<unsigned char*>(PMALLOC_ALIGNED(total ? total : 1, kWorkspaceAlignment));
    if (!m_workspace) return PRESULT_OUT_OF_MEMORY;
    m_workspaceSize = workspaceSize;
    for (unsigned i = 0; i < m_threadCount; ++i) {
        PThreadPoolThreadInfo& info = m_threadInfos[i];
        info.pool = this;
        info.workspace = m_workspace + std::size_t(i) * workspaceSize;
        info.index = std::uint16_t(i);
        info.count = std::uint16_t(m_threadCount);
    }
    for (unsigned i = 0; i < m_threadCount; ++i) {
        PThreadPoolThreadInfo& info = m_threadInfos[i];
        const PResult result = PThread::create(info.thread, stackSize, &staticWorkerThread, &info);
        if (result) return result;
        ++m_runningCount;
    }
    return PRESULT_OK;
}

// ---- Queued pool ----------------------------------------------------------------------------

PThreadPoolQueued::PThreadPoolQueued(unsigned threadCount, unsigned maxJobCount)
    : PThreadPoolBase(threadCount, maxJobCount), m_capacity(maxJobCount) {
    m_jobBuffer1 = allocateJobBuffer(maxJobCount);
    const unsigned maximum = m_threadCount ? m_threadCount : 1;
    PSemaphore::create(m_done[0], 0, maximum);
    PSemaphore::create(m_done[1], 0, maximum);
    PSemaphore::create(m_start[0], 0, maximum);
    PSemaphore::create(m_start[1], 0, maximum);
}

bool PThreadPoolQueued::isValid() const {
    return PThreadPoolBase::isValid() && m_jobBuffer1 && m_start[0] && m_start[1] && m_done[0] && m_done[1];
}

PThreadPoolQueued::~PThreadPoolQueued() {
    // Let a started batch finish, then wake every worker once more to tell
    // it to end: all of them wait on the buffer that would be started next.
    if (runningCount()) {
        waitForBatch(m_processingIndex);
        m_stopping.store(true, std::memory_order_release);
        for (unsigned i = 0; i < runningCount(); ++i) PSemaphore::signal(m_start[m_fillIndex]);
    }
    if (m_threadInfos)
        for (unsigned i = 0; i < m_threadCount; ++i)
            if (m_threadInfos[i].thread) {
                PThread::join(m_threadInfos[i].thread);
                m_threadInfos[i].thread = nullptr;
            }
    PSemaphore::close(m_done[0]);
    PSemaphore::close(m_done[1]);
    PSemaphore::close(m_start[0]);
    PSemaphore::close(m_start[1]);
    PFree(m_jobBuffer1);
}

unsigned PThreadPoolQueued::workerThread(PThreadPoolThreadInfo* info) {
    PThreadPoolJob** const buffers[2] = {m_jobBuffer0, m_jobBuffer1};
    for (unsigned buffer = 0;; buffer ^= 1) {
        PSemaphore::wait(m_start[buffer]);
        if (m_stopping.load(std::memory_order_acquire)) return 0;
        const unsigned count = m_batchCount;
        for (unsigned j = info->index; j < count; j += info->count)
            buffers[buffer][j]->doWork(info->workspace, m_workspaceSize);
        PSemaphore::signal(m_done[buffer]);
    }
}

PResult PThreadPoolQueued::enqueueJob(PThreadPoolJob& job) {
    job.m_bufferIndex = m_fillIndex;
    if (!workersRunning() || m_queuedCount >= m_capacity) return PRESULT_UNAVAILABLE;
    (m_fillIndex ? m_jobBuffer1 : m_jobBuffer0)[m_queuedCount++] = &job;
    return PRESULT_OK;
}

void PThreadPoolQueued::waitForBatch(unsigned buffer) {
    if (m_completed[buffer]) return;
    for (unsigned i = 0; i < m_threadCount; ++i) PSemaphore::wait(m_done[buffer]);
    m_completed[buffer] = 1;
}

void PThreadPoolQueued::startProcessing() {
    if (!m_queuedCount) return;
    waitForBatch(m_processingIndex);
    m_processingIndex = m_fillIndex;
    m_batchCount = m_queuedCount;
    m_completed[m_processingIndex] = 0;
    m_fillIndex = 1 - m_fillIndex;
    m_queuedCount = 0;
    for (unsigned i = 0; i < m_threadCount; ++i) PSemaphore::signal(m_start[m_processingIndex]);
}

void PThreadPoolQueued::waitCompleted(PThreadPoolJob& job) { waitForBatch(job.m_bufferIndex & 1); }

PThreadPoolQueued* PThreadPoolQueued::getSingleton() {
    static std::mutex s_lock;
    std::lock_guard<std::mutex> hold(s_lock);
    if (!s_preferredThreadCount) return nullptr;
    if (s_singleton) return s_singleton;
    auto* pool = new PThreadPoolQueued(s_preferredThreadCount, s_preferredMaxJobCount);
    if (!pool) return nullptr;
    if (!pool->isValid() || pool->startWorkers(s_preferredWorkspaceSize, s_preferredStackSize) != PRESULT_OK) {
        delete pool;
        return nullptr;
    }
    // Destroyed at process exit, before the semaphore and thread lists it
    // uses (they were made before it).
    static struct Reaper {
        ~Reaper() {
            delete s_singleton;
            s_singleton = nullptr;
        }
    } s_reaper;
    s_singleton = pool;
    return pool;
}

}  // namespace ZNDX
