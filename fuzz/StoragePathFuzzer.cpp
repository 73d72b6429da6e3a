// Feeds arbitrary paths to the storage manager's normaliser and through its
// routing to a RAM disc. The first input byte picks the wildcard mode (bit 0)
// and the current directory (bits 1-2); the rest is the path, cut at its
// first zero byte. A normalised path is absolute, at most 259 characters,
// and holds no "." or ".." component.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageManager.h"

using namespace vorn;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

VoStorageManager& manager() {
    static VoStorageManager* instance = [] {
        VoIAllocPool& pool = *VoMemorySystem::getSingleton();
        auto* made = new VoStorageManager(pool, true);
        VoStorageDeviceParamsRamDisc params(&pool);
        const VoStorageManager::Mount* mount = nullptr;
        made->mount("/ramdisc/", params, true, false, mount, ~0u);
        made->mount("/ramdisc/sub/", params, true, false, mount, ~0u);
        return made;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool wildcards = data[0] & 1;
    const char* directories[] = {"/", "/ramdisc/", "/ramdisc/sub/", "/a.b/./c/"};
    VoStorageManager& storage = manager();
    storage.cd(directories[(data[0] >> 1) & 3], ~0u);
    const std::string path(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* text = path.c_str();

    VoStorageManager::Path out;
    if (storage.fullPath(text, out, wildcards) == VO_EOK) {
        const std::string result = out.c_str();
        check(!result.empty() && result[0] == '/' && result.size() <= 259);
        // A path with a "." was rewritten; one without has no dot components.
        const std::string padded = result + "/";
        check(padded.find("/./") == std::string::npos && padded.find("/../") == std::string::npos);
        if (!wildcards) check(std::strpbrk(result.c_str(), "(<>\\|:?*)!") == nullptr);
    }

    VoStorageManager::Path rest;
    storage.findMount(nullptr, text, rest, wildcards);
    alignas(4) std::uint8_t bytes[16] = {};
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef op = storage.write(text, buffer, sizeof bytes, VoFilePriority::normal, true, ~0u);
    op = storage.read(text, buffer, 0, 0, VoFilePriority::normal, true, ~0u);
    op = storage.exists(text, ~0u);
    VoStorageDirectory directory(*VoMemorySystem::getSingleton());
    op = storage.dir(text, directory, ~0u);
    op = storage.rm(text, ~0u);
    check(!op || op->hasEnded());
    return 0;
}
