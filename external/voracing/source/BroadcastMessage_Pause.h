#pragma once
// Pause and resume, broadcast on "game broadcaster" to every queue that
// listens for it.

#include <cstdint>

#include "core/parallel/VoMessageQueue.h"

namespace voRacing {

class BroadcastMessage_Pause : public vorn::VoBroadcastableMessage<BroadcastMessage_Pause> {
public:
    static constexpr std::int32_t kPause = 1;
    static constexpr std::int32_t kResume = 2;

    BroadcastMessage_Pause() = default;
    explicit BroadcastMessage_Pause(std::int32_t code) : m_code(code) {}
    const char* getId() const override { return "BroadcastMessage_Pause"; }

    std::int32_t m_code = 0;
};

}  // namespace voRacing
