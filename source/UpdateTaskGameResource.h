#pragma once
// The game resource's bindings, one slot each in every registry.

#include "UpdateTaskFlags.h"
#include "core/kernel/VoGameResource.h"
#include "core/kernel/VoResource.h"

namespace game {
class AudioCareerSpeechPlayer;
class AudioSpeakerManager;
class AudioSpeechCommentaryPlayer;
class AudioTannoyHelper;
class AvatarRewards;
class Awards;
class CarMonitorManager;
class CatchUp;
class ComplexStartLightsConfig;
class CutsceneManager;
class DepthOfFieldArbiter;
class DifficultyManager;
class EntityCollisionTriggerManager;
class FlashbackHintSystem;
class GameInterfaceManager;
class GameLocaleSystem;
class GhostLapManager;
class GhostLapRecorder;
class GhostedTransparencyManager;
class IEventDispatcher;
class IGameInterface;
class LanguageDataManager;
class ManualNewsSupplier;
class NetDownloadServerConfigFileSingleThreaded;
class Osd;
class OsdRaceProgressInfo;
class OzunetManager;
class PersistentWear;
class PlayerManager;
class RaceHistory;
class RaceTriggerUpdateable;
class RaceTypeConfig;
class RecordManager;
class ReplayDirector;
class ResultManager;
class Rewards;
class ServerSettings;
class SingleRaceChampionshipData;
class StartLightsConfig;
class StatisticsGatherer;
class StorageSystem;
class Unlocks;
class UnlocksTesting;
class UploadedStatisticsRaceCoordinator;
class VehicleSettingsManager;
class VehicleSetupManager;
class VirtualResultDatabaseInterface;
class VirtualTimeGlue;
namespace CarSequenceReplay {
class Manager;
class TimeControlManager;
}  // namespace CarSequenceReplay
namespace FE {
class Update;
}  // namespace FE
namespace achievements {
class Achievements;
}  // namespace achievements
namespace ai {
class Manager;
}  // namespace ai
namespace career {
class CareerManager;
class CareerProgressHelper;
class EntrantListBuilder;
class TeamOfferManager;
}  // namespace career
namespace component {
class ComponentLookUp;
class ObjectManager;
class SceneManager;
}  // namespace component
namespace database {
class Database;
}  // namespace database
namespace objective {
class ObjectiveManager;
}  // namespace objective
namespace game_resource_bindings {
// Tags of the two timers published side by side.
struct DLCTimer {};
struct SessionTimer {};
}  // namespace game_resource_bindings
}  // namespace game

namespace vorn {
class VoCallStackMemoryTracker;
class VoDlcDllManager;
class VoIProtectedDataContext;
class VoLanguageStringHandler;
class VoLiveProtectedBuffer;
class VoMemoryMapDirectory;
class VoNewsCoordinator;
class VoPhotoMode;
class VoPolyList2d;
class VoPostProcessEffectManager;
class VoRandom;
class VoRemoteDebugRenderer;
class VoTimer;
class VoUpdateManagerTask;
class VoWorkerMap;
namespace database {
class Database;
class RestrictionsManager;
}  // namespace database
}  // namespace vorn

namespace voRacing {
class AudioManager;
class BatteryManager;
class CameraController;
class DynamicRoutes;
class GameFFB;
class IChecksumManager;
class IDataChecksumMonitor;
class Input2;
class OrnamentAnimUpdate;
class RaceManager;
class RaceManagerProgressGlue;
class ReplayCameraDataManager;
class ReplayCameraSystem;
class ReplaySystem;
class ResetLines;
class TriggerManager;
class VehicleDamageRecorder;
class VehicleMudUpdate;
class VehicleRaceProgressData;
class VehicleSystem;
namespace ai {
class Mediator;
}  // namespace ai
namespace antiCheat {
class Manager;
}  // namespace antiCheat
namespace driverAssists {
class Manager;
}  // namespace driverAssists
namespace progress {
class Manager;
}  // namespace progress
namespace vehiclePlacement {
class Manager;
}  // namespace vehiclePlacement
}  // namespace voRacing

