#pragma once
// Messages of the application object and of the two engine tasks. Several
// exist once per queue ("application_object", "update_task", "render_task")
// so that one event reaches the three threads in a fixed order.

#include <cstdint>

#include "core/parallel/VoMessageQueue.h"

namespace vorn {
class VoSignal;
}  // namespace vorn

namespace ZNDX {
class PRenderInterface;
}  // namespace ZNDX

namespace TZK4 {

// Posted as one message to the three queues, which bind it by name: one
// class, so every queue's handler reads the layout that was posted.
class PreparePersistentData : public vorn::VoMessage {
public:
    PreparePersistentData() = default;
    explicit PreparePersistentData(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "PreparePersistentData"; }
    vorn::VoSignal* m_signal = nullptr;  // raised once handled
};

class PrepareFrontEndData : public vorn::VoMessage {
public:
    PrepareFrontEndData() = default;
    explicit PrepareFrontEndData(vorn::VoSignal* signal) : m_signal(signal) {}
    const char* getId() const override { return "PrepareFrontEndData"; }
    vorn::VoSignal* m_signal = nullptr;  // raised once handled
};

// Name of the application's queue.
inline constexpr const char* kApplicationQueueName = "application_object";
inline constexpr const char* kUpdateQueueName = "update_task";
inline constexpr const char* kRenderQueueName = "render_task";

#define TZK4_SIMPLE_MESSAGE(Class, Name)                                 \
    class Class : public vorn::VoMessage {                               \
    public:                                                              \
        const char* getId() const override { return Name; }              \
    }

namespace ApplicationMessage {
TZK4_SIMPLE_MESSAGE(Fence, "fence");
TZK4_SIMPLE_MESSAGE(RegisterRaceUpdateables, "RegisterRaceUpdateables");
// Messages other parts of the game post to "application_object".
TZK4_SIMPLE_MESSAGE(ResetEntityManager, "ApplicationObjectMessage_ResetEntityManager");
TZK4_SIMPLE_MESSAGE(InitialiseRaceUpdateables, "InitialiseRaceUpdateables");
TZK4_SIMPLE_MESSAGE(DeregisterRaceUpdateables, "DeregisterRaceUpdateables");
TZK4_SIMPLE_MESSAGE(RestartRace, "RestartRace");

using TZK4::PreparePersistentData;

class InGame : public vorn::VoMessage {
public:
    InGame() = default;
    explicit InGame(bool inGame) : m_inGame(inGame) {}
    const char* getId() const override { return "in_game_msg"; }
    bool m_inGame = false;
};

class PowerSaving : public vorn::VoMessage {
public:
    PowerSaving() = default;
    explicit PowerSaving(bool powerSaving) : m_powerSaving(powerSaving) {}
    const char* getId() const override { return "power_saving_msg"; }
    bool m_powerSaving = false;
};
}  // namespace ApplicationMessage

namespace UpdateMessage {
TZK4_SIMPLE_MESSAGE(Fence, "fence");
TZK4_SIMPLE_MESSAGE(RegisterRaceUpdateables, "RegisterRaceUpdateables");
TZK4_SIMPLE_MESSAGE(DeregisterRaceUpdateables, "DeregisterRaceUpdateables");

class SetReplaySystemEntityManager : public vorn::VoMessage {
public:
    SetReplaySystemEntityManager() = default;
    explicit SetReplaySystemEntityManager(void* entityManager) : m_entityManager(entityManager) {}
    const char* getId() const override { return "SetReplaySystemEntityManager"; }
    void* m_entityManager = nullptr;
};
}  // namespace UpdateMessage

namespace RenderMessage {
TZK4_SIMPLE_MESSAGE(Fence, "fence");
TZK4_SIMPLE_MESSAGE(RegisterRaceUpdateables, "RegisterRaceUpdateables");
TZK4_SIMPLE_MESSAGE(DeregisterRaceUpdateables, "DeregisterRaceUpdateables");
TZK4_SIMPLE_MESSAGE(DeinitialiseEntityManagerUpdateable, "DeinitialiseEntityManagerUpdateable");

class InitialiseEntityManagerUpdateable : public vorn::VoMessage {
public:
    InitialiseEntityManagerUpdateable() = default;
    explicit InitialiseEntityManagerUpdateable(ZNDX::PRenderInterface* renderInterface)
        : m_renderInterface(renderInterface) {}
    const char* getId() const override { return "InitialiseEntityManagerUpdateable"; }
    ZNDX::PRenderInterface* m_renderInterface = nullptr;
};
}  // namespace RenderMessage

namespace EntityMessage {
class AudioManagerEntityManagerInitialised : public vorn::VoMessage {
public:
    AudioManagerEntityManagerInitialised() = default;
    explicit AudioManagerEntityManagerInitialised(void* entityManager) : m_entityManager(entityManager) {}
    const char* getId() const override { return "AudioManagerEntityManagerInitialised"; }
    void* m_entityManager = nullptr;
};
}  // namespace EntityMessage

#undef TZK4_SIMPLE_MESSAGE

}  // namespace TZK4

namespace voRacing {

// Sent to "VehicleMud" once per vehicle on a race restart.
class VoVehicleMudResetMessage : public vorn::VoMessage {
public:
    VoVehicleMudResetMessage() = default;
    explicit VoVehicleMudResetMessage(std::int32_t vehicleIndex) : m_vehicleIndex(vehicleIndex) {}
    const char* getId() const override { return "VoVehicleMudResetMessage"; }
    std::int32_t m_vehicleIndex = 0;
};

}  // namespace voRacing
