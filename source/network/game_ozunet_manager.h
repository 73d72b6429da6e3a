#pragma once
// The online-service manager: its clients (HTTP coordinator, authenticator,
// statistics, news, presence) are made by initialise. No online service is
// reached yet: it makes no client, holds no network ghost cars and no race
// coordinator, and supplies no downloaded text. The language handler over
// its downloaded texts is part of it, so that the two end together.

#include "network/ozunet/VoOzunetLanguageStringHandler.h"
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
        : m_params(params), m_languageComponent(*params.m_serverPool), m_languageHandler(m_languageSupplier) {}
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
    // The downloaded texts as a handler of the language look-up.
    const vorn::VoLanguageStringHandler& getLanguageStringHandler() const { return m_languageHandler; }
    const ConstructionParameters& getConstructionParameters() const { return m_params; }

private:
    ConstructionParameters m_params;
    vorn::VoOzunetLanguageStringSupplier m_languageSupplier;
    LanguageSupplierComponent m_languageComponent;
    vorn::VoOzunetLanguageStringHandler m_languageHandler;
    bool m_initialised = false;
};

}  // namespace game
