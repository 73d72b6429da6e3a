#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Files/CTovrashDrive.h"
#include "Tovrash/FileApi.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageDeviceFSA.h"
#include "external/vorn/source/core/storage/FileSystemDeviceTestSupport.h"

using namespace vorn;
using namespace fsdevice_test;

namespace {

constexpr std::uint32_t kWait = 20000;

// Holds a worker until released, so that jobs queue behind it. The worker
// marks the job done after running it, so one pushed must not end before
// that: it lets go and waits for the mark.
class Blocker : public VoIJob {
public:
    ~Blocker() override {
        release.raise();
        for (int waited = 0; isPending() && waited < 20000; ++waited) Tovrash::Sleep(1);
    }
    void doJob() override {
        started.raise();
        release.wait(VO_INFINITE);
    }
    const char* getId() const override { return "Blocker"; }
    std::uint32_t getSize() const override { return sizeof(*this); }

    VoSignal started{false, false};
    VoSignal release{false, false};
};

class AsyncDevice : public FileSystemDeviceTest {
protected:
    struct Worker {
        Worker(VoIAllocPool& pool) : thread("fsa"), worker(pool, "fsa", nullptr) {}
        VoThread thread;
        VoWorker worker;
    };
    struct Destroy {
        VoIAllocPool* pool;
        void operator()(VoStorageDevice* device) const {
            device->~VoStorageDevice();
            pool->deallocate(device);
        }
    };
    using DevicePtr = std::unique_ptr<VoStorageDeviceFSA, Destroy>;

    void TearDown() override {
        device.reset();
        workers.clear();
        set.reset();
        FileSystemDeviceTest::TearDown();
    }

    // A worker set with `threads` threads (0: jobs run inside the call)
    // and the device over it.
    void Start(int threads, const char* root = kRoot, bool absolute = true,
               unsigned long jobPoolSize = 328 + 64 * 1024) {
        set = std::make_unique<VoWorkerSet>(pool, jobPoolSize);
        for (int i = 0; i < threads; ++i) {
            workers.push_back(std::make_unique<Worker>(pool));
            ASSERT_EQ(set->addWorker(workers.back()->worker), VO_EOK);
            ASSERT_EQ(workers.back()->worker.start(workers.back()->thread), VO_EOK);
        }
        device = Make(root, absolute, set.get());
        ASSERT_TRUE(device);
    }
    DevicePtr Make(const char* root, bool absolute, VoWorkerSet* workerSet) {
        VoStorageDeviceParamsFSA params;
        params.pool = &pool;
        params.rootPath = root;
        params.absolute = absolute;
        params.workerSet = workerSet;
        VoStorageDeviceRegister* registration = VoStorageDeviceRegister::find("filesystemasync");
        EXPECT_NE(registration, nullptr);
        if (!registration) return DevicePtr(nullptr, Destroy{&pool});
        EXPECT_TRUE(registration->allowsNesting());
        return DevicePtr(static_cast<VoStorageDeviceFSA*>(registration->deviceCreateImp(params)), Destroy{&pool});
    }
    static VOerrno Wait(const VoStorageOpRef& op) {
        EXPECT_EQ(op->wait(kWait), VO_EOK);
        return op->m_result;
    }
    // Every job queued so far has run once this one has (one worker thread).
    void Drain() {
        VoStorageOpRef op = NewOp();
        device->exists("", op, ~0u);
        Wait(op);
    }

    struct Read {
        VOerrno code;
        std::uint64_t bytes;
        std::string hex;
    };
    Read DoRead(const char* path, std::uint64_t offset, std::uint64_t length, std::uint64_t bufferSize, bool close,
                VoStorageOpRef& op) {
        auto memory = std::make_shared<std::vector<std::uint8_t>>(bufferSize + 1, 0xEE);
        VoBuffer buffer{memory->data(), bufferSize};
        op = NewOp();
        device->read(path, buffer, offset, length, VoFilePriority::normal, close, op, ~0u);
        const VOerrno code = Wait(op);
        EXPECT_EQ((*memory)[bufferSize], 0xEE) << "wrote past the buffer";
        return {code, op->m_byteCount, Hex(buffer, op->m_byteCount)};
    }

