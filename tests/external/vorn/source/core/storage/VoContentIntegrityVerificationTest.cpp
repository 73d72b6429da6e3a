#include "core/storage/VoContentIntegrityVerification.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoFileSystem.h"
#include "external/vorn/source/core/storage/ArchiveDeviceTestSupport.h"

using namespace vorn;
using archivetest::Random;
using archivetest::Text;

namespace {

constexpr std::uint32_t kUnit = 32768;

// What the callbacks were told, by user data.
struct Responses {
    void initial(const VoContentID&, const void* userData) {
        std::lock_guard<std::mutex> hold(lock);
        ++initialCalls[userData];
    }
    void delayed(const VoContentID&, const void* userData, CIVFailure::Type type) {
        std::lock_guard<std::mutex> hold(lock);
        delayedTypes[userData] = type;
    }
    std::mutex lock;
    std::map<const void*, int> initialCalls;
    std::map<const void*, CIVFailure::Type> delayedTypes;
};

class Verification : public archivetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        ASSERT_EQ(workers.addWorker(worker), VO_EOK);
        ASSERT_EQ(worker.start(thread), VO_EOK);
        config.contentManager = &manager();
        config.pool = &pool;
        config.workerSet = &workers;
        config.initialFailureCallbacks[0] = {&responses, &Responses::initial};
        config.numInitialFailureCallbacks = 1;
        config.delayedFailureCallback = {&responses, &Responses::delayed};
    }
    void TearDown() override {
        voCIVDeinitialise();
        archives.clear();
        ArchiveTest::TearDown();
    }

    // Packs the tree into the content folder's `folder` and loads its
    // table of contents (two-part form).
    VoFileSystem& pack(const std::string& folder, const archivetest::Tree& files, const std::string& options) {
        const std::string out = Native(folder) + "/";
        std::system(("mkdir -p '" + out + "'").c_str());
        EXPECT_TRUE(archivetest::Pack("pack '" + writeTree(folder, files) + "' '" + out + "disc.vofs' --two-part '" +
                                      out + "disc.ro' '" + out + "disc.rw' " + options));
        auto loaded = std::make_unique<Loaded>(pool);
        loaded->readOnly = archivetest::ReadBytes(out + "disc.ro");
        loaded->writable = archivetest::ReadBytes(out + "disc.rw");
        EXPECT_EQ(loaded->archive.processToc(loaded->readOnly.data(), static_cast<unsigned>(loaded->readOnly.size()),
                                             loaded->writable.data(),
                                             static_cast<unsigned>(loaded->writable.size())),
                  VO_EOK);
        archives.push_back(std::move(loaded));
        return archives.back()->archive;
    }

    // Updates until every archive's verification is complete.
    void verifyAll(const std::vector<const VoFileSystem*>& added) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            voCIVUpdate();
            bool all = true;
            for (const VoFileSystem* archive : added) {
                bool complete = false;
                std::uint32_t errors = 0, mismatches = 0;
                ASSERT_EQ(voCIVGetStatus(*archive, complete, errors, mismatches), VO_EOK);
                all = all && complete;
            }
            if (all) return;
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "verification did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    struct Loaded {
        explicit Loaded(VoIAllocPool& pool) : archive(pool) {}
        std::vector<std::uint8_t> readOnly, writable;
        VoFileSystem archive;
    };

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoWorkerSet workers{pool, 4424};
    VoThread thread{"civ-worker"};
    VoWorker worker{pool, "civ-worker", nullptr};
    Responses responses;
    VoContentIntegrityVerificationConfig config;
    std::vector<std::unique_ptr<Loaded>> archives;
};

