#pragma once
// The track's loudspeakers (up to 300 transforms). No track is loaded in
// this build: the list stays empty.

namespace vorn {
class VoGameResource;
}

namespace game {

class AudioSpeakerManager {
public:
    static constexpr int kMaxSpeakers = 300;

    AudioSpeakerManager() = default;
    AudioSpeakerManager(const AudioSpeakerManager&) = delete;
    AudioSpeakerManager& operator=(const AudioSpeakerManager&) = delete;

    void initialise(vorn::VoGameResource& resource) { m_resource = &resource; }
    bool isInitialised() const { return m_resource != nullptr; }
    void onRaceLoad() {}
    void onRaceUnload() {}
    int getSpeakerCount() const { return 0; }

private:
    vorn::VoGameResource* m_resource = nullptr;
};

}  // namespace game
