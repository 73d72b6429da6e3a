#include "core/storage/VoStorageDeviceContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/memory/VoMemoryShared.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "external/vorn/source/core/storage/TestContent.h"

using namespace vorn;
using tztest::ContentFolderTest;

namespace {

using Params = VoStorageDeviceParamsContent;
using Job = VoStorageDeviceContent::IJob;

struct RunningWorker {
    RunningWorker(VoIAllocPool& pool, const char* name) : thread(name), worker(pool, name, nullptr) {}
    VoThread thread;
    VoWorker worker;
};

TEST(VoStorageDeviceContent, TheContentIdComesAfterTheLastAt) {
    VoIAllocPool& pool = *VoMemorySystem::getSingleton();
    VoContentManager manager(pool, pool, pool);  // the disc id needs no initialisation
    const struct {
        const char* path;
        std::uint32_t pathType;
        VOerrno result;
        const char* rest;
        std::int32_t number;
        const char* name;
    } cases[] = {
        {"a/b.bin@0000000adlc", 0, VO_EOK, "a/b.bin", 10, "dlc"},
        {"a@b/c.bin@0000002Aname", 0, VO_EOK, "a@b/c.bin", 42, "name"},
        {"a/b.bin@0000000a", 0, VO_EOK, "a/b.bin", 10, ""},
        {"a/b.bin", 1, VO_EOK, "a/b.bin", 0, "0"},  // the disc
        {"a/b.bin@", 1, VO_EOK, "a/b.bin", 0, "0"},
        {"a/b.bin", 0, VO_EINVAL, "a/b.bin", -1, ""},
        {"a/b.bin@", 0, VO_EINVAL, "a/b.bin", -1, ""},
        {"a/b.bin@ab", 1, VO_EINVAL, "a/b.bin", -1, ""},  // fewer than eight digits
        {"a/b.bin@0000000", 0, VO_EINVAL, "a/b.bin", -1, ""},
        {"a/b.bin@0000000x", 0, VO_EINVAL, "a/b.bin", -1, ""},
        {"@0000000bk", 0, VO_EOK, "", 11, "k"},
        {"", 0, VO_EINVAL, "", -1, ""},
    };
    for (const auto& c : cases) {
        VoStringStatic<260u> path(c.path);
        VoContentID id;
        EXPECT_EQ(Job::stripContentID(path, id, c.pathType, &manager), c.result) << c.path;
        EXPECT_STREQ(path.c_str(), c.rest) << c.path;
        EXPECT_EQ(id.getNumber(), c.number) << c.path;
        EXPECT_STREQ(id.getName(), c.name) << c.path;
    }
}

class ContentDevice : public ContentFolderTest {
protected:
    void SetUp() override {
        ContentFolderTest::SetUp();
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(id.getNumber()));
        suffix = std::string("@") + digits + name;
        params.pool = &pool;
        params.contentManager = &manager();
    }

    std::unique_ptr<VoStorageDeviceContent> make() {
        VOerrno err = VO_EOK;
        return std::make_unique<VoStorageDeviceContent>(params, err);
    }
    VoStorageOpRef newOp(VoStorageDevice& device) { return VoStorageOpRef(new (pool.allocate(sizeof(VoStorageOp), 8)) VoStorageOp(&device, &pool, ~0u)); }
    std::string at(const std::string& path) const { return path + suffix; }
    static std::string text(const VoBuffer& buffer, std::uint64_t bytes) {
        return std::string(reinterpret_cast<const char*>(buffer.data), bytes);
    }
    // Waits for the operation; its result.
    static VOerrno waited(VoStorageOpRef& op) {
        EXPECT_EQ(op->wait(VO_INFINITE), VO_EOK);
        return op->m_result;
    }

    // Callers and workers allocate from it at once.
    VoMemoryShared<VoMemorySystem> pool{VoAllocInitialiser(0, "content_device_test", nullptr)};
    Params params;
    std::string suffix;
};

