#include "core/parallel/VoConcurrentQueue.h"

namespace vorn {

VoConcurrentQueue::VoConcurrentQueue(VoIAllocPool& pool, std::size_t nodeMemorySize)
    // No parent for an empty budget: a zero-byte block would still be asked for.
    : m_pool(&pool),
      m_nodeMemory(nodeMemorySize ? &pool : nullptr, nodeMemorySize, 1, VoAllocInitialiser("unknown")),
      m_hasNodeMemory(m_nodeMemory.getSize() != 0) {}

VoConcurrentQueue::~VoConcurrentQueue() {
    // The values are the owners' business; only the nodes come back.
    while (Node* node = unlinkHead()) freeNode(node);
}

VoConcurrentQueue::Node* VoConcurrentQueue::allocateNode() {
    if (!m_hasNodeMemory) return nullptr;
    return static_cast<Node*>(m_nodeMemory.allocate(sizeof(Node), alignof(Node)));
}

void VoConcurrentQueue::freeNode(Node* node) {
    if (node) m_nodeMemory.deallocate(node);
}

void VoConcurrentQueue::linkTail(Node* node, void* value) {
    node->next = nullptr;
    node->value = value;
    VoCriticalSectionLock hold(m_lock);
    if (m_tail) {
        m_tail->next = node;
    } else {
        m_head = node;
    }
    m_tail = node;
}

void VoConcurrentQueue::linkHead(Node* node, void* value) {
    node->value = value;
    VoCriticalSectionLock hold(m_lock);
    node->next = m_head;
    m_head = node;
    if (!m_tail) m_tail = node;
}

VoConcurrentQueue::Node* VoConcurrentQueue::unlinkHead() {
    VoCriticalSectionLock hold(m_lock);
    Node* node = m_head;
    if (!node) return nullptr;
    m_head = node->next;
    if (!m_head) m_tail = nullptr;
    return node;
}

VOerrno VoConcurrentQueue::enqueue(void* value) {
    Node* node = allocateNode();
    if (!node) return voErrnoSilent(VO_ENOMEM);
    linkTail(node, value);
    return VO_EOK;
}

VOerrno VoConcurrentQueue::enqueueFront(void* value) {
    Node* node = allocateNode();
    if (!node) return voErrnoSilent(VO_ENOMEM);
    linkHead(node, value);
    return VO_EOK;
}

bool VoConcurrentQueue::dequeue(void*& value) {
    Node* node = unlinkHead();
    if (!node) return false;
    value = node->value;
    freeNode(node);
    return true;
}

bool VoConcurrentQueue::isEmpty() const {
    VoCriticalSectionLock hold(m_lock);
    return m_head == nullptr;
}

}  // namespace vorn
