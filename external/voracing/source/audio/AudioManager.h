#pragma once
// The racing audio over the sound engine, and its saved options. No sound
// bank is loaded in this build: its update plays nothing and its saved
// component holds no data.

#include <cstdint>

#include "audio/AudioSpeechManager.h"
#include "savegame/Component.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoGameResource;
class VoMemoryMapDirectory;
class VoPFX_Manager;
class VoWorkerSet;
}  // namespace vorn

namespace voRacing {

class CameraController;
class IAudioGameInterface;
class OrnamentAnimUpdate;
class TriggerManager;
class VoMaterialManager;
namespace ai {
class Mediator;
}

class AudioManager : public vorn::VoUpdateable, public savegame::Component {
public:
    static constexpr const char* kComponentName = "AudioManager";

    AudioManager(vorn::VoIAllocPool& pool, vorn::VoMemoryMapDirectory& maps, vorn::VoIAllocPool& temporaryPool,
                 IAudioGameInterface& gameInterface, vorn::VoWorkerSet* workers, CameraController* camera,
                 TriggerManager* triggers, vorn::VoGameResource& resource, std::uint32_t discValue)
        : savegame::Component(kComponentName, pool), m_maps(maps), m_temporaryPool(temporaryPool),
          m_gameInterface(gameInterface), m_workers(workers), m_camera(camera), m_triggers(triggers),
          m_resource(resource), m_discValue(discValue) {}

    void update(const double&) override {}

    vorn::VOerrno serialise(vorn::VoSerialiseBuffer&) override { return vorn::VO_EOK; }
    vorn::VOerrno deserialise(vorn::VoSerialiseBuffer&, std::uint8_t) override { return vorn::VO_EOK; }
    vorn::VOerrno reset() override { return vorn::VO_EOK; }

    // The collision sounds' surface entry; -1 when the manager is full.
    int registerCollisionMaterialDataEntries(VoMaterialManager& materials);
    void initializeAudioParticleCallback(vorn::VoPFX_Manager* particles) { m_particles = particles; }

    AudioSpeechManager& getSpeechManager() { return m_speechManager; }
    void setAIMediator(ai::Mediator* mediator) { m_aiMediator = mediator; }
    ai::Mediator* getAIMediator() const { return m_aiMediator; }
    void setOrnamentAnimUpdate(OrnamentAnimUpdate* update) { m_ornamentAnimUpdate = update; }
    std::uint32_t getDiscValue() const { return m_discValue; }
    bool releaseRace() { return true; }
    void restartRace() {}
    void focusLost() {}
    void focusGained() {}
    // The persistent sounds are in.
    void persistentDataLoadFinished() {}

private:
    [[maybe_unused]] vorn::VoMemoryMapDirectory& m_maps;
    [[maybe_unused]] vorn::VoIAllocPool& m_temporaryPool;
    [[maybe_unused]] IAudioGameInterface& m_gameInterface;
    [[maybe_unused]] vorn::VoWorkerSet* m_workers;
    [[maybe_unused]] CameraController* m_camera;
    [[maybe_unused]] TriggerManager* m_triggers;
    [[maybe_unused]] vorn::VoGameResource& m_resource;
    std::uint32_t m_discValue;
    AudioSpeechManager m_speechManager;
    vorn::VoPFX_Manager* m_particles = nullptr;
    ai::Mediator* m_aiMediator = nullptr;
    OrnamentAnimUpdate* m_ornamentAnimUpdate = nullptr;
};

}  // namespace voRacing
