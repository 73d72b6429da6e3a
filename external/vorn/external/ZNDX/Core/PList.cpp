#include "ZNDX/Core/PList.h"

#include <cstring>

namespace ZNDX {

PListHead::~PListHead() { freeAll(); }

void PListHead::addHead(PListNode& node) {
    node.previous = nullptr;
    node.next = m_head;
    if (m_head)
        m_head->previous = &node;
    else
        m_tailPred = &node;
    m_head = &node;
}

void PListHead::addTail(PListNode& node) {
    node.next = nullptr;
    node.previous = m_tailPred;
    if (m_tailPred)
        m_tailPred->next = &node;
    else
        m_head = &node;
    m_tailPred = &node;
}

void PListHead::remove(PListNode& node) {
    if (node.previous)
        node.previous->next = node.next;
    else
        m_head = node.next;
    if (node.next)
        node.next->previous = node.previous;
    else
        m_tailPred = node.previous;
    node.next = node.previous = nullptr;
}

bool PListHead::contains(const PListNode& node) const {
    for (const PListNode* n = m_head; n; n = n->next)
        if (n == &node) return true;
    return false;
}

unsigned PListHead::size() const {
    unsigned count = 0;
    for (const PListNode* n = m_head; n; n = n->next) ++count;
    return count;
}

void PListHead::freeAll() {
    while (PListNode* node = m_head) {
        remove(*node);
        freeNode(node);
    }
}

PListNode* PListHead::allocateNode(unsigned size) {
    if (size < sizeof(PListNode)) size = sizeof(PListNode);
    void* memory = PMALLOC(size);
    if (memory) std::memset(memory, 0, size);
    return static_cast<PListNode*>(memory);
}

}  // namespace ZNDX
