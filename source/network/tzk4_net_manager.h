#pragma once
// The game's network root: sessions, race events, chat, the network
// resource in which the session manager interface is bound, and the network
// parts of the player's save. No network service is made yet: no game is
// ever a network game and there is no presence manager.

#include "network/NetResource.h"
#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoNetPeer;
class VoPresenceManager;
class VoRandom;
}  // namespace vorn

namespace voRacing {
class CameraController;
}

namespace TZK4 {

class NetManager : public vorn::VoUpdateable {
public:
    struct ConstructionParams {
        vorn::VoIAllocPool* m_networkPool;
        vorn::VoIAllocPool* m_serverPool;
        voRacing::CameraController* m_camera;
        vorn::VoGameResource* m_gameResource;
        // The game window's handle; none headless.
        void* m_window;
        vorn::VoRandom* m_random;
    };

    // A save component of the network manager that holds no data yet.
    class SaveComponent : public voRacing::savegame::Component {
    public:
        SaveComponent(const char* name, vorn::VoIAllocPool& pool) : Component(name, pool) {}
        vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
        vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
        vorn::VOerrno reset() override { return vorn::VO_EOK; }
    };

    explicit NetManager(const ConstructionParams& params)
        : m_params(params),
          m_settingsComponent("NetSettings", *params.m_networkPool),
          m_mutingComponent("NetMuting", *params.m_networkPool),
          m_profileComponent("NetProfile", *params.m_networkPool) {}
    NetManager(const NetManager&) = delete;
    NetManager& operator=(const NetManager&) = delete;

    void update(const double&) override {}
    void initialise() { m_initialised = true; }
    bool isInitialised() const { return m_initialised; }

    bool isInNetworkGame() const { return false; }
    bool isLocalPlayerANetworkSpectator() const { return false; }
    vorn::VoNetPeer* getNetPeer(int) const { return nullptr; }
    vorn::VoPresenceManager* getPresenceManager() const { return nullptr; }
    vorn::NetResource& getNetworkResource() { return m_networkResource; }
    const ConstructionParams& getConstructionParams() const { return m_params; }

    voRacing::savegame::Component& getSettingsComponent() { return m_settingsComponent; }
    voRacing::savegame::Component& getMutingComponent() { return m_mutingComponent; }
    voRacing::savegame::Component& getProfileComponent() { return m_profileComponent; }
    const vorn::NetResource& getNetworkResource() const { return m_networkResource; }

private:
    ConstructionParams m_params;
    vorn::NetResource m_networkResource;
    SaveComponent m_settingsComponent;
    SaveComponent m_mutingComponent;
    SaveComponent m_profileComponent;
    bool m_initialised = false;
};

}  // namespace TZK4
