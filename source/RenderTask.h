#pragma once
// The render task: owns the plug-in renderer, the game renderer, the
// vehicle particle data and the queue "render_task", and runs the render
// stages each frame. Constructed, initialised, updated and cleaned up on
// one thread (WinMain's); other threads only post to its queue.
#include "ClothRenderUpdateable.h"
#include "EntityManagerUpdateable.h"
#include "binding/VoRegistry.h"
#include "render/FlatteningSystem.h"
#include "core/parallel/VoMessageQueue.h"
#include "update/VoUpdateManagerTask.h"

namespace vorn {
class VoCamera;
class VoCommandlineArgs;
class VoILog;
class VoMemoryMapDirectory;
class VoWorkerMap;
class VoFileStream;
class VoIAllocPool;
struct StereoRenderingParams;
}  // namespace vorn

namespace vorn {
namespace Render {
class VoRenderer;
}
}  // namespace vorn

namespace vorn {
class VoPhysicsWorld;
class VoClothManager;
class VoWindSystem;
}  // namespace vorn

namespace voRacing {
class Input2;
class VehicleSystem;
class VehiclePFXData;
namespace entitySystem {
class VoVegetationDeformSystem;
}
}  // namespace voRacing

namespace game {
class LanguageDataManager;
class GameLocaleSystem;
class InitialLoadingScreen;
class VideoPlaybackEventHandler;
}  // namespace game

namespace TZK4 {

class FileErrorHandler;
class Renderer;
namespace RenderMessage {
class InitialiseEntityManagerUpdateable;
}
class RenderTask;

// Set by the render task's constructor; how render-side code reaches it.
extern RenderTask* gpRenderTask;

// The render side of the game. It has no thread: the application
// initialises it and runs each update on its own thread (startUpdate, then
// update, then waitUntilUpdateComplete). Its update manager runs "Plugin
// update" (the plug-in renderer), "Vehicle PFX Data" (race and pause only)
// and "Renderer"; the game renderer exists only when the window gave the
// plug-in renderer a render interface, so headless there is none.
class RenderTask : public vorn::VoUpdateManagerTask {
public:
    RenderTask(const vorn::VoCommandlineArgs& commandLine, const char* name, vorn::VoILog& log,
               vorn::VoMemoryMapDirectory& renderMemoryMap, vorn::VoMemoryMapDirectory& updateMemoryMap,
               vorn::VoMemoryMapDirectory& shaderPackMemoryMap, const game::LanguageDataManager& languageDataManager,
               vorn::VoWorkerMap& workerMap, voRacing::Input2& input, game::InitialLoadingScreen* initialLoadingScreen,
               FileErrorHandler* fileErrorHandler, vorn::VoFileStream* fileStream, const char* videoFolder,
               game::GameLocaleSystem& localeSystem, vorn::StereoRenderingParams& stereoParams);
    ~RenderTask() override;

    // Initialises the plug-ins, creates the queue "render_task", binds its
    // handlers and registers the stages; true. Objects whose pool or memory
    // is missing stay null and their steps are skipped.
    bool initialise() override;
    void cleanup() override;
    // Applies the mode word and dispatches the queue up to its fence.
    void onUpdate() override;

    // Posts an initialise message to "entity_manager_queue" when that
    // queue exists; the message carries the render interface.
    void initialiseEntityManagerUpdateable(RenderMessage::InitialiseEntityManagerUpdateable& message);

    void setVehicleSystem(voRacing::VehicleSystem* vehicleSystem) { m_vehicleSystem = vehicleSystem; }
    voRacing::VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }

    vorn::VoMessageQueue* getMessageQueue() const { return m_messageQueue; }
    Renderer* getRenderer() const { return m_renderer; }
    vorn::Render::VoRenderer* getPluginRenderer() const { return m_pluginRenderer; }
    voRacing::VehiclePFXData* getVehiclePfxData() const { return m_vehiclePfxData; }
    ClothRenderUpdateable* getClothRenderUpdateable() { return &m_clothRenderUpdateable; }
    EntityManagerUpdateable* getEntityManagerUpdateable() { return &m_entityManagerUpdateable; }
    voRacing::FlatteningSystem& getFlatteningSystem() { return m_flatteningSystem; }
    game::VideoPlaybackEventHandler* getVideoPlaybackEventHandler() const { return m_videoPlaybackEventHandler; }
    int getTaskMode() const { return m_taskMode; }
    voRacing::Input2* getInput() const { return m_input; }
    // Camera controller 0's current camera, copied in by the rendering
    // stage; null when "RENDER_TASK" had no room for it.
    const vorn::VoCamera* getCurrentCamera() const { return m_currentCamera; }
    void setCurrentCamera(const vorn::VoCamera& camera);