    std::unique_ptr<VoWorkerSet> set;
    std::vector<std::unique_ptr<Worker>> workers;
    DevicePtr device{nullptr, Destroy{&pool}};
};

TEST_F(AsyncDevice, RootAndParameters) {
    Tovrash::CTovrashDrive::ChangeDirectory(CString(u"C:\\Game\\tree"));
    VoWorkerSet inline_(pool, 328);
    struct Case {
        const char* path;
        bool absolute;
        const char* root;
    };
    const Case cases[] = {
        {"//nested/deeper", false, "C:\\Game\\tree\\nested\\deeper\\"},
        {"", false, "C:\\Game\\tree\\"},
        {"C:/Game/nested", true, "C:\\Game\\nested\\"},
        {"C:\\Game\\", true, "C:\\Game\\"},
    };
    for (const Case& c : cases) {
        DevicePtr made = Make(c.path, c.absolute, &inline_);
        ASSERT_TRUE(made);
        EXPECT_STREQ(made->getRoot(), c.root);
        EXPECT_STREQ(made->getId(), "VoStorageDeviceFSA");
        EXPECT_EQ(made->getSize(), sizeof(VoStorageDeviceFSA));
        EXPECT_FALSE(made->isPending());
    }
    // No worker set: nothing could ever run the jobs.
    VoErrnoCatch caught;
    EXPECT_FALSE(Make(kRoot, true, nullptr));
    EXPECT_EQ(caught.m_errno, VO_EINVAL);
}

// Without threads a job runs inside the call that queues it.
TEST_F(AsyncDevice, SetsWithoutThreadsRunJobsAtOnce) {
    Start(0);
    VoStorageOpRef op = NewOp();
    std::vector<std::uint8_t> memory(100);
    VoBuffer buffer{memory.data(), memory.size()};
    device->read("small.bin", buffer, 200, 0, VoFilePriority::normal, false, op, ~0u);
    EXPECT_TRUE(op->hasEnded());
    EXPECT_EQ(op->m_result, VO_EOK);
    EXPECT_EQ(Hex(buffer, 100), PythonRead("small.bin", 200, 100));
    VoStorageOpRef kept;
    DoRead("small.bin", 0, 0, 100, false, kept);
    EXPECT_EQ(device->getOpenCount(), 1u);
    // The release runs inside cancelAll too.
    EXPECT_EQ(device->cancelAll(~0u), VO_EINPROGRESS);
    EXPECT_EQ(device->getOpenCount(), 0u);
    EXPECT_EQ(kept->m_result, VO_ECANCELED);
}

TEST_F(AsyncDevice, JobsRunInQueueOrderOnOneThread) {
    Start(1);
    Blocker blocker;
    ASSERT_EQ(set->pushJob(blocker), VO_EOK);
    ASSERT_EQ(blocker.started.wait(kWait), VO_EOK);
    // Each read sees the write queued before it and not the one after.
    std::string texts[] = {"first", "second!", "third!!!"};
    std::vector<std::uint8_t> memory[3];
    VoStorageOpRef writes[3], reads[3];
    VoBuffer outputs[3];
    for (int i = 0; i < 3; ++i) {
        VoBuffer text{reinterpret_cast<std::uint8_t*>(texts[i].data()), texts[i].size()};
        writes[i] = NewOp();
        device->write("order.txt", text, text.size, VoFilePriority::normal, true, writes[i], ~0u);
        memory[i].assign(32, 0);
        outputs[i] = VoBuffer{memory[i].data(), memory[i].size()};
        reads[i] = NewOp();
        device->read("order.txt", outputs[i], 0, 0, VoFilePriority::normal, true, reads[i], ~0u);
    }
    EXPECT_EQ(device->getPendingCount(), 6u);
    EXPECT_FALSE(reads[0]->hasEnded());
    blocker.release.raise();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Wait(writes[i]), VO_EOK);
        // A write reports no byte count.
        EXPECT_EQ(writes[i]->m_byteCount, 0u);
        EXPECT_EQ(Wait(reads[i]), VO_EOK);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(memory[i].data()), reads[i]->m_byteCount), texts[i]);
    }
}