std::string pattern(int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += static_cast<char>('A' + (i * 7) % 26);
    return bytes;
}

TEST_F(ContentDevice, ReadsSizesAndReadNextChains) {
    write("data/file.bin", pattern(300));
    write("data/forty.bin", std::string(40000, 'f'));
    auto device = make();

    std::uint64_t sizes[3] = {1, 2, 3};
    VoStorageOpRef op = newOp(*device);
    device->getFileSize(at("data/forty.bin").c_str(), sizes[0], sizes[1], sizes[2], op, ~0u);
    EXPECT_TRUE(op->hasEnded()) << "without a worker set the job ran in the call";
    EXPECT_EQ(op->m_result, VO_EOK);
    EXPECT_EQ(sizes[0], 40000u);
    EXPECT_EQ(sizes[1], 40000u);
    EXPECT_EQ(sizes[2], 65536u);

    std::uint8_t bytes[100];
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef first = newOp(*device);
    device->read(at("data/file.bin").c_str(), buffer, 0, 0, VoFilePriority::normal, false, first, ~0u);
    EXPECT_EQ(waited(first), VO_EFBIG) << "200 bytes are left";
    EXPECT_EQ(first->m_byteCount, 100u);
    EXPECT_EQ(text(buffer, 100), pattern(300).substr(0, 100));

    // Offset 0 without the absolute flag goes on after the previous read.
    VoStorageOpRef second = newOp(*device);
    device->readNext(first, buffer, 0, 0, false, false, second, ~0u);
    EXPECT_EQ(waited(second), VO_EFBIG);
    EXPECT_EQ(text(buffer, second->m_byteCount), pattern(300).substr(100, 100));
    VoStorageOpRef third = newOp(*device);
    device->readNext(second, buffer, 0, 0, false, false, third, ~0u);
    EXPECT_EQ(waited(third), VO_EOK);
    EXPECT_EQ(text(buffer, third->m_byteCount), pattern(300).substr(200, 100));
    // The last read reached the end.
    VoStorageOpRef fourth = newOp(*device);
    device->readNext(third, buffer, 0, 0, false, false, fourth, ~0u);
    EXPECT_EQ(waited(fourth), VO_ERANGE);

    // An absolute readNext, and one whose buffer is smaller than what came before.
    VoStorageOpRef partial = newOp(*device);
    device->read(at("data/file.bin").c_str(), buffer, 10, 0, VoFilePriority::normal, false, partial, ~0u);
    EXPECT_EQ(waited(partial), VO_EFBIG);
    VoBuffer small{bytes, 50};
    VoStorageOpRef refused = newOp(*device);
    device->readNext(partial, small, 0, 0, false, false, refused, ~0u);
    EXPECT_EQ(waited(refused), VO_EINVAL);
    VoStorageOpRef again = newOp(*device);
    device->read(at("data/file.bin").c_str(), buffer, 10, 0, VoFilePriority::normal, false, again, ~0u);
    VoStorageOpRef absolute = newOp(*device);
    device->readNext(again, buffer, 250, 20, false, true, absolute, ~0u);
    EXPECT_EQ(waited(absolute), VO_EOK);
    EXPECT_EQ(text(buffer, absolute->m_byteCount), pattern(300).substr(250, 20));

    // A length within the buffer, the end and past it.
    const struct {
        std::uint64_t offset, length;
        VOerrno result;
        std::uint64_t bytes;
    } reads[] = {{290, 5, VO_EOK, 5}, {290, 0, VO_EOK, 10}, {300, 0, VO_EOK, 0}, {301, 0, VO_ERANGE, 0},
                 {~0ull, 0, VO_ERANGE, 0}};
    for (const auto& r : reads) {
        VoStorageOpRef one = newOp(*device);
        device->read(at("data/file.bin").c_str(), buffer, r.offset, r.length, VoFilePriority::normal, true, one, ~0u);
        EXPECT_EQ(waited(one), r.result) << r.offset;
        EXPECT_EQ(one->m_byteCount, r.bytes) << r.offset;
        if (r.bytes) {
            EXPECT_EQ(text(buffer, r.bytes), pattern(300).substr(r.offset, r.bytes));
        }
    }
}

