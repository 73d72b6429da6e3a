#include "BenchmarkMode.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "BatteryManager.h"
#include "TovrashWindows.h"
#include "Tovrash/WinError.h"
#include "VoHardwareSettingsLoader.h"
#include "hardware_settings/VoHardwareSettingsDocument.h"
#include "ZNDX/Core/ZNDXOS.h"
#include "core/kernel/VoBuffer.h"
#include "core/kernel/VoCommandlineArgs.h"
#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlTextReader.h"
#include "core/xml/VoXmlWriter.h"
#include "global/VoGlobalStorageManager.h"
#include "hardware_settings/VoHardwareSettingsConfig.h"
#include "physics_vehicle/MotionPlatform.h"

namespace voRacing {

BenchmarkMode BenchmarkMode::g_singleton;

namespace {

constexpr const char* kDefaultAiDriver = "Cau_Demo_2_1";
constexpr std::uint64_t kResultsBufferSize = 1024 * 1024;
constexpr unsigned long kXmlBufferSize = 768;
constexpr const char* kRule = "=================================================================================";
constexpr const char* kTitle = "                           Benchmark Mode Results                                ";

// Render interface feature levels as Direct3D numbers them.
constexpr int kFeatureLevel11_0 = 0xb000;
constexpr int kFeatureLevel10_1 = 0xa100;

const char* featureLevelText(int level) {
    if (level >= kFeatureLevel11_0) return "11.0";
    if (level == kFeatureLevel10_1) return "10.1";
    return "10.0";
}

// A race of no measured time has no rate: 0 rather than "nan" or "inf".
float ratio(float numerator, float denominator) { return denominator > 0.0f ? numerator / denominator : 0.0f; }

void formatDuration(char (&text)[32], double seconds) {
    const unsigned total = seconds > 0.0 ? static_cast<unsigned>(seconds) : 0u;
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", total / 3600, (total / 60) % 60, total % 60);
}

void writeDuration(vorn::VoXmlWriter& writer, const char* name, double seconds) {
    char text[32];
    formatDuration(text, seconds);
    writer.elementAttribute(name, static_cast<const char*>(text));
}

void writeRates(vorn::VoXmlWriter& writer, float minimum, float maximum, float average) {
    writer.elementAttribute("min_fps", minimum);
    writer.elementAttribute("max_fps", maximum);
    writer.elementAttribute("av_fps", average);
    writer.elementAttribute("min_fps_ms", ratio(1000.0f, minimum));
    writer.elementAttribute("max_fps_ms", ratio(1000.0f, maximum));
    writer.elementAttribute("av_fps_ms", ratio(1000.0f, average));
}

int clampPercent(int value) { return value < 0 ? 0 : value > 100 ? 100 : value; }

// Element content up to the element's end; false when the text does not read.
bool skipContent(vorn::VoXmlReader& reader, const vorn::VoXmlNode& element) {
    if (!element.isOpen) return true;
    vorn::VoXmlNode node;
    vorn::VOerrno result;
    while ((result = reader.nodeBegin(node)) == vorn::VO_EOK)
        if (reader.nodeEnd() != vorn::VO_EOK) return false;
    return result == vorn::VO_ENOMSG;
}

// "true" and "false" only; anything else leaves the flag.
void readFlag(const char* text, bool& flag) {
    if (!text) return;
    if (std::strcmp(text, "true") == 0) flag = true;
    if (std::strcmp(text, "false") == 0) flag = false;
}

}  // namespace

BenchmarkMode::BenchmarkMode() {
    m_timer.reset();
    m_timer.pause(true);
}

void BenchmarkMode::clearTracks() {
    for (Track& entry : m_tracks) {
        entry.country = "";
        entry.name = "";
        entry.route = "";
        entry.lighting = "";
        entry.weather = "";
        for (Car& car : entry.cars) {
            car.name = "";
            car.livery = "";
            car.aiDriver = "";
            car.gridPos = 0;
        }
        entry.numCars = 0;
        entry.minFramerate = entry.maxFramerate = entry.avgFramerate = 0.0f;
        entry.numSamples = 0;
        entry.numLaps = 1;
        entry.batteryPercentageUsed = 0;
    }
    m_numTracks = 0;
    m_nextTrack = 0;
}

void BenchmarkMode::init(const vorn::VoCommandlineArgs& args, bool exitWhenDone, bool loop, const char* dataFolder,
                         const char* gameName) {
    constexpr std::size_t kMaxArguments = 64;
    const char* argv[kMaxArguments];
    const std::size_t count = args.size() < kMaxArguments ? args.size() : kMaxArguments;
    for (std::size_t i = 0; i < count; ++i) argv[i] = args[i];
    init(static_cast<int>(count), argv, exitWhenDone, loop, dataFolder, gameName);
}

void BenchmarkMode::init(int argc, const char* const* argv, bool exitWhenDone, bool loop, const char* dataFolder,
                         const char* gameName) {
    clearTracks();
    m_exitWhenDone = exitWhenDone;
    m_dataFolder = dataFolder;
    m_gameName = gameName;
    m_aborted = m_raceOver = m_profiling = m_finished = m_cycleCamera = false;
    m_cyclePeriod = kDefaultCyclePeriod;
    m_raceStartBattery = m_raceEndBattery = m_benchmarkStartBattery = 0;
    m_avgBatteryUsedPerRace = 0.0f;
    m_loop = loop;
    m_outputFileName = "Benchmark";
    m_hardwareSettingsFileName = HardwareSettingsLoader::m_defaultConfigName;

    for (int i = 0; argv && i < argc; ++i) {
        if (!argv[i]) continue;
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (strcasecmp(argv[i], "-benchmark") == 0) {
            m_mode = kBenchmark;
            m_skipReplays = true;
            m_demo = false;
            if (!next || !loadConfig(next)) loadConfig("example_benchmark.xml");
            break;
        }
        if (strcasecmp(argv[i], "-demo") == 0) {
            m_mode = kBenchmark;
            m_skipReplays = false;
            m_demo = true;
            if (next) loadConfig(next);
            break;
        }
        if (strcasecmp(argv[i], "-benchmarkAttract") == 0) {
            m_mode = kAttract;
            m_skipReplays = false;
            m_demo = false;
            if (!next || !loadConfig(next)) loadConfig("example_benchmark_attract.xml");
            break;
        }
    }
    if (m_mode != kBenchmark) return;

    if (m_dataFolder) {
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s\\benchmarks", m_dataFolder);
        // An existing folder is as good as a new one.
        CreateDirectoryA(folder, nullptr);
    }
    if (m_numTracks == 0) {
        Track& entry = m_tracks[0];
        entry.country = "cities";
        entry.name = "chicago";
        entry.route = "route_0";
        entry.weather = "dry";
        entry.lighting = "day";
        entry.numLaps = 3;
        entry.numCars = 1;
        entry.cars[0].name = "mac";
        entry.cars[0].livery = "00";
        entry.cars[0].aiDriver = kDefaultAiDriver;
        entry.cars[0].gridPos = 0;
        m_numTracks = 1;
    }
    HardwareSettingsLoader::it();
    HardwareSettingsLoader::setConfigName(m_hardwareSettingsFileName.c_str());
}

bool BenchmarkMode::loadConfig(const char* file) {
    vorn::VoStorageManager* storage = vorn::VoGlobalStorageManager::it();
    vorn::VoIAllocPool* pool = vorn::VoMemorySystem::getSingleton();
    if (!storage || !pool || !file) return false;
    vorn::VoBuffer buffer;
    vorn::VoStorageOpRef op =
        storage->allocRead(file, *pool, buffer, 0, 0, vorn::VoFilePriority::normal, 1, 16, ~0u);
    if (!op) return false;
    if (op->wait(vorn::VO_INFINITE) != vorn::VO_EOK) return false;
    if (op->m_result != vorn::VO_EOK) {
        if (buffer.data) pool->deallocate(buffer.data);
        return false;
    }
    const std::uint64_t length = buffer.size > 0 ? buffer.size - 1 : 0;
    if (buffer.data) buffer.data[length] = 0;
    const bool read = readConfig(reinterpret_cast<const char*>(buffer.data), length);
    if (buffer.data) pool->deallocate(buffer.data);
    return read;
}

bool BenchmarkMode::readConfig(const char* text, std::uint64_t length) {
    vorn::VoIAllocPool& pool = *vorn::VoMemorySystem::getSingleton();
    vorn::VoStreamMemoryRO stream(text, length);
    vorn::VoXmlTextReader reader(stream, pool, 2816);
    if (reader.documentBegin() != vorn::VO_EOK) return false;

    vorn::VoXmlNode root;
    vorn::VOerrno result;
    while ((result = reader.nodeBegin(root)) == vorn::VO_EOK && root.type != vorn::VoXmlNodeType::Element)
        if (reader.nodeEnd() != vorn::VO_EOK) return true;
    if (result != vorn::VO_EOK) return true;

    const char* skipReplays = nullptr;
    const char* cycleCamera = nullptr;
    const char* infiniteLoop = nullptr;
    const char* cyclePeriod = nullptr;
    char outputName[64] = "";
    char settingsName[64] = "";
    unsigned found = 0;
    vorn::VoXmlAttributeMap<6> rootMap{};
    rootMap.add(rootMap.kAttrStringPointer, "skipreplays", &skipReplays);
    rootMap.add(rootMap.kAttrStringCopy, "outputfilename", outputName, sizeof outputName);
    rootMap.add(rootMap.kAttrStringCopy, "hardwaresettings", settingsName, sizeof settingsName);
    rootMap.add(rootMap.kAttrStringPointer, "cycle_camera", &cycleCamera);
    rootMap.add(rootMap.kAttrStringPointer, "infinite_loop", &infiniteLoop);
    rootMap.add(rootMap.kAttrStringPointer, "cycle_period", &cyclePeriod);
    rootMap.map(reader, &found);
    readFlag(skipReplays, m_skipReplays);
    if (found & 2u) m_outputFileName = outputName;
    if (found & 4u) m_hardwareSettingsFileName = settingsName;
    readFlag(cycleCamera, m_cycleCamera);
    // Whole seconds; a period that is not a positive number would change
    // the view every frame, so the one held stays.
    int period = 0;
    char rest = 0;
    if (cyclePeriod && std::sscanf(cyclePeriod, "%d %c", &period, &rest) == 1 && period > 0) m_cyclePeriod = period;
    // Started from the front end, the rotation never loops.
    if (m_exitWhenDone) readFlag(infiniteLoop, m_loop);
    if (!root.isOpen) return true;

    vorn::VoXmlNode trackNode;
    while (reader.nodeBegin(trackNode) == vorn::VO_EOK) {
        if (trackNode.type == vorn::VoXmlNodeType::Element && m_numTracks < kMaxTracks) {
            char country[32] = "", name[32] = "", route[32] = "", lighting[32] = "", weather[32] = "";
            std::int32_t laps = 1;
            std::int32_t declaredCars = 0;
            vorn::VoXmlAttributeMap<7> trackMap{};
            trackMap.add(trackMap.kAttrStringCopy, "country", country, sizeof country);
            trackMap.add(trackMap.kAttrStringCopy, "name", name, sizeof name);
            trackMap.add(trackMap.kAttrStringCopy, "route", route, sizeof route);
            trackMap.add(trackMap.kAttrStringCopy, "lighting", lighting, sizeof lighting);
            trackMap.add(trackMap.kAttrStringCopy, "weather", weather, sizeof weather);
            trackMap.add(trackMap.kAttrInt32, "laps", &laps);
            trackMap.add(trackMap.kAttrInt32, "number_cars", &declaredCars);
            if (trackMap.map(reader, nullptr) != vorn::VO_EOK) {
                // A number that does not read: the track is left out.
                if (!skipContent(reader, trackNode)) break;
            } else {
                Track& entry = m_tracks[m_numTracks];
                entry.country = country;
                entry.name = name;
                entry.route = route;
                entry.lighting = lighting;
                entry.weather = weather;
                entry.numLaps = laps;
                // Only cars that have entries are counted: callers index the
                // entries up to this number.
                std::int32_t stored = 0;
                vorn::VoXmlNode carNode;
                while (trackNode.isOpen && reader.nodeBegin(carNode) == vorn::VO_EOK) {
                    if (carNode.type == vorn::VoXmlNodeType::Element && declaredCars <= kMaxCars &&
                        stored < declaredCars) {
                        char carName[32] = "", livery[32] = "", aiDriver[32] = "";
                        std::strcpy(aiDriver, kDefaultAiDriver);
                        std::int32_t grid = 0;
                        vorn::VoXmlAttributeMap<4> carMap{};
                        carMap.add(carMap.kAttrStringCopy, "name", carName, sizeof carName);
                        carMap.add(carMap.kAttrStringCopy, "livery", livery, sizeof livery);
                        carMap.add(carMap.kAttrStringCopy, "ai_driver", aiDriver, sizeof aiDriver);
                        carMap.add(carMap.kAttrInt32, "grid", &grid);
                        if (carMap.map(reader, nullptr) == vorn::VO_EOK) {
                            Car& car = entry.cars[stored++];
                            car.name = carName;
                            car.livery = livery;
                            car.aiDriver = aiDriver;
                            car.gridPos = grid;
                        }
                    }
                    if (!skipContent(reader, carNode) || reader.nodeEnd() != vorn::VO_EOK) break;
                }
                entry.numCars = stored;
                if (stored != 0) ++m_numTracks;
            }
        } else if (!skipContent(reader, trackNode)) {
            break;
        }
        if (reader.nodeEnd() != vorn::VO_EOK) break;
    }
    return true;
}

void BenchmarkMode::disable() {
    m_mode = kOff;
    m_profiling = false;
    m_totalRaces = 0;
    m_totalBatteryUsed = 0;
    m_totalRaceTime = 0.0f;
    m_benchmarkStartBattery = 0;
    m_totalFrames = 0;
    m_totalMinFramerate = 3.4028235e38f;
    m_totalMaxFramerate = 0.0f;
    m_timer.reset();
    m_timer.pause(true);
}

int BenchmarkMode::readBatteryPercent() const {
    return m_batteryManager ? m_batteryManager->getPercentBatteryLife(true) : 0;
}

void BenchmarkMode::startTrackProfile() {
    if (m_mode != kBenchmark || m_profiling) return;
    m_raceFrames = 0;
    m_raceTime = 0.0f;
    m_windowFrames = 0;
    m_windowTime = 0.0f;
    m_raceMinFramerate = 100000.0f;
    m_raceMaxFramerate = 0.0f;
    m_profiling = true;
    m_finished = false;
    m_raceOver = false;
    m_raceStartBattery = readBatteryPercent();
    if (m_timer.isPaused()) {
        m_benchmarkStartBattery = m_raceStartBattery;
        m_timer.pause(false);
    }
}

void BenchmarkMode::frameProfile(float dt) {
    if (m_mode != kBenchmark || !m_profiling || !(dt > 0.000001f) || m_raceOver) return;
    ++m_raceFrames;
    m_raceTime += dt;
    ++m_windowFrames;
    m_windowTime += dt;
    if (m_windowTime > 1.0f) {
        const float rate = static_cast<float>(m_windowFrames) / m_windowTime;
        if (rate < m_raceMinFramerate) m_raceMinFramerate = rate;
        if (rate < m_totalMinFramerate) m_totalMinFramerate = rate;
        if (rate > m_raceMaxFramerate) m_raceMaxFramerate = rate;
        if (rate > m_totalMaxFramerate) m_totalMaxFramerate = rate;
        m_windowFrames = 0;
        m_windowTime = 0.0f;
    }
}

void BenchmarkMode::endProcess() {
    vorn::vehiclePhysics::motionPlatform::dbox_deinitialise();
    ExitProcess(0);
}

void BenchmarkMode::endTrackProfile(bool aborted) {
    if (!m_profiling) {
        if (m_mode == kAttract && m_exitWhenDone) endProcess();
        return;
    }
    m_aborted = aborted;
    if (m_mode == kBenchmark && m_demo) {
        if (++m_nextTrack >= m_numTracks) m_numTracks = 0;
    } else if (m_mode == kBenchmark && m_nextTrack < m_numTracks) {
        m_raceEndBattery = readBatteryPercent();
        const int trackIndex = m_nextTrack;
        Track& entry = m_tracks[trackIndex];
        entry.avgFramerate = ratio(static_cast<float>(m_raceFrames), m_raceTime);
        entry.numSamples = m_raceFrames;
        entry.minFramerate = m_raceMinFramerate;
        entry.maxFramerate = m_raceMaxFramerate;
        entry.batteryPercentageUsed = clampPercent(m_raceStartBattery) - clampPercent(m_raceEndBattery);
        ++m_nextTrack;
        ++m_totalRaces;
        m_totalFrames += m_raceFrames;
        m_totalBatteryUsed += entry.batteryPercentageUsed;
        m_totalRaceTime += m_raceTime;
        m_avgBatteryUsedPerRace = static_cast<float>(m_totalBatteryUsed) / static_cast<float>(m_totalRaces);
        writeResults(trackIndex);
        if (m_nextTrack == m_numTracks) {
            m_finished = true;
            if (m_loop && !aborted)
                m_nextTrack = 0;
            else if (m_exitWhenDone)
                endProcess();
        }
    }
    m_raceOver = false;
    m_profiling = false;
}

void BenchmarkMode::writeResults(int trackIndex) {
    if (m_mode != kBenchmark) return;
    char documents[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents) != S_OK) return;
    char date[128] = "";
    ZNDX::ZNDXOS::getTimeAndDateString(date, sizeof date);
    char stamp[128];
    std::strcpy(stamp, date);
    for (char* c = stamp; *c; ++c) {
        if (*c == '/' || *c == ':' || *c == '\\') *c = '-';
        if (*c == ' ') *c = '_';
    }
    char path[MAX_PATH * 2];
    const int pathLength = std::snprintf(path, sizeof path, "%s\\My Games\\%s\\benchmarks\\%s_%s.xml", documents,
                                         m_gameName ? m_gameName : "", m_outputFileName.c_str(), stamp);
    if (pathLength < 0 || static_cast<std::size_t>(pathLength) >= MAX_PATH) return;

