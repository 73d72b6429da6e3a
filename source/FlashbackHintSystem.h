#pragma once
// Hints to use a flashback after an impact and a drop in speed. No race
// runs in this build: no hint is given.

#include "update/VoUpdateable.h"

namespace voRacing {
class AudioSpeechManager;
class VehicleRaceProgressData;
}  // namespace voRacing

namespace game {

class Osd;
class PlayerManager;

class FlashbackHintSystem : public vorn::VoUpdateable {
public:
    FlashbackHintSystem(PlayerManager& players, const voRacing::VehicleRaceProgressData& progress, Osd* osd,
                        voRacing::AudioSpeechManager& speech)
        : m_players(players), m_progress(progress), m_osd(osd), m_speech(speech) {}
    FlashbackHintSystem(const FlashbackHintSystem&) = delete;
    FlashbackHintSystem& operator=(const FlashbackHintSystem&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] PlayerManager& m_players;
    [[maybe_unused]] const voRacing::VehicleRaceProgressData& m_progress;
    [[maybe_unused]] Osd* m_osd;
    [[maybe_unused]] voRacing::AudioSpeechManager& m_speech;
};

}  // namespace game
