// The update task's queue "update_task": its handlers and their binding.

#include "ApplicationMessages.h"
#include "BroadcastMessage_Pause.h"
#include "GameFFB.h"
#include "UpdateTask.h"
#include "UpdateTaskMessages.h"
#include "core/kernel/VoLog.h"

#include <cctype>
#include <cstring>

namespace TZK4 {

void UpdateTask::bindMessageHandlers() {
    if (!m_messageQueue) return;
    // A binding that finds no room is recorded by the queue and skipped.
    m_messageQueue->bind<UpdateMessage::Fence>(this, &UpdateTask::handleFence);
    m_messageQueue->bind<UpdateMessage::RegisterRaceUpdateables>(this, &UpdateTask::registerRaceUpdateables);
    m_messageQueue->bind<UpdateMessage::DeregisterRaceUpdateables>(this, &UpdateTask::deregisterRaceUpdateables);
    m_messageQueue->bind<UpdateMessage::ChangeQualityMessage>(this, &UpdateTask::handleQualityTasks);
    m_messageQueue->bind<voRacing::BroadcastMessage_Pause>(this, &UpdateTask::handlePause);
}

vorn::VoDispatchAction UpdateTask::handlePause(vorn::VoMessage& message) {
    const std::int32_t code = static_cast<const voRacing::BroadcastMessage_Pause&>(message).m_code;
    const bool wasPaused = m_paused;
    if (code == voRacing::BroadcastMessage_Pause::kResume && m_paused) {
        m_paused = false;
        // A replay that plays on stays the replay.
        if (getUpdateFlags1() != 8) setUpdateFlags1(2);
    } else if (code == voRacing::BroadcastMessage_Pause::kPause && !m_paused) {
        m_paused = true;
        setUpdateFlags1(4);
    }
    if (m_paused != wasPaused && m_gameFFB) {
        // No race manager yet, so no race has ended.
        const bool running = !m_paused && getUpdateFlags1() == 2;
        m_gameFFB->setPaused(!running);
    }
    return vorn::dispatchContinue;
}

namespace {

// In the order they are tried: the first category the name begins matches.
const char* const kQualityCategories[] = {"eq",      "dynamic_range", "music",      "replay_music",
                                          "effects", "engines",       "speech",     "surfaces",
                                          "voice_chat", "push_to_talk", "ai_count", "voice_count"};

}  // namespace

int UpdateTask::findQualityCategory(const char* name) {
    // An empty name (one refused for its length leaves the message's name
    // empty) is a prefix of everything: it selects nothing.
    if (!name || !name[0]) return -1;
    const std::size_t length = std::strlen(name);
    for (int index = 0; index < static_cast<int>(sizeof kQualityCategories / sizeof kQualityCategories[0]); ++index) {
        const char* category = kQualityCategories[index];
        std::size_t i = 0;
        while (i < length && category[i] &&
               std::tolower(static_cast<unsigned char>(name[i])) == std::tolower(static_cast<unsigned char>(category[i])))
            ++i;
        if (i == length) return index;
    }
    return -1;
}

vorn::VoDispatchAction UpdateTask::handleQualityTasks(vorn::VoMessage& message) {
    const auto& quality = static_cast<const UpdateMessage::ChangeQualityMessage&>(message);
    if (quality.getIntValue() == -1) return vorn::dispatchContinue;
    if (findQualityCategory(quality.getCategoryName()) < 0) return vorn::dispatchContinue;
    // The audio manager that stores and applies the options is not made yet.
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "handleQualityTasks...\n");
    return vorn::dispatchContinue;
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
