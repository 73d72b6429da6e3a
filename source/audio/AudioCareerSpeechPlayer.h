#pragma once
// The race engineer's career speech. No speech bank is loaded in this
// build: nothing is said, and the saved component holds no data.

#include "savegame/Component.h"

namespace vorn {
class VoGameResource;
}

namespace game {

class AudioCareerSpeechPlayer : public voRacing::savegame::Component {
public:
    static constexpr const char* kComponentName = "CareerSpeechPlayer";

    explicit AudioCareerSpeechPlayer(vorn::VoIAllocPool& pool) : voRacing::savegame::Component(kComponentName, pool) {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    void initialise(vorn::VoGameResource& resource) { m_resource = &resource; }
    bool isInitialised() const { return m_resource != nullptr; }

private:
    vorn::VoGameResource* m_resource = nullptr;
};

}  // namespace game
