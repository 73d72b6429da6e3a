#include "core/parallel/VoMessageBroadcaster.h"

namespace vorn {

namespace detail {

VoPendingMessageList::VoPendingMessageList(VoIAllocPool& pool, unsigned long maxPending)
    : m_pool(pool),
      m_nodes(maxPending ? static_cast<Node*>(pool.allocate(sizeof(Node) * maxPending, alignof(Node))) : nullptr) {
    if (!m_nodes) return;
    for (unsigned long i = maxPending; i-- > 0;) {
        m_nodes[i].next = m_free;
        m_nodes[i].message = nullptr;
        m_free = &m_nodes[i];
    }
}

VoPendingMessageList::~VoPendingMessageList() {
    if (m_nodes) m_pool.deallocate(m_nodes);
}

VOerrno VoPendingMessageList::enqueue(VoIBroadcastableMessage* message) {
    VoCriticalSectionLock lock(m_lock);
    Node* node = m_free;
    if (!node) return VO_ENOMEM;
    m_free = node->next;
    node->next = nullptr;
    node->message = message;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    return VO_EOK;
}

VoIBroadcastableMessage* VoPendingMessageList::dequeue() {
    VoCriticalSectionLock lock(m_lock);
    Node* node = m_head;
    if (!node) return nullptr;
    m_head = node->next;
    if (!m_head) m_tail = nullptr;
    VoIBroadcastableMessage* message = node->message;
    node->message = nullptr;
    node->next = m_free;
    m_free = node;
    return message;
}

}  // namespace detail

VoMessageBroadcaster::VoMessageBroadcaster(const char* name, unsigned long maxPending, unsigned long messageMemory,
                                           VoIAllocPool& pool)
    : VoInterThreadDirectoryObject(name),
      m_pool(&pool),
      m_messageBlock(messageMemory ? pool.allocate(messageMemory, 1) : nullptr),
      m_messageMemory(m_messageBlock, m_messageBlock ? messageMemory : 0, VoAllocInitialiser("unknown")),
      m_pending(pool, maxPending) {}

VoMessageBroadcaster::~VoMessageBroadcaster() {
    retire();
    {
        // Pending messages are dropped, not delivered.
        VoCriticalSectionLock lock(m_memoryLock);
        while (VoIBroadcastableMessage* message = m_pending.dequeue()) destroy(message);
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
    while (VoIBroadcastableMessage* message = m_pending.dequeue()) {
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