TEST_F(Verification, ACleanArchiveStaysQuietAFlippedByteMismatchesAMissingVolumeFailsToRead) {
    // Hash blocks of one unit over volumes of three: short last blocks with
    // their zero byte, and an exact multiple without.
    const archivetest::Tree files = {{"a.bin", Random(2 * kUnit + 77, 1)},
                                     {"b.txt", Text(kUnit + 5)},
                                     {"c.bin", Random(3 * kUnit, 2)},
                                     {"d.bin", Random(100, 3)}};
    const std::string options = "--hash-units 1 --volume-size " + std::to_string(3 * kUnit);
    VoFileSystem& clean = pack("clean", files, options + " --type '*.txt=7'");
    VoFileSystem& flipped = pack("flip", files, options);
    VoFileSystem& missing = pack("gone", files, options);
    ASSERT_GE(clean.getUnpatchedNumVolumes(), 2u);
    ASSERT_GT(clean.getNumHashBlocks(), clean.getUnpatchedNumVolumes());
    {
        const std::string volume = Native("flip/") + flipped.getUnpatchedVolumeName(1);
        std::string bytes = archivetest::ReadWhole(volume);
        bytes[flipped.getUnpatchedVolumeDataOffset(1) + 1000] ^= 0x20;
        archivetest::WriteWhole(volume, bytes);
    }
    std::remove((Native("gone/") + missing.getUnpatchedVolumeName(1)).c_str());

    ASSERT_EQ(voCIVInitialise(config), VO_EOK);
    int markers[3];
    ASSERT_EQ(voCIVAddFileSystem(clean, id, "clean", &markers[0]), VO_EOK);
    ASSERT_EQ(voCIVAddFileSystem(flipped, id, "flip\\", &markers[1]), VO_EOK);
    ASSERT_EQ(voCIVAddFileSystem(missing, id, "gone", &markers[2]), VO_EOK);
    verifyAll({&clean, &flipped, &missing});

    bool complete = false;
    std::uint32_t errors = 9, mismatches = 9;
    ASSERT_EQ(voCIVGetStatus(clean, complete, errors, mismatches), VO_EOK);
    EXPECT_EQ(errors + mismatches, 0u);
    ASSERT_EQ(voCIVGetStatus(flipped, complete, errors, mismatches), VO_EOK);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(mismatches, 1u);
    ASSERT_EQ(voCIVGetStatus(missing, complete, errors, mismatches), VO_EOK);
    EXPECT_EQ(errors, 1u);

    // The initial response comes with the next update, the delayed one 30 to
    // 999 updates later.
    for (int update = 0; update < 1001; ++update) voCIVUpdate();
    std::lock_guard<std::mutex> hold(responses.lock);
    EXPECT_EQ(responses.initialCalls.count(&markers[0]), 0u);
    EXPECT_EQ(responses.initialCalls[&markers[1]], 1);
    EXPECT_EQ(responses.initialCalls[&markers[2]], 1);
    EXPECT_EQ(responses.delayedTypes.count(&markers[0]), 0u);
    EXPECT_EQ(responses.delayedTypes[&markers[1]], CIVFailure::HashMismatch);
    EXPECT_EQ(responses.delayedTypes[&markers[2]], CIVFailure::ReadError);
}

