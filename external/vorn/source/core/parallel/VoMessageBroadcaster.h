#pragma once
// Fans messages out by name to every queue that registered an interest.
// Broadcasts are copied into fixed memory and wait in a pending list until
// the owner's dispatch hands a copy to each interested queue.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/parallel/VoConcurrentQueue.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoDirectory.h"
#include "core/parallel/VoMessageQueue.h"

namespace vorn {

class VoMessageBroadcaster : public VoInterThreadDirectoryObject {
public:
    using BroadcasterString = VoStringStatic<64>;

    VoMessageBroadcaster(const char* name, unsigned long maxPending, unsigned long messageMemory, VoIAllocPool& pool);
    ~VoMessageBroadcaster() override;

    // Names must be non-null and shorter than 64 characters (VO_EINVAL,
    // recorded); a pair already registered is kept once. Not locked: call
    // from the dispatching thread or before others use the broadcaster.
    VOerrno registerInterest(const char* queueName, const char* messageName);
    // Removes the first registration of the pair, if any.
    VOerrno deregisterInterest(const char* queueName, const char* messageName);

    // Copies the message for the next dispatch. VO_EINVAL when the message
    // memory cannot hold it, VO_ENOMEM when the pending list is full.
    template <class T>
    VOerrno broadcast(const T& message) {
        VoIBroadcastableMessage* copy = nullptr;
        {
            VoCriticalSectionLock lock(m_memoryLock);
            void* memory = m_messageMemory.allocate(sizeof(T), std::max<std::size_t>(8, alignof(T)));
            if (memory) {
                copy = new (memory) T(message);
                const std::uint64_t used = m_messageMemory.getSizeUsed();
                if (used > m_peakMemoryUsed) m_peakMemoryUsed = used;
            }
        }
        if (!copy) return voErrnoSilent(VO_EINVAL);
        const VOerrno result = m_pending.enqueue(copy);
        if (result != VO_EOK) {
            voErrnoSilent(result);
            VoCriticalSectionLock lock(m_memoryLock);
            destroy(copy);
            return result;
        }
        return VO_EOK;
    }

    // A copy straight into every interested queue that exists now.
    template <class T>
    VOerrno broadcastImmediate(T& message) const {
        deliver(message);
        return VO_EOK;
    }

    // Delivers every pending message, in broadcast order; always VO_EOK.
    VOerrno dispatch();

    std::uint64_t getPeakDispatchCount() const { return m_peakDispatchCount; }
    std::uint64_t getPeakMemoryUsed() const {
        VoCriticalSectionLock lock(m_memoryLock);
        return m_peakMemoryUsed;
    }
    std::uint64_t getInterestCount() const { return m_interests.size(); }
    const VoIAllocPool& getMessageMemory() const { return m_messageMemory; }

private:
    struct StringLess {
        bool operator()(const BroadcasterString& a, const BroadcasterString& b) const {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        }
    };
    // Equal keys stay in insertion order, so queues hear in registration order.
    using InterestMap = std::multimap<BroadcasterString, BroadcasterString, StringLess>;

    static bool validName(const char* name);
    InterestMap::iterator findInterest(const char* queueName, const char* messageName);
    void deliver(VoIBroadcastableMessage& message) const;
    // Under m_memoryLock.
    void destroy(VoIBroadcastableMessage* message);

    std::uint64_t m_peakDispatchCount = 0;
    InterestMap m_interests;
    VoIAllocPool* m_pool;
    void* m_messageBlock;
    VoMemoryCyclic m_messageMemory;
    VoCriticalSection m_memoryLock;
    // Pending broadcasts; its node budget bounds how many can wait.
    VoConcurrentQueue m_pending;
    std::uint64_t m_peakMemoryUsed = 0;
};

// Finds a broadcaster by name once, at construction.
class VoMessageBroadcasterHandle : public VoInterThreadDirectoryObjectHandle {
public:
    explicit VoMessageBroadcasterHandle(const char* name) : VoInterThreadDirectoryObjectHandle(name) {}

    VoMessageBroadcaster* it() const { return static_cast<VoMessageBroadcaster*>(getObject()); }
};

}  // namespace vorn
