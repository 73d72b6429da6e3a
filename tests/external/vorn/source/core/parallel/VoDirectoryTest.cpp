#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/parallel/VoDirectory.h"
#include "core/parallel/VoIDRepository.h"

using namespace vorn;

namespace {

// A heap over a local buffer as the parent of the directory under test.
struct LocalPool {
    explicit LocalPool(std::size_t size = 256 * 1024)
        : buffer(new unsigned char[size]), heap(buffer.get(), size, VoMemoryHeap::VoHeapInitialiser("test", 32)) {}
    std::unique_ptr<unsigned char[]> buffer;
    VoMemoryHeap heap;
};

class Named : public VoDirectoryObject {
public:
    Named(VoDirectory& directory, const char* name) : VoDirectoryObject(&directory, name) {}
};

}  // namespace

// Expected values from Python: h = 1; h = (5h + c) mod 2^64, c the byte as signed.
TEST(VoIDRepository, HashFollowsTheFormula) {
    const struct {
        const char* text;
        std::uint64_t hash;
    } table[] = {
        {"", 0x1},
        {"a", 0x66},
        {"ab", 608},
        {"queue", 0x165c2},
        {"system_mem", 0x11745470},
        {"\xc3\xa9t\xc3\xa9", 0xffffffffffff5699ull},  // bytes above 127 count as negative
        {"\xff\xff\xff", 0x5e},
    };
    for (const auto& row : table) EXPECT_EQ(VoIDRepository::hash(row.text), row.hash) << row.text;
}

TEST(VoIDRepository, SameTextSameEntryCountedPerReference) {
    LocalPool pool;
    VoIDRepository ids(&pool.heap, 16384, 32768);
    const std::size_t tableFree = ids.getTableHeapFree();
    const std::size_t stringFree = ids.getStringHeapFree();

    char copy[] = "queue";
    const char* first = ids.intern("queue");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, static_cast<const char*>(copy));
    EXPECT_EQ(ids.intern(copy), first);  // equal text, other storage
    EXPECT_NE(ids.intern("queues"), first);
    EXPECT_EQ(ids.getReferenceCount("queue"), 2u);
    EXPECT_EQ(ids.find("never"), nullptr);
    EXPECT_EQ(ids.intern(nullptr), nullptr);
    EXPECT_EQ(ids.getCount(), 2u);

    ids.unregisterName("queue");
    EXPECT_EQ(ids.find("queue"), first);  // one reference left
    ids.unregisterName("never");
    ids.unregisterName(nullptr);
    ids.unregisterName(first);
    EXPECT_EQ(ids.find("queue"), nullptr);
    ids.unregisterName("queues");
    EXPECT_EQ(ids.getCount(), 0u);
    EXPECT_EQ(ids.getStringHeapFree(), stringFree);
    EXPECT_EQ(ids.getTableHeapFree(), tableFree);
}

TEST(VoIDRepository, GrowsItsTableAndFindsEveryName) {
    LocalPool pool;
    VoIDRepository ids(&pool.heap, 65536, 32768);
    EXPECT_EQ(ids.getBucketCount(), 5u);
    std::vector<const char*> stored;
    for (int i = 0; i < 200; ++i) stored.push_back(ids.intern(("name_" + std::to_string(i)).c_str()));
    EXPECT_EQ(ids.getCount(), 200u);
    EXPECT_GE(ids.getBucketCount(), ids.getCount());  // load factor at most 1
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ids.find(("name_" + std::to_string(i)).c_str()), stored[i]);
}

// A table heap too small to grow the bucket array: names still go in and are found.
TEST(VoIDRepository, ATableThatCannotGrowStillWorks) {
    LocalPool pool;
    VoIDRepository ids(&pool.heap, 16384, 32768);
    std::vector<const char*> stored;
    for (int i = 0; i < 250; ++i) stored.push_back(ids.intern(("name_" + std::to_string(i)).c_str()));
    for (int i = 0; i < 250; ++i) {
        if (stored[i]) {
            EXPECT_EQ(ids.find(("name_" + std::to_string(i)).c_str()), stored[i]);
        }
    }
    EXPECT_GT(ids.getCount(), ids.getBucketCount());
}

TEST(VoIDRepository, FullHeapsRefuseNewNamesAndKeepOldOnes) {
    LocalPool pool;
    VoIDRepository ids(&pool.heap, 4096, 256);
    const char* kept = ids.intern("kept");
    ASSERT_NE(kept, nullptr);
    const std::string longName(1000, 'x');
    EXPECT_EQ(ids.intern(longName.c_str()), nullptr);
    EXPECT_EQ(ids.find("kept"), kept);
    EXPECT_EQ(ids.find(longName.c_str()), nullptr);
}

TEST(VoDirectory, FirstObjectUnderANameStaysAndIdsOutliveIt) {
    LocalPool pool;
    VoDirectory directory(&pool.heap, 16384, 32768);
    auto first = std::make_unique<Named>(directory, "queue");
    auto second = std::make_unique<Named>(directory, "queue");
    EXPECT_EQ(first->getId(), second->getId());
    EXPECT_STREQ(first->getId().getCStr(), "queue");
    EXPECT_EQ(directory.findObject("queue"), first.get());
    EXPECT_EQ(directory.findObject(first->getId()), first.get());
    EXPECT_EQ(directory.getObjectCount(), 1u);

    const std::uint32_t names = directory.getNameCount();
    EXPECT_EQ(directory.findObject("never"), nullptr);
    EXPECT_EQ(directory.getNameCount(), names);  // looking up interns nothing

    first.reset();
    EXPECT_EQ(directory.findObject("queue"), nullptr);
    // The second object's id still names live text.
    EXPECT_STREQ(second->getId().getCStr(), "queue");
    EXPECT_EQ(directory.getNameReferenceCount("queue"), 1u);
    second.reset();
    EXPECT_EQ(directory.getNameReferenceCount("queue"), 0u);
    EXPECT_EQ(directory.getNameCount(), 0u);
}

