#include "architecture/high_level/save_system2/VoSaveSystem2.h"

#include "core/memory/VoIAllocPool.h"

namespace vorn {

VoSaveSystem2::VoSaveSystem2(VoIAllocPool& pool, VoISaveSystem2UserInterface& userInterface,
                             const VoSaveSystem2TitleInfo& title, const Transform::VoAESKey& key,
                             unsigned int queueSize)
    : m_pool(pool), m_userInterface(userInterface), m_titleInfo(title), m_key(key), m_queueSize(queueSize) {}

VoSaveSystem2::~VoSaveSystem2() { terminate(); }

VOerrno VoSaveSystem2::start() {
    if (m_started) return VO_EALREADY;
    const std::size_t bytes = sizeof(std::uint32_t) * (m_queueSize ? m_queueSize : 1);
    m_slotIndexTable = static_cast<std::uint32_t*>(m_pool.allocate(bytes, alignof(std::uint32_t)));
    if (!m_slotIndexTable) return VO_ENOMEM;
    for (unsigned int i = 0; i < m_queueSize; ++i) m_slotIndexTable[i] = i;
    m_started = true;
    return VO_EOK;
}

void VoSaveSystem2::terminate() {
    if (!m_started) return;
    m_pool.deallocate(m_slotIndexTable);
    m_slotIndexTable = nullptr;
    m_started = false;
}

}  // namespace vorn
