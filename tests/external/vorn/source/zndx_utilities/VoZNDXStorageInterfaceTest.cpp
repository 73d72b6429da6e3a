// The adapter's edges: where files are looked for, what a load that cannot
// start answers, the job list's limit, the register, and the per-thread
// allocator stack.

#include <string>
#include <thread>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/parallel/VoWorker.h"
#include "external/vorn/source/zndx_utilities/ZNDXStorageTestSupport.h"
#include "zndx_utilities/VoZNDXAllocatorStack.h"

using namespace vorn;
using namespace zndxstorage_test;

namespace {

class StorageInterface : public ZNDXStorageFixture {
protected:
    void SetUp() override {
        ZNDXStorageFixture::SetUp();
        if (HasFatalFailure()) return;
        MakeInterface(65536, inline_);
    }

    // A read on the set without workers: it has ended when read returns.
    VOerrno Load(const std::string& path, std::uint32_t* id = nullptr) {
        std::uint32_t database = 0;
        VoZNDXStorageOpRef operation = storageInterface->read(path.c_str(), nullptr, database, 0, false, false, false,
                                                              nullptr, nullptr, false, kNormal, 0);
        EXPECT_TRUE(operation);
        if (!operation) return VO_EDOOFUS;
        EXPECT_EQ(operation->wait(0), VO_EOK) << "ended before read returned";
        if (id) *id = database;
        return operation->m_result;
    }

    VoWorkerSet inline_{jobPool, 4096};
};

}  // namespace

TEST_F(StorageInterface, MissingFilesAndLongPathsEndAtOnce) {
    Shell("mkdir -p sub && printf 'not a scene' > sub/x.bin");
    const std::string longName(300, 'a');
    struct Case {
        std::string path;
        VOerrno code;
    };
    const Case cases[] = {
        {"/data/none.zndx", VO_ENOENT},
        {"none.zndx", VO_ENOENT},
        {"", VO_ENOENT},
        {"/data/" + longName, VO_ENAMETOOLONG},
        {"/data/" + std::string(259 - 6, 'b'), VO_ENOENT},  // 259 characters fit
        {"/data/" + std::string(260 - 6, 'b'), VO_ENAMETOOLONG},
        {"/nomount/x.zndx", VO_ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40) + " (" + std::to_string(c.path.size()) + ")");
        EXPECT_EQ(Load(c.path), c.code);
    }
    // Relative names that only fit once joined to the current directory.
    ASSERT_EQ(storage->cd("/data/sub", ~0u), VO_EOK);
    EXPECT_EQ(Load(std::string(255, 'c')), VO_ENAMETOOLONG);
    EXPECT_EQ(storageInterface->getJobCount(), 1u) << "one job, reused";
}

TEST_F(StorageInterface, RelativePathsTryTheCurrentDirectoryThenTheLists) {
    Shell("mkdir -p sub other && printf 'not a scene at all' > sub/x.bin && printf 'other' > other/y.bin");
    ASSERT_EQ(storage->cd("/data/sub", ~0u), VO_EOK);
    std::uint32_t database = 0;
    VoZNDXStorageOpRef operation = storageInterface->read("x.bin", nullptr, database, 0, false, false, false,
                                                          nullptr, nullptr, false, kNormal, 0);
    ASSERT_TRUE(operation);
    EXPECT_NE(operation->m_result, VO_ENOENT);
    // The job keeps the path it found; a free job lends no operation.
    VoZNDXStorageJob* job = storageInterface->getNewJob();
    ASSERT_NE(job, nullptr);
    EXPECT_STREQ(job->getFullPath(), "/data/sub/x.bin");
    EXPECT_FALSE(storageInterface->findOperation("/data/sub/x.bin"));
    if (database) ZNDX::PLinkResolver::unload(database);

    // y.bin is not under the current directory; a listed directory ("vorn:"
    // and "./" make it relative to the current directory) finds it.
    EXPECT_EQ(Load("y.bin"), VO_ENOENT);
    ASSERT_EQ(storage->cd("/data", ~0u), VO_EOK);
    ASSERT_EQ(ZNDX::PLinkResolver::addDirectory("vorn:./other", false), ZNDX::PRESULT_OK);
    std::uint32_t id = 0;
    EXPECT_NE(Load("y.bin", &id), VO_ENOENT);
    EXPECT_STREQ(job->getFullPath(), "/data/other/y.bin");
    if (id) ZNDX::PLinkResolver::unload(id);
    EXPECT_EQ(ZNDX::PLinkResolver::removeDirectory("vorn:./other"), ZNDX::PRESULT_OK);
}