TEST_F(AsyncDevice, ReadsGiveWhatPythonReads) {
    Start(1);
    struct Case {
        const char* path;
        std::uint64_t offset, length, bufferSize;
        VOerrno code;
        std::uint64_t bytes;
        bool keptOpen;
    };
    const Case cases[] = {
        {"small.bin", 200, 0, 100, VO_EOK, 100, false},
        {"small.bin", 100, 0, 100, VO_EFBIG, 100, true},
        {"small.bin", 10, 20, 100, VO_EFBIG, 20, true},
        {"small.bin", 10, 100, 100, VO_EFBIG, 100, true},
        {"sixty.bin", 0, 0, 100, VO_EOK, 60, false},
        {"Nested/Deeper/Deepest.bin", 99990, 0, 4096, VO_EOK, 10, false},
        {"big.bin", kMarker, 16, 64, VO_EFBIG, 16, true},
        {"big.bin", kStraddle, 0, 8, VO_EFBIG, 8, true},
        {"big.bin", kTail - 4, 0, 100, VO_EOK, 12, false},
        {"small.bin", 300, 0, 100, VO_EOK, 0, false},
        {"small.bin", 301, 0, 100, VO_ERANGE, 0, false},
        {"big.bin", ~0ull, 0, 100, VO_ERANGE, 0, false},
        {"missing.bin", 0, 0, 100, kOpenFailedAsync, 0, false},
    };
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(c.offset));
        VoStorageOpRef op;
        const Read got = DoRead(c.path, c.offset, c.length, c.bufferSize, false, op);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.bytes, c.bytes);
        std::string disc = c.path;
        for (char& ch : disc) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (c.bytes) {
            EXPECT_EQ(got.hex, PythonRead(disc, c.offset, c.bytes));
        }
        EXPECT_EQ(device->getOpenCount(), c.keptOpen ? 1u : 0u);
        device->cancelAll(~0u);
        Drain();
    }
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);

    // A continuation fills its buffer whatever length it is given.
    VoStorageOpRef first;
    ASSERT_EQ(DoRead("small.bin", 100, 0, 100, false, first).code, VO_EFBIG);
    std::vector<std::uint8_t> memory(50);
    VoBuffer half{memory.data(), memory.size()};
    VoStorageOpRef next = NewOp();
    device->readNext(first, half, 999, 7, false, false, next, ~0u);
    EXPECT_EQ(Wait(next), VO_EFBIG);
    EXPECT_EQ(next->m_byteCount, 50u);
    EXPECT_EQ(Hex(half, 50), PythonRead("small.bin", 200, 50));
    VoStorageOpRef last = NewOp();
    device->readNext(next, half, 0, 0, false, false, last, ~0u);
    EXPECT_EQ(Wait(last), VO_EOK);  // exactly the rest: the end
    EXPECT_EQ(Hex(half, 50), PythonRead("small.bin", 250, 50));
    EXPECT_EQ(device->getOpenCount(), 0u);
    VoStorageOpRef orphan = NewOp();
    device->readNext(last, half, 0, 0, false, false, orphan, ~0u);
    EXPECT_EQ(Wait(orphan), VO_EIO);

    // Allocated reads: the block is the caller's on success only.
    VoBuffer block;
    VoStorageOpRef alloc = NewOp();
    device->allocRead("ten.bin", pool, 8, 0, block, 0, 0, VoFilePriority::normal, 1, alloc, ~0u);
    EXPECT_EQ(Wait(alloc), VO_EOK);
    EXPECT_EQ(alloc->m_byteCount, 10u);
    EXPECT_EQ(block.size, 11u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data), 10), "0123456789");
    pool.deallocate(block.data);
    for (std::uint64_t offset : {std::uint64_t(11), kBigSize + 1}) {
        VoBuffer none;
        alloc = NewOp();
        device->allocRead(offset > 11 ? "big.bin" : "ten.bin", pool, 8, 0, none, offset, 0, VoFilePriority::normal,
                          0, alloc, ~0u);
        EXPECT_EQ(Wait(alloc), VO_ERANGE);
        EXPECT_EQ(none.data, nullptr);
    }
    VoBuffer none;
    alloc = NewOp();
    device->allocRead("big.bin", pool, 8, 0, none, 0, 0, VoFilePriority::normal, ~0ull - kBigSize + 1, alloc, ~0u);
    EXPECT_EQ(Wait(alloc), VO_ERANGE);
    alloc = NewOp();
    device->allocRead("big.bin", pool, 8, 0, none, kMarker, 16, VoFilePriority::normal, 0, alloc, ~0u);
    EXPECT_EQ(Wait(alloc), VO_EOK);
    EXPECT_EQ(Hex(none, 16), PythonRead("big.bin", kMarker, 16));
    pool.deallocate(none.data);
}

