#include "Carbon/System/CByteSwap.h"

#include <algorithm>
#include <cstdint>

std::atomic<long long> CByteSwap::smLastTemplateSize{0};
std::atomic<bool> CByteSwap::smLoggingEnabled{false};
const long long CByteSwap::smDefaultAlignment = 0;

long long CByteSwap::ApplyTemplate(void* data, Step step, int count, int argument) {
    void* at = data;
    for (int i = 0; i < count && step; ++i) at = step(at, argument);
    const long long size = static_cast<long long>(reinterpret_cast<std::intptr_t>(at) -
                                                  reinterpret_cast<std::intptr_t>(data));
    smLastTemplateSize.store(size, std::memory_order_relaxed);
    return size;
}

long long CByteSwap::GetLastTemplateSize() { return smLastTemplateSize.load(std::memory_order_relaxed); }

bool CByteSwap::SetLogging(bool enabled) { return smLoggingEnabled.exchange(enabled, std::memory_order_relaxed); }

bool CByteSwap::GetLogging() { return smLoggingEnabled.load(std::memory_order_relaxed); }

unsigned long CByteSwap::GetBytesToAlign(const void* pointer, unsigned long alignment) {
    if (alignment == 0) return 0;
    const unsigned long rest = reinterpret_cast<std::uintptr_t>(pointer) % alignment;
    return rest == 0 ? 0 : alignment - rest;
}

void* CByteSwap::AlignPointerToSize(void* pointer, long size) {
    const long long multiple = std::min<long long>(size, smDefaultAlignment);
    if (multiple <= 0) return pointer;
    const auto address = reinterpret_cast<std::uintptr_t>(pointer);
    const auto m = static_cast<std::uintptr_t>(multiple);
    return reinterpret_cast<void*>((address + m - 1) / m * m);
}
