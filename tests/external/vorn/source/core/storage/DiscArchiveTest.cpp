// The disc archive the build packs from the bundle's data root (assembled
// from data/; cmake/DiscArchive.cmake), mounted as the game's storage set-up
// mounts it: the archive device over the two table-of-contents parts and the
// key block, a file stream over it, an overlay on "/data/" and a mount at
// "/data/network/". Every file of the data root reads back equal, and the
// integrity verification finds it clean.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cryptography/VoRSA.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentIntegrityVerification.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "core/storage/VoStorageDeviceFileStream.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/ArchiveDeviceTestSupport.h"

using namespace vorn;

namespace {

const std::string kDisc = TZ_BUILD_DIR "/disc/";
const std::string kDataRoot = TZ_BUILD_DIR "/tzk4.app/Contents/Resources/Data";
const auto kNormal = VoFilePriority::Priority(1);

VOerrno finish(const VoStorageOpRef& op) {
    EXPECT_TRUE(op);
    if (!op) return VO_EDOOFUS;
    EXPECT_EQ(op->wait(20000), VO_EOK);
    return op->m_result;
}

class DiscArchive : public archivetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        // The volume lies in the content's root, as the empty volume path of
        // the game's set-up asks.
        archivetest::WriteWhole(Native("disc_000.vol"), archivetest::ReadWhole(kDisc + "disc_000.vol"));
        readOnly = archivetest::ReadBytes(kDisc + "disc.ro");
        writable = archivetest::ReadBytes(kDisc + "disc.rw");
        const std::vector<std::uint8_t> block = archivetest::ReadBytes(kDisc + "rsa_key.pubk");
        ASSERT_EQ(block.size(), 526u);
        ASSERT_EQ(key.deserialise(block.data()), VO_EOK);
    }
    void TearDown() override {
        for (const VoStorageManager::Mount* mount : {network, overlay, base})
            if (mount) storage.unmount(mount, ~0u);
        stream.reset();
        device.reset();
        ArchiveTest::TearDown();
    }

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoRSAPublicKey key;
    std::vector<std::uint8_t> readOnly, writable;
    std::unique_ptr<VoFileStreamDeviceFileSystem> device;
    std::unique_ptr<VoFileStream> stream;
    VoStorageManager storage{pool, true};
    VoThread contentThread{"Content storage device"};
    VoThread networkThread{"Network storage device"};
    const VoStorageManager::Mount* base = nullptr;
    const VoStorageManager::Mount* overlay = nullptr;
    const VoStorageManager::Mount* network = nullptr;
};

TEST_F(DiscArchive, MountedOverDataEveryPackedFileReadsBackAndVerifiesClean) {
    device = std::make_unique<VoFileStreamDeviceFileSystem>(key, pool, pool, 64, manager());
    ASSERT_EQ(device->initialiseFromVolume(readOnly.data(), static_cast<std::uint32_t>(readOnly.size()),
                                           writable.data(), static_cast<std::uint32_t>(writable.size()), "", id,
                                           false, 0, 0),
              VO_EOK);
    stream = std::make_unique<VoFileStream>(*device, pool, 3, 4);

    std::vector<std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(kDataRoot))
        // The volume lies beside the files it packs.
        if (item.is_regular_file() && item.path().filename() != "disc_000.vol")
            files.push_back(std::filesystem::relative(item.path(), kDataRoot).generic_string());
    ASSERT_GT(files.size(), 3u);

    // The plain "/data/" beneath: a RAM disc with a file of its own and one
    // the archive also has, which the overlay hides.
    VoStorageDeviceParamsRamDisc ram(&pool);
    ASSERT_EQ(storage.mount("/data/", ram, true, false, base, ~0u), VO_EOK);
    alignas(16) std::uint8_t mine[] = "only beneath";
    VoBuffer below{mine, sizeof mine - 1};
    ASSERT_EQ(finish(storage.write("/data/beneath.txt", below, below.size, kNormal, true, ~0u)), VO_EOK);
    ASSERT_EQ(finish(storage.write(("/data/" + files[0]).c_str(), below, below.size, kNormal, true, ~0u)), VO_EOK);

    VoStorageDeviceParamsFileStream params;
    params.pool = &pool;
    params.storageManager = &storage;
    params.fileStream = stream.get();
    params.thread = &contentThread;
    ASSERT_EQ(storage.mount("/data/", params, false, true, overlay, ~0u), VO_EOK);
    params.rootPath = "/network/";
    params.thread = &networkThread;
    ASSERT_EQ(storage.mount("/data/network/", params, false, false, network, ~0u), VO_EOK);

    for (const std::string& relative : files) {
        const std::string expected = archivetest::ReadWhole(kDataRoot + "/" + relative);
        SCOPED_TRACE(relative);
        std::uint64_t size = 0, stored = 0, padded = 0;
        ASSERT_EQ(finish(storage.getFileSize(("/data/" + relative).c_str(), size, stored, padded, ~0u)), VO_EOK);
        ASSERT_EQ(size, expected.size());
        if (expected.empty()) continue;  // the stream has no block of it to read
        std::vector<std::uint8_t> bytes(padded + 16);
        VoBuffer buffer{bytes.data(), bytes.size()};
        VoStorageOpRef read = storage.read(("/data/" + relative).c_str(), buffer, 0, 0, kNormal, true, ~0u);
        ASSERT_EQ(finish(read), VO_EOK);
        ASSERT_EQ(read->m_byteCount, expected.size());
        EXPECT_TRUE(std::string(reinterpret_cast<char*>(bytes.data()), expected.size()) == expected);
    }
    // Beneath the overlay: what the archive lacks.
    alignas(16) std::uint8_t bytes[64] = {};
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef read = storage.read("/data/beneath.txt", buffer, 0, 0, kNormal, true, ~0u);
    ASSERT_EQ(finish(read), VO_EOK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), read->m_byteCount), "only beneath");
    // "/data/network/" reads the archive's "network" folder, which the data root does not have.
    EXPECT_NE(finish(storage.exists(("/data/network/" + files[0]).c_str(), ~0u)), VO_EOK);

    // The integrity verification reads the volume on a worker and finds every
    // hash block as the table holds it.
    VoWorkerSet workers(pool, 4424);
    VoThread thread("civ-worker");
    VoWorker worker(pool, "civ-worker", nullptr);
    ASSERT_EQ(workers.addWorker(worker), VO_EOK);
    ASSERT_EQ(worker.start(thread), VO_EOK);
    struct Failures {
        void delayed(const VoContentID&, const void*, CIVFailure::Type) { ++count; }
        std::atomic<int> count{0};
    } failures;
    VoContentIntegrityVerificationConfig config;
    config.contentManager = &manager();
    config.pool = &pool;
    config.workerSet = &workers;
    config.delayedFailureCallback = {&failures, &Failures::delayed};
    ASSERT_EQ(voCIVInitialise(config), VO_EOK);
    ASSERT_EQ(voCIVAddFileSystem(device->m_fileSystem, id, "", &failures), VO_EOK);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool complete = false;
    std::uint32_t errors = 1, mismatches = 1;
    while (!complete && std::chrono::steady_clock::now() < until) {
        voCIVUpdate();
        ASSERT_EQ(voCIVGetStatus(device->m_fileSystem, complete, errors, mismatches), VO_EOK);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(complete);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(voCIVDeinitialise(), VO_EOK);
}

}  // namespace
