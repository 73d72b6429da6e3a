#include "core/parallel/VoJcJobChain.h"

#include <cstring>
#include <new>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"

namespace vorn {

using namespace Tovrash;

namespace {

HANDLE manualResetEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }

std::uint64_t loadWord(std::uint64_t* word) {
    return std::atomic_ref<std::uint64_t>(*word).load(std::memory_order_acquire);
}

VoThread* makeThread(VoIAllocPool* pool, const char* name, std::uint64_t stackSize) {
    void* memory = pool->allocate(sizeof(VoThread), alignof(VoThread));
    if (!memory) return nullptr;
    return new (memory) VoThread(name, stackSize);
}

void destroyThread(VoIAllocPool* pool, VoThread* thread) {
    if (!thread) return;
    thread->~VoThread();
    pool->deallocate(thread);
}

}  // namespace

VoJcJobChain::VoJcJobChain(VoIAllocPool* pool, unsigned int jobThreadCount, const char* name, unsigned int stackSize)
    : m_pool(voPoolOrSystem(pool)), m_commandData(this) {
    if (jobThreadCount == 0) {
        // A program whose jobs nobody takes would block at its first sync.
        m_fault = voErrnoSilent(VO_EINVAL);
        return;
    }
    m_guardEvent = manualResetEvent();
    m_jobsDoneEvent = manualResetEvent();
    m_jumpToSelfEvent = manualResetEvent();
    if (!name) name = "";

    m_ring = static_cast<std::atomic<void*>*>(m_pool->allocate(kRingSize * sizeof(void*), alignof(std::atomic<void*>)));
    if (m_ring) {
        for (std::uint32_t i = 0; i < kRingSize; ++i) new (&m_ring[i]) std::atomic<void*>(nullptr);
    }
    m_scratch = m_pool->allocate(static_cast<std::size_t>(jobThreadCount) * kScratchSize, kScratchAlignment);
    m_jobThreads = static_cast<JobThread*>(m_pool->allocate(jobThreadCount * sizeof(JobThread), alignof(JobThread)));
    bool complete = m_ring && m_guardEvent && m_jobsDoneEvent && m_jumpToSelfEvent && m_scratch && m_jobThreads;
    char threadName[96];
    for (std::uint32_t i = 0; complete && i < jobThreadCount; ++i) {
        voStrSprintf(threadName, sizeof threadName, "jc_%s_%u", name, i);
        VoThread* thread = makeThread(m_pool, threadName, stackSize);
        if (!thread) {
            complete = false;
            break;
        }
        m_jobThreads[i] = {thread, static_cast<std::uint8_t*>(m_scratch) + i * kScratchSize, i, this};
        m_jobThreadCount = i + 1;
    }
    if (complete) {
        voStrSprintf(threadName, sizeof threadName, "jc_%s_cmd", name);
        m_commandThread = makeThread(m_pool, threadName, kCommandStackSize);
        complete = m_commandThread != nullptr;
    }
    if (!complete) {
        // A chain without all its parts runs nothing.
        m_fault = voErrnoSilent(VO_ENOMEM);
        freeAll();
        return;
    }
    if (m_jobsDoneEvent) SetEvent(m_jobsDoneEvent);  // nothing outstanding
    m_valid = true;
}

VoJcJobChain::~VoJcJobChain() {
    m_shutdown.store(true);
    if (m_running) {
        releaseGuard();
        stopJobThreads();
    }
    waitForShutdown();
    freeAll();
}

void VoJcJobChain::freeAll() {
    destroyThread(m_pool, m_commandThread);
    m_commandThread = nullptr;
    for (std::uint32_t i = 0; i < m_jobThreadCount; ++i) destroyThread(m_pool, m_jobThreads[i].thread);
    m_jobThreadCount = 0;
    if (m_jobThreads) m_pool->deallocate(m_jobThreads);
    m_jobThreads = nullptr;
    if (m_scratch) m_pool->deallocate(m_scratch);
    m_scratch = nullptr;
    for (HANDLE* event : {&m_guardEvent, &m_jobsDoneEvent, &m_jumpToSelfEvent}) {
        if (*event) CloseHandle(*event);
        *event = nullptr;
    }
    if (m_ring) m_pool->deallocate(m_ring);
    m_ring = nullptr;
    m_valid = false;
}

VoThread* VoJcJobChain::getJobThread(std::uint32_t index) const {
    return index < m_jobThreadCount ? m_jobThreads[index].thread : nullptr;
}

