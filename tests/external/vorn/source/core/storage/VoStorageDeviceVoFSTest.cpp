#include "core/storage/VoStorageDeviceVoFS.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/storage/ArchiveDeviceTestSupport.h"
#include "external/vorn/source/core/storage/TestStorageDevice.h"

using namespace vorn;
using archivetest::Random;

namespace {

const auto kNormal = VoFilePriority::Priority(1);

VOerrno finish(const VoStorageOpRef& op) {
    EXPECT_TRUE(op);
    if (!op) return VO_EDOOFUS;
    EXPECT_EQ(op->wait(20000), VO_EOK);
    return op->m_result;
}

// A plain archive (its TOC opening its only volume) on a RAM disc, mounted
// through the "vofs" device at "/arc/".
class VoFSDevice : public testing::Test {
protected:
    void SetUp() override {
        folder = testsupport::RunCommand("mktemp -d /tmp/vofsdevXXXXXX");
        folder.resize(folder.size() - 1);
        VoStorageDeviceParamsRamDisc ram(&pool);
        ASSERT_EQ(storage.mount("/ramdisc/", ram, true, false, ramMount, ~0u), VO_EOK);
    }
    void TearDown() override {
        if (arcMount) storage.unmount(arcMount, ~0u);
        storage.unmount(ramMount, ~0u);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    void put(const std::string& path, const std::string& text) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());  // aligned, as the manager checks
        VoBuffer buffer{bytes.data(), bytes.size()};
        ASSERT_EQ(finish(storage.write(path.c_str(), buffer, bytes.size(), kNormal, true, ~0u)), VO_EOK);
    }
    // Packs the files stored as they are and puts the archive on the RAM disc.
    std::string pack(const archivetest::Tree& files, const std::string& options = "") {
        for (const auto& [path, bytes] : files) archivetest::WriteWhole(folder + "/src/" + path, bytes);
        std::system(("mkdir -p '" + folder + "/src' '" + folder + "/out'").c_str());
        EXPECT_TRUE(archivetest::Pack("pack '" + folder + "/src' '" + folder + "/out/a.vofs' " + options));
        const std::string archive = archivetest::ReadWhole(folder + "/out/a.vofs");
        put("/ramdisc/a.vofs", archive);
        return archive;
    }
    VOerrno mountArchive(const char* path = "\\ramdisc\\a.vofs") {
        VoStorageDeviceParamsVoFS params;
        params.pool = &pool;
        params.tocBufferPool = &pool;
        params.storageManager = &storage;
        params.archivePath = path;
        params.thread = &thread;
        params.readyDelegate = {this, &VoFSDevice::ready};
        return storage.mount("/arc/", params, false, false, arcMount, ~0u);
    }
    void ready(VoFileSystem& archive) { readied = &archive; }
    std::string readArc(const char* path, std::uint64_t offset, std::uint64_t length, VOerrno& code) {
        std::vector<std::uint8_t> bytes(200000);
        VoBuffer buffer{bytes.data(), bytes.size()};
        VoStorageOpRef op = storage.read(path, buffer, offset, length, kNormal, true, ~0u);
        code = finish(op);
        return std::string(reinterpret_cast<char*>(bytes.data()), code == VO_EOK ? op->m_byteCount : 0);
    }

    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoStorageManager storage{pool, true};
    VoThread thread{"vofs device"};
    const VoStorageManager::Mount* ramMount = nullptr;
    const VoStorageManager::Mount* arcMount = nullptr;
    VoFileSystem* readied = nullptr;
    std::string folder;
};

TEST_F(VoFSDevice, RegistersAsVofsBetweenTheFileSystemsAndTheRamDisc) {
    VoStorageDeviceRegister* entry = VoStorageDeviceRegister::find("vofs");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->allowsNesting());
    ASSERT_NE(entry->getNext(), nullptr);
    EXPECT_STREQ(entry->getNext()->getName(), "ramdisc");
    std::vector<std::string> names;
    for (VoStorageDeviceRegister* r = VoStorageDeviceRegister::getFirst(); r; r = r->getNext())
        names.push_back(r->getName());
    const auto at = std::find(names.begin(), names.end(), "vofs");
    ASSERT_NE(at, names.begin());
    EXPECT_EQ(*(at - 1), "filesystemasync");
    VoStorageDeviceParamsRamDisc other(&pool);
    EXPECT_EQ(entry->deviceCreateImp(other), nullptr);
}

