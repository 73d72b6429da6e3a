#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Tovrash/StaticVariable.h"

namespace {

std::atomic<int> sBuilt{0};

struct Slow {
    Slow() {
        sBuilt.fetch_add(1);
        // Widen the window in which a second first access could slip in.
        for (int i = 0; i < 2000; ++i) std::this_thread::yield();
        value = 42;
    }
    int value;
};

struct SelfReaching;
CHStaticVariable<SelfReaching>* sSelfHolder = nullptr;
struct SelfReaching {
    SelfReaching() : seen(sSelfHolder->Get()) {}
    SelfReaching* seen;
};

// Many threads released together on a holder with no object: one object,
// and every thread sees it fully built (the thread sanitizer checks the
// publication too).
TEST(StaticVariableRaceTest, RacingFirstAccessesBuildOneObject) {
    const bool delaying = IStaticVariable::sDelayingInit;
    IStaticVariable::sDelayingInit = false;
    for (int round = 0; round < 20; ++round) {
        CHStaticVariable<Slow> holder;
        holder.Destroy();  // back to no object, as after a first Destroy
        sBuilt = 0;
        std::atomic<bool> go{false};
        std::vector<Slow*> seen(16, nullptr);
        std::vector<int> values(16, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                seen[t] = holder.Get();
                values[t] = seen[t]->value;
            });
        go = true;
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(sBuilt.load(), 1) << "round " << round;
        EXPECT_EQ(std::set<Slow*>(seen.begin(), seen.end()).size(), 1u);
        EXPECT_EQ(values, std::vector<int>(16, 42));
    }
    IStaticVariable::sDelayingInit = delaying;
}

// Accesses racing destroys: each access gets a live object or a fresh one,
// never a freed one (the address sanitizer would report it).
TEST(StaticVariableRaceTest, AccessesRacingDestroyStaySound) {
    const bool delaying = IStaticVariable::sDelayingInit;
    IStaticVariable::sDelayingInit = false;
    {
        CHStaticVariable<Slow> holder;
        std::thread destroyer([&] {
            for (int i = 0; i < 50; ++i) holder.Destroy();
        });
        std::thread initializer([&] {
            for (int i = 0; i < 50; ++i) holder.Initialize();
        });
        destroyer.join();
        initializer.join();
        EXPECT_EQ(holder.Get()->value, 42);
    }
    IStaticVariable::sDelayingInit = delaying;
}

TEST(StaticVariableRaceTest, AConstructorReachingItsOwnHolderSeesNoObject) {
    const bool delaying = IStaticVariable::sDelayingInit;
    IStaticVariable::sDelayingInit = true;
    CHStaticVariable<SelfReaching> holder;
    sSelfHolder = &holder;
    SelfReaching* object = holder.Get();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->seen, nullptr) << "no second object, no deadlock";
    EXPECT_EQ(holder.Get(), object);
    holder.Destroy();
    sSelfHolder = nullptr;
    IStaticVariable::sDelayingInit = delaying;
}

}  // namespace
