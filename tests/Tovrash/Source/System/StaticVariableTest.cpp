#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tovrash/StaticVariable.h"

namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

struct Recorded {
    explicit Recorded(std::string n) : name(std::move(n)) { Journal().push_back("+" + name); }
    ~Recorded() { Journal().push_back("-" + name); }
    std::string name;
    int untouched;  // left to the zero fill
};

struct alignas(32) Wide {
    double values[4];
};

// Each test starts in the state before the emulation started, with an empty registry.
class StaticVariableTest : public testing::Test {
protected:
    void SetUp() override {
        mWasDelaying = IStaticVariable::sDelayingInit;
        IStaticVariable::DestroyAll();
        IStaticVariable::sDelayingInit = true;
        Journal().clear();
    }
    void TearDown() override {
        IStaticVariable::DestroyAll();
        IStaticVariable::sDelayingInit = mWasDelaying;
    }
    bool mWasDelaying = true;
    using Holder = CHStaticVariable<Recorded, std::string>;
};

TEST_F(StaticVariableTest, HoldersWaitForTheStartUpThenLaterOnesBuildAtOnce) {
    Holder a("a"), b("b");
    EXPECT_EQ(a.Peek(), nullptr);
    EXPECT_EQ(b.Peek(), nullptr);
    EXPECT_EQ(IStaticVariable::GetDelayedCount(), 2u);

    IStaticVariable::DelayInitializeAll(true);
    EXPECT_FALSE(IStaticVariable::sDelayingInit);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+a", "+b"}));
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(a->untouched, 0);

    Holder late("late");
    ASSERT_NE(late.Peek(), nullptr);
    EXPECT_EQ(IStaticVariable::GetDelayedCount(), 2u);  // not registered

    // A second pass does nothing: no object is built twice.
    Recorded* first = a.Peek();
    IStaticVariable::DelayInitializeAll(true);
    EXPECT_EQ(a.Peek(), first);
    EXPECT_EQ(Journal().size(), 3u);
}

TEST_F(StaticVariableTest, DestroyAllGoesInRegistrationOrderAndEmptiesTheRegistry) {
    Holder first("first"), second("second"), third("third");
    second.Get();  // built early by an access; the pass must not build it again
    IStaticVariable::DelayInitializeAll(true);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+second", "+first", "+third"}));

    Journal().clear();
    IStaticVariable::DestroyAll();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"-first", "-second", "-third"}));
    EXPECT_EQ(IStaticVariable::GetDelayedCount(), 0u);

    // An access afterwards builds a fresh object that the next DestroyAll no
    // longer reaches; the holder's own destructor ends it.
    Journal().clear();
    EXPECT_EQ(second->name, "second");
    IStaticVariable::DestroyAll();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"+second"}));
    Journal().clear();
}

TEST_F(StaticVariableTest, WithoutTheShutDownPassTheHoldersEndTheirObjects) {
    // Fast termination skips DestroyAll: objects live until their holders go.
    {
        Holder kept("kept");
        IStaticVariable::DelayInitializeAll(true);
        Journal().clear();
    }
    EXPECT_EQ(Journal(), (std::vector<std::string>{"-kept"}));
    // The dead holder left the registry: a later pass does not reach it.
    EXPECT_EQ(IStaticVariable::GetDelayedCount(), 0u);
    IStaticVariable::DestroyAll();
}

TEST_F(StaticVariableTest, DelayingStaysOnWhenAskedAndNothingHappensWithoutHolders) {
    IStaticVariable::DelayInitializeAll(true);  // nothing registered
    EXPECT_TRUE(IStaticVariable::sDelayingInit);

    Holder h("h");
    IStaticVariable::DelayInitializeAll(false);
    EXPECT_NE(h.Peek(), nullptr);
    EXPECT_TRUE(IStaticVariable::sDelayingInit);
}

TEST_F(StaticVariableTest, StorageIsAlignedAndRenewedAfterDestroy) {
    CHStaticVariable<Wide> wide;
    auto* before = wide.Get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(before) % 32, 0u);
    CHStaticVariable<int> plain;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain.Get()) % 16, 0u);
    EXPECT_EQ(*plain, 0);
    wide.Destroy();
    EXPECT_EQ(wide.Peek(), nullptr);
    EXPECT_NE(wide.Get(), nullptr);
}

}  // namespace
