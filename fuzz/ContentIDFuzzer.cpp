// Feeds arbitrary text to the content id reader and to the content device's
// split of a path into file and content id. The input is not terminated:
// the reader must stop at its length. The first input byte picks the path
// type for the split (bit 0: 1 names the disc content when no id follows);
// the rest is the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoStorageDeviceContent.h"

using namespace vorn;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The disc id needs no initialised manager.
const VoContentManager& manager() {
    static VoContentManager* instance = [] {
        VoIAllocPool& pool = *VoMemorySystem::getSingleton();
        return new VoContentManager(pool, pool, pool);
    }();
    return *instance;
}

// What the reader must do, written plainly.
void checkRead(const char* text, std::size_t size) {
    VoContentID id("unchanged", 5);
    const std::int32_t taken = VoContentID::read(text, static_cast<std::uint32_t>(size), id);
    bool digits = size >= 8;
    std::uint32_t number = 0;
    for (std::size_t i = 0; digits && i < 8; ++i) {
        const int value = hexValue(text[i]);
        digits = value >= 0;
        number = number << 4 | static_cast<std::uint32_t>(value < 0 ? 0 : value);
    }
    if (!digits) {
        check(taken == -1);
        check(id == VoContentID("unchanged", 5));
        return;
    }
    std::size_t nameLength = 0;
    while (8 + nameLength < size && nameLength < 31 && text[8 + nameLength]) ++nameLength;
    check(taken == static_cast<std::int32_t>(8 + nameLength));
    check(id.getNumber() == static_cast<std::int32_t>(number));
    check(std::strlen(id.getName()) == nameLength);
    check(std::memcmp(id.getName(), text + 8, nameLength) == 0);
}

void checkStrip(const std::string& input, std::uint32_t pathType) {
    VoStringStatic<260u> path(input.c_str());
    const std::string before = path.c_str();
    VoContentID id;
    const VOerrno result = VoStorageDeviceContent::IJob::stripContentID(path, id, pathType, &manager());
    const std::string after = path.c_str();
    const std::size_t at = before.rfind('@');
    // The file's path is all that comes before the last "@".
    check(after == (at == std::string::npos ? before : before.substr(0, at)));
    const std::string idText = at == std::string::npos ? std::string() : before.substr(at + 1);
    if (!idText.empty()) {
        VoContentID expected;
        const bool reads = VoContentID::read(idText.c_str(), static_cast<std::uint32_t>(idText.size()), expected) >= 0;
        check(result == (reads ? VO_EOK : VO_EINVAL));
        if (reads) check(id == expected);
    } else if (pathType == VoStorageDeviceParamsContent::PathTypeDisc) {
        check(result == VO_EOK && id == VoContentID::builtIn(Content::Disc));
    } else {
        check(result == VO_EINVAL && id.isEmpty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint32_t pathType = data[0] & 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    checkRead(text, size - 1);
    checkStrip(std::string(text, size - 1), pathType);
    return 0;
}
