// Feeds arbitrary car tuning images and tuning tables to their
// readers. The first byte picks the mode: bit 0 clear, the rest is a car
// tuning image: a car type built from it must report, for keys looked up,
// offsets inside the image whose bytes are the reported values, and must
// build again after every reported value is patched. Bit 0 set: the next two
// bytes (little-endian) are the length of a tuning table, which is
// followed by a car image; a state built from both is moved through every
// slider and tuned.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/VoMemoryHeap.h"
#include "physics_vehicle/CarTuning.h"
#include "physics_vehicle/CarType.h"
#include "physics_vehicle/CtfReader.h"

using namespace vorn;
using namespace vorn::vehiclePhysics;

namespace {

const char* kKeys[] = {"mass", "", "jumpassist_fall_rate", "rear_rebound_zone_division", "brake_bias",
                       "engine_BHP_upgrade_modifier", "front_tyre_min_side_grip", "MAX_STEERING_LOCK"};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

void carImage(const std::uint8_t* data, std::size_t size) {
    std::vector<char> image(data, data + size);
    std::unique_ptr<CarType> car(new CarType);
    CtfReader reader(image.data(), static_cast<int>(image.size()));
    const bool built = car->buildFromCTFreader(reader);
    float values[kKeyCount];
    int offsets[kKeyCount] = {};
    const bool looked = CarType::readValues(reader, kKeyCount, kKeys, values, offsets);
    if (looked != built) std::abort();
    if (!built) {
        for (int offset : offsets)
            if (offset != 0) std::abort();
        return;
    }
    for (int i = 0; i < kKeyCount; ++i) {
        if (offsets[i] == 0) continue;
        if (offsets[i] < 8 || static_cast<std::size_t>(offsets[i]) + 4 > image.size()) std::abort();
        if (std::memcmp(&values[i], image.data() + offsets[i], 4) != 0) std::abort();
        char* at = image.data() + offsets[i];
        CarTuningSpec::writeFloat(&at, 1.5f);
    }
    // Floats carry no structure: the patched image builds as well.
    CtfReader patched(image.data(), static_cast<int>(image.size()));
    if (!car->buildFromCTFreader(patched)) std::abort();
}

void tuning(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    std::size_t specSize = data[0] | (data[1] << 8);
    data += 2;
    size -= 2;
    if (specSize > size) specSize = size;
    std::vector<char> spec(data, data + specSize);
    std::vector<char> image(data + specSize, data + size);
    static std::unique_ptr<unsigned char[]> bytes(new unsigned char[4 << 20]);
    {
        VoMemoryHeap heap(bytes.get(), 4 << 20, VoMemoryHeap::VoHeapInitialiser(0, "fuzz", nullptr, 0));
        {
            CarTuningSpec tuningSpec(spec.data(), static_cast<int>(spec.size()), heap);
            CtfReader reader(image.data(), static_cast<int>(image.size()));
            CarTuningState state(tuningSpec, reader, 0, heap);
            std::unique_ptr<CarType> car(new CarType);
            for (int i = -1; i <= 128; ++i) {
                state.setValue(i, 0.75f);
                state.getCurrentValueFromZeroToOne(i);
            }
            state.setCTFBackup(reader, 1);
            state.createTunedCarSpecification(*car);
            VehicleTuningSerialisedData saved{};
            saved.count = 3;
            state.deserialise(saved);
        }
        if (heap.getSizeUsed() != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        tuning(data + 1, size - 1);
    else
        carImage(data + 1, size - 1);
    return 0;
}
