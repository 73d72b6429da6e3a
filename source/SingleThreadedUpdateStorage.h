#pragma once
#include "update/VoUpdateable.h"

namespace vorn {
class VoWorkerMap;
class VoAchievementsSteam;
}  // namespace vorn

namespace voRacing {
class IChecksumManager;
}

namespace game {
class VideoPlaybackEventHandler;
}

namespace TZK4 {

class Renderer;

namespace SingleThreadedUpdate {

// Stage "Storage": storage work that must run between frames. The four
// references are set by the application once their owners exist (any may
// stay null); a step does nothing yet.
class Storage : public vorn::VoUpdateable {
public:
    explicit Storage(vorn::VoWorkerMap& workerMap) : m_workerMap(workerMap) {}
    void update(const double&) override {}

    game::VideoPlaybackEventHandler* m_videoPlaybackHandler = nullptr;
    vorn::VoAchievementsSteam* m_achievements = nullptr;
    voRacing::IChecksumManager* m_checksumManager = nullptr;
    Renderer* m_renderer = nullptr;

private:
    [[maybe_unused]] vorn::VoWorkerMap& m_workerMap;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
