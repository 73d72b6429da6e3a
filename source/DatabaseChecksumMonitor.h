#pragma once
#include <cstdint>

namespace vorn {
class VoIAllocPool;
class VoLiveProtectedBuffer;
}  // namespace vorn
namespace voRacing {
class IDataChecksumMonitor;
}

namespace game {

// Watches the game database's data buffers under their layer ids. The
// checksum watches come with the data checksum monitor; until then the
// monitor keeps which ids it watches.
class DatabaseChecksumMonitor {
public:
    static constexpr int kMaxWatches = 64;

    DatabaseChecksumMonitor(vorn::VoIAllocPool& pool, voRacing::IDataChecksumMonitor* dataMonitor,
                            vorn::VoLiveProtectedBuffer* protectedBuffer);

    // A second buffer under a watched id, or beyond the table, is ignored.
    void monitor(unsigned char* buffer, unsigned long size, int id);
    void stopMonitoring(int id);

    bool isMonitoring(int id) const;
    int getWatchCount() const { return m_count; }

private:
    struct Watch {
        const unsigned char* buffer;
        unsigned long size;
        int id;
    };
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] voRacing::IDataChecksumMonitor* m_dataMonitor;
    [[maybe_unused]] vorn::VoLiveProtectedBuffer* m_protectedBuffer;
    Watch m_watches[kMaxWatches] = {};
    int m_count = 0;
};

}  // namespace game
