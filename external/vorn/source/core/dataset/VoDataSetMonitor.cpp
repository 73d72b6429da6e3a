#include "core/dataset/VoDataSetMonitor.h"

#include "Tovrash/WinBase.h"
#include "core/dataset/VoDataSet.h"
#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetElement.h"

namespace vorn {

VoDataSetMonitor::VoDataSetMonitor(VoIAllocPool& pool)
    : VoTask("VoDataSetMonitor", nullptr),
      m_processingThread(kProcessingThreadName, kProcessingStackSize),
      m_queueSemaphore(0, kQueueCapacity),
      m_active(pool),
      m_pendingAdd(pool),
      m_pendingRemove(pool),
      m_workSemaphore(0, 65535) {
    m_processingThread.setPriority(VoThread::Priority::normal);
    m_processingRunning.store(true, std::memory_order_release);
    if (m_processingThread.start(&processingFunction, this) != VO_EOK)
        m_processingRunning.store(false, std::memory_order_release);
}

VoDataSetMonitor::~VoDataSetMonitor() {
    if (!isTerminated()) terminate();
    if (m_manager) m_manager->abandonHeld(*this);
    destroyElements();
    if (m_manager) m_manager->onMonitorGone(*this);
}

VOerrno VoDataSetMonitor::registerElement(VoIDataSetElement* element) {
    if (!element) return voErrnoSilent(VO_EINVAL);
    {
        VoCriticalSectionLock hold(m_pendingLock);
        if (VOerrno result = m_pendingAdd.pushBack(element)) return result;
    }
    m_workSemaphore.post(1);
    return VO_EOK;
}

VOerrno VoDataSetMonitor::deregisterElement(VoIDataSetElement* element, VoIAllocPool& pool) {
    if (!element) return voErrnoSilent(VO_EINVAL);
    if (element->isDataSet()) {
        VoDataSet* set = static_cast<VoDataSetElementDataSet*>(element)->getDataSet();
        if (set && set->takeFinished()) set->deregisterElements();
    }
    VoCriticalSectionLock hold(m_pendingLock);
    return m_pendingRemove.pushBack({element, &pool});
}

VOerrno VoDataSetMonitor::queueForProcessing(VoIDataSetElement* element) {
    {
        VoCriticalSectionLock hold(m_queueLock);
        const std::int32_t length = m_queueLength.load(std::memory_order_relaxed);
        if (length >= static_cast<std::int32_t>(kQueueCapacity)) return voErrnoSilent(VO_ENOBUFS);
        m_queue[length] = element;
        m_queueLength.store(length + 1, std::memory_order_release);
    }
    m_queueSemaphore.post(1);
    return VO_EOK;
}

void VoDataSetMonitor::applyPending(bool releaseWork) {
    for (VoIDataSetElement* element : m_pendingAdd) m_active.pushBack(element);
    m_pendingAdd.removeAll();
    for (const Removal& removal : m_pendingRemove) {
        removeFromActive(removal.element);
        VoDataSetElementFactory::destroy(removal.element, *removal.pool);
        if (releaseWork) m_workSemaphore.wait(0);
    }
    m_pendingRemove.removeAll();
}

void VoDataSetMonitor::removeFromActive(VoIDataSetElement* element) {
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        if (*it == element) {
            m_active.remove(it);
            return;
        }
    }
}

