#pragma once
// Named queues of typed messages: any thread posts copies, the owning thread
// dispatches them to handlers bound by message name. All storage is fixed at
// construction; a full queue refuses instead of growing.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoDelegate.h"
#include "core/parallel/VoDirectory.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"

namespace vorn {

class VoMessageQueue;
class VoMessageQueueHandle;

// Base of every message. Messages are plain records copied by their copy
// constructor; the name lives as long as the process (normally a literal).
class VoMessage {
public:
    VoMessage() = default;
    VoMessage(const VoMessage&) : m_next(nullptr) {}
    VoMessage& operator=(const VoMessage&) { return *this; }
    virtual ~VoMessage() = default;

    virtual const char* getId() const = 0;

    VoMessage* m_next = nullptr;
};

// A message that a broadcaster can copy and hand to queues.
class VoIBroadcastableMessage : public VoMessage {
public:
    // Posts a copy of this message to the handle's queue.
    virtual VOerrno push(VoMessageQueueHandle& queue) = 0;
    // A copy from the pool (unlinked), null when the pool is full.
    virtual VoIBroadcastableMessage* copy(VoIAllocPool& pool) const = 0;
};

enum VoDispatchAction : std::int32_t {
    dispatchContinue = 0,  // destroy the message, go on
    dispatchStop = 1,      // destroy the message, return
    dispatchDefer = 2,     // put the message back at the head, return
};

// A member function of a receiver and the receiver; virtual members dispatch
// on the receiver's dynamic type.
struct VoMessageHandler {
    VoDelegate<VoDispatchAction, VoMessage&> m_delegate;

    VoDispatchAction operator()(VoMessage& message) const { return m_delegate(message); }
};

class VoMessageQueue : public VoInterThreadDirectoryObject, public VoIWaitable {
public:
    VoMessageQueue(VoIAllocPool& pool, const char* name, unsigned long messageMemory, unsigned long handlerMemory);
    // 6/10 of the memory for messages, 4/10 for handlers.
    VoMessageQueue(VoIAllocPool& pool, const char* name, unsigned long memory);
    // 6/10 of the pool's largest free block for messages, then the largest
    // free block left for handlers.
    VoMessageQueue(VoIAllocPool& pool, const char* name);
    ~VoMessageQueue() override;

    // Copies the message into the queue. VO_EDOOFUS when closed, VO_ENOMEM
    // when the message memory is full (nothing queued, nothing dropped).
    template <class T>
    VOerrno push(const T& message) {
        if (!m_open.load(std::memory_order_acquire)) return voErrnoSilent(VO_EDOOFUS);
        VoCriticalSectionLock lock(m_queueLock);
        void* memory = m_messageMemory.allocate(sizeof(T), std::max<std::size_t>(8, alignof(T)));
        if (!memory) return voErrnoSilent(VO_ENOMEM);
        T* copy = new (memory) T(message);
        copy->m_next = nullptr;
        append(copy);
        return VO_EOK;
    }

    // Binds receiver->method to T's message name, replacing any earlier
    // handler of that name. Not locked: bind before others dispatch, or
    // from the dispatching thread.
    template <class T, class C>
    VOerrno bind(C* receiver, VoDispatchAction (C::*method)(VoMessage&)) {
        if (!m_open.load(std::memory_order_acquire)) return voErrnoSilent(VO_EDOOFUS);
        void* memory = m_handlerMemory.allocate(sizeof(VoMessageHandler), 8);
        if (!memory) return voErrnoSilent(VO_ENOMEM);
        VoMessageHandler* handler = new (memory) VoMessageHandler{VoDelegate<VoDispatchAction, VoMessage&>(receiver, method)};
        const T sample{};
        return replaceHandler(sample.getId(), handler);
    }

    // The name pointer is stored, not copied.
    VOerrno replaceHandler(const char* name, VoMessageHandler* handler);
    void removeHandler(const char* name);
    VoMessageHandler* findHandler(const char* name) const;

    void dispatch();
    VoMessage* peek();
    bool pop();
    bool isEmpty() const;
    void flush();

    // Signalled while messages are queued; waiting consumes nothing.
    VOerrno wait(std::uint32_t milliseconds) const override { return m_signal.wait(milliseconds); }
    VOerrno poll() const override { return m_signal.poll(); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_signal.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_signal == handle; }

    const VoIAllocPool& getMessageMemory() const { return m_messageMemory; }
    const VoIAllocPool& getHandlerMemory() const { return m_handlerMemory; }
    std::uint64_t getHandlerCount() const { return m_handlers.size(); }

private:
    // Names are normally the same literal every time: equal pointers skip
    // the text comparison.
    struct NameLess {
        bool operator()(const char* a, const char* b) const { return a != b && std::strcmp(a, b) < 0; }
    };
    using HandlerMap = VoHashMap<const char*, VoMessageHandler*, VoHashingFunctor<const char*>, NameLess>;

    // Under m_queueLock.
    void append(VoMessage* message);
    VoMessage* takeHead();
    void destroy(VoMessage* message);
    void freeHandler(VoMessageHandler* handler);

    VoMessage* m_head = nullptr;
    VoMessage* m_tail = nullptr;
    // Read by producers outside the lock while the owner may be closing.
    std::atomic<bool> m_open{false};
    VoMemoryChild<VoMemoryCyclic> m_messageMemory;
    VoMemoryChild<VoMemoryHeap> m_handlerMemory;
    HandlerMap m_handlers;
    mutable VoSignal m_signal{false, false};
    VoCriticalSection m_queueLock;
};

// Finds a queue by name once, at construction; null when none was registered.
class VoMessageQueueHandle : public VoInterThreadDirectoryObjectHandle {
public:
    explicit VoMessageQueueHandle(const char* name) : VoInterThreadDirectoryObjectHandle(name) {}
    explicit VoMessageQueueHandle(const VoID& id) : VoInterThreadDirectoryObjectHandle(id) {}

    VoMessageQueue* it() const { return static_cast<VoMessageQueue*>(getObject()); }
};

// Implements the broadcastable operations for a message type T that derives
// from it: class Pause : public VoBroadcastableMessage<Pause> {...}.
template <class T>
class VoBroadcastableMessage : public VoIBroadcastableMessage {
public:
    VOerrno push(VoMessageQueueHandle& queue) override {
        VoMessageQueue* target = queue.it();
        if (!target) return voErrnoSilent(VO_EINVAL);
        return target->push(static_cast<const T&>(*this));
    }
    VoIBroadcastableMessage* copy(VoIAllocPool& pool) const override {
        void* memory = pool.allocate(sizeof(T), std::max<std::size_t>(8, alignof(T)));
        if (!memory) return nullptr;
        return new (memory) T(static_cast<const T&>(*this));
    }
};

}  // namespace vorn
