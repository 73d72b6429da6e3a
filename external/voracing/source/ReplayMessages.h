#pragma once
// What the replay side broadcasts on "game broadcaster".

#include "core/parallel/VoMessageQueue.h"

namespace voRacing {

// The player leaves the replay.
class ExitReplayMessage : public vorn::VoBroadcastableMessage<ExitReplayMessage> {
public:
    const char* getId() const override { return "BroadcastMessage_ExitReplay"; }
};

// The replay system's state changed.
class ReplaySystemMessage_StateChange : public vorn::VoBroadcastableMessage<ReplaySystemMessage_StateChange> {
public:
    const char* getId() const override { return "ReplayStateChange"; }
};

}  // namespace voRacing