void* VoJcJobChain::getScratch(std::uint32_t index) const {
    return index < m_jobThreadCount ? m_jobThreads[index].scratch : nullptr;
}

std::uint64_t VoJcJobChain::getResetPcCommand() const {
    return (reinterpret_cast<std::uintptr_t>(m_commandList) & ~std::uint64_t{7}) | jc::kOpResetPc;
}

// ---- owner side ----------------------------------------------------------------------

VOerrno VoJcJobChain::run() {
    if (!m_valid) return voErrnoSilent(m_fault);
    if (!m_started) {
        m_started = true;
        m_pc = m_commandList;
        m_returnDepth = 0;
        m_running = true;
        m_activeJobThreads = m_jobThreadCount;
        for (std::uint32_t i = 0; i < m_jobThreadCount; ++i)
            m_jobThreads[i].thread->start(&VoJcJobChain::jobThreadFunction, &m_jobThreads[i]);
        m_commandThread->start(&VoJcJobChain::commandThreadFunction, m_commandData);
        return VO_EOK;
    }
    releaseGuard();
    return VO_EOK;
}

VOerrno VoJcJobChain::waitForFinished() {
    // An inert chain never signals.
    if (!m_valid) return voErrnoSilent(m_fault);
    m_finishedSemaphore.wait(VO_INFINITE);
    return VO_EOK;
}

VOerrno VoJcJobChain::shutdown() {
    m_shutdown.store(true);
    if (!m_running) return VO_EOK;
    releaseGuard();
    if (m_jumpToSelfEvent) SetEvent(m_jumpToSelfEvent);
    stopJobThreads();
    return VO_EOK;
}

VOerrno VoJcJobChain::waitForShutdown() {
    if (!m_running) return VO_EOK;
    for (std::uint32_t i = 0; i < m_jobThreadCount; ++i) m_jobThreads[i].thread->wait(VO_INFINITE);
    m_commandThread->wait(VO_INFINITE);
    m_running = false;
    return VO_EOK;
}

VOerrno VoJcJobChain::aquireOwnership() {
    if (m_owned) return voErrnoSilent(VO_EPERM);
    m_owned = true;
    return VO_EOK;
}

VOerrno VoJcJobChain::releaseOwnership() {
    if (!m_owned) return voErrnoSilent(VO_EPERM);
    m_owned = false;
    return VO_EOK;
}

VOerrno VoJcJobChain::jtsCleared() {
    if (m_jumpToSelfEvent && SetEvent(m_jumpToSelfEvent)) return VO_EOK;
    return voErrnoPlatform(m_jumpToSelfEvent ? GetLastError() : ERROR_INVALID_HANDLE);
}

void VoJcJobChain::releaseGuard() {
    m_guardCount.fetch_sub(1);
    if (m_guardEvent) SetEvent(m_guardEvent);
}

void VoJcJobChain::stopJobThreads() {
    // Once: surplus null entries would sit in the ring with nobody to take them.
    if (m_stopsWritten.exchange(true)) return;
    for (std::uint32_t i = 0; i < m_jobThreadCount; ++i) handOver(nullptr, false);
}

// ---- the ring ------------------------------------------------------------------------

bool VoJcJobChain::handOver(void* entry, bool isJob) {
    VoCriticalSectionLock hold(m_ringLock);
    // Once shutdown has begun no job is handed over: the job threads may
    // already have taken their null entries.
    if (isJob && m_shutdown.load()) return false;
    std::uint32_t w = m_writeIndex.load();
    while (!m_writeIndex.compare_exchange_weak(w, (w + 1) % m_ringSize)) {
    }
    // One slot always stays free.
    while (m_ring[(w + 1) % m_ringSize].load(std::memory_order_acquire) != nullptr) {
        if (isJob && m_shutdown.load()) {
            m_writeIndex.store(w);  // writers take turns: nobody claimed after us
            return false;
        }
        Sleep(1);
    }
    m_ring[w].store(entry, std::memory_order_release);
    m_jobSemaphore.post(1);
    return true;
}

void VoJcJobChain::queueJob(void* record) {
    {
        VoCriticalSectionLock hold(m_lock);
        m_outstanding.fetch_add(1);
        ResetEvent(m_jobsDoneEvent);
    }
    if (!handOver(record, true)) jobFinished();  // dropped at shutdown
}