TEST_F(AsyncDevice, WritesFoldersFlagsAndSizes) {
    Start(1);
    std::string text = "written asynchronously";
    VoBuffer buffer{reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
    VoStorageOpRef first = NewOp();
    device->write("nested/out.txt", buffer, 8, VoFilePriority::normal, false, first, ~0u);
    EXPECT_EQ(Wait(first), VO_EOK);
    EXPECT_EQ(first->m_byteCount, 0u);
    VoBuffer rest{buffer.data + 8, text.size() - 8};
    VoStorageOpRef second = NewOp();
    device->writeNext(first, rest, rest.size, true, second, ~0u);
    EXPECT_EQ(Wait(second), VO_EOK);
    EXPECT_EQ(PythonRead("nested/out.txt", 0, 100), testsupport::Hex(text.data(), text.size()));
    VoStorageOpRef orphan = NewOp();
    device->writeNext(first, rest, rest.size, true, orphan, ~0u);
    EXPECT_EQ(Wait(orphan), VO_EIO);
    VoStorageOpRef tooLong = NewOp();
    device->write("nested/out.txt", rest, rest.size + 1, VoFilePriority::normal, true, tooLong, ~0u);
    EXPECT_EQ(Wait(tooLong), VO_EINVAL);

    auto run = [&](auto call) {
        VoStorageOpRef op = NewOp();
        call(op);
        return Wait(op);
    };
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->resize("nested/out.txt", 4, op, ~0u); }), VO_EOK);
    EXPECT_EQ(PythonRead("nested/out.txt", 0, 100), testsupport::Hex("writ", 4));
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->resize("nope", 4, op, ~0u); }), kOpenFailedAsync);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->mkdir("made", op, ~0u); }), VO_EOK);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->mkdir("made", op, ~0u); }), VO_EEXIST);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->exists("made", op, ~0u); }), VO_EOK);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->exists("nope", op, ~0u); }), VO_ENOENT);
    std::uint64_t sizes[3] = {};
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileSize("big.bin", sizes[0], sizes[1], sizes[2], op, ~0u); }),
              VO_EOK);
    for (std::uint64_t size : sizes) EXPECT_EQ(size, kBigSize);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileSize("made", sizes[0], sizes[1], sizes[2], op, ~0u); }),
              VO_EISDIR);
    std::uint32_t flags = 9;
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("readonly.txt", flags, op, ~0u); }), VO_EOK);
    EXPECT_EQ(flags, 1u);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("made", flags, op, ~0u); }), VO_EISDIR);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->setFileFlags("readonly.txt", 0, op, ~0u); }), VO_EOK);
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->getFileFlags("readonly.txt", flags, op, ~0u); }), VO_EOK);
    EXPECT_EQ(flags, 0u);
    std::uint64_t free = 0;
    EXPECT_EQ(run([&](VoStorageOpRef& op) { device->freeSpace("", free, op, ~0u); }), VO_EOK);
    const std::uint64_t expected =
        std::stoull(Python("import os\ns = os.statvfs('.')\nprint(s.f_bavail * s.f_frsize)\n"));
    EXPECT_LE(free, expected + (256ull << 20));
    EXPECT_GE(free + (256ull << 20), expected);

    // open and close are not served, and record nothing.
    VoErrnoCatch caught;
    VoStorageOpRef op = NewOp();
    EXPECT_EQ(device->open("ten.bin", false, VoFilePriority::normal, op, ~0u), VO_ENOSYS);
    EXPECT_EQ(op->m_result, VO_ENOSYS);
    VoStorageOpRef closing = NewOp();
    EXPECT_EQ(device->close(op, closing, ~0u), VO_ENOSYS);
    EXPECT_EQ(closing->m_result, VO_ENOSYS);
    EXPECT_EQ(caught.m_errno, VO_EOK);
    EXPECT_EQ(device->updatePriority(op, VoFilePriority::high), VO_ENODEV);
}