void VoDataSetMonitor::update() {
    // Runs only while some element is held; the count stays as it was.
    m_workSemaphore.wait(VO_INFINITE);
    m_workSemaphore.post(1);

    m_updateLock.enter();
    {
        VoCriticalSectionLock pending(m_pendingLock);
        applyPending(true);
    }

    VoIDataSetElement* selected = nullptr;
    for (VoIDataSetElement* element : m_active) {
        const std::int32_t state = element->getState();
        if (element->isDataSet()) {
            VoDataSet* set = static_cast<VoDataSetElementDataSet*>(element)->getDataSet();
            if (set && set->takeFinished()) set->deregisterElements();
            if (!selected && element->isRequestedDataSet()) {
                if (state == VoIDataSetElement::Loading ||
                    (state == VoIDataSetElement::Processing && set && set->anyLoadingLeftToDo()))
                    selected = element;
            }
        }
        if (state == VoIDataSetElement::Idle && !element->isRequestedDataSet()) {
            element->beginLoad();
        } else if (state == VoIDataSetElement::Loading) {
            if (element->pollLoadStatus() != VO_EINPROGRESS) element->process();
        }
    }

    if (!selected) {
        for (VoIDataSetElement* element : m_active) {
            if (!element->isRequestedDataSet() || element->getState() != VoIDataSetElement::Idle) continue;
            auto* root = static_cast<VoDataSetElementDataSet*>(element);
            if (root->isOrdered()) root->setOrder(++m_orderCounter);
            root->beginLoad();
            break;
        }
    }
    m_updateLock.leave();
    Tovrash::Sleep(1);
}

std::uint32_t VoDataSetMonitor::processingFunction(VoIWaitable&, void* monitor) {
    VoThread::setCurrentThreadName(kProcessingThreadName);
    static_cast<VoDataSetMonitor*>(monitor)->processingLoop();
    return 0;
}

void VoDataSetMonitor::processingLoop() {
    bool drop[kQueueCapacity];
    while (!m_stopRequest.load(std::memory_order_acquire)) {
        const std::int32_t count = m_queueLength.load(std::memory_order_acquire);
        if (count == 0) {
            m_queueSemaphore.wait(VO_INFINITE);
            m_queueSemaphore.post(1);
            continue;
        }
        std::int32_t group = 0;
        bool anyDropped = false;
        for (std::int32_t i = 0; i < count; ++i) {
            VoIDataSetElement* element = m_queue[i];
            const std::int32_t order = element->getOrder();
            if (group == 0 && order != 0) group = order;
            if (order == 0 || order == group) element->process();
            drop[i] = element->getState() != VoIDataSetElement::Processing;
            if (drop[i]) {
                anyDropped = true;
                // Data-set elements leave their signal to this thread: once
                // raised, the element may be reaped.
                if (element->isDataSet()) element->raiseSignal();
            }
        }
        if (!anyDropped) {
            Tovrash::Sleep(1);
            continue;
        }
        VoCriticalSectionLock hold(m_queueLock);
        const std::int32_t length = m_queueLength.load(std::memory_order_relaxed);
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < length; ++i) {
            if (i < count && drop[i]) {
                m_queueSemaphore.wait(0);
                continue;
            }
            m_queue[kept++] = m_queue[i];
        }
        m_queueLength.store(kept, std::memory_order_release);
    }
    m_processingRunning.store(false, std::memory_order_release);
}

VOerrno VoDataSetMonitor::terminate() {
    m_stopRequest.store(true, std::memory_order_release);
    m_queueSemaphore.post(1);
    while (m_processingRunning.load(std::memory_order_acquire)) Tovrash::Sleep(1);
    m_processingThread.wait(VO_INFINITE);

    VOerrno result = VO_EOK;
    // A task loop that never started has nothing to stop.
    if (waitUntilInitialised(0) == VO_EOK) {
        stop();
        m_workSemaphore.post(1);
        result = getStoppedSignal().wait(VO_INFINITE);
    }
    m_terminated.store(true, std::memory_order_release);
    return result;
}

void VoDataSetMonitor::destroyElements() {
    VoCriticalSectionLock updating(m_updateLock);
    VoCriticalSectionLock pending(m_pendingLock);
    applyPending(false);
    if (m_active.empty()) return;
    VoIAllocPool* pool = m_manager ? &m_manager->getWorkingPool() : nullptr;
    // Children before the sets that own their parameters.
    while (!m_active.empty()) {
        auto last = m_active.end();
        --last;
        VoIDataSetElement* element = *last;
        m_active.remove(last);
        if (pool) VoDataSetElementFactory::destroy(element, *pool);
    }
}

}  // namespace vorn
