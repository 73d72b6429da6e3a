#pragma once
// The scene graph's semaphores and event flags: Windows handles kept in
// list elements on process-wide lists. A null element stands for a missing
// semaphore; every function gives 1 for it.

#include "ZNDX/Core/PList.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

struct PListElement : PListNode {
    void* handle;
};

class PSemaphore {
public:
    // 9 when the handle cannot be made, 13 when its node cannot (the
    // element is null then).
    static PResult create(PListElement*& element, unsigned initialCount, unsigned maximumCount);
    // 19 when the element is not a semaphore of this list; the handle is
    // closed all the same.
    static PResult close(PListElement* element);
    // 9 when the count would pass its maximum.
    static PResult signal(PListElement* element, int* previousCount = nullptr);
    // Waits without limit; 9 when the wait reports an abandoned object.
    static PResult wait(PListElement* element);
    static PListHead& getList();
};

// Manual-reset events created not signalled: once signalled they release
// every waiter, now and later.
class PEventFlag {
public:
    static PResult create(PListElement*& element);
    static PResult close(PListElement* element);
    static PResult signal(PListElement* element);
    static PResult wait(PListElement* element);
    static PListHead& getList();
};

// A singly linked list guarded by a semaphore (initial and maximum count 1).
template <class T>
class PSemaphoreProtectedSimpleList {
public:
    T* m_head = nullptr;
    PListElement* m_semaphore = nullptr;

    PResult createSemaphore() { return PSemaphore::create(m_semaphore, 1, 1); }
    void closeSemaphore() {
        if (m_semaphore) PSemaphore::close(m_semaphore);
        m_semaphore = nullptr;
    }
    void lock() const { PSemaphore::wait(m_semaphore); }
    void unlock() const { PSemaphore::signal(m_semaphore); }

    void lockAndAddElementToStart(T& element) {
        lock();
        addElementToStart(element);
        unlock();
    }
    void lockAndAddElementToEnd(T& element) {
        lock();
        addElementToEnd(element);
        unlock();
    }
    // Destroys every element through its deleting destructor.
    void clear() {
        lock();
        while (T* element = m_head) {
            m_head = element->m_next;
            element->m_next = nullptr;
            delete element;
        }
        unlock();
    }

    // Callers hold the semaphore.
    void addElementToStart(T& element) {
        element.m_next = m_head;
        m_head = &element;
    }
    void addElementToEnd(T& element) {
        element.m_next = nullptr;
        T** link = &m_head;
        while (*link) link = &(*link)->m_next;
        *link = &element;
    }
    // Unlinks the element after `previous` (the head when null).
    void unlinkAfter(T* previous, T& element) {
        if (previous)
            previous->m_next = element.m_next;
        else
            m_head = element.m_next;
        element.m_next = nullptr;
    }
};

}  // namespace ZNDX
