#include "ZNDX/Core/PSemaphore.h"

#include <mutex>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace ZNDX {

namespace {

// Semaphores are made and closed on many threads at once (every database
// holds one), so the handle lists have a lock of their own.
std::mutex& listLock() {
    static std::mutex s_lock;
    return s_lock;
}

PResult addToList(PListHead& list, PListElement*& element, void* handle) {
    auto* node = static_cast<PListElement*>(PListHead::allocateNode(sizeof(PListElement)));
    if (!node) {
        Tovrash::CloseHandle(handle);
        element = nullptr;
        return PRESULT_OUT_OF_MEMORY;
    }
    node->handle = handle;
    {
        std::lock_guard<std::mutex> hold(listLock());
        list.addTail(*node);
    }
    element = node;
    return PRESULT_OK;
}

PResult closeInList(PListHead& list, PListElement* element) {
    if (!element) return PRESULT_INVALID_ARGUMENT;
    {
        std::lock_guard<std::mutex> hold(listLock());
        if (!list.contains(*element)) {
            Tovrash::CloseHandle(element->handle);
            return PRESULT_NOT_FOUND;
        }
        list.remove(*element);
    }
    Tovrash::CloseHandle(element->handle);
    PListHead::freeNode(element);
    return PRESULT_OK;
}

PResult waitOn(PListElement* element) {
    if (!element) return PRESULT_INVALID_ARGUMENT;
    const Tovrash::DWORD answer = Tovrash::WaitForSingleObject(element->handle, Tovrash::INFINITE);
    return answer == Tovrash::WAIT_ABANDONED ? PRESULT_FAILED : PRESULT_OK;
}

}  // namespace

PListHead& PSemaphore::getList() {
    static PListHead s_list;
    return s_list;
}

PResult PSemaphore::create(PListElement*& element, unsigned initialCount, unsigned maximumCount) {
    element = nullptr;
    void* handle = Tovrash::CreateSemaphoreA(nullptr, Tovrash::LONG(initialCount), Tovrash::LONG(maximumCount), nullptr);
    if (!handle) return PRESULT_FAILED;
    return addToList(getList(), element, handle);
}

PResult PSemaphore::close(PListElement* element) { return closeInList(getList(), element); }

PResult PSemaphore::signal(PListElement* element, int* previousCount) {
    if (!element) return PRESULT_INVALID_ARGUMENT;
    Tovrash::LONG previous = 0;
    if (!Tovrash::ReleaseSemaphore(element->handle, 1, &previous)) return PRESULT_FAILED;
    if (previousCount) *previousCount = int(previous);
    return PRESULT_OK;
}

PResult PSemaphore::wait(PListElement* element) { return waitOn(element); }

PListHead& PEventFlag::getList() {
    static PListHead s_list;
    return s_list;
}

PResult PEventFlag::create(PListElement*& element) {
    element = nullptr;
    void* handle = Tovrash::CreateEventA(nullptr, 1, 0, nullptr);
    if (!handle) return PRESULT_FAILED;
    return addToList(getList(), element, handle);
}

PResult PEventFlag::close(PListElement* element) { return closeInList(getList(), element); }

PResult PEventFlag::signal(PListElement* element) {
    if (!element) return PRESULT_INVALID_ARGUMENT;
    return Tovrash::SetEvent(element->handle) ? PRESULT_OK : PRESULT_FAILED;
}

PResult PEventFlag::wait(PListElement* element) { return waitOn(element); }

}  // namespace ZNDX