TEST_F(ContentDevice, AllocatedReadsPastFourGigabytesAndOverflowingSums) {
    const std::string big = Native("big.bin");
    ASSERT_EQ(std::system(("truncate -s 5G '" + big + "' && printf HIGHMARK | dd of='" + big +
                           "' bs=1 seek=4294967300 conv=notrunc status=none")
                              .c_str()),
              0);
    write("small.bin", pattern(1000));
    auto device = make();
    vorn::test::FailingPool target;

    std::uint64_t sizes[3];
    VoStorageOpRef sized = newOp(*device);
    device->getFileSize(at("big.bin").c_str(), sizes[0], sizes[1], sizes[2], sized, ~0u);
    EXPECT_EQ(sizes[0], 5ull << 30);

    VoBuffer block;
    VoStorageOpRef high = newOp(*device);
    device->allocRead(at("big.bin").c_str(), target, 16, 0x8000, block, 4294967300ull, 8, VoFilePriority::normal, 4,
                      high, ~0u);
    ASSERT_EQ(waited(high), VO_EOK);
    // The padded length is read: the count is what arrived (within the block).
    EXPECT_EQ(high->m_byteCount, 0x8000u);
    EXPECT_EQ(block.size, 0x8000u) << "length and extra bytes, padded";
    EXPECT_EQ(text(block, 8), "HIGHMARK");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data) % 16, 0u);
    target.deallocate(block.data);

    // The whole file, padded: the count is the file's size.
    VoStorageOpRef whole = newOp(*device);
    device->allocRead(at("small.bin").c_str(), target, 4, 0x8000, block, 0, 0, VoFilePriority::normal, 0, whole, ~0u);
    ASSERT_EQ(waited(whole), VO_EOK);
    EXPECT_EQ(whole->m_byteCount, 1000u);
    EXPECT_EQ(block.size, 0x8000u);
    EXPECT_EQ(text(block, 1000), pattern(1000));
    target.deallocate(block.data);

    const struct {
        std::uint64_t offset, length, extra;
        std::uint32_t granularity;
        VOerrno result;
    } refused[] = {
        {1001, 0, 0, 0x8000, VO_ERANGE},
        {0, 10, ~0ull - 5, 1, VO_EOVERFLOW},       // length + extra
        {0, 10, ~0ull - 20, 0x8000, VO_EOVERFLOW},  // padding
        {0, 10, 0, 3, VO_EINVAL},                  // no power of two
    };
    for (const auto& r : refused) {
        VoBuffer untouched;
        VoStorageOpRef op = newOp(*device);
        device->allocRead(at("small.bin").c_str(), target, 4, r.granularity, untouched, r.offset, r.length,
                          VoFilePriority::normal, r.extra, op, ~0u);
        EXPECT_EQ(waited(op), r.result) << r.offset << " " << r.extra;
        EXPECT_EQ(untouched.data, nullptr);
    }
    // The target pool refuses the block.
    target.failAfter(0);
    VoStorageOpRef starved = newOp(*device);
    device->allocRead(at("small.bin").c_str(), target, 4, 0x8000, block, 0, 0, VoFilePriority::normal, 0, starved, ~0u);
    EXPECT_EQ(waited(starved), VO_ENOMEM);
}

