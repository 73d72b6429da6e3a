#pragma once
// The race commentary. No speech bank is loaded in this build: its step
// only counts the time it was given.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game {

class AudioSpeechCommentaryPlayer {
public:
    explicit AudioSpeechCommentaryPlayer(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    AudioSpeechCommentaryPlayer(const AudioSpeechCommentaryPlayer&) = delete;
    AudioSpeechCommentaryPlayer& operator=(const AudioSpeechCommentaryPlayer&) = delete;

    void initialise(vorn::VoGameResource& resource) { m_resource = &resource; }
    bool isInitialised() const { return m_resource != nullptr; }
    void update(float step) { m_elapsed += step; }
    float getElapsed() const { return m_elapsed; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    vorn::VoGameResource* m_resource = nullptr;
    float m_elapsed = 0.0f;
};

}  // namespace game