namespace TZK4 {
class DataExporters;
class EntityManagerUpdateable;
class EnvironmentPFXUpdateManager;
class NetManager;
class PhysicsUpdateableStage1;
class ProfileSettings;
class RaceSetup;
class ReplayDev;
class ResetLinesManager;
class SkidmarksUpdate;
class UpdateTask;
class VehiclePFXUpdateManager;
class VehicleResetRecordable;
}  // namespace TZK4

VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::component::ComponentLookUp, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::IGameInterface, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::database::Database, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::database::RestrictionsManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoCallStackMemoryTracker, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoLanguageStringHandler, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoLiveProtectedBuffer, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoMemoryMapDirectory, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoNewsCoordinator, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoPhotoMode, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoPolyList2d, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoPostProcessEffectManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoTimer, game::game_resource_bindings::DLCTimer);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoTimer, game::game_resource_bindings::SessionTimer);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoIProtectedDataContext, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoWorkerMap, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoRandom, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoRemoteDebugRenderer, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoUpdateManagerTask, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, vorn::VoDlcDllManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::antiCheat::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::AudioManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::CameraController, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::driverAssists::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::DynamicRoutes, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::GameFFB, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::IChecksumManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::IDataChecksumMonitor, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::Input2, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::OrnamentAnimUpdate, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::progress::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::RaceManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::RaceManagerProgressGlue, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::ReplayCameraDataManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::ReplayCameraSystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::ReplaySystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::ResetLines, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::TriggerManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::VehicleDamageRecorder, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::VehicleMudUpdate, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::vehiclePlacement::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::VehicleSystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::VehicleRaceProgressData, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::ai::Mediator, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::DataExporters, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::EntityManagerUpdateable, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::EnvironmentPFXUpdateManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::NetManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::PhysicsUpdateableStage1, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::ProfileSettings, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::RaceSetup, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::ReplayDev, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::ResetLinesManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::UpdateTask, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::VehiclePFXUpdateManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::VehicleResetRecordable, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, TZK4::SkidmarksUpdate, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::achievements::Achievements, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::AvatarRewards, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::Awards, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ai::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::AudioSpeakerManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::AudioCareerSpeechPlayer, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::AudioSpeechCommentaryPlayer, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::AudioTannoyHelper, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::career::CareerManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::career::CareerProgressHelper, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::career::TeamOfferManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::objective::ObjectiveManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::career::EntrantListBuilder, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::CarMonitorManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::CatchUp, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::component::ObjectManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::component::SceneManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::CutsceneManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::database::Database, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::DifficultyManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::OzunetManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::EntityCollisionTriggerManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::FE::Update, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::FlashbackHintSystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::GameInterfaceManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::GameLocaleSystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::GhostedTransparencyManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ResultManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::GhostLapManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::GhostLapRecorder, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::IEventDispatcher, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::OsdRaceProgressInfo, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::LanguageDataManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ManualNewsSupplier, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::NetDownloadServerConfigFileSingleThreaded, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::Osd, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::PersistentWear, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::PlayerManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::RaceTypeConfig, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::SingleRaceChampionshipData, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::RaceHistory, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::RaceTriggerUpdateable, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::RecordManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ReplayDirector, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::Rewards, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::StartLightsConfig, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ComplexStartLightsConfig, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::StatisticsGatherer, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::StorageSystem, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::Unlocks, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::UnlocksTesting, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::UpdateTaskFlags, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::UploadedStatisticsRaceCoordinator, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::VehicleSettingsManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::VehicleSetupManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::VirtualTimeGlue, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::VirtualResultDatabaseInterface, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::CarSequenceReplay::Manager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::CarSequenceReplay::TimeControlManager, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::DepthOfFieldArbiter, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, game::ServerSettings, vorn::vo_resource_default);
VO_RESOURCE_BINDING_DECLARE(vorn::VoGameResource, voRacing::BatteryManager, vorn::vo_resource_default);
