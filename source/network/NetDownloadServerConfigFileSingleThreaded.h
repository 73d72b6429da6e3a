#pragma once
// Downloads the network server configuration file on the update thread.
// No online service is reachable in this build: nothing is downloaded.

#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoIAllocPool;
}  // namespace vorn

namespace game {

class NetDownloadServerConfigFileSingleThreaded : public vorn::VoUpdateable {
public:
    NetDownloadServerConfigFileSingleThreaded(vorn::VoIAllocPool& pool, vorn::VoGameResource& resource)
        : m_pool(pool), m_resource(resource) {}
    NetDownloadServerConfigFileSingleThreaded(const NetDownloadServerConfigFileSingleThreaded&) = delete;
    NetDownloadServerConfigFileSingleThreaded& operator=(const NetDownloadServerConfigFileSingleThreaded&) = delete;

    // Stepped by the network stage.
    void update(const double&) override {}
    bool isDownloaded() const { return false; }

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
};

}  // namespace game
