#pragma once
// Turns the game's broadcast messages into audio events. No sound bank is
// loaded in this build: its update plays nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}
namespace voRacing {
class AudioManager;
}

namespace game {

class AudioMessageHandler : public vorn::VoUpdateable {
public:
    AudioMessageHandler(vorn::VoIAllocPool& pool, voRacing::AudioManager& audio) : m_pool(pool), m_audio(audio) {}
    AudioMessageHandler(const AudioMessageHandler&) = delete;
    AudioMessageHandler& operator=(const AudioMessageHandler&) = delete;

    void update(const double&) override {}
    void restartRace() {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] voRacing::AudioManager& m_audio;
};

}  // namespace game
