#include "core/state_system/VoStateMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/memory/VoMemoryHeap.h"

using namespace vorn;

namespace {

// A state that moves to `next` when told and hands `handOver` to the next state.
class ScriptedState : public VoBaseState {
public:
    ScriptedState(const char* name, std::vector<std::string>& log) : m_log(log) { stateSetName(name); }

    void stateOnEnter(void* userData) override {
        VoBaseState::stateOnEnter(userData);
        enteredWith.push_back(userData);
        m_log.push_back(std::string("enter ") + stateGetName());
    }
    void stateOnExit() override {
        VoBaseState::stateOnExit();
        m_log.push_back(std::string("exit ") + stateGetName());
    }
    VoStateName stateUpdate(float dt, void** userData) override {
        VoBaseState::stateUpdate(dt, userData);
        *userData = handOver;
        VoStateName result = next;
        next = "";
        return result;
    }
    void statePauseModeOnEnter() override { m_log.push_back(std::string("pause ") + stateGetName()); }
    void statePauseModeOnExit() override { m_log.push_back(std::string("resume ") + stateGetName()); }

    VoStateName next;
    void* handOver = nullptr;
    std::vector<void*> enteredWith;

private:
    std::vector<std::string>& m_log;
};

}  // namespace

TEST(VoStateMachine, StartAndTransitionPassUserData) {
    std::vector<std::string> log;
    ScriptedState a("A", log), b("B", log);
    VoStateMachine machine;
    ASSERT_TRUE(machine.insertState(&a));
    ASSERT_TRUE(machine.insertState(&b));

    EXPECT_FALSE(machine.update(0.1f));  // no current state yet
    machine.setStartingState("unknown", nullptr);
    EXPECT_EQ(machine.getCurrentState(), nullptr);

    int p = 0, q = 0;
    machine.setStartingState("A", &p);
    EXPECT_EQ(machine.getCurrentState(), &a);
    EXPECT_EQ(a.enteredWith, (std::vector<void*>{&p}));

    EXPECT_FALSE(machine.update(0.1f));  // staying
    a.next = "nowhere";
    EXPECT_FALSE(machine.update(0.1f));  // unregistered: ignored
    EXPECT_EQ(machine.getCurrentState(), &a);

    a.next = "B";
    a.handOver = &q;
    EXPECT_TRUE(machine.update(0.1f));
    EXPECT_EQ(machine.getCurrentState(), &b);
    EXPECT_EQ(b.enteredWith, (std::vector<void*>{&q}));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "exit A", "enter B"}));
    EXPECT_EQ(a.getExitCount(), 1u);
}

TEST(VoStateMachine, BaseCounters) {
    std::vector<std::string> log;
    ScriptedState a("A", log);
    VoStateMachine machine;
    machine.insertState(&a);
    machine.setStartingState("A", nullptr);
    for (int i = 0; i < 3; ++i) machine.update(0.5f);
    EXPECT_EQ(a.getUpdates(), 3u);
    EXPECT_FLOAT_EQ(a.getTimeInState(), 1.5f);
    EXPECT_EQ(a.getEnterCount(), 1u);
    // Entering again restarts the per-visit counters.
    a.next = "A";
    machine.update(0.5f);
    EXPECT_EQ(a.getEnterCount(), 2u);
    EXPECT_EQ(a.getUpdates(), 0u);
    EXPECT_EQ(a.getTimeInState(), 0.0f);

    // A copy carries the table, name and counters.
    a.setTransitions(VoTransitionTable("X"));
    ScriptedState copy("other", log);
    static_cast<VoBaseState&>(copy) = a;
    EXPECT_STREQ(copy.stateGetName(), "A");
    EXPECT_EQ(copy.getEnterCount(), 2u);
    EXPECT_EQ(copy.getTransitions().getCount(), 1u);
}

TEST(VoStateMachine, RegistrationByName) {
    std::vector<std::string> log;
    ScriptedState a("A", log), otherA("A", log), b("B", log);
    // Names are cut to 31 characters, on registration and on lookup alike.
    ScriptedState longName("state_with_a_name_longer_than_thirty_one", log);
    VoStateMachine machine;
    EXPECT_FALSE(machine.insertState(nullptr));
    EXPECT_TRUE(machine.insertState(&a));
    EXPECT_FALSE(machine.insertState(&otherA));
    EXPECT_EQ(machine.findState("A"), &a);  // the first stays
    EXPECT_TRUE(machine.insertState(&longName));
    EXPECT_EQ(machine.findState("state_with_a_name_longer_than_thirty_one_and_more"), &longName);

    machine.setStartingState("A", nullptr);
    // Removal goes by name, whichever state holds it; the current state stays.
    EXPECT_TRUE(machine.removeState(&otherA));
    EXPECT_EQ(machine.getCurrentState(), &a);
    EXPECT_EQ(machine.findState("A"), nullptr);
    EXPECT_FALSE(machine.removeState(&a));
    EXPECT_FALSE(machine.removeState(&b));
    EXPECT_FALSE(machine.removeState(nullptr));
    EXPECT_TRUE(machine.insertState(&b));
    EXPECT_TRUE(machine.insertState(&a));
}

