// Feeds arbitrary data to the input mapping's readers of outside data. The
// first byte picks the reader (bit 0 clear: the input save component,
// `voRacing::Input2::deserialiseInternal`, over a player whose pad works
// the menus; set: the "InputStrings" document, `InputStringManager::
// addStrings`); the rest is the data. A load must either keep the previous
// mapping whole or leave the title-screen device able to work the menus,
// never leave a backup behind, and a loaded mapping must save and load back
// to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The racing layer links the scene graph, which takes its allocation hooks
// from the program.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"

#include "Input2.h"
#include "InputActions.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "external/vorn_extensions/source/architecture/low_level/input2/FakeInputLibrary.h"

using namespace voRacing;
using vorn::VoInput2NameId;

namespace {

vorn::VoIAllocPool& pool() { return *vorn::VoMemorySystem::getSingleton(); }

void check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string> mapping(Input2& input, unsigned handle) {
    std::vector<std::string> out;
    vorn::VoArray<VoInput2NameId> actions(pool());
    input.getSystem().getActionIds(handle, actions);
    for (const VoInput2NameId& action : actions) {
        vorn::VoArray<vorn::VoInput2AxisSpecifier> specs(pool());
        input.getSystem().getAxisSpecs(handle, action, specs, false);
        for (const auto& spec : specs) {
            vorn::VoInput2CalibratorSettings c;
            input.getSystem().getCalibrationSettings(handle, action, spec, c);
            out.push_back(std::string(action.c_str()) + "|" + spec.axisId.c_str() + "|" +
                          spec.device.getDeviceTypeId().c_str() + "|" + std::to_string(spec.device.getUniqueId()) +
                          "|" + std::to_string(c.type) + "|" + std::to_string(c.deadZone) + "|" +
                          std::to_string(c.saturation) + "|" + std::to_string(c.threshold));
        }
    }
    return out;
}

bool menusWork(Input2& input, unsigned handle) {
    for (const VoInput2NameId& action : InputActions::s_requiredPressStartActions) {
        bool bound = false;
        if (input.getSystem().hasBoundDevice(handle, action, input.m_pressStartDevice, bound) != vorn::VO_EOK || !bound)
            return false;
    }
    return true;
}

void fuzzSave(const std::uint8_t* data, std::size_t size) {
    Input2 input(pool(), false);
    auto* keyboards = new tztest::FakeInputLibrary("lib_keyboard");
    auto* pads = new tztest::FakeInputLibrary("lib_xinput");
    input.getSystem().getDeviceManager().addLibrary(keyboards);
    input.getSystem().getDeviceManager().addLibrary(pads);
    keyboards->addDevice("keyboard", 0, {"vk_code_0x0D"});
    input.m_pressStartDevice = pads->addDevice("xinput_pad", 0, {"xinput_button_a"});
    unsigned handle = 0;
    input.addPlayerActionMap(handle, true);
    for (const VoInput2NameId& action : InputActions::s_requiredPressStartActions) {
        input.getSystem().addAction(handle, action);
        input.addAxis(handle, action,
                      vorn::VoInput2AxisSpecifier(VoInput2NameId("xinput_button_a"), input.m_pressStartDevice,
                                                  vorn::VoInput2CalibratorSettings::uniDirPos),
                      vorn::VoInput2CalibratorSettings());
    }
    const std::vector<std::string> before = mapping(input, handle);

    std::vector<unsigned char> bytes(data, data + size);
    vorn::VoSerialiseBuffer buffer(bytes.data(), bytes.size(), bytes.size());
    const vorn::VOerrno result = input.deserialiseInternal(buffer);
    check(!input.getSystem().haveActionMapBackup(handle));
    const std::vector<std::string> after = mapping(input, handle);
    if (result != vorn::VO_EOK) {
        check(after == before);
        return;
    }
    check(after == before || menusWork(input, handle));

    // What loaded saves and loads back to itself.
    std::vector<unsigned char> saved(1 << 20);
    vorn::VoSerialiseBuffer out(saved.data(), saved.size());
    if (input.serialiseInternal(out) != vorn::VO_EOK) return;  // an axis may have been cut off its device
    vorn::VoSerialiseBuffer in(saved.data(), saved.size(), out.getPosition());
    check(input.deserialiseInternal(in) == vorn::VO_EOK);
    check(mapping(input, handle) == after);
}

void fuzzStrings(const std::uint8_t* data, std::size_t size) {
    static Input2* input = new Input2(pool(), false);
    InputStringManager strings(pool());
    strings.setInput(input);
    std::string text(reinterpret_cast<const char*>(data), size);
    vorn::VoStreamMemoryRO stream(text.data(), text.size());
    vorn::VoXmlTextOrBinaryReader reader(stream, pool(), 4096);
    strings.addStrings(reader);
    const vorn::VoInput2DeviceId pad(VoInput2NameId("lib_xinput"), VoInput2NameId("xinput_pad"), 0);
    for (int type = -1; type <= 4; ++type) {
        strings.getAxisIcon(pad, VoInput2NameId("xinput_button_a"), type);
        strings.getAxisIcon(vorn::VoInput2DeviceId(), VoInput2NameId("a"), type);
    }
    strings.getActionIcon(VoInput2NameId("Pause"));
    strings.getAxisLngKey(VoInput2NameId(), VoInput2NameId("a"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        fuzzStrings(data + 1, size - 1);
    else
        fuzzSave(data + 1, size - 1);
    return 0;
}
