#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <thread>
#include <vector>

#include "../kernel/VoContainerTestPool.h"
#include "core/kernel/VoRefCount.h"
#include "core/memory/VoAutoPtr.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/memory/VoSmartPointer.h"

namespace vorn {
namespace {

using test::FailingPool;

struct Counted {
    static inline int live = 0;
    int value;
    explicit Counted(int v = 0) : value(v) { ++live; }
    virtual ~Counted() { --live; }
};

struct Other {
    virtual ~Other() = default;
    long padding = 1;
};

// The pool's block does not start at the Counted part.
struct Derived : Other, Counted {
    explicit Derived(int v) : Counted(v) {}
};

template <class T, class... Args>
T* make(VoIAllocPool& pool, Args... args) {
    return new (pool.allocate(sizeof(T), alignof(T))) T(args...);
}

TEST(VoAutoPtr, OwnsDestroysAndTransfers) {
    FailingPool pool;
    {
        VoAutoPtr<Counted> empty;
        EXPECT_FALSE(empty);
    }
    EXPECT_EQ(Counted::live, 0) << "an empty pointer destroys nothing";
    {
        VoAutoPtr<Counted> a(&pool, make<Counted>(pool, 1));
        VoAutoPtr<Counted> b(&pool, make<Counted>(pool, 2));
        EXPECT_EQ(Counted::live, 2);
        b = std::move(a);  // b's object goes
        EXPECT_EQ(Counted::live, 1);
        EXPECT_FALSE(a);
        EXPECT_EQ(a.getPool(), nullptr);
        EXPECT_EQ(b->value, 1);
        EXPECT_EQ(b.getPool(), &pool);
        // Through a base pointer of a multiply derived object.
        VoAutoPtr<Counted> c(&pool, make<Derived>(pool, 3));
        EXPECT_EQ(Counted::live, 2);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

struct Watched {
    static inline bool weakClearedFirst = false;
    VoWeakPointer<Watched>* watcher = nullptr;
    ~Watched() { weakClearedFirst = watcher && !*watcher; }
};

TEST(VoSmartPointer, CountsWeakPointersAndRelease) {
    FailingPool pool;
    {
        auto a = VoSmartPointer<Counted>::create(pool, 5);
        ASSERT_TRUE(a);
        EXPECT_EQ(a.getCount(), 1);
        EXPECT_EQ(a->value, 5);
        {
            VoSmartPointer<Counted> b(a);
            VoSmartPointer<Counted> c;
            c = b;
            EXPECT_EQ(a.getCount(), 3);
            c = c;
            EXPECT_EQ(a.getCount(), 3);
            VoSmartPointer<Counted> d(std::move(c));
            EXPECT_FALSE(c);
            EXPECT_EQ(a.getCount(), 3);
        }
        EXPECT_EQ(a.getCount(), 1);
        VoWeakPointer<Counted> weak(a);
        VoWeakPointer<Counted> second(weak);
        EXPECT_EQ(weak.get(), a.get());
        {
            VoWeakPointer<Counted> third(a);  // unregisters itself when it goes
        }
        auto locked = weak.lock();
        EXPECT_EQ(a.getCount(), 2);
        locked.reset();
        a.reset();
        EXPECT_EQ(Counted::live, 0);
        EXPECT_FALSE(weak);
        EXPECT_FALSE(second);
        EXPECT_FALSE(weak.lock());
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u);

    // Weak pointers are cleared before the object's destructor runs.
    {
        auto watched = VoSmartPointer<Watched>::create(pool);
        VoWeakPointer<Watched> weak(watched);
        watched->watcher = &weak;
        watched.reset();
        EXPECT_TRUE(Watched::weakClearedFirst);
    }

    pool.failAfter(0);
    EXPECT_FALSE(VoSmartPointer<Counted>::create(pool, 1));
    pool.neverFail();
    EXPECT_EQ(Counted::live, 0);
}

TEST(VoSmartPointer, CopiesAndReleasesFromManyThreads) {
    FailingPool pool;
    auto shared = VoSmartPointer<Counted>::create(pool, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                VoSmartPointer<Counted> copy(shared);
                EXPECT_EQ(copy->value, 1);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(shared.getCount(), 1);
    shared.reset();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

struct Collected : VoRefCount {
    int collections = 0;
    void garbageCollect() override { ++collections; }
};

TEST(VoRefPointerShared, CountsAndCollects) {
    Collected target;
    {
        VoRefPointerShared<Collected> a(&target);
        EXPECT_EQ(target.getRefCount(), 1);
        a = &target;
        a = a;
        EXPECT_EQ(target.getRefCount(), 1) << "its own target: nothing changes";
        EXPECT_EQ(target.collections, 0);
        VoRefPointerShared<Collected> b(a);
        EXPECT_EQ(target.getRefCount(), 2);
        b = nullptr;
        EXPECT_EQ(target.collections, 0);
        a = nullptr;
        EXPECT_EQ(target.collections, 1) << "the count fell from 1 to 0";
        EXPECT_EQ(target.getRefCount(), 0);
        b = &target;
    }
    EXPECT_EQ(target.collections, 2);
}

// A linked chain of pooled nodes, each holding the next.
struct ChainNode : VoRefCountAlloc {
    static inline int live = 0;
    VoRefPointerShared<ChainNode> next;
    int value;
    ChainNode(VoIAllocPool* pool, int v) : VoRefCountAlloc(pool), value(v) { ++live; }
    ~ChainNode() override { --live; }
};

TEST(VoRefPointerShared, WalkingAChainThatOnlyItHolds) {
    FailingPool pool;
    {
        VoRefPointerShared<ChainNode> head(make<ChainNode>(pool, &pool, 0));
        VoRefPointerShared<ChainNode> tail = head;
        for (int i = 1; i < 5; ++i) {
            tail->next = make<ChainNode>(pool, &pool, i);
            tail = tail->next;
        }
        tail = nullptr;
        EXPECT_EQ(ChainNode::live, 5);
        // Each step drops the only reference to the node that holds the next.
        VoRefPointerShared<ChainNode> walk = head;
        head = nullptr;
        int seen = 0;
        while (walk) {
            EXPECT_EQ(walk->value, seen++);
            walk = walk->next;
            EXPECT_EQ(ChainNode::live, 5 - seen);
        }
    }
    EXPECT_EQ(ChainNode::live, 0);
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}

struct Mixed : Other, VoRefCountAlloc {
    explicit Mixed(VoIAllocPool* pool) : VoRefCountAlloc(pool) {}
};

TEST(VoRefPointerShared, ThreadsShareOneTarget) {
    FailingPool pool;
    {
        VoRefPointerShared<Mixed> shared(make<Mixed>(pool, &pool));
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 1000; ++i) {
                    VoRefPointerShared<Mixed> copy(shared);
                    VoRefPointerShared<Mixed> other;
                    other = copy;
                }
            });
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(shared->getRefCount(), 1);
    }
    EXPECT_EQ(pool.getSizeUsed(), 0u) << "the whole object went back to its pool";
}

}  // namespace
}  // namespace vorn