TEST_F(Verification, ItsOwnFailuresAreCountedAndRemovalStopsTheWork) {
    VoFileSystem& archive = pack("one", {{"a.bin", Random(3 * kUnit, 5)}}, "--hash-units 1");
    const std::uint32_t before = voCIVGetNumGeneralErrors();
    EXPECT_EQ(voCIVAddFileSystem(archive, id, "", nullptr), VO_EPERM) << "not initialised";
    VoContentIntegrityVerificationConfig incomplete = config;
    incomplete.delayedFailureCallback = {};
    EXPECT_EQ(voCIVInitialise(incomplete), VO_EINVAL);
    ASSERT_EQ(voCIVInitialise(config), VO_EOK);
    EXPECT_EQ(voCIVInitialise(config), VO_EALREADY);
    ASSERT_EQ(voCIVAddFileSystem(archive, id, "one", nullptr), VO_EOK);
    EXPECT_EQ(voCIVAddFileSystem(archive, id, "one", nullptr), VO_EALREADY);
    VoFileSystem other(pool);
    EXPECT_EQ(voCIVRemoveFileSystem(other), VO_ENOENT);
    EXPECT_EQ(voCIVGetNumGeneralErrors(), before + 5);

    // General errors without a disc failure make the whole check fail: the
    // initial responses go to the disc content with no user data.
    voCIVUpdate();
    {
        std::lock_guard<std::mutex> hold(responses.lock);
        EXPECT_GE(responses.initialCalls[nullptr], 1);
    }
    // Removal while the job may be at work on the entry: it lets go of it.
    ASSERT_EQ(voCIVRemoveFileSystem(archive), VO_EOK);
    bool complete = false;
    std::uint32_t errors = 0, mismatches = 0;
    EXPECT_EQ(voCIVGetStatus(archive, complete, errors, mismatches), VO_ENOENT);
    EXPECT_EQ(voCIVRemoveFileSystem(archive), VO_ENOENT);
    EXPECT_EQ(voCIVDeinitialise(), VO_EOK);
    EXPECT_EQ(voCIVDeinitialise(), VO_EOK);
}

// A set whose queue is full refuses the push: the slice is pushed again at
// a later scheduling, nothing is counted against the data, and the job never
// stays marked as queued (removal would wait for a run that never comes).
TEST_F(Verification, ASliceTheFullQueueRefusedIsPushedAgainLater) {
    struct Noop final : VoIJob {
        void doJob() override {}
        const char* getId() const override { return "Noop"; }
        std::uint32_t getSize() const override { return sizeof(*this); }
    };
    VoFileSystem& archive = pack("one", {{"a.bin", Random(3 * kUnit, 7)}}, "--hash-units 1");
    std::vector<Noop> fillers(256);
    VoWorkerSet small(pool, VoWorkerSet::kJobQueueSize + 64);
    VoThread lateThread("civ-late");
    VoWorker late(pool, "civ-late", nullptr);
    ASSERT_EQ(small.addWorker(late), VO_EOK);
    std::size_t queued = 0;
    {
        VoErrnoCatch quiet;
        while (queued < fillers.size() && small.pushJob(fillers[queued]) == VO_EOK) ++queued;
    }
    ASSERT_LT(queued, fillers.size()) << "the queue never filled";
    config.workerSet = &small;
    ASSERT_EQ(voCIVInitialise(config), VO_EOK);
    ASSERT_EQ(voCIVAddFileSystem(archive, id, "one", nullptr), VO_EOK);
    // The drive must have been idle for a second before a slice is pushed;
    // one of any 30 updates schedules.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::uint32_t before = voCIVGetNumGeneralErrors();
    for (int update = 0; update < 30; ++update) voCIVUpdate();
    EXPECT_EQ(voCIVGetNumGeneralErrors(), before) << "a busy queue says nothing about the data";
    bool complete = true;
    std::uint32_t errors = 0, mismatches = 0;
    ASSERT_EQ(voCIVGetStatus(archive, complete, errors, mismatches), VO_EOK);
    EXPECT_FALSE(complete);

    // The fillers run; the next schedulings push the slices.
    ASSERT_EQ(late.start(lateThread), VO_EOK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!complete && std::chrono::steady_clock::now() < until) {
        voCIVUpdate();
        ASSERT_EQ(voCIVGetStatus(archive, complete, errors, mismatches), VO_EOK);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(complete) << "the refused slice was never pushed again";
    EXPECT_EQ(errors + mismatches, 0u);

    std::promise<VOerrno> removed;
    std::future<VOerrno> result = removed.get_future();
    std::thread([&removed, &archive] { removed.set_value(voCIVRemoveFileSystem(archive)); }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "removal waits for a job that was never queued";
        std::abort();  // the waiting thread holds the verification's lock
    }
    EXPECT_EQ(result.get(), VO_EOK);
}

}  // namespace
