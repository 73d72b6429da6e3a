#pragma once
// Intrusive lists of the scene graph: the doubly linked PListHead whose
// nodes come from PMalloc (the list frees them), and the singly linked
// PSimpleListElement base of records that sit in one list at a time.

#include "ZNDX/Core/PMemory.h"

namespace ZNDX {

struct PListNode {
    PListNode* next;
    PListNode* previous;
};

class PListHead {
public:
    PListHead() = default;
    // Frees every node.
    ~PListHead();
    PListHead(const PListHead&) = delete;
    PListHead& operator=(const PListHead&) = delete;

    bool isEmpty() const { return m_head == nullptr; }
    PListNode* getHead() const { return m_head; }
    PListNode* getTail() const { return m_tailPred; }

    void addHead(PListNode& node);
    void addTail(PListNode& node);
    // The node must be in this list.
    void remove(PListNode& node);
    bool contains(const PListNode& node) const;
    unsigned size() const;
    // Unlinks and frees every node.
    void freeAll();

    // A zeroed node of `size` bytes (at least a PListNode) from PMalloc.
    static PListNode* allocateNode(unsigned size);
    static void freeNode(PListNode* node) { PFree(node); }

private:
    PListNode* m_head = nullptr;
    PListNode* m_tail = nullptr;  // always null
    PListNode* m_tailPred = nullptr;
};

template <class T>
class PSimpleListElement {
public:
    T* m_next = nullptr;
};

}  // namespace ZNDX