TEST_F(AsyncDevice, ListingsMatchScandir) {
    Start(1);
    CheckListings("/\\", [&](const char* path, VoStorageDirectory& directory) {
        VoStorageOpRef op = NewOp();
        device->dir(path, directory, op, ~0u);
        return Wait(op);
    });
}

TEST_F(AsyncDevice, RemovalMatchesFind) {
    Start(1);
    CheckRemovals("/\\", [&](const char* path) {
        VoStorageOpRef op = NewOp();
        device->rm(path, op, ~0u);
        return Wait(op);
    });
}

TEST_F(AsyncDevice, CancellingQueuedRunningAndEndedJobs) {
    Start(1);
    Blocker blocker;
    ASSERT_EQ(set->pushJob(blocker), VO_EOK);
    ASSERT_EQ(blocker.started.wait(kWait), VO_EOK);

    // Queued: ends at once and never touches the disc.
    std::string text = "never";
    VoBuffer buffer{reinterpret_cast<std::uint8_t*>(text.data()), text.size()};
    VoStorageOpRef queued = NewOp();
    device->write("cancelled.txt", buffer, buffer.size, VoFilePriority::normal, true, queued, ~0u);
    EXPECT_EQ(device->cancel(queued, ~0u), VO_EOK);
    EXPECT_TRUE(queued->hasEnded());
    EXPECT_EQ(queued->m_result, VO_ECANCELED);
    // Unknown to the device.
    VoStorageOpRef stranger = NewOp();
    EXPECT_EQ(device->cancel(stranger, ~0u), VO_EINVAL);
    blocker.release.raise();
    Drain();
    EXPECT_EQ(Python("import os\nprint(os.path.exists('cancelled.txt'))\n"), "False\n");

    // Ended with its file kept: the release closes it later and the result
    // then reads VO_ECANCELED.
    VoStorageOpRef kept;
    ASSERT_EQ(DoRead("small.bin", 0, 0, 10, false, kept).code, VO_EFBIG);
    EXPECT_EQ(device->getOpenCount(), 1u);
    EXPECT_EQ(device->cancel(kept, ~0u), VO_EOK);
    EXPECT_EQ(device->cancel(kept, ~0u), VO_EOK);  // a second release finds nothing
    Drain();
    EXPECT_EQ(kept->m_result, VO_ECANCELED);
    EXPECT_EQ(device->getOpenCount(), 0u);

    // Running: the cancel completes later. A read of a pipe waits in its
    // open until a writer comes; it keeps no file, so it ends as it would.
    Shell("mkfifo pipe");
    std::vector<std::uint8_t> memory(64);
    VoBuffer into{memory.data(), memory.size()};
    VoStorageOpRef running = NewOp();
    device->read("pipe", into, 0, 0, VoFilePriority::normal, false, running, ~0u);
    for (int i = 0; i < 2000 && device->getPendingCount() != 0; ++i) Tovrash::Sleep(1);
    ASSERT_EQ(device->getPendingCount(), 0u);
    {
        VoErrnoCatch caught;
        EXPECT_EQ(device->cancel(running, ~0u), VO_EINPROGRESS);
        EXPECT_EQ(caught.m_errno, VO_EINPROGRESS);
    }
    Shell("(printf x > pipe) 2>/dev/null; true");
    EXPECT_EQ(Wait(running), VO_EOK);
    // A long read that would keep its file ends cancelled, whether the
    // cancel found it running (usual) or, on a slow machine, still queued
    // or already ended.
    std::vector<std::uint8_t> large(64u << 20);
    VoBuffer big{large.data(), large.size()};
    VoStorageOpRef longRead = NewOp();
    device->read("big.bin", big, 0, 0, VoFilePriority::normal, false, longRead, ~0u);
    for (int i = 0; i < 2000 && device->getPendingCount() != 0; ++i) Tovrash::Sleep(0);
    const VOerrno answer = device->cancel(longRead, ~0u);
    EXPECT_TRUE(answer == VO_EINPROGRESS || answer == VO_EOK) << answer;
    Wait(longRead);
    Drain();
    EXPECT_EQ(longRead->m_result, VO_ECANCELED);
    EXPECT_EQ(device->getOpenCount(), 0u);

    // cancelAll: queued jobs end at once; it answers "in progress" even
    // with nothing queued.
    EXPECT_EQ(device->cancelAll(~0u), VO_EINPROGRESS);
    Blocker second;
    ASSERT_EQ(set->pushJob(second), VO_EOK);
    ASSERT_EQ(second.started.wait(kWait), VO_EOK);
    VoStorageOpRef a = NewOp(), b = NewOp();
    device->exists("ten.bin", a, ~0u);
    device->mkdir("never", b, ~0u);
    EXPECT_EQ(device->cancelAll(~0u), VO_EINPROGRESS);
    EXPECT_EQ(a->m_result, VO_ECANCELED);
    EXPECT_EQ(b->m_result, VO_ECANCELED);
    second.release.raise();
    Drain();
    EXPECT_EQ(Python("import os\nprint(os.path.exists('never'))\n"), "False\n");
}

