#include "DatabaseChecksumMonitor.h"

namespace game {

DatabaseChecksumMonitor::DatabaseChecksumMonitor(vorn::VoIAllocPool& pool,
                                                 voRacing::IDataChecksumMonitor* dataMonitor,
                                                 vorn::VoLiveProtectedBuffer* protectedBuffer)
    : m_pool(pool), m_dataMonitor(dataMonitor), m_protectedBuffer(protectedBuffer) {}

bool DatabaseChecksumMonitor::isMonitoring(int id) const {
    for (int i = 0; i < m_count; ++i)
        if (m_watches[i].id == id) return true;
    return false;
}

void DatabaseChecksumMonitor::monitor(unsigned char* buffer, unsigned long size, int id) {
    if (isMonitoring(id) || m_count >= kMaxWatches) return;
    m_watches[m_count++] = Watch{buffer, size, id};
}

void DatabaseChecksumMonitor::stopMonitoring(int id) {
    for (int i = 0; i < m_count; ++i) {
        if (m_watches[i].id != id) continue;
        m_watches[i] = m_watches[--m_count];
        return;
    }
}

}  // namespace game
