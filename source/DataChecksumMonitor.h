#pragma once
// Checks registered data items periodically under tags, so tampered game
// data is noticed. This build keeps no watch: a request to monitor answers
// VO_ENOSYS and stopping a tag does nothing.

#include "checksum/IDataChecksumMonitor.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
class VoLiveProtectedBuffer;
}  // namespace vorn

namespace game {

class DataChecksumMonitor : public voRacing::IDataChecksumMonitor, public vorn::VoUpdateable {
public:
    DataChecksumMonitor(vorn::VoIAllocPool& pool, vorn::VoLiveProtectedBuffer* protectedBuffer)
        : m_pool(pool), m_protectedBuffer(protectedBuffer) {}
    DataChecksumMonitor(const DataChecksumMonitor&) = delete;
    DataChecksumMonitor& operator=(const DataChecksumMonitor&) = delete;

    vorn::VOerrno beginTaggedMonitoring(const void*, const void*, float) override { return vorn::VO_ENOSYS; }
    void stopTaggedMonitoring(const void*) override {}
    // Stepped by the network stage, not by the task's manager.
    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] vorn::VoLiveProtectedBuffer* m_protectedBuffer;
};

}  // namespace game
