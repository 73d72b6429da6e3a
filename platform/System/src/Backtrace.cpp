#include "System/Backtrace.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::system {

int CaptureBacktrace(void** frames, int capacity) {
    if (!frames || capacity <= 0) return 0;
    return backtrace(frames, capacity);
}

std::string DescribeFrame(int index, const void* address) {
    Dl_info info{};
    const bool found = dladdr(address, &info) != 0;
    const char* image = found && info.dli_fname ? info.dli_fname : "???";
    if (const char* slash = std::strrchr(image, '/')) image = slash + 1;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    char line[1024];
    if (found && info.dli_sname) {
        const auto offset = at - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        std::snprintf(line, sizeof line, "%-4d%-36s0x%016lx %s + %lu", index, image, static_cast<unsigned long>(at),
                      info.dli_sname, static_cast<unsigned long>(offset));
    } else {
        const auto base = found ? reinterpret_cast<std::uintptr_t>(info.dli_fbase) : 0;
        std::snprintf(line, sizeof line, "%-4d%-36s0x%016lx 0x%lx + %lu", index, image, static_cast<unsigned long>(at),
                      static_cast<unsigned long>(base), static_cast<unsigned long>(at - base));
    }
    return line;
}

std::vector<std::string> BacktraceSymbols(void* const* frames, int count) {
    std::vector<std::string> lines;
    if (!frames || count <= 0) return lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) lines.push_back(DescribeFrame(i, frames[i]));
    return lines;
}

}  // namespace platform::system
