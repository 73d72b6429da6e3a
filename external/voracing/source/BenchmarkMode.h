#pragma once
// Benchmark and attract runs: a configured rotation of races without a
// player, the frame rate of each race measured and written to a results
// file per race, and the process ended when the rotation is done.

#include <cstdint>

#include "core/kernel/VoString.h"
#include "core/parallel/VoTimer.h"

namespace vorn {
class VoCommandlineArgs;
class VoIAllocPool;
}  // namespace vorn

namespace voRacing {

class BatteryManager;

class BenchmarkMode {
public:
    enum Mode { kOff = 0, kBenchmark = 1, kAttract = 2 };
    static constexpr int kMaxTracks = 10;
    static constexpr int kMaxCars = 12;

    struct Car {
        vorn::VoStringStatic<32> name;
        vorn::VoStringStatic<32> livery;
        vorn::VoStringStatic<32> aiDriver;
        std::int32_t gridPos = 0;
    };
    struct Track {
        vorn::VoStringStatic<32> country;
        vorn::VoStringStatic<32> name;
        vorn::VoStringStatic<32> route;
        vorn::VoStringStatic<32> lighting;
        vorn::VoStringStatic<32> weather;
        Car cars[kMaxCars];
        std::int32_t numCars = 0;
        float minFramerate = 0.0f;
        float maxFramerate = 0.0f;
        float avgFramerate = 0.0f;
        std::uint32_t numSamples = 0;
        std::int32_t numLaps = 1;
        std::int32_t batteryPercentageUsed = 0;
    };

    static BenchmarkMode g_singleton;

    BenchmarkMode();
    virtual ~BenchmarkMode() = default;
    BenchmarkMode(const BenchmarkMode&) = delete;
    BenchmarkMode& operator=(const BenchmarkMode&) = delete;

    void init(const vorn::VoCommandlineArgs& args, bool exitWhenDone, bool loop, const char* dataFolder,
              const char* gameName);
    // The same over a plain argument vector (entry 0 the program).
    void init(int argc, const char* const* argv, bool exitWhenDone, bool loop, const char* dataFolder,
              const char* gameName);
    bool loadConfig(const char* file);
    void disable();

    void startTrackProfile();
    void frameProfile(float dt);
    void endTrackProfile(bool aborted);

    int getMode() const { return m_mode; }
    bool isEnabled() const { return m_mode != kOff; }
    bool isBenchmark() const { return m_mode == kBenchmark; }
    bool isAttract() const { return m_mode == kAttract; }
    bool isDemo() const { return m_demo; }
    bool getExitWhenDone() const { return m_exitWhenDone; }
    bool getSkipReplays() const { return m_skipReplays; }
    bool getCycleCamera() const { return m_cycleCamera; }
    // Seconds between the views a cycling camera shows.
    static constexpr std::int32_t kDefaultCyclePeriod = 20;
    std::int32_t getCyclePeriod() const { return m_cyclePeriod; }
    bool getLoop() const { return m_loop; }
    bool isFinished() const { return m_finished; }
    bool isProfiling() const { return m_profiling; }
    bool wasAborted() const { return m_aborted; }
    // Set by the race manager when a race ends; frames are not counted then.
    bool isRaceOver() const { return m_raceOver; }
    void setRaceOver(bool raceOver) { m_raceOver = raceOver; }
    void setBatteryManager(BatteryManager* manager) { m_batteryManager = manager; }
    BatteryManager* getBatteryManager() const { return m_batteryManager; }
    const char* getOutputFileName() const { return m_outputFileName.c_str(); }
    const char* getHardwareSettingsFileName() const { return m_hardwareSettingsFileName.c_str(); }

    int getNumTracks() const { return m_numTracks; }
    int getNextTrack() const { return m_nextTrack; }
    const char* getCountryName(int track) const;
    const char* getTrackName(int track) const;
    const char* getRouteName(int track) const;
    const char* getLightingName(int track) const;
    const char* getWeatherName(int track) const;
    int getNumLaps(int track) const;
    int getNumCars(int track) const;
    const char* getCarName(int track, int car) const;
    const char* getLiveryName(int track, int car) const;
    const char* getAiDriver(int track, int car) const;
    int getGridPos(int track, int car) const;
    std::uint32_t getNumSamples(int track) const;
    float getMinFramerate(int track) const;
    float getMaxFramerate(int track) const;
    float getAvgFramerate(int track) const;

    // Over the tracks measured in the current rotation.
    std::uint32_t getNumSamples() const;
    float getMinFramerate() const;
    float getMaxFramerate() const;
    float getAvgFramerate() const;

    // Per race and totals, as measured.
    float getRaceMinFramerate() const { return m_raceMinFramerate; }
    float getRaceMaxFramerate() const { return m_raceMaxFramerate; }
    float getTotalMinFramerate() const { return m_totalMinFramerate; }
    float getTotalMaxFramerate() const { return m_totalMaxFramerate; }
    std::uint32_t getTotalRaces() const { return m_totalRaces; }

private:
    void clearTracks();
    bool readConfig(const char* text, std::uint64_t length);
    const Track* track(int index) const;
    const Car& car(int track, int car) const;
    int readBatteryPercent() const;
    void writeResults(int trackIndex);
    [[noreturn]] static void endProcess();

    vorn::VoStringStatic<64> m_outputFileName;
    vorn::VoStringStatic<64> m_hardwareSettingsFileName;
    BatteryManager* m_batteryManager = nullptr;
    std::int32_t m_mode = kOff;
    bool m_exitWhenDone = true;
    bool m_aborted = false;
    bool m_raceOver = false;
    const char* m_dataFolder = nullptr;
    const char* m_gameName = nullptr;
    bool m_profiling = false;
    bool m_skipReplays = true;
    bool m_demo = false;
    bool m_cycleCamera = false;
    std::int32_t m_cyclePeriod = kDefaultCyclePeriod;
    bool m_loop = false;
    bool m_finished = false;
    Track m_tracks[kMaxTracks];
    std::int32_t m_numTracks = 0;
    std::int32_t m_nextTrack = 0;

    std::uint32_t m_raceFrames = 0;
    float m_raceTime = 0.0f;
    std::uint32_t m_windowFrames = 0;
    float m_windowTime = 0.0f;
    float m_raceMinFramerate = 100000.0f;
    float m_raceMaxFramerate = 0.0f;
    std::int32_t m_raceStartBattery = 0;
    std::int32_t m_raceEndBattery = 0;
    float m_avgBatteryUsedPerRace = 0.0f;

    vorn::VoTimer m_timer;

    std::uint32_t m_totalRaces = 0;
    std::int32_t m_totalBatteryUsed = 0;
    float m_totalRaceTime = 0.0f;
    std::int32_t m_benchmarkStartBattery = 0;
    std::uint32_t m_totalFrames = 0;
    float m_totalMinFramerate = 3.4028235e38f;
    float m_totalMaxFramerate = 0.0f;
};

}  // namespace voRacing
