// The patch manager: the set a request leads to (merged, retained, in mount
// order), refusals while a job is pending, the job on the "storage" workers
// or on the caller, and (in a process of its own, over the storage system)
// archives packed by scripts/vofs-pack mounted over the built-in disc archive
// and taken off again, also while requests race on several threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "global/VoGlobalStorageManager.h"
#include "source/storage/StorageTestSupport.h"
#include "storage/FileSystemPatchManager.h"
#include "storage/StorageGlobals.h"
#include "storage/StorageSystem.h"

using namespace vorn;
using game::FileSystemPatchManager;
using game::StorageGlobals;

namespace {

using Type = FileSystemPatchManager::PatchType;

struct Entry {
    std::uint32_t type;
    std::string path;
    VoContentID id;
};

const VoContentID kDisc = VoContentID::builtIn(Content::Disc);
const VoContentID kPatch = VoContentID::builtIn(Content::Patch);
const VoContentID kNone;

VOerrno request(FileSystemPatchManager& manager, const std::vector<Entry>& entries) {
    std::vector<Type> types;
    std::vector<VoStringStatic<260u>> paths(entries.size());
    std::vector<VoContentID> ids;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        types.push_back(static_cast<Type>(entries[i].type));
        paths[i] = entries[i].path.c_str();
        ids.push_back(entries[i].id);
    }
    return manager.patchAndReplace(types.data(), paths.data(), ids.data(), static_cast<unsigned>(entries.size()));
}

std::string describe(const VoList<FileSystemPatchManager::PatchInfo>& list) {
    std::string text;
    for (const auto& entry : list)
        text += std::to_string(entry.type) + ":" + entry.path.c_str() + "@" + entry.contentID.getName() + " ";
    return text;
}

std::string describe(const std::vector<Entry>& list) {
    std::string text;
    for (const auto& entry : list) text += std::to_string(entry.type) + ":" + entry.path + "@" + entry.id.getName() + " ";
    return text;
}

void seedApplied(FileSystemPatchManager& manager, const std::vector<Entry>& entries) {
    for (const Entry& entry : entries) {
        FileSystemPatchManager::PatchInfo info;
        info.type = entry.type;
        info.path = entry.path.c_str();
        info.contentID = entry.id;
        ASSERT_EQ(manager.m_appliedPatches.pushBack(info), VO_EOK);
    }
}

// A "storage" worker set whose one worker is started only when asked, so
// that a pushed job stays pending until then. Declared before the manager
// under test, so that the manager goes first.
class HeldWorkers {
public:
    HeldWorkers() { EXPECT_EQ(set.addWorker(worker), VO_EOK); }
    void start() {
        if (!started) {
            EXPECT_EQ(worker.start(thread), VO_EOK);
        }
        started = true;
    }
    ~HeldWorkers() { start(); }

    VoWorkerSet set{*VoMemorySystem::getSingleton(), 4424};
    VoThread thread{"storage"};
    VoWorker worker{*VoMemorySystem::getSingleton(), "storage", nullptr};
    bool started = false;
};

class PatchManager : public ::testing::Test {
protected:
    void SetUp() override { StorageGlobals::s_contentManager = &content; }
    void TearDown() override { StorageGlobals::s_contentManager = nullptr; }

    // Not initialised: it only tells content types apart here.
    VoContentManager content{*VoMemorySystem::getSingleton(), *VoMemorySystem::getSingleton(),
                             *VoMemorySystem::getSingleton()};
};

