#pragma once
// Shared by the tests that check against real tools: a shell command's
// standard output, and bytes written as hexadecimal text.

#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace testsupport {

// What the shell command printed on standard output; `ok` tells whether it
// exited with 0.
inline std::string RunCommand(const std::string& command, bool* ok = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int status = pclose(pipe);
    if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return out;
}

// Lower-case hexadecimal, two digits a byte.
inline std::string Hex(const void* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

}  // namespace testsupport
