#pragma once
// The race's cutscenes: keyframe timelines played on triggers and at the
// end of a race. No cutscene is loaded yet: every look-up finds none and
// initialise makes no event or condition manager.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace TZK4 {
class UpdateTask;
}

namespace game {

class Cutscene;

class CutsceneManager : public vorn::VoUpdateable {
public:
    CutsceneManager(vorn::VoIAllocPool& pool, TZK4::UpdateTask* updateTask, vorn::VoGameResource& gameResource)
        : m_pool(pool), m_updateTask(updateTask), m_gameResource(gameResource) {}
    CutsceneManager(const CutsceneManager&) = delete;
    CutsceneManager& operator=(const CutsceneManager&) = delete;

    void update(const double&) override {}
    void initialise() { m_initialised = true; }
    void deinitialise() { m_initialised = false; }
    bool isInitialised() const { return m_initialised; }
    void reset() {}
    void processPostRace() {}
    void registerTriggerSubscriptionCallback() {}
    Cutscene* getCutscene(const char*) const { return nullptr; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] TZK4::UpdateTask* m_updateTask;
    [[maybe_unused]] vorn::VoGameResource& m_gameResource;
    bool m_initialised = false;
};

}  // namespace game