TEST_F(ContentDevice, PathsExistsAndUnsupportedRequests) {
    write("here.bin", "x");
    auto device = make();
    const struct {
        std::string path;
        std::uint32_t pathType;
        VOerrno result;
    } cases[] = {
        {at("here.bin"), 0, VO_EOK},
        {at("HERE.BIN"), 0, VO_EOK},  // lowered as on a real run
        {at("gone.bin"), 0, VO_ENOENT},
        {"here.bin", 0, VO_EINVAL},
        {"here.bin@", 0, VO_EINVAL},
        {"here.bin@ab", 1, VO_EINVAL},
        {"certainly-not-beside-the-program.bin", 1, VO_ENOENT},  // the disc content
        {at("../here.bin"), 0, VO_EINVAL},
        {at("/here.bin"), 0, VO_EINVAL},
        {"here.bin@0000000anobody", 0, VO_ENOENT},
    };
    for (const auto& c : cases) {
        params.pathType = static_cast<Params::PathType>(c.pathType);
        auto typed = make();
        VoStorageOpRef op = newOp(*typed);
        typed->exists(c.path.c_str(), op, ~0u);
        EXPECT_EQ(waited(op), c.result) << c.path;
    }

    std::uint64_t space = 77;
    std::uint32_t flags = 77;
    VoBuffer buffer;
    VoStorageOpRef ops[10];
    for (auto& op : ops) op = newOp(*device);
    device->mkdir("a", ops[0], 0);
    device->freeSpace("a", space, ops[1], 0);
    device->write("a", buffer, 0, VoFilePriority::normal, true, ops[2], 0);
    device->writeNext(ops[2], buffer, 0, true, ops[3], 0);
    device->resize("a", 1, ops[4], 0);
    device->rm("a", ops[5], 0);
    device->open("a", false, VoFilePriority::normal, ops[6], 0);
    device->close(ops[6], ops[7], 0);
    device->getFileFlags("a", flags, ops[8], 0);
    device->setFileFlags("a", 1, ops[9], 0);
    for (auto& op : ops) {
        EXPECT_TRUE(op->hasEnded());
        EXPECT_EQ(op->m_result, VO_ENOSYS);
    }
    EXPECT_EQ(space, 77u);
    EXPECT_EQ(flags, 77u);
    EXPECT_EQ(device->updatePriority(ops[0], VoFilePriority::high), VO_ENOSYS);
    EXPECT_EQ(device->cancel(ops[0], 0), VO_EOK) << "an ended operation";
    EXPECT_EQ(device->cancelAll(0), VO_EOK) << "nothing queued";
}