TEST_F(PatchManager, ARequestMergesRetainsAndOrdersTheSetToMount) {
    const VoContentID dlc = VoContentID::create("dlc1");
    const std::uint32_t overrides = FileSystemPatchManager::Overrides, audio = FileSystemPatchManager::Audio,
                        track = FileSystemPatchManager::Track, route = FileSystemPatchManager::Route;
    struct Case {
        const char* name;
        std::vector<Entry> applied, given, expected;
    };
    const std::vector<Case> cases = {
        {"lowest type bit first", {}, {{track, "t", kDisc}, {overrides, "o", kDisc}, {audio | track, "a", kDisc}},
         {{overrides, "o", kDisc}, {audio | track, "a", kDisc}, {track, "t", kDisc}}},
        {"one archive given twice carries both types", {}, {{track, "x", kDisc}, {route, "x", kDisc}},
         {{track | route, "x", kDisc}}},
        {"downloaded content after the other contents of its type", {},
         {{track, "a", dlc}, {track, "z", kPatch}}, {{track, "z", kPatch}, {track, "a", dlc}}},
        {"same content and type: path order", {}, {{track, "b", kDisc}, {track, "a", kDisc}},
         {{track, "a", kDisc}, {track, "b", kDisc}}},
        {"an older archive keeps the types not asked for", {{track | route, "x", kDisc}}, {{track, "y", kDisc}},
         {{track, "y", kDisc}, {route, "x", kDisc}}},
        {"an entry equal to a retained archive merges into it", {{track | route, "x", kDisc}},
         {{track, "x", kDisc}}, {{route | track, "x", kDisc}}},
        {"archives of the replaced types go", {{track, "old", kDisc}, {audio, "keep", kDisc}},
         {{track | route, "new", kDisc}}, {{audio, "keep", kDisc}, {track | route, "new", kDisc}}},
        {"the same path of another content is another archive", {}, {{track, "x", kDisc}, {track, "x", dlc}},
         {{track, "x", kDisc}, {track, "x", dlc}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldWorkers workers;
        FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
        manager.setWorkerSet(&workers.set);
        seedApplied(manager, c.applied);
        ASSERT_EQ(request(manager, c.given), VO_EOK);
        EXPECT_FALSE(manager.isIdle());
        EXPECT_EQ(describe(manager.m_pendingPatches), describe(c.expected));
        // Let the queued job end at once.
        manager.terminate();
        workers.start();
    }
}

TEST_F(PatchManager, UnpatchClearsTypeBitsAndZeroStartsNothing) {
    HeldWorkers workers;
    FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
    manager.setWorkerSet(&workers.set);
    seedApplied(manager, {{FileSystemPatchManager::Track | FileSystemPatchManager::Route, "x", kDisc},
                          {FileSystemPatchManager::Track, "y", kDisc},
                          {FileSystemPatchManager::Audio, "z", kDisc}});
    EXPECT_EQ(manager.unpatch(0), VO_EOK);
    EXPECT_TRUE(manager.isIdle());
    EXPECT_EQ(manager.m_idleSignal.wait(0), VO_EOK);
    EXPECT_EQ(manager.m_pendingPatches.size(), 0u);

    ASSERT_EQ(manager.unpatch(FileSystemPatchManager::Track), VO_EOK);
    EXPECT_EQ(describe(manager.m_pendingPatches), describe(std::vector<Entry>{
                                                      {FileSystemPatchManager::Audio, "z", kDisc},
                                                      {FileSystemPatchManager::Route, "x", kDisc}}));
    manager.terminate();
    workers.start();
}

TEST_F(PatchManager, RequestsWhileAJobIsPendingAreRefusedAndATerminatedJobLeavesItBusy) {
    HeldWorkers workers;
    FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
    manager.setWorkerSet(&workers.set);
    ASSERT_EQ(request(manager, {{FileSystemPatchManager::Track, "a", kDisc}}), VO_EOK);
    const std::string pending = describe(manager.m_pendingPatches);
    EXPECT_EQ(request(manager, {{FileSystemPatchManager::Route, "b", kDisc}}), VO_EALREADY);
    EXPECT_EQ(manager.unpatch(FileSystemPatchManager::Track), VO_EALREADY);
    EXPECT_EQ(manager.unpatch(0), VO_EALREADY);
    EXPECT_EQ(request(manager, {}), VO_EALREADY);
    EXPECT_EQ(describe(manager.m_pendingPatches), pending);
    EXPECT_EQ(manager.m_idleSignal.wait(0), VO_ETIMEDOUT);

    ASSERT_EQ(manager.terminate(), VO_EOK);
    workers.start();
    while (manager.isPending()) std::this_thread::yield();
    EXPECT_FALSE(manager.isIdle());
    EXPECT_EQ(manager.m_idleSignal.wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(manager.m_appliedPatches.size(), 0u);
    EXPECT_EQ(manager.unpatch(FileSystemPatchManager::All), VO_EALREADY);
}

TEST_F(PatchManager, AThreadThatOptsOutRunsTheJobItselfAndEmptyPathsMountNothing) {
    HeldWorkers workers;
    FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
    manager.setWorkerSet(&workers.set);
    seedApplied(manager, {{FileSystemPatchManager::Track, "", kDisc}, {FileSystemPatchManager::Audio, "", kDisc}});
    FileSystemPatchManager::s_useWorkerSet = false;
    // An empty path takes its place in the order and still discards the
    // older archives of its types.
    const VOerrno result = request(manager, {{FileSystemPatchManager::Track, "", kNone}});
    FileSystemPatchManager::s_useWorkerSet = true;
    ASSERT_EQ(result, VO_EOK);
    EXPECT_TRUE(manager.isIdle());
    EXPECT_EQ(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(describe(manager.m_appliedPatches),
              describe(std::vector<Entry>{{FileSystemPatchManager::Audio, "", kDisc},
                                          {FileSystemPatchManager::Track, "", kNone}}));
    EXPECT_FALSE(manager.isPending());

    // Without a disc stream device nothing can be mounted: the job says so
    // and the entry is not applied.
    FileSystemPatchManager::s_useWorkerSet = false;
    EXPECT_EQ(request(manager, {{FileSystemPatchManager::Route, "r.vofs", kDisc}}), VO_EOK);
    FileSystemPatchManager::s_useWorkerSet = true;
    EXPECT_TRUE(manager.isIdle());
    EXPECT_NE(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(manager.m_appliedPatches.size(), 2u);
}

TEST_F(PatchManager, AnArchiveThatStaysServesOnlyItsRemainingTypes) {
    FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
    seedApplied(manager, {{FileSystemPatchManager::Track | FileSystemPatchManager::Route, "x.vofs", kDisc}});
    FileSystemPatchManager::s_useWorkerSet = false;
    // x stays mounted for Route alone; removing Route then takes it off.
    EXPECT_EQ(manager.unpatch(FileSystemPatchManager::Track), VO_EOK);
    ASSERT_EQ(manager.m_appliedPatches.size(), 1u);
    EXPECT_EQ(manager.m_appliedPatches.front().type, std::uint32_t{FileSystemPatchManager::Route});
    EXPECT_EQ(manager.unpatch(FileSystemPatchManager::Route), VO_EOK);
    FileSystemPatchManager::s_useWorkerSet = true;
    EXPECT_EQ(manager.m_appliedPatches.size(), 0u);
    EXPECT_TRUE(manager.isIdle());
}

TEST_F(PatchManager, AJobTheWorkersCannotTakeLeavesTheManagerIdle) {
    // A job pool too small for one queued job.
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoWorkerSet workers(pool, 1);
    VoThread thread("storage");
    VoWorker worker(pool, "storage", nullptr);
    ASSERT_EQ(workers.addWorker(worker), VO_EOK);
    FileSystemPatchManager manager(pool);
    manager.setWorkerSet(&workers);
    EXPECT_EQ(request(manager, {{FileSystemPatchManager::Track, "t.vofs", kDisc}}), VO_ENOMEM);
    EXPECT_TRUE(manager.isIdle());
    EXPECT_FALSE(manager.isPending());
    EXPECT_EQ(manager.m_idleSignal.wait(0), VO_EOK);
}

TEST_F(PatchManager, LayerMapKeepsTheFirstMapping) {
    FileSystemPatchManager manager(*VoMemorySystem::getSingleton());
    const VoContentID first = VoContentID::create("first"), second = VoContentID::create("second");
    EXPECT_EQ(manager.mapIDToContentID(7, first), VO_EOK);
    EXPECT_EQ(manager.mapIDToContentID(7, second), VO_EALREADY);
    ASSERT_NE(manager.findContentID(7), nullptr);
    EXPECT_EQ(*manager.findContentID(7), first);
    EXPECT_EQ(manager.findContentID(8), nullptr);
    manager.clearIDToContentIDMap();
    EXPECT_EQ(manager.findContentID(7), nullptr);
    EXPECT_EQ(manager.mapIDToContentID(7, second), VO_EOK);
}

// Requests from several threads at once: each is taken or refused whole,
// and no two jobs ever run together (a second job would work on the lists
// beside the first).
TEST_F(PatchManager, RequestsRacingOnManyThreadsStartOneJobAtATime) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoWorkerSet workers(pool, 4424);
    VoThread threadA("storage A"), threadB("storage B");
    VoWorker workerA(pool, "storage A", nullptr), workerB(pool, "storage B", nullptr);
    ASSERT_EQ(workers.addWorker(workerA), VO_EOK);
    ASSERT_EQ(workers.addWorker(workerB), VO_EOK);
    ASSERT_EQ(workerA.start(threadA), VO_EOK);
    ASSERT_EQ(workerB.start(threadB), VO_EOK);
    {
        FileSystemPatchManager manager(pool);
        manager.setWorkerSet(&workers);
        std::atomic<int> taken{0}, refused{0}, other{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 2000; ++i) {
                    VOerrno result;
                    if ((i + t) % 2)
                        result = request(manager, {{FileSystemPatchManager::Track, "", kDisc},
                                                   {FileSystemPatchManager::Audio, "", kNone}});
                    else
                        result = manager.unpatch(FileSystemPatchManager::Track);
                    (result == VO_EOK ? taken : result == VO_EALREADY ? refused : other)++;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(manager.m_idleSignal.wait(20000), VO_EOK);
        while (manager.isPending()) std::this_thread::yield();
        EXPECT_EQ(other.load(), 0);
        EXPECT_GT(taken.load(), 0);
        EXPECT_EQ(taken.load() + refused.load(), 8000);
        EXPECT_LE(manager.m_appliedPatches.size(), 2u);
    }
}

// ---- over the storage system: real archives ------------------------------------------

struct Storage {
    storagetest::InstallFolders folders;
    game::StorageSystem* system = nullptr;
    VoStorageManager* storage = nullptr;
};

void buildStorage(Storage& out) {
    storagetest::WriteWhole(out.folders.install() + "/disc_000.vol",
                            storagetest::ReadWhole(TZ_BUILD_DIR "/disc/disc_000.vol"));
    out.system = new game::StorageSystem;  // lives until the process ends, as in the game
    out.system->m_storageMemoryMap = storagetest::ParseMap(storagetest::StorageMapText(), "storage");
    ASSERT_EQ(out.system->initialise(), VO_EOK);
    out.storage = VoGlobalStorageManager::it();
    ASSERT_NE(out.storage, nullptr);
}

std::string readData(VoStorageManager& storage, const char* path) {
    std::string text;
    const VOerrno result = storagetest::ReadThrough(storage, path, text);
    return result == VO_EOK ? text : "error " + std::to_string(result);
}

unsigned mountedPatches() { return StorageGlobals::s_discFileStreamDevice->m_fileSystem.getNumPatches(); }

void patchesMountAndComeOff() {
    Storage env;
    buildStorage(env);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string install = env.folders.install();
    const std::string source = env.folders.root() + "/src";
    storagetest::WriteWhole(source + "/one/patched/one.txt", "from one");
    storagetest::WriteWhole(source + "/two/patched/two.txt", "from two");
    ASSERT_TRUE(storagetest::Pack("pack '" + source + "/one' '" + install + "/p1.vofs' --patch"));
    ASSERT_TRUE(storagetest::Pack("pack '" + source + "/two' '" + install + "/p2.vofs' --patch"));

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoWorkerSet workers(pool, 4424);
    VoThread thread("storage");
    VoWorker worker(pool, "storage", nullptr);
    ASSERT_EQ(workers.addWorker(worker), VO_EOK);
    ASSERT_EQ(worker.start(thread), VO_EOK);
    FileSystemPatchManager& manager = *StorageGlobals::s_fileSystemPatchManager;
    manager.setWorkerSet(&workers);
    auto settle = [&] {
        EXPECT_EQ(manager.m_idleSignal.wait(20000), VO_EOK);
        while (manager.isPending()) std::this_thread::yield();
    };

    EXPECT_EQ(readData(*env.storage, "/data/patched/one.txt"), "error " + std::to_string(VO_ENOENT));
    ASSERT_EQ(request(manager, {{FileSystemPatchManager::Track, "p1.vofs", kNone}}), VO_EOK);
    settle();
    EXPECT_EQ(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(mountedPatches(), 1u);
    EXPECT_EQ(readData(*env.storage, "/data/patched/one.txt"), "from one");

    // The same first archive stays; only the new one is mounted.
    ASSERT_EQ(request(manager, {{FileSystemPatchManager::Track, "p1.vofs", kNone},
                                {FileSystemPatchManager::Route, "p2.vofs", kNone}}),
              VO_EOK);
    settle();
    EXPECT_EQ(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(mountedPatches(), 2u);
    EXPECT_EQ(readData(*env.storage, "/data/patched/two.txt"), "from two");

    // A last archive that cannot be mounted: the old last one is off, the
    // failure is kept and the entry is not applied.
    ASSERT_EQ(request(manager, {{FileSystemPatchManager::Track, "p1.vofs", kNone},
                                {FileSystemPatchManager::Route, "missing.vofs", kNone}}),
              VO_EOK);
    settle();
    EXPECT_NE(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(mountedPatches(), 1u);
    EXPECT_EQ(manager.m_appliedPatches.size(), 1u);
    EXPECT_EQ(readData(*env.storage, "/data/patched/one.txt"), "from one");
    EXPECT_NE(readData(*env.storage, "/data/patched/two.txt"), "from two");

    ASSERT_EQ(manager.unpatch(FileSystemPatchManager::All), VO_EOK);
    settle();
    EXPECT_EQ(manager.m_jobResult.load(), VO_EOK);
    EXPECT_EQ(mountedPatches(), 0u);
    EXPECT_EQ(manager.m_appliedPatches.size(), 0u);
    EXPECT_NE(readData(*env.storage, "/data/patched/one.txt"), "from one");

    // Requests and removals racing from two threads while the jobs run on
    // the worker: the volumes mounted always match the applied set.
    // Each side goes on until it has had 20 requests taken (or time is up).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::atomic<int> removals{0};
    std::thread remover([&] {
        while (removals.load() < 20 && std::chrono::steady_clock::now() < until) {
            if (manager.unpatch(FileSystemPatchManager::All) == VO_EOK) ++removals;
            std::this_thread::yield();
        }
    });
    int taken = 0;
    for (int i = 0; taken < 20 && std::chrono::steady_clock::now() < until; ++i) {
        if (request(manager, {{FileSystemPatchManager::Track, "p1.vofs", kNone},
                              {FileSystemPatchManager::Route, i % 2 ? "p2.vofs" : "", kNone}}) == VO_EOK)
            ++taken;
        std::this_thread::yield();
    }
    remover.join();
    settle();
    EXPECT_EQ(taken, 20);
    EXPECT_EQ(removals.load(), 20);
    EXPECT_EQ(manager.m_jobResult.load(), VO_EOK);
    unsigned mountedEntries = 0;
    for (const auto& entry : manager.m_appliedPatches) mountedEntries += entry.path.isEmpty() ? 0 : 1;
    EXPECT_EQ(mountedPatches(), mountedEntries);
    manager.setWorkerSet(nullptr);
}

TEST(PatchManagerOverTheDiscArchive, ArchivesMountOverTheDiscArchiveAndComeOffAgain) {
    STORAGE_IN_CHILD(patchesMountAndComeOff());
}

}  // namespace
