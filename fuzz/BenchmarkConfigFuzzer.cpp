// Feeds arbitrary benchmark configuration files to the benchmark mode's
// reader, as "-benchmark <file>" hands them over: the input is a file on a
// RAM disc read through the global storage manager. Whatever the text, at
// most 10 tracks are configured, each with 1 to 12 cars, and every text
// stays within its 31 characters (63 for the two file names).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "BenchmarkMode.h"
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
#include "VoHardwareSettingsLoader.h"
#include "core/kernel/VoBuffer.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageManager.h"
#include "global/VoGlobalStorageManager.h"

using namespace vorn;
using voRacing::BenchmarkMode;

namespace {

VoIAllocPool& pool() { return *VoMemorySystem::getSingleton(); }

// The device registrations live in one file of the engine library; naming
// one links it in.
const void* volatile g_registration = &VoStorageDeviceRamDiscStorageReg477::m_registerThis;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkText(const char* text, std::size_t limit) {
    check(text != nullptr);
    check(std::strlen(text) <= limit);
}

VoStorageManager& storage() {
    static VoStorageManager* manager = [] {
        VoGlobalStorageManager::initialise(pool(), false);
        VoStorageManager* made = VoGlobalStorageManager::it();
        check(made != nullptr);
        static VoStorageDeviceParamsRamDisc params(&pool());
        const VoStorageManager::Mount* mount = nullptr;
        check(made->mount("/fuzz/", params, true, false, mount, ~0u) == VO_EOK);
        return made;
    }();
    return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(g_registration != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VoStorageManager& manager = storage();
    VoBuffer buffer{const_cast<std::uint8_t*>(data), size};
    VoStorageOpRef op = manager.write("/fuzz/bench.xml", buffer, size, VoFilePriority::normal, true, ~0u);
    check(op && op->wait(VO_INFINITE) == VO_EOK && op->m_result == VO_EOK);

    static BenchmarkMode mode;
    const char* argv[] = {"tzk4", "-benchmark", "/fuzz/bench.xml"};
    mode.init(3, argv, true, false, nullptr, "Fuzz");
    check(mode.getNumTracks() >= 1 && mode.getNumTracks() <= BenchmarkMode::kMaxTracks);
    for (int track = 0; track < mode.getNumTracks(); ++track) {
        checkText(mode.getCountryName(track), 31);
        checkText(mode.getTrackName(track), 31);
        checkText(mode.getRouteName(track), 31);
        checkText(mode.getLightingName(track), 31);
        checkText(mode.getWeatherName(track), 31);
        const int cars = mode.getNumCars(track);
        check(cars >= 1 && cars <= BenchmarkMode::kMaxCars);
        for (int car = 0; car < cars; ++car) {
            checkText(mode.getCarName(track, car), 31);
            checkText(mode.getLiveryName(track, car), 31);
            checkText(mode.getAiDriver(track, car), 31);
        }
    }
    checkText(mode.getOutputFileName(), 63);
    checkText(voRacing::HardwareSettingsLoader::m_configName, 63);
    return 0;
}
