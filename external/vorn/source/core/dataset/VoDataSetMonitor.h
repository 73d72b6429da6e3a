#pragma once
// Drives every live data-set element through its states on the owner's
// task thread, one top-level data set loading at a time, and runs the
// processing steps on its own thread "Data Set Monitor (Processing)"
// (ordered data sets one group at a time, in load order).

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoSemaphore.h"
#include "core/parallel/VoTask.h"
#include "core/parallel/VoThread.h"

namespace vorn {

class VoDataSetManager;
class VoIDataSetElement;

class VoDataSetMonitor : public VoTask {
public:
    static constexpr std::uint32_t kQueueCapacity = 2048;
    static constexpr const char* kProcessingThreadName = "Data Set Monitor (Processing)";
    static constexpr std::uint32_t kProcessingStackSize = 0xC000;

    // Starts the processing thread; the owner runs the task loop
    // (VoTask::threadFunction) on a thread of its own.
    explicit VoDataSetMonitor(VoIAllocPool& pool);
    // Terminates what still runs and destroys every element still held.
    ~VoDataSetMonitor() override;

    bool initialise() override { return true; }
    // One pass over the elements.
    void update() override;
    void cleanup() override {}

    // From any thread; the element must be in a state from 0 to 4.
    VOerrno registerElement(VoIDataSetElement* element);
    // Destroyed and freed to the pool on the next pass.
    VOerrno deregisterElement(VoIDataSetElement* element, VoIAllocPool& pool);
    // Stops both threads; the result of the wait for the task's end. A task
    // loop never started is not waited for.
    VOerrno terminate();

    // Appends to the processing queue; VO_ENOBUFS (told to the tracker by
    // the element) when 2048 elements are queued.
    VOerrno queueForProcessing(VoIDataSetElement* element);
    std::int32_t getQueueLength() const { return m_queueLength.load(std::memory_order_acquire); }
    VoThread& getProcessingThread() { return m_processingThread; }
    bool isTerminated() const { return m_terminated.load(std::memory_order_acquire); }

    // Once terminated: destroys every element held now.
    void destroyElements();
    // Set by the manager the monitor is registered with.
    void setManager(VoDataSetManager* manager) { m_manager = manager; }

private:
    struct Removal {
        VoIDataSetElement* element;
        VoIAllocPool* pool;
    };

    static std::uint32_t processingFunction(VoIWaitable& stopSignal, void* monitor);
    void processingLoop();
    void removeFromActive(VoIDataSetElement* element);
    // With m_pendingLock held: pending additions join the active list and
    // pending removals are destroyed, each taking back its work count when
    // `releaseWork` is set.
    void applyPending(bool releaseWork);

    std::int32_t m_orderCounter = 1;
    VoThread m_processingThread;
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_processingRunning{false};
    std::atomic<std::int32_t> m_queueLength{0};
    VoSemaphore m_queueSemaphore;
    VoIDataSetElement* m_queue[kQueueCapacity] = {};
    VoCriticalSection m_queueLock;
    VoList<VoIDataSetElement*> m_active;
    VoList<VoIDataSetElement*> m_pendingAdd;
    VoList<Removal> m_pendingRemove;
    VoCriticalSection m_updateLock;
    VoCriticalSection m_pendingLock;
    VoSemaphore m_workSemaphore;
    std::atomic<bool> m_terminated{false};
    VoDataSetManager* m_manager = nullptr;
};

}  // namespace vorn
