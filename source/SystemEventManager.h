#pragma once
// The game's system events for the front end: the signed-in profile
// changed, an invitation was accepted, storage or the installed content
// changed. Nothing raises them yet: every flag answers false.

#include "update/VoUpdateable.h"

namespace vorn {
class NetResource;
class VoIAllocPool;
class VoPresenceManager;
}  // namespace vorn

namespace game {

class SystemEventManager : public vorn::VoUpdateable {
public:
    explicit SystemEventManager(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    SystemEventManager(const SystemEventManager&) = delete;
    SystemEventManager& operator=(const SystemEventManager&) = delete;

    void update(const double&) override {}

    bool hasProfileChanged() const { return false; }
    void resetProfileChanged() {}
    bool hasInviteBeenAccepted() const { return false; }
    void resetInviteAccepted() {}
    bool hasStorageChanged() const { return false; }
    void resetStorageChanged() {}
    bool hasContentBeenInstalled() const { return false; }
    void resetContentInstalled() {}
    bool hasContentChanged() const { return false; }
    void resetContentChanged() {}

    vorn::VoIAllocPool& getPool() const { return m_pool; }

    // The network's presence manager (none without one) and resource.
    void setPresenceManager(vorn::VoPresenceManager* presence) { m_presenceManager = presence; }
    vorn::VoPresenceManager* getPresenceManager() const { return m_presenceManager; }
    void setNetResource(vorn::NetResource* resource) { m_netResource = resource; }
    vorn::NetResource* getNetResource() const { return m_netResource; }

private:
    vorn::VoIAllocPool& m_pool;
    vorn::VoPresenceManager* m_presenceManager = nullptr;
    vorn::NetResource* m_netResource = nullptr;
};

}  // namespace game
