#pragma once
#include <cstddef>
#include <cstdint>

#include "core/kernel/VoString.h"
#include "core/memory/VoMemoryCyclic.h"

namespace vorn {

using VoStateName = VoStringStatic<32>;

// Up to seven names a state may move to. The machine does not consult it;
// states that want to restrict their moves ask it themselves.
class VoTransitionTable {
public:
    static constexpr std::size_t kCapacity = 7;

    VoTransitionTable() = default;
    // Non-empty names are kept in argument order, packed at the front.
    VoTransitionTable(const char* n0, const char* n1 = "", const char* n2 = "", const char* n3 = "",
                      const char* n4 = "", const char* n5 = "", const char* n6 = "");

    // The entry equal to the name (cut to 31 characters), or "" when none is.
    VoStateName getTransition(const char* name) const;
    std::uint64_t getCount() const { return m_count; }

private:
    VoStateName m_names[kCapacity];
    std::uint64_t m_count = 0;
};

class VoBaseState {
public:
    VoBaseState() = default;
    VoBaseState(const VoBaseState& other);
    VoBaseState& operator=(const VoBaseState& other);
    virtual ~VoBaseState() = default;

    // The base forms keep the counters; derived states call them.
    virtual void stateOnEnter(void* userData) = 0;
    virtual void stateOnExit() = 0;
    virtual void stateDisplay() {}
    // The next state's name, empty to stay.
    virtual VoStateName stateUpdate(float dt, void** userData) = 0;
    virtual void statePauseModeOnEnter() {}
    virtual void statePauseModeOnExit() {}
    virtual void statePauseModeUpdate(float dt);
    virtual void statePauseModeDisplay() {}

    void stateSetName(const VoStateName& name) { m_name = name; }
    const char* stateGetName() const { return m_name.c_str(); }

    const VoTransitionTable& getTransitions() const { return m_transitions; }
    void setTransitions(const VoTransitionTable& table) { m_transitions = table; }
    std::uint64_t getUpdates() const { return m_updates; }
    std::uint64_t getEnterCount() const { return m_enterCount; }
    std::uint64_t getExitCount() const { return m_exitCount; }
    float getTimeInState() const { return m_timeInState; }

protected:
    VoTransitionTable m_transitions;
    VoStateName m_name;
    std::uint64_t m_updates = 0;
    std::uint64_t m_enterCount = 0;
    std::uint64_t m_exitCount = 0;
    float m_timeInState = 0.0f;
};

// The last transitions of a machine: a ring of captures of the states left.
class VoStateMachineHistory {
public:
    class StateCapture : public VoBaseState {
    public:
        StateCapture() = default;
        StateCapture(const VoBaseState& state, std::int32_t updateCount, float totalTime)
            : VoBaseState(state), m_updateCount(updateCount), m_totalTime(totalTime) {}
        void stateOnEnter(void*) override {}
        void stateOnExit() override {}
        VoStateName stateUpdate(float, void**) override { return VoStateName(); }
        void statePauseModeUpdate(float) override {}

        std::int32_t getUpdateCount() const { return m_updateCount; }
        float getTotalTime() const { return m_totalTime; }

    private:
        std::int32_t m_updateCount = 0;
        float m_totalTime = 0.0f;
    };

    // Null when the pool cannot hold it or the capacity is below 1.
    static VoStateMachineHistory* create(VoIAllocPool& pool, std::int32_t capacity);
    static void destroy(VoStateMachineHistory* history);

    void logTransition(const VoBaseState* from, const VoBaseState& to);
    void advance(float dt) {
        ++m_updateCount;
        m_totalTime += dt;
    }

    const StateCapture& getCurrent() const { return m_current; }
    const StateCapture& getCapture(std::int32_t slot) const { return m_captures[slot]; }
    std::int32_t getCapacity() const { return m_capacity; }
    std::int32_t getTransitionCount() const { return m_transitions; }
    std::int32_t getNextPosition() const { return m_next; }

private:
    VoStateMachineHistory(StateCapture* captures, std::int32_t capacity, VoIAllocPool& pool);

    StateCapture m_current;
    StateCapture* m_captures;
    std::int32_t m_capacity;
    VoIAllocPool* m_pool;
    std::int32_t m_transitions = 0;
    std::int32_t m_next = 0;
    std::int32_t m_updateCount = 0;
    float m_totalTime = 0.0f;
};

class VoStateMachine {
public:
    static constexpr std::size_t kMemorySize = 8192;

    VoStateMachine();
    ~VoStateMachine();
    VoStateMachine(const VoStateMachine&) = delete;
    VoStateMachine& operator=(const VoStateMachine&) = delete;

    // False for null, for a taken name (the first stays) and when the
    // machine's memory is full.
    bool insertState(VoBaseState* state);
    // Removes whatever is registered under the state's name; the current
    // state stays current.
    bool removeState(VoBaseState* state);
    void setStartingState(const char* name, void* userData);
    // True when a transition happened.
    bool update(float dt);

    VoBaseState* getCurrentState() const { return m_current; }
    VoBaseState* findState(const char* name) const;

    // Pause mode: the current state gets its pause-mode hooks on the change.
    void setPaused(bool paused);
    bool isPaused() const { return m_paused; }

    // Replaces an attached history; false when it could not be made.
    bool attachHistory(VoIAllocPool& pool, std::int32_t capacity);
    const VoStateMachineHistory* getHistory() const { return m_history; }

private:
    struct Node;
    struct TreeInterface;
    class StateTree;

    bool updateNormal(float dt);
    Node* findNode(const char* name) const;

    alignas(16) std::uint8_t m_buffer[kMemorySize];
    VoMemoryCyclic m_memory;
    VoBaseState* m_current = nullptr;
    Node* m_sentinels;  // nil then header, inside m_sentinelStorage
    alignas(16) std::uint8_t m_sentinelStorage[2 * 96];
    bool m_paused = false;
    VoStateMachineHistory* m_history = nullptr;
};

}  // namespace vorn
