#pragma once
// The platform's achievement service as the game's shutdown and content
// verification see it. No platform service is reachable in this build: it
// runs no job, so a stop is only recorded and a wait returns at once.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {

class VoAchievementsSteam {
public:
    // From any thread; nothing is awarded afterwards.
    void stop() { m_stopped.store(true, std::memory_order_release); }
    bool isStopped() const { return m_stopped.load(std::memory_order_acquire); }
    // Waits for the service's job to finish (0xFFFFFFFF for ever).
    VOerrno wait(std::uint32_t milliseconds) const {
        (void)milliseconds;
        return VO_EOK;
    }

private:
    std::atomic<bool> m_stopped{false};
};

}  // namespace vorn
