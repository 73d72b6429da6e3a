#include "core/parallel/VoMessageBroadcaster.h"

namespace vorn {

namespace {

// The next pending message; null when none waits.
VoIBroadcastableMessage* takePending(VoConcurrentQueue& pending) {
    void* value = nullptr;
    return pending.dequeue(value) ? static_cast<VoIBroadcastableMessage*>(value) : nullptr;
}

}  // namespace

VoMessageBroadcaster::VoMessageBroadcaster(const char* name, unsigned long maxPending, unsigned long messageMemory,
                                           VoIAllocPool& pool)
    : VoInterThreadDirectoryObject(name),
      m_pool(&pool),
      m_messageBlock(messageMemory ? pool.allocate(messageMemory, 1) : nullptr),
      m_messageMemory(m_messageBlock, m_messageBlock ? messageMemory : 0, VoAllocInitialiser("unknown")),
      m_pending(pool, maxPending * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE) {}

VoMessageBroadcaster::~VoMessageBroadcaster() {
    retire();
    {
        // Pending messages are dropped, not delivered.
        VoCriticalSectionLock lock(m_memoryLock);
        while (VoIBroadcastableMessage* message = takePending(m_pending)) destroy(message);
    }
    if (m_messageBlock) m_pool->deallocate(m_messageBlock);
}

bool VoMessageBroadcaster::validName(const char* name) {
    // A BroadcasterString keeps 63 characters; a longer name would be cut and
    // could match another queue or message, so it is refused.
    return name && std::strlen(name) < 64;
}

VoMessageBroadcaster::InterestMap::iterator VoMessageBroadcaster::findInterest(const char* queueName,
                                                                              const char* messageName) {
    auto range = m_interests.equal_range(BroadcasterString(messageName));
    for (auto it = range.first; it != range.second; ++it)
        if (std::strcmp(it->second.c_str(), queueName) == 0) return it;
    return m_interests.end();
}

VOerrno VoMessageBroadcaster::registerInterest(const char* queueName, const char* messageName) {
    if (!validName(queueName) || !validName(messageName)) return voErrnoSilent(VO_EINVAL);
    if (findInterest(queueName, messageName) != m_interests.end()) return VO_EOK;
    m_interests.emplace(BroadcasterString(messageName), BroadcasterString(queueName));
    return VO_EOK;
}

VOerrno VoMessageBroadcaster::deregisterInterest(const char* queueName, const char* messageName) {
    if (!validName(queueName) || !validName(messageName)) return voErrnoSilent(VO_EINVAL);
    auto found = findInterest(queueName, messageName);
    if (found != m_interests.end()) m_interests.erase(found);
    return VO_EOK;
}

void VoMessageBroadcaster::deliver(VoIBroadcastableMessage& message) const {
    const BroadcasterString name(message.getId());  // cut to 63 characters
    auto range = m_interests.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        VoMessageQueueHandle queue(it->second.c_str());
        // A closed or full queue records its own error; the others still hear.
        if (queue.it()) message.push(queue);
    }
}

void VoMessageBroadcaster::destroy(VoIBroadcastableMessage* message) {
    void* block = dynamic_cast<void*>(message);
    message->~VoIBroadcastableMessage();
    m_messageMemory.deallocate(block);
}

VOerrno VoMessageBroadcaster::dispatch() {
    std::uint64_t handled = 0;
    while (VoIBroadcastableMessage* message = takePending(m_pending)) {
        deliver(*message);
        {
            VoCriticalSectionLock lock(m_memoryLock);
            destroy(message);
        }
        ++handled;
    }
    if (handled > m_peakDispatchCount) m_peakDispatchCount = handled;
    return VO_EOK;
}

}  // namespace vorn
