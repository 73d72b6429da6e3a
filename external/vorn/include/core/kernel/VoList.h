#pragma once
// Doubly linked list whose nodes live in pool-allocated blocks. Nodes never
// move: growing adds a block, so a position stays valid until its element
// is removed.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <utility>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoPair.h"
#include "core/memory/VoAutoPtr.h"
#include "core/memory/VoIAllocPool.h"

namespace vorn {

struct VoListLinks {
    VoListLinks* prev;
    VoListLinks* next;
};

template <class T>
struct VoListNode : VoListLinks {
    alignas(T) unsigned char storage[sizeof(T)];

    T& element() { return *std::launder(reinterpret_cast<T*>(storage)); }
    const T& element() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
};

template <class Node, class T>
class VoListIterator {
public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::remove_const_t<T>;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    VoListIterator() = default;
    explicit VoListIterator(VoListLinks* links) : m_links(links) {}
    // The mutable form converts to the constant one.
    template <class U, class = std::enable_if_t<std::is_const_v<T> && !std::is_const_v<U>>>
    VoListIterator(const VoListIterator<Node, U>& other) : m_links(other.links()) {}

    T& operator*() const { return static_cast<Node*>(m_links)->element(); }
    T* operator->() const { return &**this; }
    VoListIterator& operator++() {
        m_links = m_links->next;
        return *this;
    }
    VoListIterator operator++(int) {
        VoListIterator old = *this;
        m_links = m_links->next;
        return old;
    }
    VoListIterator& operator--() {
        m_links = m_links->prev;
        return *this;
    }
    VoListIterator operator--(int) {
        VoListIterator old = *this;
        m_links = m_links->prev;
        return old;
    }
    template <class U>
    bool operator==(const VoListIterator<Node, U>& other) const { return m_links == other.links(); }

    VoListLinks* links() const { return m_links; }

private:
    VoListLinks* m_links = nullptr;
};

struct VoListImpl {
    struct lessThanSort {
        template <class T>
        bool operator()(const T& a, const T& b) const { return a < b; }
    };

    // Sorts [first, end) by relinking nodes; returns the new first position.
    // Equal elements end up in the reverse of their previous order.
    template <class Iterator, class Less>
    static Iterator sort(Iterator first, Iterator end, Less less) {
        VoListLinks* before = first.links()->prev;
        if (first == end) return first;
        sortLinks<Iterator>(first.links(), end.links(), less);
        return Iterator(before->next);
    }

private:
    static void unlink(VoListLinks* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    static void linkBefore(VoListLinks* node, VoListLinks* position) {
        node->prev = position->prev;
        node->next = position;
        position->prev->next = node;
        position->prev = node;
    }

    template <class Iterator, class Less>
    static bool lessLinks(Less& less, VoListLinks* a, VoListLinks* b) {
        return less(*Iterator(a), *Iterator(b));
    }

    // Merges the later part [later, end), which follows the sorted part
    // starting at `first`, into it: a later node goes before the first
    // earlier node that does not sort strictly before it.
    template <class Iterator, class Less>
    static void merge(VoListLinks* first, VoListLinks* later, VoListLinks* end, Less& less) {
        VoListLinks* walk = first;
        while (later != end) {
            while (walk != later && lessLinks<Iterator>(less, walk, later)) walk = walk->next;
            if (walk == later) return;  // the rest is already in place
            VoListLinks* next = later->next;
            unlink(later);
            linkBefore(later, walk);
            later = next;
        }
    }

    template <class Iterator, class Less>
    static void sortLinks(VoListLinks* first, VoListLinks* end, Less& less) {
        VoListLinks* before = first->prev;
        VoListLinks* middle = first;
        std::uint64_t half = 0;
        for (VoListLinks* fast = first; fast != end && fast->next != end; fast = fast->next->next) {
            middle = middle->next;
            ++half;
        }
        if (half < 33) {
            VoListLinks* sortedEnd = first->next;
            while (sortedEnd != end && lessLinks<Iterator>(less, sortedEnd->prev, sortedEnd)) sortedEnd = sortedEnd->next;
            while (sortedEnd != end) {
                VoListLinks* runEnd = sortedEnd->next;
                while (runEnd != end && lessLinks<Iterator>(less, runEnd->prev, runEnd)) runEnd = runEnd->next;
                merge<Iterator>(before->next, sortedEnd, runEnd, less);
                sortedEnd = runEnd;
            }
            return;
        }
        sortLinks<Iterator>(first, middle, less);
        VoListLinks* lastOfFirst = middle->prev;
        sortLinks<Iterator>(middle, end, less);
        merge<Iterator>(before->next, lastOfFirst->next, end, less);
    }
};

template <class T>
class VoList {
public:
    using Node = VoListNode<T>;
    using iterator = VoListIterator<Node, T>;
    using const_iterator = VoListIterator<Node, const T>;

