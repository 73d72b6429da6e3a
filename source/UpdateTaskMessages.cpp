// The update task's queue "update_task": its handlers and their binding.

#include "ApplicationMessages.h"
#include "BenchmarkMode.h"
#include "BroadcastMessage_Pause.h"
#include "GameFFB.h"
#include "PFXUpdateables.h"
#include "ReplayMessages.h"
#include "ReplaySystem.h"
#include "camera_system/ReplayCameraSystem.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskPools.h"
#include "core/kernel/VoGameResource.h"
#include "ResetLinesManager.h"
#include "UpdateTask.h"
#include "UpdateTaskMessages.h"
#include "Vehicle.h"
#include "VehicleSystem.h"
#include "audio/AudioManager.h"
#include "component/game_component_object_manager.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/kernel/VoLog.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoSignal.h"
#include "fe/game_fe_update.h"
#include "fe/osd/game_osd.h"
#include "physics_vehicle/Car.h"
#include "trigger/VoTrigger.h"
#include "voracing_entity_manager.h"
#include "voracing_in_car_characters_manager.h"

#include <cctype>
#include <cstring>
#include <new>
#include <utility>

namespace TZK4 {

void UpdateTask::bindMessageHandlers() {
    if (!m_messageQueue) return;
    // A binding that finds no room is recorded by the queue and skipped.
    m_messageQueue->bind<UpdateMessage::Fence>(this, &UpdateTask::handleFence);
    m_messageQueue->bind<UpdateMessage::RegisterRaceUpdateables>(this, &UpdateTask::registerRaceUpdateables);
    m_messageQueue->bind<UpdateMessage::DeregisterRaceUpdateables>(this, &UpdateTask::deregisterRaceUpdateables);
    m_messageQueue->bind<UpdateMessage::ChangeQualityMessage>(this, &UpdateTask::handleQualityTasks);
    m_messageQueue->bind<voRacing::BroadcastMessage_Pause>(this, &UpdateTask::handlePause);
    m_messageQueue->bind<UpdateMessage_ReplayState>(this, &UpdateTask::handleReplayState);
    m_messageQueue->bind<UpdateMessage::ApplyServiceAreaSettings>(this, &UpdateTask::handleApplyServiceAreaSettings);
    m_messageQueue->bind<voRacing::ExitReplayMessage>(this, &UpdateTask::handleExitReplay);
    m_messageQueue->bind<voRacing::ReplaySystemMessage_StateChange>(this, &UpdateTask::handleReplayStateMessage);
    m_messageQueue->bind<UpdateMessage::PreparePersistentData>(this, &UpdateTask::preparePersistentData);
    m_messageQueue->bind<UpdateMessage::PrepareFrontEndData>(this, &UpdateTask::prepareFrontEndData);
    m_messageQueue->bind<UpdateMessage::StartLightsMessage>(this, &UpdateTask::startLightsMessage);
    m_messageQueue->bind<UpdateMessage::SetReplaySystemEntityManager>(this, &UpdateTask::handleSetReplayEntityManager);
    m_messageQueue->bind<UpdateMessage::WashVehicle>(this, &UpdateTask::handleWashVehicle);
    m_messageQueue->bind<UpdateMessage::RenderTaskRaceUpdateablesReady>(
        this, &UpdateTask::handleRenderTaskRaceUpdateablesReady);
    m_messageQueue->bind<voRacing::entitySystem::VoBehaviourBroadcastMessage>(this, &UpdateTask::handleBehaviourMessage);
}

namespace {

// Loads a data set through the global manager and waits for it; nothing
// without a manager.
void loadAndWait(const char* fileName) {
    vorn::VoDataSetManager* dataSets = vorn::VoGlobalDataSetManager::it();
    if (!dataSets) return;
    const std::uint32_t number =
        dataSets->load(fileName, static_cast<vorn::VoFilePriority::Priority>(2), nullptr, nullptr, true);
    dataSets->wait(number, 0xFFFFFFFFu);
}

}  // namespace

vorn::VoDispatchAction UpdateTask::preparePersistentData(vorn::VoMessage& message) {
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Preparing persistent data...\n");
    loadAndWait("system/update_persistent_data.xml");
    if (m_frontEndUpdate) m_frontEndUpdate->setUnlocks(m_unlocks);
    vorn::VoIAllocPool* replay = m_memoryMapDirectory.getPoolByName("REPLAY");
    vorn::VoIAllocPool* instantReplay = m_memoryMapDirectory.getPoolByName("INSTANT_REPLAY");
    vorn::VoIAllocPool* fullReplay = m_memoryMapDirectory.getPoolByName("FULL_REPLAY");
    if (replay && instantReplay && fullReplay) initialiseReplaySystem(*replay, *instantReplay, *fullReplay);
    voRacing::InCarCharactersPlugin::getInstance().setReplaySystem(m_replaySystem);
    loadAndWait("replay/replay_camera_system_data.xml");
    if (m_audioManager) m_audioManager->persistentDataLoadFinished();
    createRaceSetupSystem();
    setUpdateFlags1(1);
    if (auto* signal = static_cast<UpdateMessage::PreparePersistentData&>(message).m_signal) signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::prepareFrontEndData(vorn::VoMessage& message) {
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Preparing front end data...\n");
    if (auto* signal = static_cast<UpdateMessage::PrepareFrontEndData&>(message).m_signal) signal->raise();
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleRenderTaskRaceUpdateablesReady(vorn::VoMessage&) {
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "RenderTaskRaceUpdateablesReady...\n");
    m_renderTaskRaceUpdateablesReady = true;
    return vorn::dispatchContinue;
}

namespace {

template <class T, class... Args>
T* makeIn(vorn::VoIAllocPool& pool, Args&&... args) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}


}  // namespace

// Only the replay system and its cameras so far; the recordables, the
// director and their updateables come with the recording.
void UpdateTask::initialiseReplaySystem(vorn::VoIAllocPool& replayPool, vorn::VoIAllocPool& instantReplayPool,
                                        vorn::VoIAllocPool& fullReplayPool) {
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Initialising the replay system...\n");
    if (m_replaySystem) return;
    if (!m_replayCameraSystem) m_replayCameraSystem = makeIn<voRacing::ReplayCameraSystem>(replayPool);
    if (!m_replayCameraSystem) return;
    const char* broadcaster = m_broadcasterName ? m_broadcasterName->c_str() : nullptr;
    m_replaySystem = makeIn<voRacing::ReplaySystem>(replayPool, replayPool, 1048576u, "replay", m_cameraControllers[0],
                                                    *m_replayCameraSystem, broadcaster, 1992294400ull, m_replayFlag,
                                                    3407872ull, instantReplayPool, fullReplayPool);
    if (m_gameResource) {
        m_gameResource->set<voRacing::ReplaySystem>(m_replaySystem);
        m_gameResource->set<voRacing::ReplayCameraSystem>(m_replayCameraSystem);
    }
}

void UpdateTask::cleanupReplaySystem(vorn::VoIAllocPool& pool) {
    if (m_gameResource) {
        m_gameResource->set<voRacing::ReplaySystem>(nullptr);
        m_gameResource->set<voRacing::ReplayCameraSystem>(nullptr);
    }
    voRacing::InCarCharactersPlugin::getInstance().setReplaySystem(nullptr);
    pools::destroyIn(&pool, m_replaySystem);
    pools::destroyIn(&pool, m_replayCameraSystem);
}

bool UpdateTask::replaySetup(const UpdateMessage_ReplayState& message, int) {
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Replay set-up for state %d...\n", message.state);
    return true;
}

void UpdateTask::createRaceSetupSystem() {
    // The race set-up system comes with the race set-up.
    if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Creating the race set-up system...\n");
}

vorn::VoDispatchAction UpdateTask::handleReplayState(vorn::VoMessage& message) {
    const auto& replay = static_cast<const UpdateMessage_ReplayState&>(message);
    // No highlight manager yet: the previous mode is the first, and there
    // is no highlight window, instant-replay time, director or replay
    // system to set.
    const int previousMode = 0;
    replaySetup(replay, previousMode);
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleExitReplay(vorn::VoMessage&) {
    // The replay director's direction goes back to the race's once a
    // director exists.
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleReplayStateMessage(vorn::VoMessage&) {
    if (m_particleUpdate1) m_particleUpdate1->setPaused(false);
    if (m_particleUpdate2) m_particleUpdate2->setPaused(false);
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleSetReplayEntityManager(vorn::VoMessage& message) {
    m_replayEntityManager = static_cast<UpdateMessage::SetReplaySystemEntityManager&>(message).m_entityManager;
    // The physics-world and component-change recordables take it once
    // they exist.
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleWashVehicle(vorn::VoMessage&) {
    // The race history keeps no items per livery yet: there is nothing to
    // wash.
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::handleApplyServiceAreaSettings(vorn::VoMessage&) {
    // The profile and network settings are applied by the player settings,
    // which are not built yet.
    return vorn::dispatchContinue;
}

vorn::VoDispatchAction UpdateTask::startLightsMessage(vorn::VoMessage& message) {
    const std::int32_t phase = static_cast<UpdateMessage::StartLightsMessage&>(message).m_phase;
    if (phase == UpdateMessage::StartLightsMessage::kSequenceStarts) {
        gameEvent("startlightsstart");
    } else if (phase == UpdateMessage::StartLightsMessage::kGreen) {
        if (vorn::VoILog* log = getLog()) log->print("UPDATE", "Start lights have gone green...\n");
        // The network event handler's notification 31 goes out once the
        // network manager has one.
        if (m_objectManager)
            m_objectManager->handleEvent(game::StartRaceEvent(), game::component::ObjectId::c_invalidId);
        if (m_resetLinesManager) m_resetLinesManager->setRaceStarted(true);
        if (m_osd) m_osd->raceStarted();
        voRacing::BenchmarkMode::g_singleton.startTrackProfile();
        gameEvent("racestart");
        // The race trigger updateable's manual triggers get the green-light
        // callback once it holds a trigger manager.
    }
    return vorn::dispatchContinue;
}

void UpdateTask::gameEvent(const char*) {
    // The front end's data object "profile_change_detected_in_game" decides
    // whether the race may start; without it nothing happens. The front
    // end's data manager is not built, so the object never exists.
}

void UpdateTask::greenLightTriggersCallback(vorn::VoTrigger& trigger) {
    if (std::strcmp(trigger.getName(), "green_light") == 0) trigger.sendNotification(vorn::VoTriggerFire::kStart);
}

voRacing::Vehicle* nearestVehicle(const voRacing::VehicleSystem& vehicles, const Vectormath::Aos::Vector3& point,
                                  float& distance) {
    voRacing::Vehicle* nearest = nullptr;
    distance = 0.0f;
    for (voRacing::Vehicle* vehicle : vehicles.getVehicles()) {
        if (!vehicle || vehicle->vehicleType == 2 || vehicle->vehicleType == 3) continue;
        const vorn::vehiclePhysics::Car* car = vehicle->getPhysicsCar();
        const vorn::vehiclePhysics::RigidBody* body = car ? car->getRigidBody() : nullptr;
        if (!body) continue;
        const float d = Vectormath::Aos::length(body->worldMatrix.getTranslation() - point);
        if (!nearest || d < distance) {
            nearest = vehicle;
            distance = d;
        }
    }
    return nearest;
}

vorn::VoDispatchAction UpdateTask::handleBehaviourMessage(vorn::VoMessage& message) {
    const voRacing::entitySystem::VoEntityInstance* entity =
        static_cast<voRacing::entitySystem::VoBehaviourBroadcastMessage&>(message).m_entity;
    if (!entity || !m_vehicleSystem || !entity->getTransform()) return vorn::dispatchContinue;
    float distance = 0.0f;
    nearestVehicle(*m_vehicleSystem, entity->getTransform()->getTranslation(), distance);
    // The smash is credited to the local player's car through its entrant
    // once participants exist; until then no vehicle object is named.
    const game::SmashObjectEvent smash(entity->getId(), game::component::ObjectId::c_invalidId, distance);
    if (m_objectManager) m_objectManager->handleEvent(smash, game::component::ObjectId::c_invalidId);
    return vorn::dispatchContinue;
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
    if (m_paused != wasPaused) {
        if (m_gameFFB) {
            // No race manager yet, so no race has ended.
            const bool running = !m_paused && getUpdateFlags1() == 2;
            m_gameFFB->setPaused(!running);
        }
        if (m_particleUpdate1) m_particleUpdate1->setPaused(m_paused);
        if (m_particleUpdate2) m_particleUpdate2->setPaused(m_paused);
        // Nothing is recorded while the game stands still.
        if (m_replaySystem) m_replaySystem->setActive(!m_paused);
    }
    // While not paused the profile and network settings are re-applied by
    // the player settings, once they exist.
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
    // The audio manager does not store or apply these options yet.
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
