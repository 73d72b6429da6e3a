// Feeds arbitrary force-feedback set-up documents to the store's readers.
// The first byte picks the document kind (bits 0-1: devices, cars, effects,
// or the same text read as all three); the rest is the document. The store
// lives in a 64 KiB heap as in the task, so a large document runs it out of
// room. Every sample kept must have 1 to 15 points within the digit ranges
// (wave -5 to 4, envelope 0 to 9), and playing it must stay within what
// those points allow; every effect must run over a frame without fault.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// The racing layer links the scene graph, which takes its allocation hooks
// from the program.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"

#include "FFBFrames.h"
#include "GameFFBSetup.h"
#include "architecture/low_level/input2/VoIFFBInputDevice.h"
#include "architecture/low_level/input2/VoInput2System.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

using namespace voRacing;

namespace {

vorn::VoIAllocPool& pool() { return *vorn::VoMemorySystem::getSingleton(); }

void check(bool condition) {
    if (!condition) std::abort();
}

void checkSample(const FFBSample& sample, vorn::VoIFFBInputDevice& rumbler) {
    check(sample.waveCount >= 1 && sample.waveCount <= FFBSample::kMaxPoints);
    check(sample.envelopeCount >= 1 && sample.envelopeCount <= FFBSample::kMaxPoints);
    for (unsigned i = 0; i < FFBSample::kMaxPoints; ++i) {
        check(sample.wave[i] >= -5 && sample.wave[i] <= 4);
        check(sample.envelope[i] >= 0 && sample.envelope[i] <= 9);
    }
    for (float t : {0.0f, 0.13f, 0.5f, 0.99f}) {
        rumbler.m_effect[0] = rumbler.m_effect[1] = 0.0f;
        FFBSamplePlaying playing{&sample, 1.0f, 7.0f, 1.0f, &rumbler, 0.0f};
        check(playing.sample(t));
        check(std::fabs(rumbler.m_effect[0]) + std::fabs(rumbler.m_effect[1]) <= 9 * 5 * 0.02777775f + 1e-4f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned kind = data[0] & 3;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    static vorn::VoInput2System* input = new vorn::VoInput2System(pool());
    std::unique_ptr<char[]> block(new char[0x10000]);
    vorn::VoMemoryHeap heap(block.get(), 0x10000, {"FFB setup", 0});
    {
        vorn::VoStreamMemoryRO stream(text.data(), text.size());
        vorn::VoXmlTextOrBinaryReader reader(stream, pool(), 4096);
        vorn::VoXmlTree tree(pool(), reader, 1 << 16);
        vorn::VoXmlTreeIterator document = tree.getIterator();
        GameFFBSetup setup(heap);
        if (kind == 0 || kind == 3) GameFFBSetup::parseDevicesXML(&setup, document);
        if (kind == 1 || kind == 3) GameFFBSetup::parseCarsXML(&setup, document);
        if (kind == 2 || kind == 3) GameFFBSetup::parseEffectsXML(&setup, document);

        vorn::VoIFFBInputDevice rumbler(pool(), vorn::VoInput2DeviceId(), *input);
        for (const auto& entry : setup.m_wheelSamples) checkSample(*entry.second, rumbler);
        for (const auto& entry : setup.m_rumblerSamples) checkSample(*entry.second, rumbler);
        for (const FFBDeviceConfig* config : setup.m_deviceConfigs) check(setup.findDeviceConfig(config->name));
        for (const FFBCarConfig* config : setup.m_carConfigs) check(setup.findCarConfig(config->name.c_str()));

        FFBInputFrame frame(nullptr, &rumbler, vorn::VoInput2NameId(), false, nullptr);
        frame.m_speed = 3.0f;
        frame.m_hasCollision = true;
        frame.m_collision.velocityChange = 1.0f;
        for (FFBWheelState& wheel : frame.m_wheels) {
            wheel.groundLoad = 1.0f;
            wheel.slipSpeed = 2.0f;
            wheel.damage = 0.5f;
        }
        FFBOutputFrame out;
        for (FFBEffectConfig* effect : setup.m_effects) effect->apply(&frame, &out, &setup);
        check(out.m_oneShot.count <= FFBItemList::kCapacity && out.m_looping.count <= FFBItemList::kCapacity);
        out.combineAndDriveDevice(setup.findDeviceConfig(vorn::VoInput2NameId("default")), &rumbler);
        // The store's parts stay in the heap, returned with it.
    }
    return 0;
}
