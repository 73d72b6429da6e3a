#pragma once
// The game's side of the racing audio: answers its questions from the game
// resource, and knows the race manager glue.

#include "audio/IAudioGameInterface.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn
namespace voRacing {
class RaceManagerProgressGlue;
}

namespace game {

class RDAudioGameInterface : public voRacing::IAudioGameInterface {
public:
    RDAudioGameInterface(vorn::VoIAllocPool& pool, vorn::VoGameResource& resource)
        : m_pool(pool), m_resource(resource) {}
    RDAudioGameInterface(const RDAudioGameInterface&) = delete;
    RDAudioGameInterface& operator=(const RDAudioGameInterface&) = delete;

    void setRaceManagerGlue(voRacing::RaceManagerProgressGlue* glue) { m_glue = glue; }
    voRacing::RaceManagerProgressGlue* getRaceManagerGlue() const { return m_glue; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    voRacing::RaceManagerProgressGlue* m_glue = nullptr;
};

}  // namespace game
