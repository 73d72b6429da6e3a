#include "BenchmarkMode.h"

namespace voRacing {

BenchmarkMode BenchmarkMode::g_singleton;

BenchmarkMode::BenchmarkMode() {
    m_timer.reset();
    m_timer.pause(true);
}

// waits for VoCommandlineArgs
void BenchmarkMode::init(const vorn::VoCommandlineArgs&, bool exitWhenDone, bool loop, const char* dataFolder,
                         const char* gameName) {
    init(0, nullptr, exitWhenDone, loop, dataFolder, gameName);
}

void BenchmarkMode::init(int, const char* const*, bool exitWhenDone, bool loop, const char* dataFolder,
                         const char* gameName) {
    m_exitWhenDone = exitWhenDone;
    m_loop = loop;
    m_dataFolder = dataFolder;
    m_gameName = gameName;
}

bool BenchmarkMode::loadConfig(const char*) { return false; }
void BenchmarkMode::disable() { m_mode = kOff; }
void BenchmarkMode::startTrackProfile() {}
void BenchmarkMode::frameProfile(float) {}
void BenchmarkMode::endTrackProfile(bool aborted) { m_aborted = aborted; }

const char* BenchmarkMode::getCountryName(int) const { return nullptr; }
const char* BenchmarkMode::getTrackName(int) const { return nullptr; }
const char* BenchmarkMode::getRouteName(int) const { return nullptr; }
const char* BenchmarkMode::getLightingName(int) const { return nullptr; }
const char* BenchmarkMode::getWeatherName(int) const { return nullptr; }
int BenchmarkMode::getNumLaps(int) const { return 1; }
int BenchmarkMode::getNumCars(int) const { return 0; }
const char* BenchmarkMode::getCarName(int, int) const { return m_tracks[0].cars[0].name.c_str(); }
const char* BenchmarkMode::getLiveryName(int, int) const { return m_tracks[0].cars[0].livery.c_str(); }
const char* BenchmarkMode::getAiDriver(int, int) const { return m_tracks[0].cars[0].aiDriver.c_str(); }
int BenchmarkMode::getGridPos(int, int) const { return m_tracks[0].cars[0].gridPos; }
std::uint32_t BenchmarkMode::getNumSamples(int) const { return 0; }
float BenchmarkMode::getMinFramerate(int) const { return 0.0f; }
float BenchmarkMode::getMaxFramerate(int) const { return 0.0f; }
float BenchmarkMode::getAvgFramerate(int) const { return 0.0f; }
std::uint32_t BenchmarkMode::getNumSamples() const { return 0; }
float BenchmarkMode::getMinFramerate() const { return 0.0f; }
float BenchmarkMode::getMaxFramerate() const { return 0.0f; }
float BenchmarkMode::getAvgFramerate() const { return 0.0f; }

void BenchmarkMode::setDocumentsFolderOverride(const char*) {}

}  // namespace voRacing
