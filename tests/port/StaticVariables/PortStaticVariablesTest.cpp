#include "StaticVariables/PortStaticVariables.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "OskelLib/Source/System/ForkedChild.h"
#include "System/COskelProcess.h"
#include "Tovrash/StaticVariable.h"
#include "Tovrash/WinSysInfo.h"

namespace {

// Writes straight to the descriptor so nothing waits in a stdio buffer that
// the fast exit would still flush.
void Say(const char* text) { (void)!write(STDOUT_FILENO, text, std::char_traits<char>::length(text)); }

template <char Name>
struct Singleton {
    Singleton() {
        static const char text[] = {'+', Name, ' ', 0};
        Say(text);
    }
    virtual ~Singleton() {
        static const char text[] = {'-', Name, ' ', 0};
        Say(text);
    }
};

struct ExitMark {
    ~ExitMark() {
        if (armed) Say("exit ");
    }
    bool armed = false;  // in the forked children only
};

// Constructed by static initialisers in this order, while delaying: they
// only register. The exit mark is destroyed after the holders.
ExitMark sExitMark;
CHStaticVariable<Singleton<'a'>> sHolderA;
CHStaticVariable<Singleton<'b'>> sHolderB;
CHStaticVariable<Singleton<'c'>> sHolderC;

}  // namespace

TEST(PortStaticVariablesTest, StaticHoldersWaitThenStartBuildsInRegistrationOrder) {
    auto result = RunInForkedChild([] {
        sExitMark.armed = true;
        if (sHolderA.Peek() || sHolderB.Peek() || sHolderC.Peek()) Say("built-early ");
        // An early access builds that one on the spot; Start does not build it again.
        if (sHolderB.operator->() != nullptr) Say("access ");
        PortStaticVariables::Start();
        if (IStaticVariable::sDelayingInit) Say("still-delaying ");
        CHStaticVariable<Singleton<'d'>> late;  // after start-up: built at once
        Say("| ");
        std::_Exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.output, "+b access +a +c +d | ");
}

TEST(PortStaticVariablesTest, NormalTerminationDestroysInRegistrationOrderBeforeExit) {
    auto result = RunInForkedChild([] {
        sExitMark.armed = true;
        COskelProcess::Get().AddTerminator([] { Say("terminator "); });
        PortStaticVariables::Start();
        Say("| ");
        COskelProcess::Get().SetTerminateMode(kTerminateNormal);
        COskelProcess::Get().Terminate(3);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 3);
    // First registered, first destroyed; the holders' own destructors at exit
    // find them empty.
    EXPECT_EQ(result.output, "+a +b +c | terminator -a -b -c exit ");
}

TEST(PortStaticVariablesTest, FastTerminationDestroysNothing) {
    auto result = RunInForkedChild([] {
        sExitMark.armed = true;
        PortStaticVariables::Start();
        Say("| ");
        COskelProcess::Get().AddTerminator([] { Say("terminator "); });
        COskelProcess::Get().SetTerminateMode(kTerminateFast);
        COskelProcess::Get().Terminate(4);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "+a +b +c | terminator ");
}

TEST(PortStaticVariablesTest, FinishAfterDestroyAllLeavesTheExitDestructorsTheRest) {
    auto result = RunInForkedChild([] {
        sExitMark.armed = true;
        PortStaticVariables::Start();
        PortStaticVariables::Finish();
        Say("| ");
        // Access after destruction builds a fresh object, which only the
        // holder's own destructor ends.
        (void)sHolderC.Get();
        Say("| ");
        std::exit(0);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.output, "+a +b +c -a -b -c | +c | -c exit ");
}

TEST(PortStaticVariablesTest, TheGamesExitProcessRunsTheTerminatorsAndDestroysNothing) {
    auto result = RunInForkedChild([] {
        sExitMark.armed = true;
        PortStaticVariables::Start();
        COskelProcess::Get().AddTerminator([] { Say("terminator "); });
        Say("| ");
        Tovrash::ExitProcess(7);
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 7);
    EXPECT_EQ(result.output, "+a +b +c | terminator ");
}