TEST(VoDirectory, NullNamesAreFoundOnlyByTheNullId) {
    LocalPool pool;
    VoDirectory directory(&pool.heap, 16384, 32768);
    Named anonymous(directory, nullptr);
    Named named(directory, "a");
    EXPECT_TRUE(anonymous.getId().isNull());
    EXPECT_EQ(directory.findObject(VoID()), &anonymous);
    EXPECT_EQ(directory.findObject(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(directory.findObject("a"), &named);
}

TEST(VoDirectory, HandlesCountAndNeverDangle) {
    LocalPool pool;
    VoDirectory directory(&pool.heap, 16384, 32768);
    {
        VoDirectoryObjectHandle nothing(directory, "unregistered");
        EXPECT_TRUE(nothing.isNull());
    }
    auto object = std::make_unique<Named>(directory, "target");
    auto byName = std::make_unique<VoDirectoryObjectHandle>(directory, "target");
    VoDirectoryObjectHandle byId(directory, object->getId());
    EXPECT_EQ(byName->getObject(), object.get());
    EXPECT_EQ(byId.getObject(), object.get());
    EXPECT_EQ(object->getReferenceCount(), 2);
    byName.reset();
    EXPECT_EQ(object->getReferenceCount(), 1);

    // The owner destroys the object while a handle still refers to it: the
    // handle resolves to null and its own destruction touches nothing freed.
    object.reset();
    EXPECT_TRUE(byId.isNull());
}

TEST(VoDirectory, RepeatedLifetimesLeaveTheHeapsAsTheyWere) {
    LocalPool pool;
    VoDirectory directory(&pool.heap, 16384, 32768);
    Named resident(directory, "resident");
    const std::size_t heapsFree = directory.getNameHeapsFree();
    const std::size_t poolFree = pool.heap.getSizeFree();
    for (int i = 0; i < 10000; ++i) {
        Named object(directory, "queue");
        VoDirectoryObjectHandle handle(directory, "queue");
        ASSERT_EQ(handle.getObject(), &object);
    }
    EXPECT_EQ(directory.getNameHeapsFree(), heapsFree);
    EXPECT_EQ(pool.heap.getSizeFree(), poolFree);
    EXPECT_EQ(directory.getNameCount(), 1u);
}

// ---- the process-wide directory -----------------------------------------------------------

namespace {

class Shared : public VoInterThreadDirectoryObject {
public:
    explicit Shared(const char* name) : VoInterThreadDirectoryObject(name) {}
    ~Shared() override {
        retire();  // before our own members go
        alive = false;
    }
    std::atomic<bool> alive{true};
};

}  // namespace

TEST(VoInterThreadDirectory, ReferenceCountsUnderEightThreads) {
    VoInterThreadDirectory& directory = VoInterThreadDirectory::getInstance();
    const std::uint32_t names = directory.getNameCount();
    const std::size_t heapsFree = directory.getNameHeapsFree();
    {
        Shared target("mt_target");
        std::atomic<int> missing{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &target, &missing] {
                const std::string own = "mt_own_" + std::to_string(t % 2);  // two names shared by four threads each
                for (int i = 0; i < 300; ++i) {
                    VoInterThreadDirectoryObjectHandle handle("mt_target");
                    if (handle.getObject() != &target) missing.fetch_add(1);
                    Shared mine(own.c_str());
                    VoInterThreadDirectoryObjectHandle ownHandle(mine.getId());
                    // Some other thread may hold the name first; either way the id lives.
                    if (std::strcmp(mine.getId().getCStr(), own.c_str()) != 0) missing.fetch_add(1);
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(missing.load(), 0);
        EXPECT_EQ(target.getReferenceCount(), 0);
        EXPECT_EQ(directory.findObject("mt_own_0"), nullptr);
    }
    EXPECT_EQ(directory.getNameCount(), names);
    EXPECT_EQ(directory.getNameHeapsFree(), heapsFree);
}

TEST(VoInterThreadDirectory, HandlesOnOtherThreadsKeepTheObjectAlive) {
    VoInterThreadDirectory& directory = VoInterThreadDirectory::getInstance();
    auto* object = new Shared("kept_alive");
    std::atomic<bool> sawAliveWhileLeaving{false};
    std::atomic<bool> released{false};
    std::atomic<bool> holding{false};

    std::thread holder([&] {
        VoInterThreadDirectoryObjectHandle handle("kept_alive");
        holding = true;
        // Wait until destruction has begun: the name is no longer findable.
        while (directory.findObject("kept_alive") != nullptr) std::this_thread::yield();
        auto* target = static_cast<Shared*>(handle.getObject());
        sawAliveWhileLeaving = target == object && target->alive.load();
        released = true;
    });
    while (!holding) std::this_thread::yield();
    delete object;  // returns only once the holder has let go
    EXPECT_TRUE(released.load());
    holder.join();
    EXPECT_TRUE(sawAliveWhileLeaving.load());
}

// A handle the destroying thread holds itself can never be released while it
// waits: after 5 s the wait is recorded as a deadlock and the handle is cut loose.
TEST(VoInterThreadDirectory, OwnHandleIsCutLooseAfterTheWait) {
    auto* object = new Shared("own_handle");
    VoInterThreadDirectoryObjectHandle handle("own_handle");
    ASSERT_EQ(handle.getObject(), object);
    VoErrnoCatch caught;
    delete object;
    EXPECT_EQ(caught.m_errno, VO_EDEADLK);
    EXPECT_TRUE(handle.isNull());
}