void VoJcJobChain::jobFinished() {
    VoCriticalSectionLock hold(m_lock);
    if (m_outstanding.fetch_sub(1) == 1) SetEvent(m_jobsDoneEvent);
}

void VoJcJobChain::recordWait(std::uint32_t result) { voWaitResult(result); }

// ---- threads -------------------------------------------------------------------------

std::uint32_t VoJcJobChain::jobThreadFunction(VoIWaitable&, void* data) {
    auto* record = static_cast<JobThread*>(data);
    record->chain->jobLoop(*record);
    return 0;
}

std::uint32_t VoJcJobChain::commandThreadFunction(VoIWaitable&, void* data) {
    static_cast<VoJcJobChain*>(data)->commandLoop();
    return 0;
}

void VoJcJobChain::jobLoop(JobThread& self) {
    // Ends only on a null entry, so every job handed out before shutdown
    // runs and a command thread waiting at a sync is not left behind.
    for (;;) {
        if (m_jobSemaphore.wait(VO_INFINITE) != VO_EOK) return;
        std::uint32_t r = m_readIndex.load();
        while (!m_readIndex.compare_exchange_weak(r, (r + 1) % m_ringSize)) {
        }
        void* entry = m_ring[r].exchange(nullptr, std::memory_order_acq_rel);
        if (!entry) return;
        jc::JobEntry function;
        std::memcpy(&function, static_cast<std::uint8_t*>(entry) + jc::kJobEntryOffset, sizeof function);
        if (function) function(entry, self.scratch);
        jobFinished();
    }
}

void VoJcJobChain::commandLoop() {
    while (!m_shutdown.load()) step();
}

void VoJcJobChain::step() {
    const std::uint64_t word = loadWord(m_pc);
    if (word == jc::kJumpToSelf) {
        // The owner rewrites this word and calls jtsCleared; without the call
        // the change is seen at the next poll.
        ResetEvent(m_jumpToSelfEvent);
        recordWait(WaitForSingleObject(m_jumpToSelfEvent, 1));
        return;
    }
    const std::uint64_t tag = word & 7;
    const std::uint64_t opcode = tag == 7 ? (word & 0x7F) : tag;
    auto* address = reinterpret_cast<std::uint64_t*>(static_cast<std::uintptr_t>(word & ~std::uint64_t{7}));
    switch (opcode) {
    case 0:
        if (word == jc::kSignalFinished) {
            m_finishedSemaphore.post(1);
        } else if (word != 0) {
            queueJob(address);
        }
        ++m_pc;
        return;
    case jc::kOpResetPc:
        m_pc = address;
        m_returnDepth = 0;
        return;
    case jc::kOpSync:
        recordWait(WaitForSingleObject(m_jobsDoneEvent, INFINITE));
        ++m_pc;
        return;
    case jc::kOpJump:
        m_pc = address;
        return;
    case jc::kOpCall:
        if (m_returnDepth < kReturnStackDepth) {
            m_returnStack[m_returnDepth++] = m_pc + 1;
            m_pc = address;
            return;
        }
        // Nested deeper than the return stack: stays here like an end.
        voErrnoSilent(VO_EOVERFLOW);
        break;
    case jc::kOpNop:
    case jc::kOpNop7:
        ++m_pc;
        return;
    case jc::kOpJobList: {
        const auto* list = reinterpret_cast<const jc::JobList*>(address);
        auto* records = static_cast<std::uint8_t*>(list->records);
        for (std::uint32_t i = 0; i < list->count && !m_shutdown.load(); ++i)
            queueJob(records + static_cast<std::size_t>(i) * jc::kJobRecordSize);
        ++m_pc;
        return;
    }
    case jc::kOpGuard:
        // Reset before each look at the count, so a release that lands
        // between the look and the wait is not lost and an old one does not
        // make the wait spin.
        for (;;) {
            ResetEvent(m_guardEvent);
            if (m_guardCount.load() <= 0) break;
            recordWait(WaitForSingleObject(m_guardEvent, INFINITE));
        }
        m_guardCount.exchange(1);
        ++m_pc;
        return;
    case jc::kOpReturn:
        if (m_returnDepth > 0) {
            m_pc = m_returnStack[--m_returnDepth];
            return;
        }
        voErrnoSilent(VO_EOVERFLOW);
        break;
    default:
        break;
    }
    // End, undefined opcodes and broken calls: stay on the word until shutdown.
    Sleep(1);
}

}  // namespace vorn