TEST_F(VoFSDevice, ServesTheArchivesFilesClampedToEachFile) {
    const archivetest::Tree files = {{"a.bin", Random(40000, 1)},
                                     {"b.bin", Random(32768, 2)},
                                     {"dir/c.txt", "next door"},
                                     {"dir/empty.bin", ""}};
    pack(files);
    ASSERT_EQ(mountArchive(), VO_EOK);
    ASSERT_NE(readied, nullptr);
    EXPECT_NE(readied->getEntryByPath("dir/c.txt"), nullptr);

    VOerrno code = VO_EDOOFUS;
    for (const auto& [path, bytes] : files) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(readArc(("/arc/" + path).c_str(), 0, 0, code) == bytes);
        EXPECT_EQ(code, VO_EOK);
        EXPECT_EQ(finish(storage.exists(("/arc/" + path).c_str(), ~0u)), VO_EOK);
    }
    // Longer than the file: the file's bytes only; from inside it: the rest.
    EXPECT_TRUE(readArc("/arc/b.bin", 0, 100000, code) == files.at("b.bin"));
    EXPECT_TRUE(readArc("/arc/a.bin", 39990, 5000, code) == files.at("a.bin").substr(39990));
    EXPECT_EQ(code, VO_EOK);
    EXPECT_EQ(readArc("/arc/a.bin", 100, 10, code), files.at("a.bin").substr(100, 10));
    readArc("/arc/a.bin", 40000, 10, code);
    EXPECT_EQ(code, VO_ERANGE);
    readArc("/arc/a.bin", 50000, 0, code);
    EXPECT_EQ(code, VO_ERANGE);
    readArc("/arc/none.bin", 0, 0, code);
    EXPECT_EQ(code, VO_ENOENT);

    std::uint64_t size = 1, stored = 1, padded = 1;
    ASSERT_EQ(finish(storage.getFileSize("/arc/a.bin", size, stored, padded, ~0u)), VO_EOK);
    EXPECT_EQ(size, 40000u);
    EXPECT_EQ(stored, 40000u);
    EXPECT_EQ(padded, 65536u);
    ASSERT_EQ(finish(storage.getFileSize("/arc/b.bin", size, stored, padded, ~0u)), VO_EOK);
    EXPECT_EQ(padded, 32768u);
    ASSERT_EQ(finish(storage.getFileSize("/arc/dir/empty.bin", size, stored, padded, ~0u)), VO_EOK);
    EXPECT_EQ(padded, 0u);
    EXPECT_EQ(finish(storage.getFileSize("/arc/none", size, stored, padded, ~0u)), VO_ENOENT);

    VoStorageDirectory listing(pool);
    ASSERT_EQ(finish(storage.dir("/arc/*", listing, ~0u)), VO_EOK);
    EXPECT_EQ(listing.m_files.size(), 2u);
    EXPECT_EQ(listing.m_directories.size(), 1u);
    listing.clear();
    ASSERT_EQ(finish(storage.dir("/arc/dir/", listing, ~0u)), VO_EOK);
    EXPECT_EQ(listing.m_files.size(), 2u);
    listing.clear();
    EXPECT_EQ(finish(storage.dir("/arc/a.bin/*", listing, ~0u)), VO_ENOENT);

    // Nothing is written through it; open and close leave no error behind.
    std::string bytes = "x";
    VoBuffer buffer{reinterpret_cast<std::uint8_t*>(bytes.data()), 1};
    VoStorageDevice* device = arcMount->device;
    EXPECT_EQ(device->cancelAll(0), VO_ENOSYS);
    VoStorageOpRef none;
    EXPECT_EQ(device->cancel(none, 0), VO_EOK);
    EXPECT_EQ(device->updatePriority(none, kNormal), VO_EINVAL);
    EXPECT_EQ(finish(storage.rm("/arc/a.bin", ~0u)), VO_EROFS);
    EXPECT_EQ(finish(storage.mkdir("/arc/new", ~0u)), VO_ENOSYS);
    {
        void* memory = pool.allocate(sizeof(VoStorageOp), 8);
        VoStorageOpRef op(new (memory) VoStorageOp(device, &pool, ~0u));
        VoErrnoCatch caught;
        EXPECT_EQ(device->open("a.bin", false, kNormal, op, 0), VO_ENOSYS);
        EXPECT_EQ(caught.m_errno, VO_EOK);
        EXPECT_EQ(op->m_result, VO_ENOSYS);
        VoStorageOpRef write(new (pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(device, &pool, ~0u));
        EXPECT_EQ(device->write("a.bin", buffer, 1, kNormal, true, write, 0), VO_ENOSYS);
        EXPECT_EQ(caught.m_errno, VO_ENOSYS);
    }
}

