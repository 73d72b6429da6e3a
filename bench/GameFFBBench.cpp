// One force-feedback tick with eight connected devices and ten frames due
// (queued, effects applied, samples played, devices driven) against the
// same effect and device arithmetic over the frames in a plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
// The racing layer links the scene graph, which takes its allocation hooks
// from the program.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "FFBFrames.h"
#include "GameFFB.h"
#include "GameFFBSetup.h"
#include "physics_vehicle/Car.h"
#include "architecture/low_level/input2/VoInput2Libraries.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

using namespace voRacing;

namespace {

constexpr unsigned kFrames = 10;

const char* const kEffects =
    "<FFBEffects>"
    "<FFBSample name=\"buzz\" wave=\"5937\" envelope=\"9876\"/>"
    "<FFBCaster/><FFBlateral/>"
    "<FFBCollision sample=\"buzz\" thresholdLow=\"0.5\" thresholdHigh=\"100\" freq=\"10\" length=\"0.3\"/>"
    "<FFBSurface name=\"GRAVEL\" grip=\"0.9\" thresholdLow=\"1\" thresholdHigh=\"20\" freqLow=\"2\" freqHigh=\"12\""
    " scaleLow=\"0.1\" scaleHigh=\"1\" length=\"0.5\" sample=\"buzz\"/>"
    "</FFBEffects>";

// Force-feedback devices of every kind, all vibrating.
class BenchLibrary : public vorn::VoInput2LibraryDirectInput {
public:
    BenchLibrary() : vorn::VoInput2LibraryDirectInput(*vorn::VoMemorySystem::getSingleton(), {}) {}
    bool deviceSupportsVibration(const vorn::VoInput2DeviceId&) const override { return true; }
    float getCurrentValue(const vorn::VoInput2DeviceId&, const vorn::VoInput2NameId&) const override { return 0.4f; }
};

vorn::vehiclePhysics::SurfaceSpec gravel{4};

struct Setup {
    Setup()
        : input(pool()), dataSets(pool(), pool(), nullptr, nullptr), text(kEffects), stream(text.data(), text.size()),
          reader(stream, pool(), 4096), tree(pool(), reader, 1 << 14) {
        input.getDeviceManager().addLibrary(new BenchLibrary);
        task = std::make_unique<GameFFB>(pool(), dataSets, 1, input);
        task->stopThread();
        vorn::VoXmlTree* treePointer = &tree;
        vorn::VoStringStatic<260u> path("effects.xml");
        vorn::VoStringStatic<256u> kind("effect");
        vorn::VoDataSetDataPackageXmlTree package(&path, &kind, nullptr, &treePointer);
        task->process(package);
        for (std::uint32_t i = 0; i < GameFFB::kSlotCount; ++i)
            task->deviceConnected(true, vorn::VoInput2DeviceId(vorn::VoInput2LibraryDirectInput::s_libraryId,
                                                               vorn::VoInput2NameId("bench_pad"), i));
        for (unsigned f = 0; f < kFrames; ++f) {
            FFBInputFrame frame(nullptr, task->getSlot(f % GameFFB::kSlotCount).device,
                                vorn::VoInput2NameId("bench_pad"), false, nullptr);
            frame.m_speed = 5.0f + static_cast<float>(f);
            frame.m_frontPeakSlipAngle = 0.1f;
            frame.m_steeringLock = 0.5f;
            frame.m_desiredRatio = 0.3f;
            frame.m_hasCollision = f % 3 == 0;
            frame.m_collision.velocityChange = 2.0f;
            for (FFBWheelState& wheel : frame.m_wheels) {
                wheel.surface = &gravel;
                wheel.groundLoad = 1.0f;
                wheel.normalisedForces = Vectormath::Aos::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
                wheel.rotationRate = 4.0f;
            }
            frames.push_back(frame);
        }
    }
    static vorn::VoIAllocPool& pool() { return *vorn::VoMemorySystem::getSingleton(); }

    vorn::VoInput2System input;
    vorn::VoDataSetManager dataSets;
    std::string text;
    vorn::VoStreamMemoryRO stream;
    vorn::VoXmlTextOrBinaryReader reader;
    vorn::VoXmlTree tree;
    std::unique_ptr<GameFFB> task;
    std::vector<FFBInputFrame> frames;
};

Setup& setup() {
    static Setup* shared = new Setup;
    return *shared;
}

void TaskTick(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (const FFBInputFrame& frame : s.frames) s.task->pushInputFrame(frame, -1.0f);
        s.task->tick(0.01);
    }
}

// The same effects, output frames, live samples and device updates, kept
// in plain vectors without the queue, the heaps or the lock.
void PlainLoop(benchmark::State& state) {
    Setup& s = setup();
    GameFFBSetup& store = s.task->getSetup();
    std::vector<FFBInputFrame> copies(s.frames);
    std::vector<FFBSamplePlaying> oneShots;
    oneShots.reserve(1024);
    std::vector<FFBSamplePlaying> loops[GameFFB::kSlotCount];
    float clock = 0.0f;
    for (auto _ : state) {
        copies = s.frames;
        clock += 0.01f;
        for (unsigned f = 0; f < copies.size(); ++f) {
            FFBInputFrame& frame = copies[f];
            FFBOutputFrame out(1.0f);
            for (FFBEffectConfig* effect : store.m_effects) effect->apply(&frame, &out, &store);
            out.combineAndDriveDevice(nullptr, frame.m_device);
            for (unsigned i = out.m_oneShot.count; i-- > 0;) {
                const FFBItem& item = out.m_oneShot.items[i];
                oneShots.push_back({item.sample, item.amplitude, item.frequency, item.length, item.device, clock});
            }
            std::vector<FFBSamplePlaying>& loop = loops[f % GameFFB::kSlotCount];
            loop.clear();
            for (unsigned i = out.m_looping.count; i-- > 0;) {
                const FFBItem& item = out.m_looping.items[i];
                loop.push_back({item.sample, item.amplitude, item.frequency, item.length, item.device, clock});
            }
        }
        for (std::size_t i = 0; i < oneShots.size();) {
            if (oneShots[i].sample(clock))
                ++i;
            else
                oneShots.erase(oneShots.begin() + static_cast<std::ptrdiff_t>(i));
        }
        for (auto& loop : loops)
            for (FFBSamplePlaying& playing : loop) {
                playing.start = std::floor(clock / playing.length) * playing.length;
                playing.sample(clock);
            }
        for (unsigned i = 0; i < GameFFB::kSlotCount; ++i) {
            s.task->getSlot(i).device->updateSteeringPrediction(0.01, false);
            s.task->getSlot(i).device->update(0.01);
        }
        benchmark::ClobberMemory();
    }
}

BENCHMARK(TaskTick)->Name("ffb/tick-8-devices-10-frames")->UseRealTime();
BENCHMARK(PlainLoop)->Name("ffb/plain-loop")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double tick = times["ffb/tick-8-devices-10-frames/real_time"];
        const double plain = times["ffb/plain-loop/real_time"];
        if (tick > 0 && plain > 0)
            std::printf("\nFFB tick (8 devices, 10 due frames) / the same arithmetic in a plain loop: %.2f"
                        "  (%.0f ns vs %.0f ns)\n", tick / plain, tick, plain);
    });
}
