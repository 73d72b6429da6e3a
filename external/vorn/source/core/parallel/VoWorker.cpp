#include "core/parallel/VoWorker.h"

#include <algorithm>
#include <functional>

#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorkerSet.h"

namespace vorn {

// ---- jobs ---------------------------------------------------------------------

DummyJob& DummyJob::getInstance() {
    static constinit DummyJob instance;
    return instance;
}

// ---- worker sets -----------------------------------------------------------------

namespace {

std::size_t nodeMemoryFor(unsigned long jobPoolSize) {
    if (jobPoolSize < VoWorkerSet::kJobQueueSize) {
        // Smaller than the queue's own share: no room for any job.
        voErrnoSilent(VO_EINVAL);
        return 0;
    }
    return jobPoolSize - VoWorkerSet::kJobQueueSize;
}

}  // namespace

VoWorkerSet::VoWorkerSet(VoIAllocPool& pool, unsigned long jobPoolSize)
    : m_pool(&pool),
      m_workers(pool),
      m_jobs(pool, nodeMemoryFor(jobPoolSize)),
      m_jobPoolSize(jobPoolSize) {}

VoWorkerSet::~VoWorkerSet() = default;

VOerrno VoWorkerSet::push(VoIJob& job, bool asNext) {
    if (m_workers.empty()) {
        job.doJob(nullptr);
        if (!asNext) job.setPending(0);
        return VO_EOK;
    }
    // Queuing and raising under one lock: a worker that finds the queue
    // empty resets the signal under the same lock, so no push is missed.
    VoCriticalSectionLock hold(m_setLock);
    VoConcurrentQueue::Node* node = m_jobs.allocateNode();
    if (!node) return voErrnoSilent(VO_ENOMEM);
    if (asNext) {
        m_jobs.linkHead(node, &job);
    } else {
        m_jobs.linkTail(node, &job);
    }
    return m_signal.raise();
}

VOerrno VoWorkerSet::pushJob(VoIJob& job) {
    job.setPending(1);
    return push(job, false);
}

VOerrno VoWorkerSet::pushJobAsNext(VoIJob& job) { return push(job, true); }

VoIJob* VoWorkerSet::popJob() {
    VoCriticalSectionLock hold(m_setLock);
    VoConcurrentQueue::Node* node = m_jobs.unlinkHead();
    if (!node) {
        m_signal.reset();
        return nullptr;
    }
    auto* job = static_cast<VoIJob*>(node->value);
    m_jobs.freeNode(node);
    return job;
}

VoWorker* VoWorkerSet::getWorker(unsigned int index) const {
    return index < m_workers.size() ? m_workers[index] : nullptr;
}

namespace {

// Where `value` goes in an array sorted by address.
template <class T>
std::uint64_t sortedPosition(const VoArray<T*>& array, T* value) {
    return static_cast<std::uint64_t>(std::lower_bound(array.begin(), array.end(), value, std::less<T*>()) -
                                      array.begin());
}

}  // namespace

VOerrno VoWorkerSet::addWorker(VoWorker& worker) {
    VoArray<VoWorkerSet*>& sets = worker.m_workerSets;
    const std::uint64_t setAt = sortedPosition(sets, this);
    if (setAt < sets.size() && sets[setAt] == this) return VO_EOK;
    const bool full = worker.m_waitableCount >= VoWorker::kMaxWaitables;
    // Room in both lists first, so that an exhausted pool changes nothing.
    if (sets.reserve(sets.size() + 1) != VO_EOK || (!full && m_workers.reserve(m_workers.size() + 1) != VO_EOK))
        return voErrnoSilent(VO_ENOMEM);
    sets.insert(setAt, this);
    if (full) return voErrnoSilent(VO_EDOM);
    worker.m_waitables[worker.m_waitableCount++] = &m_signal;
    m_workers.insert(sortedPosition(m_workers, &worker), &worker);
    return VO_EOK;
}

// ---- workers -----------------------------------------------------------------------

VoWorker::VoWorker(VoIAllocPool& pool, const char* name, VoILog* log)
    : VoTask(name, log), m_workerSets(pool) {
    m_waitables[0] = &m_quitSignal;
}

VoWorker::~VoWorker() {
    m_quitSignal.raise();
    if (m_started.load(std::memory_order_acquire)) getStoppedSignal().wait(VO_INFINITE);
}

bool VoWorker::initialise() {
    // Also marks workers whose thread was started without start().
    m_started.store(true, std::memory_order_release);
    return true;
}

void VoWorker::cleanup() {}

VOerrno VoWorker::start(VoThread& thread) {
    const bool wasStarted = m_started.exchange(true, std::memory_order_acq_rel);
    VOerrno result = thread.start(&VoTask::threadFunction, static_cast<VoThreePhaseProcess*>(this));
    if (result != VO_EOK && !wasStarted) m_started.store(false, std::memory_order_release);
    return result;
}

void VoWorker::update() {
    std::uint32_t index = 0;
    if (voWaitForMultiple(m_waitables, m_waitableCount, VO_INFINITE, false, &index) != VO_EOK) return;
    if (index < m_waitableCount && *m_waitables[index] == m_quitSignal.getWaitableHandle()) {
        stop();
        return;
    }
    // One job per wake-up, from the set with the lowest address that has one;
    // sets found empty have reset their signals.
    for (VoWorkerSet* set : m_workerSets) {
        if (VoIJob* job = set->popJob()) {
            job->doJob(this);
            job->setPending(0);
            return;
        }
    }
}

}  // namespace vorn