TEST(VoStateMachine, MemoryLimitsTheNumberOfStates) {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ScriptedState>> states;
    VoStateMachine machine;
    int inserted = 0;
    for (int i = 0; i < 1000; ++i) {
        states.push_back(std::make_unique<ScriptedState>(("s" + std::to_string(i)).c_str(), log));
        if (!machine.insertState(states.back().get())) break;
        ++inserted;
    }
    EXPECT_GT(inserted, 20);
    EXPECT_LT(inserted, 1000);  // refused, not overrun
    for (int i = 0; i < inserted; ++i) EXPECT_EQ(machine.findState(("s" + std::to_string(i)).c_str()), states[i].get());
    // The nodes live in a ring: room comes back when the oldest goes.
    ASSERT_TRUE(machine.removeState(states[0].get()));
    EXPECT_TRUE(machine.insertState(states[inserted].get()));
    EXPECT_EQ(machine.findState("s0"), nullptr);
    EXPECT_EQ(machine.findState(states[inserted]->stateGetName()), states[inserted].get());
}

TEST(VoTransitionTable, PacksNamesAndLooksThemUp) {
    VoTransitionTable table("X", "", "Y", "", "", "", "");
    EXPECT_EQ(table.getCount(), 2u);
    EXPECT_STREQ(table.getTransition("Y").c_str(), "Y");
    EXPECT_STREQ(table.getTransition("X").c_str(), "X");
    EXPECT_STREQ(table.getTransition("Z").c_str(), "");
    EXPECT_STREQ(table.getTransition("").c_str(), "");
    VoTransitionTable full("a", "b", "c", "d", "e", "f", "g");
    EXPECT_EQ(full.getCount(), 7u);
    EXPECT_STREQ(full.getTransition("g").c_str(), "g");
}

TEST(VoStateMachine, PauseModeNeverChangesState) {
    std::vector<std::string> log;
    ScriptedState a("A", log), b("B", log);
    VoStateMachine machine;
    machine.insertState(&a);
    machine.insertState(&b);
    machine.setStartingState("A", nullptr);
    machine.setPaused(true);
    a.next = "B";
    EXPECT_FALSE(machine.update(0.25f));
    EXPECT_EQ(machine.getCurrentState(), &a);
    EXPECT_EQ(a.getUpdates(), 1u);  // pause-mode update keeps the counters
    machine.setPaused(false);
    EXPECT_TRUE(machine.update(0.25f));
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "pause A", "resume A", "exit A", "enter B"}));
}

TEST(VoStateMachine, HistoryRing) {
    std::vector<std::string> log;
    ScriptedState a("A", log), b("B", log);
    alignas(16) static std::uint8_t storage[16384];
    VoMemoryHeap pool(storage, sizeof storage, VoMemoryHeap::VoHeapInitialiser(0, "history", nullptr, 16));
    {
        VoStateMachine machine;
        machine.insertState(&a);
        machine.insertState(&b);
        EXPECT_FALSE(machine.attachHistory(pool, 0));
        ASSERT_TRUE(machine.attachHistory(pool, 2));
        machine.update(1.0f);
        machine.setStartingState("A", nullptr);
        const VoStateMachineHistory& h = *machine.getHistory();
        EXPECT_EQ(h.getTransitionCount(), 0);
        EXPECT_EQ(h.getNextPosition(), 1);
        EXPECT_STREQ(h.getCapture(0).stateGetName(), "A");
        EXPECT_EQ(h.getCapture(1).getTotalTime(), -1.0f);
        EXPECT_STREQ(h.getCurrent().stateGetName(), "A");

        for (const char* next : {"B", "A", "B"}) {
            static_cast<ScriptedState*>(machine.getCurrentState())->next = next;
            EXPECT_TRUE(machine.update(0.5f));
        }
        EXPECT_EQ(h.getTransitionCount(), 3);
        // Ring of two: slot 1 had A (left first), slot 0 then B, slot 1 then A.
        EXPECT_STREQ(h.getCapture(0).stateGetName(), "B");
        EXPECT_STREQ(h.getCapture(1).stateGetName(), "A");
        EXPECT_EQ(h.getCapture(1).getUpdateCount(), 4);
        EXPECT_FLOAT_EQ(h.getCapture(1).getTotalTime(), 2.5f);
        EXPECT_STREQ(h.getCurrent().stateGetName(), "B");
    }
    // The machine gave the history back.
    EXPECT_EQ(pool.getSizeUsed(), 0u);
}
