#include "System/MemoryStatus.h"

#include <cstdlib>
#include <string>

#include "System/MachineFacts.h"

namespace platform::system {
namespace {

// The value of "Key:   123 kB" in bytes; false when the key is absent.
bool Field(std::string_view text, std::string_view key, std::uint64_t& bytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') continue;
        std::string number(line.substr(key.size() + 1));
        char* rest = nullptr;
        unsigned long long value = std::strtoull(number.c_str(), &rest, 10);
        if (rest == number.c_str()) return false;
        bool kilobytes = std::string_view(rest).find("kB") != std::string_view::npos;
        bytes = kilobytes ? value * 1024ull : value;
        return true;
    }
    return false;
}

}  // namespace

bool ParseMemInfo(std::string_view text, MemoryStatus& status) {
    MemoryStatus parsed;
    if (!Field(text, "MemTotal", parsed.totalPhysical)) return false;
    if (!Field(text, "MemAvailable", parsed.availablePhysical)) Field(text, "MemFree", parsed.availablePhysical);
    Field(text, "SwapTotal", parsed.totalSwap);
    Field(text, "SwapFree", parsed.availableSwap);
    status = parsed;
    return true;
}

bool ReadMemoryStatus(MemoryStatus& status) {
    std::string text;
    if (!ReadTextFile("/proc/meminfo", text)) return false;
    return ParseMemInfo(text, status);
}

}  // namespace platform::system