    // The property type of "IsSplitScreenEnabled" (one byte).
    static constexpr std::uint32_t kBoolPropertyType = 1;
    static constexpr std::uint32_t kPropertyPoolSize = 256;
    // Publishes "IsSplitScreenEnabled" over the last split-screen setting;
    // releaseRegistry withdraws it.
    void initializeRegistry();
    void releaseRegistry();
    vorn::VoRegistry& getRegistry() { return m_registry; }
    bool isSplitScreenEnabled() const { return m_splitScreenEnabled; }
    // The world database comes with the world-database plugin; until then
    // there is none to hand the game renderer.
    void createDatabase() {}

private:
    vorn::VoDispatchAction handleFence(vorn::VoMessage& message);
    vorn::VoDispatchAction handlePause(vorn::VoMessage& message);
    template <class T>
    void destroy(T*& object);
    vorn::VoDispatchAction registerRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction deregisterRaceUpdateables(vorn::VoMessage& message);
    vorn::VoDispatchAction deinitialiseEntityManagerUpdateable(vorn::VoMessage& message);
    vorn::VoDispatchAction preparePersistentData(vorn::VoMessage& message);
    vorn::VoDispatchAction prepareFrontEndData(vorn::VoMessage& message);
    vorn::VoDispatchAction setSplitscreenEnabled(vorn::VoMessage& message);
    vorn::VoDispatchAction setRenderingMode(vorn::VoMessage& message);
    vorn::VoDispatchAction restartRace(vorn::VoMessage& message);
    vorn::VoDispatchAction stopVideo(vorn::VoMessage& message);
    vorn::VoDispatchAction handleInitialiseEntityManagerUpdateable(vorn::VoMessage& message);
    vorn::VoDispatchAction resetEntityManagerUpdateable(vorn::VoMessage& message);
    vorn::VoDispatchAction ignore(vorn::VoMessage& message);
    vorn::VoDispatchAction changeStereoRenderingSettings(vorn::VoMessage& message);
    void bindMessageHandlers();

    vorn::VoWorkerMap& m_workerMap;
    vorn::VoMemoryMapDirectory& m_renderMemoryMap;
    [[maybe_unused]] vorn::VoMemoryMapDirectory& m_updateMemoryMap;
    vorn::VoMemoryMapDirectory& m_shaderPackMemoryMap;
    const game::LanguageDataManager& m_languageDataManager;
    vorn::VoIAllocPool* m_pool = nullptr;
    vorn::VoMessageQueue* m_messageQueue = nullptr;
    vorn::StereoRenderingParams& m_stereoParams;
    EntityManagerUpdateable m_entityManagerUpdateable;
    int m_taskMode = 1;
    Renderer* m_renderer = nullptr;
    ClothRenderUpdateable m_clothRenderUpdateable;
    voRacing::VehiclePFXData* m_vehiclePfxData = nullptr;
    voRacing::FlatteningSystem m_flatteningSystem;
    vorn::Render::VoRenderer* m_pluginRenderer = nullptr;
    voRacing::Input2* m_input;
    [[maybe_unused]] const char* m_videoFolder;
    voRacing::VehicleSystem* m_vehicleSystem = nullptr;
    game::VideoPlaybackEventHandler* m_videoPlaybackEventHandler = nullptr;
    vorn::VoCamera* m_currentCamera = nullptr;
    game::GameLocaleSystem& m_localeSystem;
    vorn::VoProperty* m_splitScreenProperty = nullptr;
    bool m_splitScreenEnabled = false;
    vorn::VoProperty m_propertyPool[kPropertyPoolSize];
    vorn::VoProperty* m_freeProperty = nullptr;
    vorn::VoRegistry m_registry{&m_freeProperty};

public:
    // Written by the single-threaded Physics stage between frames, while
    // both tasks wait: the update side's physics as the render side sees it.
    vorn::VoPhysicsWorld* m_physicsWorld = nullptr;
    vorn::VoClothManager* m_clothManager = nullptr;
    voRacing::entitySystem::VoVegetationDeformSystem* m_vegetationDeformSystem = nullptr;
    vorn::VoWindSystem* m_windSystem = nullptr;
    bool m_replayPlayingBackwards = false;
    bool m_replayShown = false;
};

}  // namespace TZK4
