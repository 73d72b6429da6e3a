// Feeds arbitrary camera data to its readers. The first byte picks the
// reader: bit 0 clear, the 60-byte camera save block (`vorn::VoCamera::load`;
// a block that loads must save back to the same bytes and hold only finite
// values); bit 0 set, a camera view document read by
// `voRacing::CameraParameterReader` with a parameter-set manager, groups
// three deep and every value type; every set index from -1 to 5 is then
// selected, and removing the sets must leave every parameter at the value
// the document gave it. Bit 1 set instead: a view list and camera overrides
// (`voRacing::ViewManager::createViewManager` through the camera factory,
// `voRacing::OverrideCamerasControl::processConfigurationData`); every view
// made has an identifier of at most 31 characters and alternates from its
// own list, every adjustment's values lie within 500, and everything goes
// back to the pool.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"

#include "Vehicle.h"
#include "Viewable.h"
#include "camera_system/CameraParameterReader.h"
#include "camera_system/OverrideCamerasControl.h"
#include "camera_system/ParametersSetManager.h"
#include "camera_system/ViewManager.h"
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

void viewList(const std::uint8_t* data, std::size_t size) {
    vorn::VoIAllocPool& pool = *vorn::VoMemorySystem::getSingleton();
    const std::string text(reinterpret_cast<const char*>(data), size);
    vorn::VoStreamMemoryRO stream(text.data(), text.size());
    vorn::VoXmlTextOrBinaryReader reader(stream, pool, 4096);
    vorn::VoXmlTree tree(pool, 1 << 16, true);
    tree.parseDocument(reader);
    vorn::VoXmlTreeIterator root = tree.getIterator();
    while (root.isValid() && !root.getName()) ++root;
    if (!root.isValid()) return;

    voRacing::Vehicle vehicle;
    voRacing::Viewable viewable;
    viewable.setVehicle(vehicle);
    if (voRacing::ViewManager* manager = voRacing::ViewManager::createViewManager(root, &viewable, pool)) {
        for (std::size_t i = 0; i < manager->getViewCount(); ++i) {
            const voRacing::View* view = manager->getView(static_cast<int>(i));
            if (std::strlen(view->getIdentifier()) > 31) std::abort();
            for (int a = 0; a < 3; ++a) {
                const int index = view->m_alternateIndices[a];
                if (view->m_alternates[a] && manager->getView(index) != view->m_alternates[a]) std::abort();
            }
        }
        manager->~ViewManager();
        pool.deallocate(manager);
    }
    voRacing::OverrideCamerasControl overrides(nullptr, pool);
    overrides.processConfigurationData(root, overrides.getSplitScreenList(),
                                       voRacing::OverrideCamerasControl::kSplitScreenLabel);
    for (const voRacing::CameraAdjustment* adjustment : overrides.getSplitScreenList())
        for (const Vector3* v : {&adjustment->position, &adjustment->target, &adjustment->orientation})
            for (int c = 0; c < 3; ++c)
                if (std::fabs((*v)[c]) > voRacing::CameraAdjustment::kLimit) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 2)
        viewList(data + 1, size - 1);
    else if (data[0] & 1)
        parameters(data + 1, size - 1);
    else
        cameraBlock(data + 1, size - 1);
    return 0;
}
