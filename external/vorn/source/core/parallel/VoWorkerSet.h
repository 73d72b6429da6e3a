#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoConcurrentQueue.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

class VoWorker;

// A named queue of jobs served by workers. Without workers every job runs at
// once on the pushing thread, so the same code works single-threaded. The
// set does not report completion: jobs carry their own signals.
//
// Lock order: m_setLock before the job queue's lock, never the reverse.
// A set outlives the workers that serve it (they wait on its signal).
class VoWorkerSet {
public:
    // The part of a job pool size taken by the job queue itself.
    static constexpr std::size_t kJobQueueSize = 328;

    // The job queue gets jobPoolSize - kJobQueueSize bytes of node memory
    // (about ALLOCATION_SIZE_PER_NODE bytes a queued job). A size below the
    // queue's own share records VO_EINVAL and leaves a set that refuses
    // queued jobs with VO_ENOMEM (sets without workers still run them).
    VoWorkerSet(VoIAllocPool& pool, unsigned long jobPoolSize);
    ~VoWorkerSet();
    VoWorkerSet(const VoWorkerSet&) = delete;
    VoWorkerSet& operator=(const VoWorkerSet&) = delete;

    // Marks the job pending and queues it at the tail (or runs it now when
    // the set has no workers). VO_ENOMEM, recorded, when the queue is full:
    // the job is not queued and stays marked pending.
    VOerrno pushJob(VoIJob& job);
    // As pushJob, but the job is the next one taken, and its pending mark is
    // neither set nor cleared here.
    VOerrno pushJobAsNext(VoIJob& job);
    // The first queued job; null when none, and the set's signal is then
    // reset (atomically with finding the queue empty).
    VoIJob* popJob();

    std::uint32_t getNumWorkers() const { return static_cast<std::uint32_t>(m_workers.size()); }
    // The index-th worker in address order; null past the end.
    VoWorker* getWorker(unsigned int index) const;

    // Makes the worker serve this set: the worker waits on the set's signal
    // and the set counts it. Already served: VO_EOK, nothing changes. A
    // worker with 64 waitables already: VO_EDOM recorded, and the set stays
    // among the worker's sets without the worker waiting on it. No room in
    // the pool for the two lists: VO_ENOMEM recorded, nothing changes. Done
    // before the worker's thread starts.
    VOerrno addWorker(VoWorker& worker);

    // Raised while jobs may be queued.
    const VoSignal& getSignal() const { return m_signal; }
    unsigned long getJobPoolSize() const { return m_jobPoolSize; }
    std::size_t getNodeMemorySize() const { return m_jobs.getNodeMemorySize(); }
    VoIAllocPool* getPool() const { return m_pool; }

private:
    VOerrno push(VoIJob& job, bool asNext);

    VoIAllocPool* m_pool;
    // Sorted by address.
    VoArray<VoWorker*> m_workers;
    VoConcurrentQueue m_jobs;
    VoSignal m_signal{false, false};
    VoCriticalSection m_setLock;
    unsigned long m_jobPoolSize;
};

}  // namespace vorn
