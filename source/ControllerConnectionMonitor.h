#pragma once
// Tells the player when a controller in use is disconnected. Device
// connection events do not reach it in this build: nothing is shown.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}
namespace voRacing {
class Input2;
}

namespace game {

class LanguageDataManager;
class PlayerManager;

class ControllerConnectionMonitor : public vorn::VoUpdateable {
public:
    ControllerConnectionMonitor(vorn::VoIAllocPool& pool, voRacing::Input2& input,
                                const LanguageDataManager& languages, const PlayerManager& players)
        : m_pool(pool), m_input(input), m_languages(languages), m_players(players) {}
    ControllerConnectionMonitor(const ControllerConnectionMonitor&) = delete;
    ControllerConnectionMonitor& operator=(const ControllerConnectionMonitor&) = delete;

    void update(const double&) override {}
    bool isShowingDisconnection() const { return false; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] voRacing::Input2& m_input;
    [[maybe_unused]] const LanguageDataManager& m_languages;
    [[maybe_unused]] const PlayerManager& m_players;
};

}  // namespace game