    explicit VoList(VoIAllocPool& pool) : m_pool(&pool) { m_end.prev = m_end.next = &m_end; }
    // An empty copy on the other list's pool, then its elements.
    VoList(const VoList& other) : VoList(*other.m_pool) { assign(other); }
    VoList& operator=(const VoList& other) {
        assign(other);
        return *this;
    }
    ~VoList() {
        while (m_end.prev != &m_end) remove(iterator(m_end.prev));
        // Newest first, one block at a time (no recursion down the chain).
        while (m_blocks) {
            VoAutoPtr<NodeList> older = std::move(m_blocks.get()->next);
            m_blocks = std::move(older);
        }
    }

    VoIAllocPool& getPool() const { return *m_pool; }
    std::uint64_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::uint64_t capacity() const { return m_capacity; }
    std::uint64_t maximum() const { return m_maximum; }

    iterator begin() { return iterator(m_end.next); }
    iterator end() { return iterator(&m_end); }
    const_iterator begin() const { return const_iterator(m_end.next); }
    const_iterator end() const { return const_iterator(const_cast<VoListLinks*>(&m_end)); }
    T& front() { return *begin(); }
    T& back() { return *iterator(m_end.prev); }

    // Links a copy of `value` before `position`; `inserted` receives it.
    VOerrno insert(const_iterator position, const T& value, iterator* inserted = nullptr) {
        if (m_count == m_capacity) {
            std::uint64_t capacity = 0;
            if (!voContainerGrowth(m_capacity, m_maximum, m_count + 1, capacity)) return voErrnoSilent(VO_ENOMEM);
            if (VOerrno result = capacitySetIncrease(capacity, m_maximum)) return result;
        }
        Node* node = m_free;
        new (node->storage) T(value);
        m_free = static_cast<Node*>(node->next);
        linkBefore(node, position.links());
        ++m_count;
        if (inserted) *inserted = iterator(node);
        return VO_EOK;
    }
    VOerrno pushBack(const T& value) { return insert(end(), value); }
    VOerrno pushFront(const T& value) { return insert(begin(), value); }

    // Returns the position that followed the removed element.
    iterator remove(const_iterator position) {
        VoListLinks* links = position.links();
        VoListLinks* next = links->next;
        unlinkNode(links);
        Node* node = static_cast<Node*>(links);
        node->element().~T();
        freeNode(node);
        --m_count;
        return iterator(next);
    }

    void removeAll() {
        VoListLinks* links = m_end.next;
        while (links != &m_end) {
            VoListLinks* next = links->next;
            Node* node = static_cast<Node*>(links);
            node->element().~T();
            freeNode(node);
            links = next;
        }
        m_end.prev = m_end.next = &m_end;
        m_count = 0;
    }