TEST_F(VoFSDevice, AnArchiveThatIsNotOneIsNotMounted) {
    put("/ramdisc/bad.vofs", std::string(4096, 'x'));
    EXPECT_NE(mountArchive("/ramdisc/bad.vofs"), VO_EOK);
    EXPECT_EQ(arcMount, nullptr);
    EXPECT_NE(mountArchive("/ramdisc/none.vofs"), VO_EOK);
    put("/ramdisc/short.vofs", "VoFS");
    EXPECT_NE(mountArchive("/ramdisc/short.vofs"), VO_EOK);
    // A table of contents whose digest does not match.
    std::string archive = pack({{"a.bin", "a"}});
    archive[300] ^= 1;
    put("/ramdisc/a.vofs", archive);
    EXPECT_NE(mountArchive(), VO_EOK);
    EXPECT_EQ(readied, nullptr);
}

// Serves files from memory like the test device, but keeps reads in progress
// while `hold` is set, for the test to end them.
class HoldingDevice : public tztest::TestStorageDevice {
public:
    struct Held {
        VoStorageOpRef op;
        std::uint8_t* destination;
        std::string bytes;
    };
    using TestStorageDevice::TestStorageDevice;

    VOerrno read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                 VoFilePriority::Priority priority, bool flag, VoStorageOpRef& op, std::uint32_t value) override {
        if (!hold) return TestStorageDevice::read(path, buffer, offset, length, priority, flag, op, value);
        held.push_back({op, buffer.data, files().at(path).substr(offset, length)});
        return VO_EINPROGRESS;
    }
    void release(std::size_t index) {
        Held& h = held[index];
        std::memcpy(h.destination, h.bytes.data(), h.bytes.size());
        h.op->complete(VO_EOK, h.bytes.size());
    }

    static inline bool hold = false;
    std::vector<Held> held;
};

class HoldingRegister : public VoStorageDeviceRegister {
public:
    HoldingRegister() : VoStorageDeviceRegister("vofsholding", true) {}
    VoStorageDevice* deviceCreateImp(const VoStorageDeviceParams& params) override {
        void* memory = params.pool->allocate(sizeof(HoldingDevice), alignof(HoldingDevice));
        return memory ? new (memory) HoldingDevice(static_cast<const tztest::TestStorageParams&>(params)) : nullptr;
    }
} g_holdingRegister;

TEST_F(VoFSDevice, ReadsLongerThanTheirCallEndOnTheDeviceThreadSixtyThreeAtATime) {
    const std::string archive = pack({{"a.bin", Random(1000, 3)}});
    tztest::TestStorageParams source(&pool, "vofsholding");
    source.files["a.vofs"] = archive;
    const VoStorageManager::Mount* sourceMount = nullptr;
    ASSERT_EQ(storage.mount("/src/", source, false, false, sourceMount, ~0u), VO_EOK);
    ASSERT_EQ(mountArchive("/src/a.vofs"), VO_EOK);
    auto& holding = *static_cast<HoldingDevice*>(sourceMount->device);
    auto& held = holding.held;
    auto& vofs = *static_cast<VoStorageDeviceVoFS*>(arcMount->device);

    HoldingDevice::hold = true;
    constexpr int kReads = 70;
    std::vector<std::vector<std::uint8_t>> buffers(kReads, std::vector<std::uint8_t>(64));
    std::vector<VoStorageOpRef> ops;
    for (int i = 0; i < kReads; ++i) {
        VoBuffer buffer{buffers[i].data(), 64};
        ops.push_back(storage.read("/arc/a.bin", buffer, i, 10, kNormal, false, ~0u));
        ASSERT_TRUE(ops.back());
    }
    HoldingDevice::hold = false;
    ASSERT_EQ(held.size(), static_cast<std::size_t>(kReads));
    EXPECT_EQ(vofs.getPendingCount(), static_cast<std::uint64_t>(kReads));

    // Cancelled while relayed: it ends at once, the pair stays until the
    // relayed read ends.
    EXPECT_EQ(storage.cancel(ops[5], ~0u), VO_EOK);
    EXPECT_EQ(finish(ops[5]), VO_ECANCELED);
    // The reads past the first 63 end only once earlier ones made room.
    for (int i = 63; i < kReads; ++i) holding.release(i);
    for (int i = 63; i < kReads; ++i) EXPECT_EQ(ops[i]->wait(20), VO_ETIMEDOUT) << i;
    for (int i = 0; i < 63; ++i) holding.release(i);
    const std::string bytes = archivetest::ReadWhole(folder + "/src/a.bin");
    for (int i = 0; i < kReads; ++i) {
        ASSERT_EQ(ops[i]->wait(20000), VO_EOK) << i;
        if (i == 5) continue;
        EXPECT_EQ(ops[i]->m_result, VO_EOK) << i;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[i].data()), 10), bytes.substr(i, 10)) << i;
    }
    EXPECT_EQ(ops[5]->m_result, VO_ECANCELED);
    EXPECT_EQ(vofs.getPendingCount(), 0u);
    storage.unmount(arcMount, ~0u);
    arcMount = nullptr;
    storage.unmount(sourceMount, ~0u);
}

}  // namespace
