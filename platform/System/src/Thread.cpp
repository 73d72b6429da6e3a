#include "System/Thread.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace platform::system {

std::string KernelThreadName(std::string_view fullName) {
    if (fullName.size() <= kKernelThreadNameMax) return std::string(fullName);
    std::size_t cut = kKernelThreadNameMax;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(fullName[cut]) & 0xC0) == 0x80) --cut;
    return std::string(fullName.substr(0, cut));
}

bool SetCurrentThreadKernelName(std::string_view fullName) {
    std::string name = KernelThreadName(fullName);
    return pthread_setname_np(pthread_self(), name.c_str()) == 0;
}

std::string GetCurrentThreadKernelName() {
    char buffer[kKernelThreadNameMax + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) return {};
    return buffer;
}

std::size_t ClampThreadStackSize(std::size_t requested) {
    const std::size_t floor = PTHREAD_STACK_MIN;
    std::size_t size = requested < floor ? floor : requested;
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t p = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (size + p - 1) / p * p;
}

long CurrentKernelThreadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

}  // namespace platform::system