    VOerrno capacitySetIncrease(std::uint64_t newCapacity, std::uint64_t newMaximum) {
        if (newCapacity == m_capacity) {
            m_maximum = newMaximum;
            return VO_EOK;
        }
        if (newCapacity < m_capacity) return voErrnoSilent(VO_EINVAL);
        const std::uint64_t added = newCapacity - m_capacity;
        if (added > UINT32_MAX) return voErrnoSilent(VO_ENOMEM);
        void* record = m_pool->allocate(sizeof(NodeList), 8);
        if (!record) return voErrnoSilent(VO_ENOMEM);
        Node* nodes = static_cast<Node*>(m_pool->allocate(static_cast<std::size_t>(added * sizeof(Node)), kNodeAlignment));
        if (!nodes) {
            m_pool->deallocate(record);
            return voErrnoSilent(VO_ENOMEM);
        }
        for (std::uint64_t i = 0; i < added; ++i) {
            new (&nodes[i]) Node;
            nodes[i].prev = nullptr;
            nodes[i].next = i + 1 < added ? &nodes[i + 1] : m_free;
        }
        m_free = nodes;
        NodeList* block = new (record) NodeList;
        block->next = std::move(m_blocks);
        block->nodes = nodes;
        block->nodeCount = static_cast<std::uint32_t>(added);
        block->pool = m_pool;
        m_blocks = VoAutoPtr<NodeList>(m_pool, block);
        m_capacity = newCapacity;
        m_maximum = newMaximum;
        return VO_EOK;
    }

    // 0 frees everything. Otherwise the list is cut to the new capacity from
    // the back and its elements are copied afresh in order; the storage, the
    // capacity and the maximum stay.
    VOerrno capacitySetDecrease(std::uint64_t newCapacity, std::uint64_t /*newMaximum*/) {
        if (newCapacity == 0) {
            removeAll();
            while (m_blocks) {
                VoAutoPtr<NodeList> older = std::move(m_blocks.get()->next);
                m_blocks = std::move(older);
            }
            m_free = nullptr;
            m_capacity = 0;
            m_maximum = kVoContainerUnlimited;
            return VO_EOK;
        }
        while (m_count > newCapacity) remove(iterator(m_end.prev));
        VoList copy(*m_pool);
        if (VOerrno result = copy.capacitySetIncrease(m_capacity, kVoContainerUnlimited)) return result;
        for (const T& element : *this)
            if (VOerrno result = copy.pushBack(element)) return result;
        removeAll();
        for (const T& element : copy)
            if (VOerrno result = pushBack(element)) return result;
        return VO_EOK;
    }

    VOerrno assign(const VoList& other) {
        if (&other == this) return voErrnoSilent(VO_EINVAL);
        removeAll();
        for (const T& element : other)
            if (VOerrno result = pushBack(element)) return result;
        return VO_EOK;
    }

    // Takes every node out of the list without destroying the elements;
    // returns the first of the chain, which ends at null. Only for owners
    // that relink all of them with linkDetached.
    VoListLinks* detachAll() {
        if (m_count == 0) return nullptr;
        m_end.prev->next = nullptr;
        VoListLinks* chain = m_end.next;
        m_end.prev = m_end.next = &m_end;
        m_count = 0;
        return chain;
    }
    void linkDetached(VoListLinks* node, const_iterator position) {
        linkBefore(node, position.links());
        ++m_count;
    }

    // Splices nodes by relinking, for sort and hash maps.
    static void linkBefore(VoListLinks* node, VoListLinks* position) {
        node->prev = position->prev;
        node->next = position;
        position->prev->next = node;
        position->prev = node;
    }

private:
    static constexpr std::size_t kNodeAlignment = alignof(Node) > 8 ? alignof(Node) : 8;

    struct NodeList {
        VoAutoPtr<NodeList> next;
        Node* nodes = nullptr;
        std::uint32_t nodeCount = 0;
        VoIAllocPool* pool = nullptr;

        ~NodeList() {
            if (nodes) pool->deallocate(nodes);
        }
    };

    static void unlinkNode(VoListLinks* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }
    void freeNode(Node* node) {
        node->prev = nullptr;
        node->next = m_free;
        m_free = node;
    }

    VoIAllocPool* m_pool;
    VoAutoPtr<NodeList> m_blocks;
    Node* m_free = nullptr;
    VoListLinks m_end;
    std::uint64_t m_count = 0;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_maximum = kVoContainerUnlimited;
};

}  // namespace vorn
