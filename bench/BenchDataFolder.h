#pragma once
// A temporary folder holding "data.bin" of seeded random bytes, for
// benchmarks that read one large file through several paths.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace benchdata {

// A new folder /tmp/<prefix>XXXXXX with "data.bin" of `size` bytes; its path.
inline std::string MakeDataFolder(const char* prefix, std::uint64_t size) {
    std::string folder = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(7);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    FILE* out = std::fopen((folder + "/data.bin").c_str(), "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror("data.bin");
        std::abort();
    }
    std::fclose(out);
    return folder;
}

inline void RemoveFolder(const std::string& folder) { std::system(("rm -rf '" + folder + "'").c_str()); }

}  // namespace benchdata