// Jobs queued on a set whose worker never runs stay busy: the 1,025th read
// finds no job and ends at once with VO_EMFILE.
TEST_F(StorageInterface, AllJobsBusyGivesEMFILE) {
    VoWorker worker(jobPool, "idle", nullptr);
    VoWorkerSet queued(jobPool, VoWorkerSet::kJobQueueSize + 1100 * VoConcurrentQueue::ALLOCATION_SIZE_PER_NODE);
    ASSERT_EQ(queued.addWorker(worker), VO_EOK);
    storageInterface.reset();
    MakeInterface(65536, queued);
    // Whatever happens below, the queued jobs run (as the worker would run
    // them) before the interface goes: it waits for them.
    struct Drain {
        VoWorkerSet& set;
        ~Drain() {
            while (VoIJob* job = set.popJob()) {
                job->doJob(nullptr);
                static_cast<VoZNDXStorageJob*>(job)->clearPending();
            }
        }
    };
    std::vector<std::uint32_t> ids(1025, 0);
    std::vector<VoZNDXStorageOpRef> operations;
    {
        Drain drain{queued};
        for (std::uint32_t i = 0; i < 1024; ++i) {
            operations.push_back(storageInterface->read("/data/none.zndx", nullptr, ids[i], 0, false, false, false,
                                                        nullptr, nullptr, false, kNormal, 0));
            ASSERT_TRUE(operations.back()) << i;
            EXPECT_EQ(operations.back()->wait(0), VO_ETIMEDOUT);
        }
        EXPECT_EQ(storageInterface->getJobCount(), 1024u);
        VoZNDXStorageOpRef refused = storageInterface->read("/data/none.zndx", nullptr, ids[1024], 0, false, false,
                                                            false, nullptr, nullptr, false, kNormal, 0);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->wait(0), VO_EOK);
        EXPECT_EQ(refused->m_result, VO_EMFILE);
        EXPECT_EQ(storageInterface->getJobCount(), 1024u);
    }
    for (const VoZNDXStorageOpRef& operation : operations) EXPECT_EQ(operation->m_result, VO_ENOENT);
    // Free again: a read takes the first job.
    EXPECT_EQ(storageInterface->getNewJob(), storageInterface->getNewJob());
    EXPECT_EQ(storageInterface->getJobCount(), 1024u);
}

TEST(ZNDXStorageRegister, NamesUpToTheFirstColonCaseSensitive) {
    VoMemoryShared<VoMemorySystem> pool(VoAllocInitialiser(0, "register", nullptr));
    {
        VoZNDXStorageRegister registry;
        auto* a = reinterpret_cast<VoZNDXStorageInterface*>(0x1000);
        auto* b = reinterpret_cast<VoZNDXStorageInterface*>(0x2000);
        EXPECT_EQ(registry.registerInterface("vorn", a), VO_EINVAL) << "not initialised";
        EXPECT_EQ(registry.findInterface("vorn"), nullptr);
        ASSERT_EQ(registry.initialise(pool), VO_EOK);
        EXPECT_EQ(registry.initialise(pool), VO_EALREADY);
        EXPECT_EQ(registry.registerInterface("vorn", a), VO_EOK);
        EXPECT_EQ(registry.registerInterface("vorn", b), VO_EALREADY);
        EXPECT_EQ(registry.registerInterface("VORN", b), VO_EOK);
        EXPECT_EQ(registry.findInterface("vorn:/data/x.zndx"), a);
        EXPECT_EQ(registry.findInterface("VORN:/data"), b);
        EXPECT_EQ(registry.findInterface("vorn"), a);
        EXPECT_EQ(registry.findInterface("vor:/data"), nullptr);
        EXPECT_EQ(registry.findInterface(nullptr), nullptr);
        EXPECT_EQ(registry.unregisterInterface("vorn", b), VO_ENOENT) << "only the interface registered goes";
        EXPECT_EQ(registry.unregisterInterface("vorn", a), VO_EOK);
        EXPECT_EQ(registry.findInterface("vorn:/data"), nullptr);
        EXPECT_EQ(registry.findInterface("VORN:/data"), b);
        // Both lower-cased names share a bucket and still differ.
        VoZNDXStorageRegister::NameHash hash;
        EXPECT_EQ(hash(VoZNDXStorageRegister::Name("VoRn")), hash(VoZNDXStorageRegister::Name("vorn")));
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u) << "the map went back to the pool";
}

TEST(ZNDXAllocatorStack, PushesNestPerThreadAndFreesFindTheirOwner) {
    VoZNDXAllocatorStack stack;
    ASSERT_TRUE(stack.hasThreadSlot());
    VoMemorySystem first(VoAllocInitialiser(0, "first", nullptr));
    VoMemorySystem second(VoAllocInitialiser(0, "second", nullptr));
    // Nothing pushed and no default pool: nothing to allocate from.
    EXPECT_EQ(stack.allocate(16, 16), nullptr);
    EXPECT_EQ(stack.getTop(), nullptr);
    {
        VoZNDXAllocatorStack::PushToStack outer(stack, &first);
        EXPECT_EQ(stack.getCurrentPool(), &first);
        void* a = stack.allocate(100, 16);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(first.getSizeUsed() > 0, true);
        {
            VoZNDXAllocatorStack::PushToStack inner(stack, &second);
            EXPECT_EQ(stack.getTop(), &inner);
            void* b = stack.allocate(__FILE__, __LINE__, 50, 8);
            ASSERT_NE(b, nullptr);
            EXPECT_GT(second.getSizeUsed(), 0u);
            second.deallocate(b);
            // Another thread has a stack of its own.
            std::thread([&] { EXPECT_EQ(stack.getTop(), nullptr); }).join();
        }
        EXPECT_EQ(stack.getTop(), &outer);
        // No pool is registered: a free finds no owner and frees nothing.
        {
            VoErrnoCatch caught;
            EXPECT_EQ(stack.deallocate(a), VO_ENOMSG);
            EXPECT_EQ(stack.reallocDown(a, 10), VO_ENOMSG);
            EXPECT_EQ(caught.m_errno, VO_ENOMSG);
        }
        EXPECT_FALSE(stack.isAddressInRange(a));
        first.deallocate(a);
    }
    EXPECT_EQ(stack.getTop(), nullptr);
    EXPECT_EQ(first.getSizeUsed(), 0u);
    VoErrnoCatch caught;
    EXPECT_EQ(stack.getSize(), 0u);
    EXPECT_EQ(caught.m_errno, VO_EPERM);
    EXPECT_EQ(stack.reinitialise(), VO_EOK);
    EXPECT_EQ(stack.checkIntegrity(), VO_EOK);
    EXPECT_FALSE(stack.isThreadSafe());
}
