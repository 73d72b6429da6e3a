#pragma once
// The in-race display. No race reaches it yet: setting it up and taking it
// down have nothing to do and its update draws nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoGameResource;
}  // namespace vorn

namespace game {

class Osd : public vorn::VoUpdateable {
public:
    Osd(const char* name, vorn::VoIAllocPool& pool, vorn::VoGameResource& gameResource)
        : m_name(name), m_pool(pool), m_gameResource(gameResource) {}
    Osd(const Osd&) = delete;
    Osd& operator=(const Osd&) = delete;

    void initialise() {}
    void preCleanup() {}
    void cleanup() {}
    void restartTargetMarkers() {}
    void update(const double&) override {}

    const char* getName() const { return m_name; }
    // The lights went green; no race display exists yet to tell.
    void raceStarted() {}

private:
    const char* m_name;
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
};

}  // namespace game
