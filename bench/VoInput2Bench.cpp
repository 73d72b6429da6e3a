// The per-frame update of four action maps of 72 actions against updating
// the same axes in one flat array, and `isActionPressed` by handle and name
// id against an std::unordered_map<std::string> look-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatios.h"
#include "architecture/low_level/input2/VoInput2System.h"
#include "core/memory/VoMemorySystem.h"

using namespace vorn;

namespace {

constexpr unsigned kMaps = 4, kActions = 72, kAxesPerAction = 2;

// One pad per map whose every axis reads a fixed value.
class SteadyLibrary : public VoInput2Library {
public:
    VOerrno initialise(VoDelegate1<bool, void>, VoDelegate2<bool, const VoInput2DeviceId&, void>) override {
        return VO_EOK;
    }
    VOerrno cleanup() override { return VO_EOK; }
    VOerrno update(double) override { return VO_EOK; }
    VoInput2NameId getLibraryId() const override { return s_id; }
    VOerrno getConnectedDevices(VoArray<VoInput2DeviceId>& out) const override {
        out.clear();
        return VO_EOK;
    }
    bool getDeviceConnected(const VoInput2DeviceId&) const override { return true; }
    VOerrno xmlConfig(VoXmlReader&) override { return VO_EOK; }
    float getCurrentValue(const VoInput2DeviceId&, const VoInput2NameId&) const override { return m_value; }
    bool deviceHasAxis(const VoInput2DeviceId&, const VoInput2NameId&) const override { return true; }
    void getAxisIds(const VoInput2DeviceId&, VoArray<VoInput2NameId>& out) const override { out.clear(); }
    void setTextEntryBuffer(VoInput2TextEntryBuffer*) override {}
    bool deviceSupportsVibration(const VoInput2DeviceId&) const override { return false; }
    bool deviceSupportsForceFeedback(const VoInput2DeviceId&) const override { return false; }
    VoInput2NameId getDeviceLocale(const VoInput2DeviceId&) const override { return VoInput2NameId(); }

    static const VoInput2NameId s_id;
    float m_value = 0.75f;
};
const VoInput2NameId SteadyLibrary::s_id("lib_bench");

std::string actionName(unsigned i) { return "Bench Action " + std::to_string(i); }

struct Setup {
    Setup() : input(*VoMemorySystem::getSingleton()) {
        library = new SteadyLibrary;
        input.getDeviceManager().addLibrary(library);
        VoInput2CalibratorSettings settings;
        for (unsigned m = 0; m < kMaps; ++m) {
            unsigned handle = 0;
            input.createActionMap(handle);
            const VoInput2DeviceId pad(SteadyLibrary::s_id, VoInput2NameId("pad"), m);
            for (unsigned a = 0; a < kActions; ++a) {
                const VoInput2NameId action(actionName(a).c_str());
                input.addAction(handle, action);
                for (unsigned x = 0; x < kAxesPerAction; ++x) {
                    const std::string axis = "axis_" + std::to_string(a * kAxesPerAction + x);
                    input.addAxis(handle, action, {VoInput2NameId(axis.c_str()), VoInput2DeviceId(), settings.type},
                                  settings);
                    VoInput2Axis flatAxis(&input.getDeviceManager());
                    flatAxis.m_axisId = VoInput2NameId(axis.c_str());
                    flatAxis.m_device = pad;
                    flatAxis.applySettings(settings);
                    flat.push_back(flatAxis);
                }
            }
            input.bindDevice(handle, pad);
        }
        for (unsigned a = 0; a < kActions; ++a) byText[actionName(a)] = a % 2 == 0;
    }
    VoInput2System input;
    SteadyLibrary* library;
    std::vector<VoInput2Axis> flat;
    std::unordered_map<std::string, bool> byText;
};

Setup& setup() {
    static Setup* shared = new Setup;
    return *shared;
}

void UpdateActionMaps(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.library->m_value = s.library->m_value == 0.75f ? 0.25f : 0.75f;
        s.input.updateActionMaps();
    }
    state.counters["axes"] = static_cast<double>(s.flat.size());
}

void FlatAxisLoop(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        s.library->m_value = s.library->m_value == 0.75f ? 0.25f : 0.75f;
        for (VoInput2Axis& axis : s.flat) axis.update();
        benchmark::ClobberMemory();
    }
}

void PressedByHandle(benchmark::State& state) {
    Setup& s = setup();
    const VoInput2NameId action(actionName(37).c_str());
    for (auto _ : state) benchmark::DoNotOptimize(s.input.isActionPressed(2, action));
}

void PressedByText(benchmark::State& state) {
    Setup& s = setup();
    const std::string action = actionName(37);
    for (auto _ : state) benchmark::DoNotOptimize(s.byText.find(action)->second);
}

BENCHMARK(UpdateActionMaps)->Name("input2/updateActionMaps")->UseRealTime();
BENCHMARK(FlatAxisLoop)->Name("input2/flat-axis-loop")->UseRealTime();
BENCHMARK(PressedByHandle)->Name("input2/isActionPressed")->UseRealTime();
BENCHMARK(PressedByText)->Name("input2/unordered_map-string")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double update = times["input2/updateActionMaps/real_time"];
        const double flat = times["input2/flat-axis-loop/real_time"];
        const double pressed = times["input2/isActionPressed/real_time"];
        const double text = times["input2/unordered_map-string/real_time"];
        if (update > 0 && flat > 0)
            std::printf("\nupdateActionMaps (4 maps x 72 actions x 2 axes) / flat loop over the same axes: %.2f"
                        "  (%.0f ns vs %.0f ns)\n", update / flat, update, flat);
        if (pressed > 0 && text > 0)
            std::printf("isActionPressed by handle / unordered_map<std::string> find: %.2f  (%.1f ns vs %.1f ns)\n",
                        pressed / text, pressed, text);
    });
}
