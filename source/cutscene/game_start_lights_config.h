#pragma once
// The start lights' sequences: the plain one (timings drawn from the task's
// random generator) and the complex one. None is loaded yet.

namespace vorn {
class VoRandom;
}

namespace game {

class StartLightsConfig {
public:
    explicit StartLightsConfig(vorn::VoRandom& random) : m_random(random) {}
    StartLightsConfig(const StartLightsConfig&) = delete;
    StartLightsConfig& operator=(const StartLightsConfig&) = delete;

    void unload() {}
    bool isLoaded() const { return false; }

private:
    [[maybe_unused]] vorn::VoRandom& m_random;
};

class ComplexStartLightsConfig {
public:
    ComplexStartLightsConfig() = default;
    ComplexStartLightsConfig(const ComplexStartLightsConfig&) = delete;
    ComplexStartLightsConfig& operator=(const ComplexStartLightsConfig&) = delete;

    void unload() {}
    bool isLoaded() const { return false; }
};

}  // namespace game
