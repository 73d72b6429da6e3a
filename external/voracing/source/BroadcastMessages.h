#pragma once
// Messages broadcast on "game broadcaster" to every interested task queue.

#include <cstdint>

#include "core/parallel/VoMessageQueue.h"

namespace voRacing {

class BroadcastMessage_Pause : public vorn::VoBroadcastableMessage<BroadcastMessage_Pause> {
public:
    BroadcastMessage_Pause() = default;
    explicit BroadcastMessage_Pause(std::int32_t pauseState) : m_pauseState(pauseState) {}
    const char* getId() const override { return "BroadcastMessage_Pause"; }
    // 1 paused, 2 resumed.
    std::int32_t m_pauseState = 0;
};

}  // namespace voRacing
