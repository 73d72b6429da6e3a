#pragma once
// Animates the front end to the music's beat. No music plays in this
// build: there is no beat.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn
namespace voRacing {
class AudioManager;
}

namespace game {

class AudioBeatAnimator : public vorn::VoUpdateable {
public:
    AudioBeatAnimator(vorn::VoGameResource& resource, voRacing::AudioManager& audio, vorn::VoIAllocPool& pool)
        : m_resource(resource), m_audio(audio), m_pool(pool) {}
    AudioBeatAnimator(const AudioBeatAnimator&) = delete;
    AudioBeatAnimator& operator=(const AudioBeatAnimator&) = delete;

    void update(const double&) override {}
    void initialise() { m_initialised = true; }
    bool isInitialised() const { return m_initialised; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] voRacing::AudioManager& m_audio;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    bool m_initialised = false;
};

}  // namespace game
