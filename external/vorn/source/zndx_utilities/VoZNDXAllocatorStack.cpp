#include "zndx_utilities/VoZNDXAllocatorStack.h"

#include "Tovrash/WinBase.h"
#include "core/kernel/VoSingleton.h"

namespace vorn {

VoZNDXAllocatorStack::PushToStack::PushToStack(VoZNDXAllocatorStack& stack, VoIAllocPool* pool)
    : m_stack(stack), m_pool(pool), m_previous(stack.getTop()) {
    if (!stack.hasThreadSlot() || !Tovrash::TlsSetValue(stack.m_slot, this)) {
        voErrnoSilent(VO_EPERM);
        return;
    }
    m_pushed = true;
}

VoZNDXAllocatorStack::PushToStack::~PushToStack() {
    if (!m_pushed || !Tovrash::TlsSetValue(m_stack.m_slot, m_previous)) voErrnoSilent(VO_EPERM);
}

VoZNDXAllocatorStack::VoZNDXAllocatorStack()
    : VoAllocPoolBase(VoAllocInitialiser(VoAllocInitialiser::s_defaultFlags, "unknown", nullptr)),
      m_slot(Tovrash::TlsAlloc()) {}

VoZNDXAllocatorStack::~VoZNDXAllocatorStack() {
    if (hasThreadSlot()) Tovrash::TlsFree(m_slot);
}

VoZNDXAllocatorStack& VoZNDXAllocatorStack::it() { return VoSingleton<VoZNDXAllocatorStack>::it(); }

VoZNDXAllocatorStack::PushToStack* VoZNDXAllocatorStack::getTop() const {
    return hasThreadSlot() ? static_cast<PushToStack*>(Tovrash::TlsGetValue(m_slot)) : nullptr;
}

VoIAllocPool* VoZNDXAllocatorStack::getCurrentPool() const {
    if (PushToStack* top = getTop()) return top->getPool();
    return m_defaultPool;
}

void* VoZNDXAllocatorStack::allocate(std::size_t size, std::size_t alignment) {
    if (!hasThreadSlot()) {
        voErrnoSilent(VO_EPERM);
        return nullptr;
    }
    VoIAllocPool* pool = getCurrentPool();
    return pool ? pool->allocate(size, alignment) : nullptr;
}

void* VoZNDXAllocatorStack::allocate(const char* file, int line, std::size_t size, std::size_t alignment) {
    if (!hasThreadSlot()) {
        voErrnoSilent(VO_EPERM);
        return nullptr;
    }
    VoIAllocPool* pool = getCurrentPool();
    return pool ? pool->allocate(file, line, size, alignment) : nullptr;
}

VoIAllocPool* VoZNDXAllocatorStack::findOwner(const void* address) const {
    for (std::int32_t i = 0; i < m_poolCount; ++i)
        if (m_pools[i] && m_pools[i]->isAddressInRange(address)) return m_pools[i];
    return nullptr;
}

VOerrno VoZNDXAllocatorStack::reallocDown(void* address, std::size_t newSize) {
    VoIAllocPool* owner = findOwner(address);
    return owner ? owner->reallocDown(address, newSize) : voErrnoSilent(VO_ENOMSG);
}

VOerrno VoZNDXAllocatorStack::deallocate(void* address) {
    VoIAllocPool* owner = findOwner(address);
    return owner ? owner->deallocate(address) : voErrnoSilent(VO_ENOMSG);
}

VOerrno VoZNDXAllocatorStack::deallocate(void* address, std::size_t) { return deallocate(address); }

VOerrno VoZNDXAllocatorStack::reinitialise() {
    VOerrno result = VO_EOK;
    for (std::int32_t i = 0; i < m_poolCount; ++i)
        if (m_pools[i] && m_pools[i]->reinitialise() != VO_EOK) result = VO_ENOMSG;
    return result == VO_EOK ? VO_EOK : voErrnoSilent(result);
}

void* VoZNDXAllocatorStack::getBuffer() const {
    voErrnoSilent(VO_EPERM);
    return nullptr;
}

std::size_t VoZNDXAllocatorStack::getSize() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoZNDXAllocatorStack::getSizeFree() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoZNDXAllocatorStack::getSizeUsed() const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoZNDXAllocatorStack::getLargestFreeBlock(std::size_t) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

std::size_t VoZNDXAllocatorStack::getAllocationSize(const void*) const {
    voErrnoSilent(VO_EPERM);
    return 0;
}

VOerrno VoZNDXAllocatorStack::checkIntegrity() const {
    for (std::int32_t i = 0; i < m_poolCount; ++i)
        if (m_pools[i])
            if (VOerrno result = m_pools[i]->checkIntegrity()) return result;
    return VO_EOK;
}

bool VoZNDXAllocatorStack::isAddressInRange(const void* address) const { return findOwner(address) != nullptr; }

VOerrno VoZNDXAllocatorStack::handleError(VOerrno, const char*, int, const char*, const char*, ...) {
    return voErrnoSilent(VO_EPERM);
}

}  // namespace vorn
