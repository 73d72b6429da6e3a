#pragma once
// Reads the tracks' audio markup. No markup package is handed to it in
// this build: nothing is loaded.

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game {

class AudioMarkupLoader {
public:
    AudioMarkupLoader(vorn::VoGameResource& resource, vorn::VoIAllocPool& pool) : m_resource(resource), m_pool(pool) {}
    AudioMarkupLoader(const AudioMarkupLoader&) = delete;
    AudioMarkupLoader& operator=(const AudioMarkupLoader&) = delete;

    bool isLoaded() const { return false; }

private:
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace game
