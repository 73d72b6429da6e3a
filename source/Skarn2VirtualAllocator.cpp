#include "Skarn2VirtualAllocator.h"

#include "Tovrash/AlignedMalloc.h"

void* Skarn2VirtualAllocator::allocate(std::size_t size, std::size_t alignment) {
    return Tovrash::_aligned_malloc(size, alignment);
}

void* Skarn2VirtualAllocator::allocate(const char*, int, std::size_t size, std::size_t alignment) {
    return allocate(size, alignment);
}

vorn::VOerrno Skarn2VirtualAllocator::reallocDown(void*, std::size_t) { return vorn::VO_EOK; }

vorn::VOerrno Skarn2VirtualAllocator::deallocate(void* address) {
    if (address) Tovrash::_aligned_free(address);
    return vorn::VO_EOK;
}

vorn::VOerrno Skarn2VirtualAllocator::deallocate(void* address, std::size_t) { return deallocate(address); }

vorn::VOerrno Skarn2VirtualAllocator::reinitialise() { return vorn::VO_EOK; }
void* Skarn2VirtualAllocator::getBuffer() const { return nullptr; }
std::size_t Skarn2VirtualAllocator::getSize() const { return 0; }
// The pool has no size of its own to change.
vorn::VOerrno Skarn2VirtualAllocator::setSize(std::size_t) { return vorn::VO_EPERM; }
std::size_t Skarn2VirtualAllocator::getSizeFree() const { return 0; }
std::size_t Skarn2VirtualAllocator::getSizeUsed() const { return 0; }
std::size_t Skarn2VirtualAllocator::getLargestFreeBlock(std::size_t) const { return 0; }
std::size_t Skarn2VirtualAllocator::getAllocationSize(const void*) const { return 0; }
vorn::VOerrno Skarn2VirtualAllocator::checkIntegrity() const { return vorn::VO_EOK; }
vorn::VOerrno Skarn2VirtualAllocator::getStats(vorn::VoAllocStats&) const { return vorn::VO_EOK; }
const char* Skarn2VirtualAllocator::getName() const { return "Skarn2Virtual"; }
vorn::VOerrno Skarn2VirtualAllocator::setName(const char*) { return vorn::VO_EOK; }
vorn::VoIAllocTracker* Skarn2VirtualAllocator::getTracker() const { return nullptr; }
void Skarn2VirtualAllocator::setTracker(vorn::VoIAllocTracker*) {}
std::uint32_t Skarn2VirtualAllocator::getFlags() const { return 0; }
bool Skarn2VirtualAllocator::isThreadSafe() const { return true; }
bool Skarn2VirtualAllocator::isAddressInRange(const void*) const { return true; }

vorn::VOerrno Skarn2VirtualAllocator::handleError(vorn::VOerrno, const char*, int, const char*, const char*, ...) {
    return vorn::VO_EOK;
}
