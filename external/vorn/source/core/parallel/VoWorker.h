#pragma once
#include <atomic>
#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoTask.h"

namespace vorn {

class VoILog;
class VoThread;
class VoWorkerSet;

// A task on its own engine thread that serves one or more worker sets: it
// sleeps in one wait on its quit signal and the sets' signals and runs one
// job per wake-up.
class VoWorker : public VoTask {
public:
    static constexpr std::uint32_t kMaxWaitables = 64;

    VoWorker(VoIAllocPool& pool, const char* name, VoILog* log);
    // Raises the quit signal and waits until the loop has stopped. A worker
    // that was never started has no loop to wait for.
    ~VoWorker() override;

    bool initialise() override;
    void update() override;
    void cleanup() override;

    // Runs this worker's loop on the thread (VoTask::threadFunction).
    VOerrno start(VoThread& thread);

    std::uint32_t getWaitableCount() const { return m_waitableCount; }
    std::uint32_t getNumWorkerSets() const { return static_cast<std::uint32_t>(m_workerSets.size()); }
    const VoSignal& getQuitSignal() const { return m_quitSignal; }

    // The priority and stack size of the worker's thread, as recorded by the
    // code that made the thread.
    std::int32_t getPriority() const { return m_priority; }
    void setPriority(std::int32_t priority) { m_priority = priority; }
    std::int32_t getStackSize() const { return m_stackSize; }
    void setStackSize(std::int32_t stackSize) { m_stackSize = stackSize; }

private:
    friend class VoWorkerSet;

    // Sorted by address.
    VoArray<VoWorkerSet*> m_workerSets;
    VoSignal m_quitSignal{false, false};
    // Entry 0 is the quit signal, then one signal per served set.
    const VoIWaitable* m_waitables[kMaxWaitables] = {};
    std::uint32_t m_waitableCount = 1;
    std::int32_t m_priority = 1;
    std::int32_t m_stackSize = 0;
    std::atomic<bool> m_started{false};
};

}  // namespace vorn
