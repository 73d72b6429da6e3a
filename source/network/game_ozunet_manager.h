#pragma once
// The online-service manager: its clients (HTTP coordinator, authenticator,
// statistics, news, presence) are made by initialise. No online service is
// reached yet: it makes no client, holds no network ghost cars and no race
// coordinator, and supplies no downloaded text.

#include "network/ozunet/VoOzunetLanguageStringSupplier.h"
#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class NetResource;
class VoGameResource;
class VoPresenceManager;
class VoRandom;
class VoWorkerSet;
}  // namespace vorn

namespace game {

class NetGhostCarManager;
class UploadedStatisticsRaceCoordinator;

class OzunetManager : public vorn::VoUpdateable {
public:
    struct ConstructionParameters {
        vorn::VoIAllocPool* m_serverPool;
        vorn::VoIAllocPool* m_statisticsPool;
        vorn::VoRandom* m_random;
        // May be null.
        vorn::VoPresenceManager* m_presenceManager;
        vorn::NetResource* m_networkResource;
    };

    // The downloaded texts' part of the player's save; holds no data yet.
    class LanguageSupplierComponent : public voRacing::savegame::Component {
    public:
        explicit LanguageSupplierComponent(vorn::VoIAllocPool& pool) : Component("OzunetLanguageStrings", pool) {}
        vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
        vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
        vorn::VOerrno reset() override { return vorn::VO_EOK; }
    };

    explicit OzunetManager(const ConstructionParameters& params)
        : m_params(params), m_languageComponent(*params.m_serverPool) {}
    OzunetManager(const OzunetManager&) = delete;
    OzunetManager& operator=(const OzunetManager&) = delete;

    void update(const double&) override {}
    void initialise(vorn::VoWorkerSet* streamer, vorn::VoWorkerSet* processor, vorn::VoGameResource& gameResource) {
        static_cast<void>(streamer);
        static_cast<void>(processor);
        static_cast<void>(gameResource);
        m_initialised = true;
    }
    bool isInitialised() const { return m_initialised; }

    NetGhostCarManager* getGhostCarManager() const { return nullptr; }
    UploadedStatisticsRaceCoordinator* getRaceCoordinator() const { return nullptr; }
    const vorn::VoOzunetLanguageStringSupplier& getLanguageSupplier() const { return m_languageSupplier; }
    voRacing::savegame::Component& getLanguageSupplierComponent() { return m_languageComponent; }
    const ConstructionParameters& getConstructionParameters() const { return m_params; }

private:
    ConstructionParameters m_params;
    vorn::VoOzunetLanguageStringSupplier m_languageSupplier;
    LanguageSupplierComponent m_languageComponent;
    bool m_initialised = false;
};

}  // namespace game
