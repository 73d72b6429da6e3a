// The update task's first phase, on its own thread: the systems it owns,
// made in dependency order, each from its named pool.

#include <cstdint>

#include "ApplicationMessages.h"
#include "CatchUp.h"
#include "DriverAssistsManager.h"
#include "SystemEventManager.h"
#include "component/game_component_object_manager.h"
#include "component/game_component_scene_manager.h"
#include "game_race_type_config.h"
#include "game_result_manager.h"
#include "game_virtual_time_glue.h"
#include "fe/osd/game_osd.h"
#include "tzk4_profile_settings.h"
#include "photo_mode/VoPhotoMode.h"
#include "game_dof_arbiter.h"
#include "game_entity_collision_trigger_manager.h"
#include "game_ghost_lap_recorder.h"
#include "voracing_ornament_anim_update.h"
#include "BatteryManager.h"
#include "BenchmarkMode.h"
#include "Input2.h"
#include "UpdateTask.h"
#include "UpdateTaskGameResource.h"
#include "UpdateTaskPools.h"
#include "core/kernel/VoGameResource.h"
#include "database/GameDatabaseProcessor.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "graphics/VoPolyList2d.h"
#include "news/ManualNewsSupplier.h"
#include "news/VoNewsCoordinator.h"
#include "storage/ServerSettings.h"

namespace TZK4 {

namespace {

const char kBroadcasterName[] = "game broadcaster";

}  // namespace

const char* const UpdateTask::kBroadcastInterests[4] = {"BroadcastMessage_Pause", "BroadcastMessage_ExitReplay",
                                                        "ReplayStateChange", "VoBehaviourBroadcastMessage"};

bool UpdateTask::initialise() {
    vorn::VoUpdateManagerTask::initialise();
    vorn::VoMemoryMapDirectory& maps = m_memoryMapDirectory;
    vorn::VoILog* log = getLog();
    m_pool = maps.getPoolByName("UPDATE_TASK");

    // The broadcaster's name, then the task queue's interests on it.
    if (vorn::VoIAllocPool* pool = m_pool) {
        m_broadcasterName = pools::create<vorn::VoString>(maps, log, "UPDATE_TASK", "broadcaster name", *pool);
        if (m_broadcasterName && m_broadcasterName->resize(sizeof kBroadcasterName) == vorn::VO_EOK)
            m_broadcasterName->set(kBroadcasterName);
    } else if (log) {
        log->print("UPDATE", "broadcaster name not made: no pool \"UPDATE_TASK\"\n");
    }
    {
        vorn::VoMessageBroadcasterHandle broadcaster(kBroadcasterName);
        if (broadcaster.it())
            for (const char* message : kBroadcastInterests) broadcaster.it()->registerInterest(kUpdateQueueName, message);
    }

    m_debugPolyList = pools::create<vorn::VoPolyList2d>(maps, log, "DEBUG", "debug poly list");
    if (m_gameResource) m_gameResource->set<vorn::VoPolyList2d>(m_debugPolyList);

    // The game database; its checksum monitors are not made yet.
    if (m_gameResource) {
        if (vorn::VoIAllocPool* pool = maps.getPoolByName("NEW_DATABASE"))
            m_database = pools::create<game::database::Database>(maps, log, "NEW_DATABASE", "game database", *pool,
                                                                 nullptr, *m_gameResource);
        else if (log)
            log->print("UPDATE", "game database not made: no pool \"NEW_DATABASE\"\n");
    } else if (log) {
        log->print("UPDATE", "game database not made: no game resource\n");
    }
    m_databaseQueryExposure =
        pools::create<game::database::QueryExposure>(maps, log, "DEBUG", "database query exposure");

    // Vehicles and physics. No vehicle system is made yet.
    createPhysicsSystems();

    if (vorn::VoIAllocPool* pool = m_pool)
        m_systemEventManager = pools::create<game::SystemEventManager>(maps, log, "UPDATE_TASK", "system event manager", *pool);
    else if (log)
        log->print("UPDATE", "system event manager not made: no pool \"UPDATE_TASK\"\n");

    // Race helpers.
    {
        vorn::VoIAllocPool* small = maps.getPoolByName("SMALL_SYSTEMS");
        vorn::VoIAllocPool* temporary = maps.getPoolByName("UPDATE_TEMPORARY");
        if (small && temporary && m_broadcasterName)
            m_catchUp = pools::create<game::CatchUp>(maps, log, "SMALL_SYSTEMS", "catch-up", *small, *temporary,
                                                     *m_broadcasterName);
        else if (log)
            log->print("UPDATE", "catch-up not made: no pools \"SMALL_SYSTEMS\" and \"UPDATE_TEMPORARY\" or no "
                                 "broadcaster name\n");
    }
    if (vorn::VoIAllocPool* pool = maps.getPoolByName("OSD"); pool && m_gameResource)
        m_osd = pools::create<game::Osd>(maps, log, "OSD", "osd", "tzk4", *pool, *m_gameResource);
    else if (log)
        log->print("UPDATE", "osd not made: no pool \"OSD\" or no game resource\n");

    // The task's queue and its handlers.
    vorn::VoIAllocPool* queuePool = maps.getPoolByName("UT_MESSAGE_QUEUE");
    if (!queuePool) {
        if (log) log->print("UPDATE", "message queue not made: no pool \"UT_MESSAGE_QUEUE\"\n");
    } else {
        m_messageQueue =
            pools::create<vorn::VoMessageQueue>(maps, log, "UPDATE_TASK", "message queue", *queuePool, kUpdateQueueName);
    }
    bindMessageHandlers();
    initialisePhysicsStages();

    if (vorn::VoIAllocPool* pool = maps.getPoolByName("SMALL_SYSTEMS"))
        m_driverAssistsManager =
            pools::create<voRacing::driverAssists::Manager>(maps, log, "SMALL_SYSTEMS", "driver assists manager", *pool);
    else if (log)
        log->print("UPDATE", "driver assists manager not made: no pool \"SMALL_SYSTEMS\"\n");

    initialiseServices();

    registerAllUpdateables();
    initialiseGameResource();
    return true;
}

void UpdateTask::publishWorld() {
    vorn::VoGameResource* resource = m_gameResource;
    if (!resource) return;
    resource->set<game::CatchUp>(m_catchUp);
    resource->set<voRacing::driverAssists::Manager>(m_driverAssistsManager);
    resource->set<game::Osd>(m_osd);
    resource->set<vorn::VoPolyList2d>(m_debugPolyList);
}

}  // namespace TZK4
