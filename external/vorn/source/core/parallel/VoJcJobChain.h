#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Tovrash/WinTypes.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJobChain.h"
#include "core/parallel/VoSemaphore.h"

namespace vorn {

class VoThread;

// Command words. Let tag = word & 7; tag 7 makes the opcode word & 0x7F,
// otherwise the tag is the opcode. The rest of the word (low three bits
// cleared) is the command's address, so everything a command points at is
// 8-byte aligned.
namespace jc {

inline constexpr std::uint64_t kJumpToSelf = 0x800000012ull;
inline constexpr std::uint64_t kNop = 0;
inline constexpr std::uint64_t kSignalFinished = 0xFFFFFFF0ull;
inline constexpr std::uint64_t kOpResetPc = 1;
inline constexpr std::uint64_t kOpSync = 2;
inline constexpr std::uint64_t kOpJump = 3;
inline constexpr std::uint64_t kOpCall = 4;
inline constexpr std::uint64_t kOpNop = 5;
inline constexpr std::uint64_t kOpJobList = 6;
inline constexpr std::uint64_t kOpGuard = 15;
inline constexpr std::uint64_t kOpNop7 = 23;
inline constexpr std::uint64_t kOpReturn = 119;
inline constexpr std::uint64_t kOpEnd = 127;

// The unit job threads run: 152 bytes, 8-byte aligned; the entry function
// sits at byte 136 and the other bytes belong to the job.
inline constexpr std::size_t kJobRecordSize = 152;
inline constexpr std::size_t kJobEntryOffset = 136;
using JobEntry = void (*)(void* record, void* scratch);

// {count at byte 0, pointer to the first of `count` consecutive records at byte 8}.
struct JobList {
    std::uint32_t count;
    std::uint32_t reserved;
    void* records;
};

inline std::uint64_t job(const void* record) { return reinterpret_cast<std::uintptr_t>(record); }
inline std::uint64_t jobList(const JobList* list) { return reinterpret_cast<std::uintptr_t>(list) | kOpJobList; }
inline std::uint64_t jump(const std::uint64_t* target) { return reinterpret_cast<std::uintptr_t>(target) | kOpJump; }
inline std::uint64_t call(const std::uint64_t* target) { return reinterpret_cast<std::uintptr_t>(target) | kOpCall; }
inline std::uint64_t resetPc(const std::uint64_t* target) { return reinterpret_cast<std::uintptr_t>(target) | kOpResetPc; }
// The owner's way to (re)write a word the command thread may be reading.
inline void store(std::uint64_t* word, std::uint64_t value) {
    std::atomic_ref<std::uint64_t>(*word).store(value, std::memory_order_release);
}

inline constexpr std::uint64_t sync() { return kOpSync; }
inline constexpr std::uint64_t guard() { return kOpGuard; }
inline constexpr std::uint64_t ret() { return kOpReturn; }
inline constexpr std::uint64_t end() { return kOpEnd; }

}  // namespace jc

class VoJcJobChain : public VoIJobChain {
public:
    static constexpr std::uint32_t kRingSize = 128;
    static constexpr std::uint32_t kCommandListSize = 62;
    static constexpr std::size_t kScratchSize = 196608;
    static constexpr std::size_t kScratchAlignment = 128;
    static constexpr std::uint32_t kCommandStackSize = 16384;
    static constexpr std::uint32_t kReturnStackDepth = 2;

    struct JobThread {
        VoThread* thread;
        void* scratch;
        std::uint32_t index;
        VoJcJobChain* chain;
    };

    // Threads "jc_<name>_<i>" (stackSize each) and "jc_<name>_cmd" exist from
    // here on and run nothing until run(). A job thread count of 0 records
    // VO_EINVAL, and a pool that cannot give the chain's memory VO_ENOMEM:
    // such a chain has no threads, and run() and waitForFinished() answer
    // that code.
    VoJcJobChain(VoIAllocPool* pool, unsigned int jobThreadCount, const char* name, unsigned int stackSize);
    ~VoJcJobChain() override;
    VoJcJobChain(const VoJcJobChain&) = delete;
    VoJcJobChain& operator=(const VoJcJobChain&) = delete;

