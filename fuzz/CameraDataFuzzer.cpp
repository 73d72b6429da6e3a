// Feeds arbitrary camera data to its readers. The first byte picks the
// reader: bit 0 clear, the 60-byte camera save block (`vorn::VoCamera::load`;
// a block that loads must save back to the same bytes and hold only finite
// values); bit 0 set, a camera view document read by
// `voRacing::CameraParameterReader` with a parameter-set manager, groups
// three deep and every value type; every set index from -1 to 5 is then
// selected, and removing the sets must leave every parameter at the value
// the document gave it.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"

#include "camera_system/CameraParameterReader.h"
#include "camera_system/ParametersSetManager.h"
#include "camera_system/VoCamera.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

namespace {

using namespace Vectormath::Aos;

struct Live {
    int count = 3;
    bool flag = false;
    float fov = 45.0f;
    char text[32] = "base";
    Vector3 offset{1.0f, 2.0f, 3.0f};
    Vector4 tint{1.0f};
    Quat turn{0.0f, 0.0f, 0.0f, 1.0f};
    float grouped = 0.5f;

    void read(voRacing::CameraParameterSerialiser& s) {
        s.serialise("count", count);
        s.serialise("flag", flag);
        s.serialise("fov", fov);
        s.serialise("text", text, true);
        s.serialise("offset", offset);
        s.serialise("tint", tint);
        s.serialise("turn", turn);
        const bool a = s.serialiseGroupStart("A");
        const bool b = s.serialiseGroupStart("B");
        s.serialiseGroupStart("C");
        s.serialiseGroupStart("D");
        s.serialise("grouped", grouped);
        s.serialiseGroupEnd("D");
        s.serialiseGroupEnd("C");
        if (b) s.serialiseGroupEnd("B");
        if (a) s.serialiseGroupEnd("A");
        s.serialise("count", count);
    }
    // Bitwise, so NaN read from the document compares equal to itself.
    bool same(const Live& o) const {
        return count == o.count && flag == o.flag && std::memcmp(&fov, &o.fov, sizeof fov) == 0 &&
               std::strcmp(text, o.text) == 0 && std::memcmp(&offset, &o.offset, 12) == 0 &&
               std::memcmp(&tint, &o.tint, 16) == 0 && std::memcmp(&turn, &o.turn, 16) == 0 &&
               std::memcmp(&grouped, &o.grouped, sizeof grouped) == 0;
    }
};

void cameraBlock(const std::uint8_t* data, std::size_t size) {
    if (size < 60) return;
    vorn::VoCamera camera;
    if (!camera.load(data)) return;
    std::uint8_t saved[60];
    camera.save(saved);
    if (std::memcmp(saved, data, 60) != 0) std::abort();
    float values[15];
    std::memcpy(values, saved, sizeof values);
    for (float v : values)
        if (!std::isfinite(v)) std::abort();
}

void parameters(const std::uint8_t* data, std::size_t size) {
    vorn::VoIAllocPool& pool = *vorn::VoMemorySystem::getSingleton();
    const std::string text(reinterpret_cast<const char*>(data), size);
    vorn::VoStreamMemoryRO stream(text.data(), text.size());
    vorn::VoXmlTextOrBinaryReader reader(stream, pool, 4096);
    vorn::VoXmlTree tree(pool, 1 << 16, true);
    tree.parseDocument(reader);
    vorn::VoXmlTreeIterator root = tree.getIterator();
    while (root.isValid() && !root.getName()) ++root;
    if (!root.isValid()) return;

    auto sets = std::make_unique<voRacing::ParametersSetManager>(pool);
    sets->initialize(root);
    Live live;
    {
        voRacing::CameraParameterReader parameterReader(root, sets->hasSets() ? sets.get() : nullptr);
        live.read(parameterReader);
        if (parameterReader.getDepth() != 0) std::abort();
    }
    sets->releaseElement();
    const Live read = live;
    for (int index = -1; index <= 5; ++index) sets->selectParametersSet(index);
    if (std::strlen(live.text) >= sizeof live.text) std::abort();
    sets.reset();
    if (!live.same(read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        parameters(data + 1, size - 1);
    else
        cameraBlock(data + 1, size - 1);
    return 0;
}
