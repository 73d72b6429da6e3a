#pragma once
// The engine's asynchronous save system. This build runs no storage work:
// start takes the operation slot table from the pool and marks the system
// started; no thread is made and no request is queued yet.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoIAllocPool;
class VoISaveSystem2UserInterface;
namespace Transform {
class VoAESKey;
}

// Copied by value into the save system.
struct VoSaveSystem2TitleInfo {
    VoStringStatic<64> m_titleName;
    std::uint64_t m_titleValue = 0;
    VoStringStaticWide<260> m_saveFolder;
};

class VoSaveSystem2 {
public:
    static constexpr int kPreferredProcessor = 3;

    VoSaveSystem2(VoIAllocPool& pool, VoISaveSystem2UserInterface& userInterface, const VoSaveSystem2TitleInfo& title,
                  const Transform::VoAESKey& key, unsigned int queueSize);
    ~VoSaveSystem2();
    VoSaveSystem2(const VoSaveSystem2&) = delete;
    VoSaveSystem2& operator=(const VoSaveSystem2&) = delete;

    // VO_EALREADY when started; VO_ENOMEM when the slot table does not fit.
    VOerrno start();
    // Gives the slot table back; nothing when not started.
    void terminate();

    bool isStarted() const { return m_started; }
    const VoSaveSystem2TitleInfo& getTitleInfo() const { return m_titleInfo; }
    unsigned int getQueueSize() const { return m_queueSize; }
    void setPreferredProcessor(int processor) { m_preferredProcessor = processor; }
    int getPreferredProcessor() const { return m_preferredProcessor; }
    // No save is ever being written: the lock is free once started.
    VOerrno getWriteLock(std::uint32_t) const { return m_started ? VO_EOK : VO_ENOSYS; }
    void releaseWriteLock() const {}

private:
    VoIAllocPool& m_pool;
    [[maybe_unused]] VoISaveSystem2UserInterface& m_userInterface;
    VoSaveSystem2TitleInfo m_titleInfo;
    [[maybe_unused]] const Transform::VoAESKey& m_key;
    unsigned int m_queueSize;
    bool m_started = false;
    int m_preferredProcessor = -1;
    std::uint32_t* m_slotIndexTable = nullptr;
};

}  // namespace vorn
