// The update task's queue "update_task": its handlers and their binding.

#include "ApplicationMessages.h"
#include "UpdateTask.h"

namespace TZK4 {

void UpdateTask::bindMessageHandlers() {
    if (!m_messageQueue) return;
    // A binding that finds no room is recorded by the queue and skipped.
    m_messageQueue->bind<UpdateMessage::Fence>(this, &UpdateTask::handleFence);
    m_messageQueue->bind<UpdateMessage::RegisterRaceUpdateables>(this, &UpdateTask::registerRaceUpdateables);
    m_messageQueue->bind<UpdateMessage::DeregisterRaceUpdateables>(this, &UpdateTask::deregisterRaceUpdateables);
}

vorn::VoDispatchAction UpdateTask::handleFence(vorn::VoMessage&) { return vorn::dispatchStop; }

vorn::VoDispatchAction UpdateTask::registerRaceUpdateables(vorn::VoMessage&) {
    m_raceUpdateablesRegistered = true;
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::deregisterRaceUpdateables(vorn::VoMessage&) {
    m_raceUpdateablesRegistered = false;
    return vorn::dispatchContinue;
}

}  // namespace TZK4