// A full worker-set queue refuses the job cleanly; what was queued still runs.
TEST_F(AsyncDevice, FullQueue) {
    Start(1, kRoot, true, 328 + 2 * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE);
    Blocker blocker;
    ASSERT_EQ(set->pushJob(blocker), VO_EOK);
    ASSERT_EQ(blocker.started.wait(kWait), VO_EOK);
    std::vector<VoStorageOpRef> ops;
    VOerrno refused = VO_EOK;
    for (int i = 0; i < 4 && refused == VO_EOK; ++i) {
        ops.push_back(NewOp());
        device->exists("ten.bin", ops.back(), ~0u);
        if (ops.back()->hasEnded()) refused = ops.back()->m_result;
    }
    EXPECT_EQ(refused, VO_ENOMEM);
    EXPECT_EQ(device->getPendingCount(), ops.size() - 1);
    blocker.release.raise();
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) EXPECT_EQ(Wait(ops[i]), VO_EOK);
}

// The device ends while jobs are queued, running and holding files: queued
// ones end cancelled, the running one finishes, every file is closed, and no
// worker touches the device afterwards.
TEST_F(AsyncDevice, EndingWithJobsInFlight) {
    const int openBefore = Tovrash::GetTovrashOpenFileCount();
    Start(4);
    std::vector<VoStorageOpRef> kept(6);
    for (VoStorageOpRef& op : kept) ASSERT_EQ(DoRead("small.bin", 0, 0, 10, false, op).code, VO_EFBIG);
    Blocker blockers[4];
    for (Blocker& blocker : blockers) ASSERT_EQ(set->pushJob(blocker), VO_EOK);
    for (Blocker& blocker : blockers) ASSERT_EQ(blocker.started.wait(kWait), VO_EOK);
    std::vector<std::uint8_t> memory(1 << 16);
    VoBuffer buffer{memory.data(), memory.size()};
    std::vector<VoStorageOpRef> queued(20);
    for (VoStorageOpRef& op : queued) {
        op = NewOp();
        device->read("nested/deeper/deepest.bin", buffer, 0, 0, VoFilePriority::normal, false, op, ~0u);
    }
    std::thread releaser([&] {
        Tovrash::Sleep(50);
        for (Blocker& blocker : blockers) blocker.release.raise();
    });
    device.reset();
    releaser.join();
    for (VoStorageOpRef& op : queued) EXPECT_EQ(op->m_result, VO_ECANCELED);
    for (VoStorageOpRef& op : kept) EXPECT_EQ(op->m_result, VO_ECANCELED);
    EXPECT_EQ(Tovrash::GetTovrashOpenFileCount(), openBefore);
}

