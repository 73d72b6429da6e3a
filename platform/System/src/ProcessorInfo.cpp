#include "System/ProcessorInfo.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <vector>

#include "System/FolderEntries.h"
#include "System/MachineFacts.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform::system {

namespace {

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

bool ReadField(const std::string& folder, const char* name, std::string& value) {
    if (!ReadTextFile(folder + "/" + name, value)) return false;
    value = Trimmed(value);
    return true;
}

}  // namespace

bool ReadProcessorFeature(ProcessorFeature feature, bool& present) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    switch (feature) {
        case ProcessorFeature::kSSE: present = (edx & bit_SSE) != 0; return true;
        case ProcessorFeature::kSSE2: present = (edx & bit_SSE2) != 0; return true;
        case ProcessorFeature::kSSE3: present = (ecx & bit_SSE3) != 0; return true;
    }
    return false;
#else
    (void)feature;
    (void)present;
    return false;
#endif
}

int CountCpuList(std::string_view list) {
    int count = 0;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view part = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\n')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\n')) part.remove_suffix(1);
        if (part.empty()) continue;
        const auto dash = part.find('-');
        int first = 0, last = 0;
        const auto a = part.substr(0, dash);
        if (std::from_chars(a.data(), a.data() + a.size(), first).ec != std::errc()) continue;
        last = first;
        if (dash != std::string_view::npos) {
            const auto b = part.substr(dash + 1);
            if (std::from_chars(b.data(), b.data() + b.size(), last).ec != std::errc()) continue;
        }
        if (last >= first) count += last - first + 1;
    }
    return count;
}

std::uint64_t ParseCacheSize(std::string_view text) {
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return 0;
    switch (result.ptr == text.data() + text.size() ? '\0' : *result.ptr) {
        case 'K': case 'k': return value << 10;
        case 'M': case 'm': return value << 20;
        case 'G': case 'g': return value << 30;
        default: return value;
    }
}

bool ReadCacheHierarchy(CacheHierarchy& caches, const std::string& cacheRoot) {
    caches = CacheHierarchy{};
    caches.sharing[0] = static_cast<std::uint64_t>(std::max(ReadLogicalCpuCount(), 0));
    caches.size[0] = ReadPhysicalMemoryBytes();

    bool readable = false;
    std::vector<std::string> entries = FolderEntries(cacheRoot, &readable);
    if (!readable) return false;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::string& name) { return name.rfind("index", 0) != 0; }),
                  entries.end());

    bool any = false;
    for (const auto& name : entries) {
        const std::string path = cacheRoot + "/" + name;
        std::string level, type, size, shared;
        if (!ReadField(path, "level", level) || !ReadField(path, "type", type)) continue;
        // The Mac's level 1 figures are those of the data cache.
        if (type == "Instruction") continue;
        int lv = 0;
        if (std::from_chars(level.data(), level.data() + level.size(), lv).ec != std::errc()) continue;
        if (lv < 1 || lv > 3) continue;
        any = true;
        if (ReadField(path, "size", size)) caches.size[lv] = ParseCacheSize(size);
        if (ReadField(path, "shared_cpu_list", shared)) caches.sharing[lv] = static_cast<std::uint64_t>(CountCpuList(shared));
    }
    return any;
}

std::size_t ReadPageSize() {
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

}  // namespace platform::system
