#include "core/parallel/VoMessageQueue.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

// Pool names keep at most 31 characters, like every pool name.
VoAllocInitialiser messageMemoryName(const char* queueName) {
    VoAllocInitialiser initialiser("");
    std::snprintf(initialiser.m_name, sizeof initialiser.m_name, "MQ - %s", queueName ? queueName : "");
    return initialiser;
}

VoMemoryHeap::VoHeapInitialiser handlerMemoryName(const char* queueName) {
    VoMemoryHeap::VoHeapInitialiser initialiser("", 32);
    std::snprintf(initialiser.m_name, sizeof initialiser.m_name, "HM - %s", queueName ? queueName : "");
    return initialiser;
}

}  // namespace

VoMessageQueue::VoMessageQueue(VoIAllocPool& pool, const char* name, unsigned long messageMemory,
                               unsigned long handlerMemory)
    : VoInterThreadDirectoryObject(name),
      m_messageMemory(&pool, messageMemory, 1, messageMemoryName(name)),
      m_handlerMemory(&pool, handlerMemory, 1, handlerMemoryName(name)),
      m_handlers(m_handlerMemory, 8, 65535, 4.0f, true) {
    m_open.store(true, std::memory_order_release);
}

VoMessageQueue::VoMessageQueue(VoIAllocPool& pool, const char* name, unsigned long memory)
    : VoMessageQueue(pool, name, memory * 6 / 10, memory * 4 / 10) {}

// Members are built in order, so the handler block is measured after the
// message block has been taken.
VoMessageQueue::VoMessageQueue(VoIAllocPool& pool, const char* name)
    : VoInterThreadDirectoryObject(name),
      m_messageMemory(&pool, pool.getLargestFreeBlock(1) * 6 / 10, 1, messageMemoryName(name)),
      m_handlerMemory(&pool, pool.getLargestFreeBlock(1), 1, handlerMemoryName(name)),
      m_handlers(m_handlerMemory, 8, 65535, 4.0f, true) {
    m_open.store(true, std::memory_order_release);
}

VoMessageQueue::~VoMessageQueue() {
    // Out of the directory first: no new handle finds a closing queue, and
    // handles held elsewhere are waited for before anything goes away.
    retire();
    m_open.store(false, std::memory_order_release);
    flush();
    for (auto& entry : m_handlers) freeHandler(entry.second);
    m_handlers.removeAll();
}

void VoMessageQueue::append(VoMessage* message) {
    if (m_tail) {
        // The signal went up with the first message and is only cleared by
        // a look that finds the queue empty, so it is up already.
        m_tail->m_next = message;
    } else {
        m_head = message;
        m_signal.raise();
    }
    m_tail = message;
}

VoMessage* VoMessageQueue::takeHead() {
    VoMessage* message = m_head;
    if (!message) {
        m_signal.reset();
        return nullptr;
    }
    m_head = message->m_next;
    if (!m_head) m_tail = nullptr;
    message->m_next = nullptr;
    return message;
}

void VoMessageQueue::destroy(VoMessage* message) {
    // The block starts at the most-derived object, whatever T's base layout.
    void* block = dynamic_cast<void*>(message);
    message->~VoMessage();
    m_messageMemory.deallocate(block);
}

void VoMessageQueue::freeHandler(VoMessageHandler* handler) {
    handler->~VoMessageHandler();
    m_handlerMemory.deallocate(handler);
}

VOerrno VoMessageQueue::replaceHandler(const char* name, VoMessageHandler* handler) {
    HandlerMap::iterator found = m_handlers.find(name);
    if (found != m_handlers.end()) {
        freeHandler(found->second);
        found->second = handler;
        return VO_EOK;
    }
    const VOerrno result = m_handlers.insert(voMakePair(name, handler));
    // A handler that could not be stored would never be given back.
    if (result != VO_EOK) {
        freeHandler(handler);
        return voErrnoSilent(result);
    }
    return VO_EOK;
}

void VoMessageQueue::removeHandler(const char* name) {
    HandlerMap::iterator found = m_handlers.find(name);
    if (found == m_handlers.end()) return;
    freeHandler(found->second);
    m_handlers.erase(found);
}

VoMessageHandler* VoMessageQueue::findHandler(const char* name) const {
    HandlerMap::const_iterator found = m_handlers.find(name);
    if (found == m_handlers.end()) return nullptr;
    return found->second;
}

void VoMessageQueue::dispatch() {
    if (!m_open.load(std::memory_order_acquire)) return;
    VoMessage* message;
    {
        VoCriticalSectionLock lock(m_queueLock);
        message = takeHead();
    }
    while (message) {
        // Handlers run without the lock, so they may push to this queue.
        VoMessageHandler* handler = findHandler(message->getId());
        VoDispatchAction action = dispatchContinue;
        if (handler) action = (*handler)(*message);
        VoCriticalSectionLock lock(m_queueLock);
        if (action == dispatchDefer) {
            message->m_next = m_head;
            m_head = message;
            if (!m_tail) m_tail = message;
            // Another consumer's pop may have cleared it meanwhile.
            m_signal.raise();
            return;
        }
        destroy(message);
        if (action == dispatchStop) return;
        message = takeHead();
    }
}

VoMessage* VoMessageQueue::peek() {
    if (!m_open.load(std::memory_order_acquire)) return nullptr;
    VoCriticalSectionLock lock(m_queueLock);
    return m_head;
}

bool VoMessageQueue::pop() {
    if (!m_open.load(std::memory_order_acquire)) return false;
    VoCriticalSectionLock lock(m_queueLock);
    VoMessage* message = takeHead();
    if (!message) return false;
    destroy(message);
    if (!m_head) m_signal.reset();
    return true;
}

bool VoMessageQueue::isEmpty() const {
    if (!m_open.load(std::memory_order_acquire)) return true;
    VoCriticalSectionLock lock(m_queueLock);
    return m_head == nullptr;
}

void VoMessageQueue::flush() {
    VoCriticalSectionLock lock(m_queueLock);
    while (VoMessage* message = m_head) {
        m_head = message->m_next;
        destroy(message);
    }
    m_tail = nullptr;
    m_signal.reset();
}

}  // namespace vorn
