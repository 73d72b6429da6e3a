#include "ZNDX/Core/PThread.h"

#include <mutex>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"

namespace ZNDX {

namespace {

std::mutex& listLock() {
    static std::mutex s_lock;
    return s_lock;
}

// Takes the element off the list; false when it is not there.
bool unlink(PListElement* element) {
    std::lock_guard<std::mutex> hold(listLock());
    if (!PThread::getList().contains(*element)) return false;
    PThread::getList().remove(*element);
    return true;
}

}  // namespace

PListHead& PThread::getList() {
    static PListHead s_list;
    return s_list;
}

unsigned PThread::getCount() {
    std::lock_guard<std::mutex> hold(listLock());
    unsigned count = 0;
    for (const PListNode* node = getList().getHead(); node; node = node->next) ++count;
    return count;
}

PResult PThread::create(PListElement*& element, unsigned stackSize, Function function, void* argument,
                        void** handle) {
    element = nullptr;
    if (handle) *handle = nullptr;
    // The node first: a thread that is running must always be on the list.
    auto* node = static_cast<PListElement*>(PListHead::allocateNode(sizeof(PListElement)));
    if (!node) return PRESULT_OUT_OF_MEMORY;
    void* thread = Tovrash::CreateThread(nullptr, stackSize, function, argument, 0, nullptr);
    if (!thread) {
        PListHead::freeNode(node);
        return PRESULT_FAILED;
    }
    node->handle = thread;
    {
        std::lock_guard<std::mutex> hold(listLock());
        getList().addTail(*node);
    }
    element = node;
    if (handle) *handle = thread;
    return PRESULT_OK;
}

PResult PThread::join(PListElement* element) {
    if (!element) return PRESULT_INVALID_ARGUMENT;
    if (!unlink(element)) return PRESULT_NOT_FOUND;
    Tovrash::WaitForSingleObject(element->handle, Tovrash::INFINITE);
    Tovrash::CloseHandle(element->handle);
    PListHead::freeNode(element);
    return PRESULT_OK;
}

}  // namespace ZNDX
