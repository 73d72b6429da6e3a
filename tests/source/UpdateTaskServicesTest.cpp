// The services the update task makes after the race world: game modes,
// progression, network and online services, front end and cutscenes; what
// they publish, the exit lock around the network manager, and what a
// missing system leaves out.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PhysicsUpdateables.h"
#include "SingleThreadedUpdateExit.h"
#include "SystemEventManager.h"
#include "TaskTestSupport.h"
#include "UpdateTaskGameResource.h"
#include "core/parallel/VoMessageBroadcaster.h"
#include "cutscene/game_car_sequence_replay.h"
#include "cutscene/game_cutscene_manager.h"
#include "fe/game_fe_update.h"
#include "fe/interfaces/career/game_fe_interfaces_career_interface.h"
#include "game_ghost_lap_manager.h"
#include "game_ghost_lap_recorder.h"
#include "game_race_history.h"
#include "game_record_manager.h"
#include "network/game_ozunet_manager.h"
#include "network/tzk4_net_manager.h"
#include "objective/game_objective_objective_manager.h"
#include "storage/ServerSettings.h"

namespace {

using tasktest::PoolDirectory;
using tasktest::TaskServices;

// Every pool of the task's memory map.
const char* const kPools[] = {
    "UPDATE_TASK", "RACE_HISTORY", "UT_MESSAGE_QUEUE", "AUDIO_CODE", "PHYSICS_WORK", "ENTITY_SYSTEM", "DEBUG",
    "VEHICLE_SYSTEM", "VEHICLE_PLACEMENT", "UPDATE_TEMPORARY", "SAVE_GAME", "RACE_MANAGER", "PROGRESS_TRACK", "PFX",
    "OSD", "NETWORK", "SERVER", "SERVER_STATISTICS", "AI", "UNLOCKS", "REPLAY", "GAME_MODES", "GHOST_LAP_RECORDER",
    "GHOST_LAP_MANAGER", "CUTSCENE", "SMALL_SYSTEMS", "SKIDMARKS", "UPDATE_MARKS", "NEW_DATABASE", "NEW_CAREER",
    "ACHIEVEMENTS", "REWARDS", "RESETLINES", "PROFILE_SETTINGS", "FE", "FE_UPDATE_GLUE", "CAR_SEQUENCE_REPLAY",
    "TRIGGER"};

// Lines of "UPDATE", safe to read while another thread initialises.
class LockedLog : public vorn::VoILog {
public:
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool printArguments(const char* tag, const char* format, va_list arguments) override {
        char text[512];
        std::vsnprintf(text, sizeof text, format, arguments);
        std::lock_guard<std::mutex> hold(m_lock);
        if (std::string(tag) == "UPDATE") m_lines.emplace_back(text);
        return true;
    }
    bool write(const char*) override { return true; }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_lines;
    }
    bool has(const std::string& line) const {
        for (const std::string& seen : lines())
            if (seen == line) return true;
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

struct UpdateTaskServicesTest : ::testing::Test {
    TaskServices services;
    LockedLog log;
    // Room for the online services' language handler.
    game::LanguageDataManager languages{services.objects, 4};
    vorn::VoMessageBroadcaster broadcaster{"game broadcaster", 16, 4096, services.objects};

    // The whole memory map less the named pools.
    void fill(PoolDirectory& maps, std::initializer_list<const char*> without = {}) {
        for (const char* name : kPools) {
            bool skipped = false;
            for (const char* left : without) skipped = skipped || std::string(left) == name;
            if (!skipped) maps.addHeap(name, 1024 * 1024);
        }
    }
    std::unique_ptr<TZK4::UpdateTask> makeTask(PoolDirectory& directory) {
        return std::make_unique<TZK4::UpdateTask>(services.args, "Update Task", log, directory, *services.workerMap,
                                                  languages, services.dataSetMonitor,
                                                  services.frontEndSignal1, services.frontEndSignal2, services.input,
                                                  nullptr, nullptr, services.locale, nullptr);
    }
    static void frames(TZK4::UpdateTask& task, int count, int flags1) {
        task.getUpdateManager().setUpdateFlags1(flags1);
        for (int i = 0; i < count; ++i) {
            task.onUpdate();
            task.getUpdateManager().update(0.016);
        }
    }
    static std::vector<std::size_t> used(PoolDirectory& maps) {
        std::vector<std::size_t> sizes;
        for (const char* name : kPools) {
            vorn::VoIAllocPool* pool = maps.getPoolByName(name);
            sizes.push_back(pool ? pool->getSizeUsed() : 0);
        }
        return sizes;
    }
};

// Cleans the task up when a failed check leaves the test early, so that no
// global keeps a system of it for the next test.
class CleanupGuard {
public:
    explicit CleanupGuard(TZK4::UpdateTask& task) : m_task(&task) {}
    ~CleanupGuard() { cleanup(); }
    void cleanup() {
        if (m_task) m_task->cleanup();
        m_task = nullptr;
    }

private:
    TZK4::UpdateTask* m_task;
};

// Published and null again after cleanup: what the services publish.
template <class T>
bool published(vorn::VoGameResource& resource) {
    return resource.get<T>() != nullptr;
}

TEST_F(UpdateTaskServicesTest, TheWholeMapMakesAndPublishesEveryServiceAndCleanupGivesEveryPoolBack) {
    PoolDirectory maps(services.objects);
    fill(maps);
    auto task = makeTask(maps);
    const std::vector<std::size_t> before = used(maps);
    const std::size_t handlersBefore = languages.getHandlerCount();

    ASSERT_TRUE(task->initialise());
    CleanupGuard guard(*task);
    vorn::VoGameResource& resource = *task->getGameResource();
    const std::vector<std::pair<const char*, bool (*)(vorn::VoGameResource&)>> rows = {
        {"dynamic routes", &published<voRacing::DynamicRoutes>},
        {"virtual results", &published<game::VirtualResultDatabaseInterface>},
        {"team offers", &published<game::career::TeamOfferManager>},
        {"awards", &published<game::Awards>},
        {"ghost lap manager", &published<game::GhostLapManager>},
        {"game interface manager", &published<game::GameInterfaceManager>},
        {"race history", &published<game::RaceHistory>},
        {"statistics", &published<game::StatisticsGatherer>},
        {"network manager", &published<TZK4::NetManager>},
        {"online services", &published<game::OzunetManager>},
        {"race progress info", &published<game::OsdRaceProgressInfo>},
        {"single-race championship", &published<game::SingleRaceChampionshipData>},
        {"persistent wear", &published<game::PersistentWear>},
        {"record manager", &published<game::RecordManager>},
        {"cutscenes", &published<game::CutsceneManager>},
        {"start lights", &published<game::StartLightsConfig>},
        {"complex start lights", &published<game::ComplexStartLightsConfig>},
        {"front-end update", &published<game::FE::Update>},
        {"vehicle setups", &published<game::VehicleSetupManager>},
        {"career progress", &published<game::career::CareerProgressHelper>},
        {"objectives", &published<game::objective::ObjectiveManager>},
        {"car sequences", &published<game::CarSequenceReplay::Manager>},
        {"time control", &published<game::CarSequenceReplay::TimeControlManager>},
        {"DLC DLL manager", &published<vorn::VoDlcDllManager>},
        {"race trigger updateable", &published<game::RaceTriggerUpdateable>},
        {"depth of field", &published<game::DepthOfFieldArbiter>},
        {"photo mode", &published<vorn::VoPhotoMode>},
        {"news", &published<vorn::VoNewsCoordinator>},
    };
    for (const auto& [name, isPublished] : rows) EXPECT_TRUE(isPublished(resource)) << name;

    // Wiring the later steps rely on.
    auto* ghostLaps = resource.get<game::GhostLapManager>();
    auto* netManager = resource.get<TZK4::NetManager>();
    auto* history = resource.get<game::RaceHistory>();
    ASSERT_TRUE(ghostLaps && netManager && history);
    ASSERT_TRUE(task->getOzunetManager() && task->getFrontEndUpdate() && resource.get<game::GhostLapRecorder>());
    ASSERT_TRUE(resource.get<game::objective::ObjectiveManager>() && resource.get<game::CutsceneManager>());
    EXPECT_EQ(netManager, ghostLaps->getNetManager());
    EXPECT_TRUE(netManager->isInitialised());
    EXPECT_TRUE(task->getOzunetManager()->isInitialised());
    EXPECT_EQ(resource.get<game::objective::ObjectiveManager>(), history->getObjectiveManager());
    EXPECT_EQ(resource.get<game::career::CareerProgressHelper>(), history->getProgressHelper());
    EXPECT_EQ(resource.get<game::Awards>(), history->getAwards());
    EXPECT_EQ(resource.get<game::RecordManager>(), resource.get<game::GhostLapRecorder>()->getRecordManager());
    EXPECT_EQ(&resource, resource.get<game::objective::ObjectiveManager>()->getGameResource());
    EXPECT_TRUE(resource.get<game::CutsceneManager>()->isInitialised());
    EXPECT_EQ(&services.frontEndSignal1, task->getFrontEndUpdate()->getRenderSignal());
    EXPECT_EQ(&services.frontEndSignal2, task->getFrontEndUpdate()->getUpdateSignal());
    // The server configuration's multiplayer override reaches the career interface.
    auto* serverSettings = resource.get<game::ServerSettings>();
    ASSERT_NE(nullptr, serverSettings);
    ASSERT_EQ(1u, serverSettings->m_processors.size());
    EXPECT_EQ(&game::FE::interfaces::CareerInterface::s_settingsProcessor, serverSettings->m_processors[0]);
    // The downloaded texts join the language look-up while the task runs.
    EXPECT_EQ(handlersBefore + 1, languages.getHandlerCount());

    frames(*task, 3, 1);
    frames(*task, 3, 2);
    guard.cleanup();
    EXPECT_EQ(handlersBefore, languages.getHandlerCount());
    for (const auto& [name, isPublished] : rows) EXPECT_FALSE(isPublished(resource)) << name;
    const std::vector<std::size_t> after = used(maps);
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(before[i], after[i]) << kPools[i];
}

// The network branch needs the career manager, the game database, the race
// manager glue and the race history; without one of them, or without its
// pools, nothing of it is made and the rest runs on.
TEST_F(UpdateTaskServicesTest, TheNetworkBranchIsSkippedWhenItsSystemsAreMissing) {
    const struct {
        const char* pool;
        const char* line;
    } cases[] = {
        {"NEW_CAREER", "network manager not made: no career manager, game database, race manager glue or race history\n"},
        {"RACE_HISTORY", "network manager not made: no career manager, game database, race manager glue or race history\n"},
        {"NETWORK", "network manager not made: no pools \"NETWORK\" and \"SERVER\"\n"},
        {"SERVER", "network manager not made: no pools \"NETWORK\" and \"SERVER\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        PoolDirectory maps(services.objects);
        fill(maps, {c.pool});
        auto task = makeTask(maps);
        const std::vector<std::size_t> before = used(maps);
        ASSERT_TRUE(task->initialise());
        CleanupGuard guard(*task);
        EXPECT_TRUE(log.has(c.line));
        vorn::VoGameResource& resource = *task->getGameResource();
        EXPECT_EQ(nullptr, resource.get<TZK4::NetManager>());
        EXPECT_EQ(nullptr, task->getOzunetManager());
        EXPECT_EQ(nullptr, resource.get<game::GameInterfaceManager>());
        EXPECT_EQ(nullptr, resource.get<game::OsdRaceProgressInfo>());
        EXPECT_EQ(nullptr, task->getSystemEventManager()->getNetResource());
        // The record manager and the front end are made without a network.
        EXPECT_NE(nullptr, resource.get<game::RecordManager>());
        EXPECT_NE(nullptr, task->getFrontEndUpdate());
        frames(*task, 2, 1);
        guard.cleanup();
        const std::vector<std::size_t> after = used(maps);
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(before[i], after[i]) << kPools[i];
    }
}

// A network pool without room: no network manager, nothing that needs it,
// and the exit lock taken around it is free again for another thread.
TEST_F(UpdateTaskServicesTest, ANetworkPoolWithoutRoomLeavesTheNetworkOutAndTheExitLockFree) {
    PoolDirectory maps(services.objects);
    fill(maps, {"NETWORK"});
    maps.addHeap("NETWORK", 16);
    auto task = makeTask(maps);
    ASSERT_TRUE(task->initialise());
    CleanupGuard guard(*task);
    EXPECT_TRUE(log.has("network manager not made: pool \"NETWORK\" is full\n"));
    EXPECT_EQ(nullptr, task->getGameResource()->get<TZK4::NetManager>());
    EXPECT_EQ(nullptr, task->getOzunetManager());
    EXPECT_EQ(nullptr, task->getGameResource()->get<game::OsdRaceProgressInfo>());
    vorn::VOerrno taken = vorn::VO_ETIMEDOUT;
    std::thread exitStage([&] {
        taken = TZK4::SingleThreadedUpdate::Exit::m_exitMutex.wait(0);
        if (taken == vorn::VO_EOK) TZK4::SingleThreadedUpdate::Exit::m_exitMutex.release();
    });
    exitStage.join();
    EXPECT_EQ(vorn::VO_EOK, taken);
    frames(*task, 2, 2);
}

// No presence manager: no sign-in listener is registered anywhere, the
// online services get none, and the system event manager still receives the
// network resource.
TEST_F(UpdateTaskServicesTest, ANetworkManagerWithoutPresenceManagerStillHandsOverItsNetworkResource) {
    PoolDirectory maps(services.objects);
    fill(maps);
    auto task = makeTask(maps);
    ASSERT_TRUE(task->initialise());
    CleanupGuard guard(*task);
    auto* netManager = task->getGameResource()->get<TZK4::NetManager>();
    ASSERT_NE(nullptr, netManager);
    ASSERT_EQ(nullptr, netManager->getPresenceManager());
    game::SystemEventManager* events = task->getSystemEventManager();
    ASSERT_TRUE(events && task->getOzunetManager());
    EXPECT_EQ(&netManager->getNetworkResource(), events->getNetResource());
    EXPECT_EQ(nullptr, events->getPresenceManager());
    const game::OzunetManager::ConstructionParameters& online = task->getOzunetManager()->getConstructionParameters();
    EXPECT_EQ(nullptr, online.m_presenceManager);
    EXPECT_EQ(&netManager->getNetworkResource(), online.m_networkResource);
    EXPECT_EQ(&task->getRandom(), online.m_random);
    EXPECT_EQ(maps.getPoolByName("SERVER"), online.m_serverPool);
    EXPECT_EQ(maps.getPoolByName("SERVER_STATISTICS"), online.m_statisticsPool);
}

// Registered when made: the record manager (priority 1, every mask) and the
// ghost lap recorder (priority 18, mask 14: race, pause and replay, not the
// front end).
TEST_F(UpdateTaskServicesTest, RecordManagerAndGhostLapRecorderRunWithTheirPrioritiesAndMasks) {
    PoolDirectory maps(services.objects);
    fill(maps);
    auto task = makeTask(maps);
    ASSERT_TRUE(task->initialise());
    CleanupGuard guard(*task);
    auto* records = task->getGameResource()->get<game::RecordManager>();
    auto* recorder = task->getGameResource()->get<game::GhostLapRecorder>();
    ASSERT_TRUE(records && recorder);

    // Between the two priorities: sees this frame's record step, not the recorder's.
    struct Between : vorn::VoUpdateable {
        void update(const double&) override {
            seenRecords = records->getUpdateCount();
            seenRecorder = recorder->getUpdateCount();
        }
        game::RecordManager* records = nullptr;
        game::GhostLapRecorder* recorder = nullptr;
        unsigned int seenRecords = 0;
        unsigned int seenRecorder = 0;
    } between;
    between.records = records;
    between.recorder = recorder;
    task->getUpdateManager().registerUpdateable(between, 10, "between", -1, 1);

    const struct {
        int flags1;
        bool recorderRuns;
    } cases[] = {{1, false}, {2, true}, {4, true}, {8, true}, {32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags1);
        const unsigned int records0 = records->getUpdateCount();
        const unsigned int recorder0 = recorder->getUpdateCount();
        frames(*task, 1, c.flags1);
        EXPECT_EQ(records0 + 1, records->getUpdateCount());
        EXPECT_EQ(records0 + 1, between.seenRecords);
        EXPECT_EQ(recorder0 + (c.recorderRuns ? 1u : 0u), recorder->getUpdateCount());
        EXPECT_EQ(recorder0, between.seenRecorder);
    }
    task->getUpdateManager().deregisterUpdateable(between);
}

// The network manager is made under the exit stage's lock: while the exit
// holds it, initialisation waits before the network and goes on once it is
// let go.
TEST_F(UpdateTaskServicesTest, TheNetworkManagerIsMadeUnderTheExitLock) {
    PoolDirectory maps(services.objects);
    // The ghost lap manager's line comes before the network, the online
    // services' line right after it.
    fill(maps, {"GHOST_LAP_MANAGER", "SERVER_STATISTICS"});
    auto task = makeTask(maps);
    const std::string beforeNetwork =
        "ghost lap manager not made: no pools \"GHOST_LAP_MANAGER\" and \"UPDATE_TEMPORARY\"\n";
    const std::string afterNetwork = "online-service manager not made: no pool \"SERVER_STATISTICS\"\n";

    vorn::VoMutex& exitLock = TZK4::SingleThreadedUpdate::Exit::m_exitMutex;
    ASSERT_EQ(vorn::VO_EOK, exitLock.wait(0xFFFFFFFFu));
    std::atomic<bool> done{false};
    std::thread initialising([&] {
        task->initialise();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!log.has(beforeNetwork) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(log.has(beforeNetwork));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    EXPECT_FALSE(log.has(afterNetwork));
    exitLock.release();
    initialising.join();
    EXPECT_TRUE(done.load());
    EXPECT_TRUE(log.has(afterNetwork));
    EXPECT_NE(nullptr, task->getGameResource()->get<TZK4::NetManager>());
    // Let go at the end: the exit can take it at once.
    const vorn::VOerrno retaken = exitLock.wait(0);
    EXPECT_EQ(vorn::VO_EOK, retaken);
    if (retaken == vorn::VO_EOK) exitLock.release();
    task->cleanup();
}

}  // namespace