    vorn::VoIAllocPool& pool = *vorn::VoMemorySystem::getSingleton();
    auto* memory = static_cast<std::uint8_t*>(pool.allocate(kResultsBufferSize, 16));
    if (!memory) return;
    vorn::VOerrno result;
    {
        vorn::VoStreamMemory stream(memory, kResultsBufferSize);
        vorn::VoXmlWriter writer(stream, pool, kXmlBufferSize);
        writer.documentBegin();
        writer.addComment("%s", kRule);
        writer.addComment("%s", kTitle);
        writer.addComment("%s", kRule);

        char user[128] = "", machine[256] = "";
        ZNDX::ZNDXOS::getUserNameString(user, sizeof user);
        ZNDX::ZNDXOS::getUserMachineString(machine, sizeof machine);
        writer.elementBegin("benchmark");
        writer.elementAttribute("directx11_feature_level", featureLevelText(vorn::hardwareSettings::Options::probeDeviceFeatureLevel()));
        writer.elementAttribute("instruction_set", "SSE2");
        writer.elementAttribute("author", static_cast<const char*>(user));
        writer.elementAttribute("date", static_cast<const char*>(date));
        writer.elementAttribute("machine", static_cast<const char*>(machine));

        const double elapsed = m_timer.getElapsedMilliseconds() / 1000.0;
        writer.elementBegin("totals");
        writer.elementAttribute("races", m_totalRaces);
        writeDuration(writer, "total_time", elapsed);
        writeDuration(writer, "total_race_time", m_totalRaceTime);
        writeDuration(writer, "race_time", m_raceTime);
        writer.elementEnd();

        writer.elementBegin("fps_race");
        writeRates(writer, getMinFramerate(), getMaxFramerate(), getAvgFramerate());
        writer.elementEnd();
        writer.elementBegin("fps_total");
        writeRates(writer, m_totalMinFramerate, m_totalMaxFramerate,
                   ratio(static_cast<float>(m_totalFrames), m_totalRaceTime));
        writer.elementEnd();

        if (m_batteryManager && m_batteryManager->isBatteryPresent() &&
            m_batteryManager->getPowerSourceStatus(false) == BatteryManager::kBattery) {
            const int start = clampPercent(m_benchmarkStartBattery);
            const int end = clampPercent(m_raceEndBattery);
            const int used = start - end;
            writer.elementBegin("battery_total");
            writer.elementAttribute("start_percentage", start);
            writer.elementAttribute("end_percentage", end);
            writer.elementAttribute("percentage_used", used);
            writer.elementAttribute("av_percentage_used_per_race",
                                    ratio(static_cast<float>(used), static_cast<float>(m_totalRaces)));
            if (used < 1)
                writer.elementAttribute("average_time_per_percentage_used", "N/A");
            else
                writeDuration(writer, "average_time_per_percentage_used", elapsed / used);
            writeDuration(writer, "system_estimated_remaining", m_batteryManager->getSecBatteryLifeTimeRemaining());
            writer.elementEnd();
            writer.elementBegin("battery_race");
            writer.elementAttribute("start_percentage", clampPercent(m_raceStartBattery));
            writer.elementAttribute("end_percentage", end);
            writer.elementAttribute("percentage_used", clampPercent(m_raceStartBattery) - end);
            writer.elementEnd();
        }

        const Track& entry = m_tracks[trackIndex];
        writer.elementBegin("track");
        writer.elementAttribute("index", trackIndex + 1);
        writer.elementAttribute("numInRotation", m_numTracks);
        writer.elementAttribute("totalProfiled", m_nextTrack);
        writer.elementBegin("results");
        writer.elementAttribute("samples", entry.numSamples);
        writeRates(writer, entry.minFramerate, entry.maxFramerate, entry.avgFramerate);
        writer.elementAttribute("battery_percentage_used", entry.batteryPercentageUsed);
        writer.elementEnd();
        writer.elementBegin("settings");
        writer.elementAttribute("name", entry.name.c_str());
        writer.elementAttribute("route", entry.route.c_str());
        for (int i = 0; i < entry.numCars && i < kMaxCars; ++i) {
            writer.elementBegin("car");
            writer.elementAttribute("name", entry.cars[i].name.c_str());
            writer.elementAttribute("livery", entry.cars[i].livery.c_str());
            writer.elementEnd();
        }
        writer.elementEnd();
        writer.elementEnd();

        vorn::hardwareSettings::Config& config = vorn::VoSingleton<vorn::hardwareSettings::Config>::it();
        if (config.getRoot()) config.writeRootNode(writer);
        result = writer.documentEnd(true);
    }
    if (result == vorn::VO_EOK) {
        // Written whole or not at all.
        const std::size_t length = strnlen(reinterpret_cast<const char*>(memory), kResultsBufferSize);
        if (TovrashFile* file = tovrash_fopen(path, "wb")) {
            tovrash_fwrite(memory, 1, length, file);
            tovrash_fclose(file);
        }
    }
    pool.deallocate(memory);
}