    // First call: starts the program at the command list's first word. Each
    // later call lets one guard pass.
    VOerrno run() override;
    // Waits for one signal-finished command.
    VOerrno waitForFinished() override;
    // Lets a waiting guard pass and ends the job threads once the jobs
    // already handed to them have run; the command thread ends at its next
    // command. Asked again, it does nothing more.
    VOerrno shutdown() override;
    VOerrno waitForShutdown() override;
    std::uint64_t* getCommandList() override { return m_commandList; }
    std::uint32_t getCommandListSize() const override { return kCommandListSize; }
    std::uint64_t getGuardCommand() const override { return jc::kOpGuard; }
    std::uint64_t getResetPcCommand() const override;
    std::uint64_t getSignalFinishedCommand() const override { return jc::kSignalFinished; }
    VOerrno aquireOwnership() override;
    VOerrno releaseOwnership() override;
    // Ends a jump-to-self wait early, after the owner rewrote that word.
    VOerrno jtsCleared() override;

    std::uint32_t getJobThreadCount() const { return m_jobThreadCount; }
    VoThread* getJobThread(std::uint32_t index) const;
    VoThread* getCommandThread() const { return m_commandThread; }
    void* getScratch(std::uint32_t index) const;
    bool isRunning() const { return m_running; }

private:
    static std::uint32_t commandThreadFunction(VoIWaitable& stopSignal, void* data);
    static std::uint32_t jobThreadFunction(VoIWaitable& stopSignal, void* data);
    void commandLoop();
    void jobLoop(JobThread& record);
    // Carries out the word at the program counter.
    void step();
    void queueJob(void* record);
    bool handOver(void* entry, bool isJob);
    void jobFinished();
    void releaseGuard();
    void stopJobThreads();
    void recordWait(std::uint32_t result);
    void freeAll();

    VoIAllocPool* m_pool;
    void* m_scratch = nullptr;
    JobThread* m_jobThreads = nullptr;
    std::uint32_t m_jobThreadCount = 0;
    VoThread* m_commandThread = nullptr;
    VoJcJobChain* m_commandData;
    VoSemaphore m_jobSemaphore{0, kRingSize};
    std::atomic<std::uint32_t> m_writeIndex{0};
    std::atomic<std::uint32_t> m_readIndex{0};
    std::atomic<void*>* m_ring = nullptr;
    std::uint32_t m_ringSize = kRingSize;
    bool m_owned = false;
    bool m_running = false;
    bool m_valid = false;
    // Why an inert chain was refused.
    VOerrno m_fault = VO_EOK;
    bool m_started = false;
    VoSemaphore m_finishedSemaphore{0, 2};
    std::uint32_t m_activeJobThreads = 0;
    std::atomic<std::int32_t> m_guardCount{1};
    Tovrash::HANDLE m_guardEvent = nullptr;
    std::atomic<std::int32_t> m_outstanding{0};
    Tovrash::HANDLE m_jobsDoneEvent = nullptr;
    VoCriticalSection m_lock;
    Tovrash::HANDLE m_jumpToSelfEvent = nullptr;
    // Writers of the ring take turns, so entries are published in slot order.
    VoCriticalSection m_ringLock;
    std::uint64_t* m_pc = nullptr;
    std::uint64_t* m_returnStack[kReturnStackDepth] = {};
    std::uint32_t m_returnDepth = 0;
    std::atomic<bool> m_shutdown{false};
    std::atomic<bool> m_stopsWritten{false};
    alignas(8) std::uint64_t m_commandList[kCommandListSize] = {};
};

}  // namespace vorn
