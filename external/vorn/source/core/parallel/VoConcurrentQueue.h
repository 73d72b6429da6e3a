#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoMemoryChild.h"
#include "core/memory/VoMemoryCyclic.h"
#include "core/memory/VoMemoryShared.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

// A locked list of untyped pointers whose nodes come from a ring pool fixed
// at construction: a full queue refuses instead of growing.
class VoConcurrentQueue {
public:
    struct alignas(8) Node {
        Node* next;
        void* value;
    };
    static_assert(sizeof(Node) == 16, "16-byte nodes");

    // Node memory budgeted per node (node plus the ring pool's block header).
    static constexpr std::size_t ALLOCATION_SIZE_PER_NODE = 32;

    // The node memory is a block of nodeMemorySize bytes from the pool; 0
    // gives a queue that refuses every value.
    VoConcurrentQueue(VoIAllocPool& pool, std::size_t nodeMemorySize);
    ~VoConcurrentQueue();
    VoConcurrentQueue(const VoConcurrentQueue&) = delete;
    VoConcurrentQueue& operator=(const VoConcurrentQueue&) = delete;

    // Appends at the tail; VO_ENOMEM (recorded) when no node is left.
    VOerrno enqueue(void* value);
    // Puts the value at the head: it is the next one taken.
    VOerrno enqueueFront(void* value);
    // Takes the first value; false when empty.
    bool dequeue(void*& value);
    bool isEmpty() const;

    // The steps, for owners that hold a lock of their own around them. A
    // node is taken and given back outside the queue's lock (the node
    // memory locks itself).
    Node* allocateNode();
    void freeNode(Node* node);
    void linkTail(Node* node, void* value);
    void linkHead(Node* node, void* value);
    Node* unlinkHead();

    VoIAllocPool* getPool() const { return m_pool; }
    std::size_t getNodeMemorySize() const { return m_nodeMemory.getSize(); }
    std::size_t getNodeMemoryUsed() const { return m_nodeMemory.getSizeUsed(); }

private:
    VoIAllocPool* m_pool;
    VoMemoryChild<VoMemoryShared<VoMemoryCyclic>> m_nodeMemory;
    // False when the budget was 0 or the pool could not give the block.
    const bool m_hasNodeMemory;
    VoCriticalSection m_lock;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};

}  // namespace vorn
