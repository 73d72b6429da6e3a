// Reading the game's default hardware configuration (data/system) into the
// configuration document, through the reader the loader uses, against a bare
// expat parse of the same text that only counts elements and attributes.
// The loader reads into a fresh tree and takes it only whole: both figures
// are printed.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "BenchRatios.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"

using namespace vorn;

namespace {

const std::string& configText() {
    static const std::string text = [] {
        std::ifstream in(std::string(TZ_SOURCE_DIR) + "/data/system/hardware_settings_config.xml", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

VOerrno readInto(hardwareSettings::Document& document) {
    VoStreamMemoryRO stream(configText().data(), configText().size());
    VoXmlTextOrBinaryReader reader(stream, *VoMemorySystem::getSingleton(), 768);
    document.clear();
    return document.read(reader);
}

void DocumentRead(benchmark::State& state) {
    hardwareSettings::Config config;
    config.init(VoMemorySystem::getSingleton());
    for (auto _ : state) {
        if (readInto(config) != VO_EOK) state.SkipWithError("the configuration does not read");
        benchmark::DoNotOptimize(config.getRoot());
    }
    config.init(nullptr);
}
BENCHMARK(DocumentRead);

void LoaderRead(benchmark::State& state) {
    hardwareSettings::Config config;
    config.init(VoMemorySystem::getSingleton());
    for (auto _ : state) {
        hardwareSettings::Document aside(config.getRootName(), config.getSaveBufferSize());
        aside.init(config.getPool());
        if (readInto(aside) != VO_EOK || config.take(aside) != VO_EOK)
            state.SkipWithError("the configuration does not read");
        benchmark::DoNotOptimize(config.getRoot());
    }
    config.init(nullptr);
}
BENCHMARK(LoaderRead);

void ExpatParse(benchmark::State& state) {
    for (auto _ : state) {
        std::uint64_t count = 0;
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetUserData(parser, &count);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** attributes) {
            auto& seen = *static_cast<std::uint64_t*>(data);
            ++seen;
            for (; *attributes; attributes += 2) ++seen;
        });
        if (XML_Parse(parser, configText().data(), static_cast<int>(configText().size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat refuses the configuration");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(ExpatParse);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double peer = times["ExpatParse"];
        if (peer <= 0) return;
        if (times["DocumentRead"] > 0) std::printf("  document read / expat: %.2f\n", times["DocumentRead"] / peer);
        if (times["LoaderRead"] > 0) std::printf("  loader's read aside / expat: %.2f\n", times["LoaderRead"] / peer);
    });
}
