#pragma once
// The track announcer's choices. No speech bank is loaded in this build.

namespace vorn {
class VoGameResource;
}

namespace game {

class AudioTannoyHelper {
public:
    AudioTannoyHelper() = default;
    AudioTannoyHelper(const AudioTannoyHelper&) = delete;
    AudioTannoyHelper& operator=(const AudioTannoyHelper&) = delete;

    void initialise(vorn::VoGameResource& resource) { m_resource = &resource; }
    void onRestartRace() {}

private:
    vorn::VoGameResource* m_resource = nullptr;
};

}  // namespace game