const BenchmarkMode::Track* BenchmarkMode::track(int index) const {
    return index >= 0 && index < m_numTracks ? &m_tracks[index] : nullptr;
}

const BenchmarkMode::Car& BenchmarkMode::car(int trackIndex, int carIndex) const {
    if (trackIndex < 0 || trackIndex >= kMaxTracks || carIndex < 0 || carIndex >= kMaxCars)
        return m_tracks[0].cars[0];
    return m_tracks[trackIndex].cars[carIndex];
}

const char* BenchmarkMode::getCountryName(int i) const { return track(i) ? track(i)->country.c_str() : nullptr; }
const char* BenchmarkMode::getTrackName(int i) const { return track(i) ? track(i)->name.c_str() : nullptr; }
const char* BenchmarkMode::getRouteName(int i) const { return track(i) ? track(i)->route.c_str() : nullptr; }
const char* BenchmarkMode::getLightingName(int i) const { return track(i) ? track(i)->lighting.c_str() : nullptr; }
const char* BenchmarkMode::getWeatherName(int i) const { return track(i) ? track(i)->weather.c_str() : nullptr; }
int BenchmarkMode::getNumLaps(int i) const { return track(i) ? track(i)->numLaps : 1; }
int BenchmarkMode::getNumCars(int i) const { return track(i) ? track(i)->numCars : 0; }
const char* BenchmarkMode::getCarName(int i, int c) const { return car(i, c).name.c_str(); }
const char* BenchmarkMode::getLiveryName(int i, int c) const { return car(i, c).livery.c_str(); }
const char* BenchmarkMode::getAiDriver(int i, int c) const { return car(i, c).aiDriver.c_str(); }
int BenchmarkMode::getGridPos(int i, int c) const { return car(i, c).gridPos; }
std::uint32_t BenchmarkMode::getNumSamples(int i) const { return track(i) ? track(i)->numSamples : 0; }
float BenchmarkMode::getMinFramerate(int i) const { return track(i) ? track(i)->minFramerate : 0.0f; }
float BenchmarkMode::getMaxFramerate(int i) const { return track(i) ? track(i)->maxFramerate : 0.0f; }
float BenchmarkMode::getAvgFramerate(int i) const { return track(i) ? track(i)->avgFramerate : 0.0f; }

std::uint32_t BenchmarkMode::getNumSamples() const {
    std::uint32_t total = 0;
    for (int i = 0; i < m_nextTrack && i < m_numTracks; ++i) total += m_tracks[i].numSamples;
    return total;
}

float BenchmarkMode::getMinFramerate() const {
    float minimum = 0.0f;
    for (int i = 0; i < m_nextTrack && i < m_numTracks; ++i)
        if (i == 0 || m_tracks[i].minFramerate < minimum) minimum = m_tracks[i].minFramerate;
    return minimum;
}

float BenchmarkMode::getMaxFramerate() const {
    float maximum = 0.0f;
    for (int i = 0; i < m_nextTrack && i < m_numTracks; ++i)
        if (m_tracks[i].maxFramerate > maximum) maximum = m_tracks[i].maxFramerate;
    return maximum;
}

float BenchmarkMode::getAvgFramerate() const {
    float sum = 0.0f;
    int count = 0;
    for (int i = 0; i < m_nextTrack && i < m_numTracks; ++i, ++count) sum += m_tracks[i].avgFramerate;
    return count ? sum / static_cast<float>(count) : 0.0f;
}

}  // namespace voRacing