// Four workers and four callers: random reads and continued reads of one
// file, each checked against the bytes Python read; cancels mixed in.
TEST_F(AsyncDevice, FourWorkersFourCallers) {
    Start(4);
    const std::vector<std::uint8_t> file =
        testsupport::FromHex(PythonRead("nested/deeper/deepest.bin", 0, 100000));
    ASSERT_EQ(file.size(), 100000u);
    std::atomic<int> mismatches{0}, done{0};
    auto same = [&](const std::vector<std::uint8_t>& memory, std::uint64_t position, std::uint64_t count) {
        if (std::memcmp(memory.data(), file.data() + position, count) != 0) ++mismatches;
    };
    auto caller = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < 40; ++i) {
            const std::uint64_t offset = random() % file.size();
            const std::uint64_t size = 1 + random() % 3000;
            std::vector<std::uint8_t> memory(size);
            VoBuffer buffer{memory.data(), size};
            VoStorageOpRef op = NewOp();
            if (random() % 4 == 0) {
                // A read that keeps no file, cancelled wherever it stands.
                device->read("nested/deeper/deepest.bin", buffer, offset, 0, VoFilePriority::normal, true, op, ~0u);
                const VOerrno cancelled = device->cancel(op, ~0u);
                if (cancelled != VO_EOK && cancelled != VO_EINPROGRESS && cancelled != VO_EINVAL) ++mismatches;
                if (op->wait(kWait) != VO_EOK) ++mismatches;
                if (op->m_result == VO_ECANCELED) {
                    if (op->m_byteCount != 0) ++mismatches;
                } else {
                    same(memory, offset, op->m_byteCount);
                }
                ++done;
                continue;
            }
            device->read("nested/deeper/deepest.bin", buffer, offset, 0, VoFilePriority::normal, false, op, ~0u);
            if (op->wait(kWait) != VO_EOK) ++mismatches;
            VoStorageOpRef previous = op;
            std::uint64_t position = offset;
            for (int step = 0; step < 3 && previous->m_result == VO_EFBIG; ++step) {
                same(memory, position, previous->m_byteCount);
                position += previous->m_byteCount;
                VoStorageOpRef next = NewOp();
                device->readNext(previous, buffer, 0, 0, step == 2, false, next, ~0u);
                if (next->wait(kWait) != VO_EOK) ++mismatches;
                previous = next;
            }
            if (previous->m_result == VO_EOK) same(memory, position, previous->m_byteCount);
            ++done;
        }
    };
    std::vector<std::thread> callers;
    for (unsigned seed = 1; seed <= 4; ++seed) callers.emplace_back(caller, seed);
    for (std::thread& thread : callers) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(done.load(), 160);
    EXPECT_EQ(device->getOpenCount(), 0u);
}

}  // namespace