// A Python model of the listing: voStrWildCmp's "?" also matches nothing.
TEST_F(ContentDevice, ListingsEqualScandirUnderPatterns) {
    for (const char* file : {"data/a.bin", "data/ab.bin", "data/b.txt", "data/with blank.bin", "data/sub/x", "data/sub2/y"})
        write(file, "z");
    ASSERT_EQ(std::system(("mkdir -p '" + Native("data/empty") + "'").c_str()), 0);
    auto device = make();
    for (const char* pattern : {"", "*", "*.bin", "a?.bin", "?.bin", "sub*", "*.none", "w*"}) {
        VoStorageDirectory directory(pool);
        VoStorageOpRef op = newOp(*device);
        device->dir(at(std::string("data/") + pattern).c_str(), directory, op, ~0u);
        const VOerrno result = waited(op);
        std::string listed;
        for (const auto& name : directory.m_files) listed += std::string("f ") + name.c_str() + "\n";
        for (const auto& name : directory.m_directories) listed += std::string("d ") + name.c_str() + "\n";

        bool ok = false;
        const std::string expected = testsupport::RunCommand(
            "python3 -c \"import os,re,sys\n"
            "p=sys.argv[2] or '*'\n"
            "r=''.join('.*' if c=='*' else '.?' if c=='?' else '.' if c=='!' else re.escape(c) for c in p)\n"
            "es=[e for e in os.scandir(sys.argv[1]) if re.fullmatch(r,e.name)]\n"
            "for k,d in (('f',False),('d',True)):\n"
            " for n in sorted(e.name for e in es if e.is_dir()==d): print(k,n)\" '" +
                Native("data") + "' '" + pattern + "'",
            &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(listed, expected) << pattern;
        EXPECT_EQ(result, expected.empty() ? VO_ENOENT : VO_EOK) << pattern;
    }
    VoStorageDirectory empty(pool);
    VoStorageOpRef op = newOp(*device);
    device->dir(at("data/empty/").c_str(), empty, op, ~0u);
    EXPECT_EQ(waited(op), VO_ENOENT);
    EXPECT_EQ(content().downloaded.mountLocks(), 0);
}

TEST_F(ContentDevice, QueuedJobsCancelAndEndWithTheDevice) {
    write("f.bin", pattern(64));
    VoMemoryShared<VoMemorySystem> workerPool{VoAllocInitialiser(0, "content_worker", nullptr)};
    // The worker goes before its set.
    VoWorkerSet set(workerPool, 4096);
    RunningWorker runner(workerPool, "content0");
    ASSERT_EQ(set.addWorker(runner.worker), VO_EOK);
    params.workerSet = &set;
    auto device = make();

    // The worker is not started yet: everything stays queued.
    std::uint8_t bytes[3][64];
    VoBuffer buffers[3] = {{bytes[0], 64}, {bytes[1], 64}, {bytes[2], 64}};
    VoStorageOpRef ops[3];
    for (int i = 0; i < 3; ++i) {
        ops[i] = newOp(*device);
        device->read(at("f.bin").c_str(), buffers[i], 0, 0, VoFilePriority::normal, true, ops[i], ~0u);
    }
    EXPECT_EQ(device->getQueuedCount(), 3u);
    EXPECT_EQ(device->cancel(ops[0], 0), VO_EINPROGRESS);
    EXPECT_EQ(ops[0]->wait(0), VO_ETIMEDOUT);
    EXPECT_EQ(device->cancelAll(0), VO_EINPROGRESS);
    VoStorageOpRef late = newOp(*device);
    device->read(at("f.bin").c_str(), buffers[0], 0, 0, VoFilePriority::normal, true, late, ~0u);

    ASSERT_EQ(runner.worker.start(runner.thread), VO_EOK);
    for (auto& op : ops) EXPECT_EQ(waited(op), VO_ECANCELED);
    EXPECT_EQ(waited(late), VO_EOK) << "queued after cancelAll";
    EXPECT_EQ(text(buffers[0], late->m_byteCount), pattern(64));

    // A device that ends with jobs still queued ends their operations; it
    // waits for the runs already on the set before it goes.
    struct Blocker final : VoIJob {
        VoSignal release{false, false};
        void doJob() override { release.wait(VO_INFINITE); }
        const char* getId() const override { return "Blocker"; }
        std::uint32_t getSize() const override { return sizeof(*this); }
    } blocker;
    ASSERT_EQ(set.pushJob(blocker), VO_EOK);
    auto doomed = make();
    VoStorageOpRef orphans[2];
    for (auto& orphan : orphans) {
        orphan = newOp(*doomed);
        doomed->read(at("f.bin").c_str(), buffers[1], 0, 0, VoFilePriority::normal, true, orphan, ~0u);
    }
    std::thread ender([&] { doomed.reset(); });
    for (auto& orphan : orphans) EXPECT_EQ(waited(orphan), VO_ECANCELED);
    blocker.release.raise();
    ender.join();
    while (blocker.isPending()) std::this_thread::yield();
}

TEST_F(ContentDevice, RefusedAllocationsEndTheOperationWithoutALeak) {
    write("f.bin", pattern(10));
    vorn::test::FailingPool failing;
    Params starved = params;
    starved.pool = &failing;
    for (int allowed : {0, 1}) {
        failing.failAfter(-1);
        VOerrno err = VO_EOK;
        VoStorageDeviceContent device(starved, err);
        failing.failAfter(allowed);  // 0: no job; 1: the job but no reader
        std::uint8_t bytes[10];
        VoBuffer buffer{bytes, 10};
        VoStorageOpRef op = newOp(device);
        device.read(at("f.bin").c_str(), buffer, 0, 0, VoFilePriority::normal, true, op, ~0u);
        EXPECT_TRUE(op->hasEnded());
        EXPECT_EQ(op->m_result, VO_ENOMEM) << allowed;
        failing.neverFail();
    }
}

TEST_F(ContentDevice, RegisteredAsContent) {
    VoStorageDeviceRegister* registration = VoStorageDeviceRegister::find("content");
    ASSERT_NE(registration, nullptr);
    EXPECT_FALSE(registration->allowsNesting());
    EXPECT_EQ(registration, &VoStorageDeviceContentStorageReg1070::m_registerThis);

    class Other : public VoStorageDeviceParams {
    public:
        const char* getDeviceName() const override { return "content"; }
    } other;
    other.pool = &pool;
    EXPECT_EQ(registration->deviceCreateImp(other), nullptr) << "not a content device's parameters";
    Params noManager;
    noManager.pool = &pool;
    EXPECT_EQ(registration->deviceCreateImp(noManager), nullptr);

    // Through the storage manager: the device asks for its worker set.
    VoWorkerSet inline_(pool, 4096);
    struct Requester {
        VoWorkerSet* set;
        void request(const Params::SetWorkerSet& setWorkerSet) { setWorkerSet(*set); }
    } requester{&inline_};
    params.workerSetRequest = Params::WorkerSetRequest(&requester, &Requester::request);
    write("mounted/file.txt", "through the manager");
    VoStorageManager storage(pool, true);
    const VoStorageManager::Mount* mount = nullptr;
    ASSERT_EQ(storage.mount("/content/", params, false, false, mount, ~0u), VO_EOK);
    std::uint8_t bytes[64] alignas(4);
    VoBuffer buffer{bytes, sizeof bytes};
    VoStorageOpRef op = storage.read(at("/content/mounted/file.txt").c_str(), buffer, 0, 0, VoFilePriority::normal,
                                     true, ~0u);
    ASSERT_TRUE(op);
    EXPECT_EQ(waited(op), VO_EOK);
    EXPECT_EQ(text(buffer, op->m_byteCount), "through the manager");
    op = nullptr;
    EXPECT_EQ(storage.unmount(mount, ~0u), VO_EOK);
}

// Several threads queue reads on a device served by four workers; each
// read completes on the worker that issued it.
TEST_F(ContentDevice, FourWorkersServeConcurrentReads) {
    const std::string data = pattern(200000);
    write("shared.bin", data);
    VoMemoryShared<VoMemorySystem> workerPool{VoAllocInitialiser(0, "content_workers", nullptr)};
    VoWorkerSet set(workerPool, 65536);
    std::vector<std::unique_ptr<RunningWorker>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(std::make_unique<RunningWorker>(workerPool, "cw"));
        ASSERT_EQ(set.addWorker(workers.back()->worker), VO_EOK);
        ASSERT_EQ(workers.back()->worker.start(workers.back()->thread), VO_EOK);
    }
    params.workerSet = &set;
    auto device = make();
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                std::vector<std::uint8_t> bytes(5000);
                VoBuffer buffer{bytes.data(), bytes.size()};
                const std::uint64_t offset = static_cast<std::uint64_t>(t * 25 + round) * 1999;
                VoStorageOpRef op = newOp(*device);
                device->read(at("shared.bin").c_str(), buffer, offset, 5000, VoFilePriority::normal, true, op, ~0u);
                const VOerrno waitedFor = op->wait(VO_INFINITE);
                const std::string expected = data.substr(offset, 5000);
                if (waitedFor != VO_EOK || op->m_result != VO_EOK || op->m_byteCount != expected.size() ||
                    std::string(bytes.begin(), bytes.begin() + expected.size()) != expected) {
                    ++failures;
                    ADD_FAILURE() << "read at " << offset << ": " << waitedFor << " " << op->m_result;
                }
            }
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);
    device.reset();
    EXPECT_EQ(VoContentHandleAllocatorWin32::get().getFileHandlesInUse(), 0u);
}

}  // namespace
