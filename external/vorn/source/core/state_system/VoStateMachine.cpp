#include "core/state_system/VoStateMachine.h"

#include <cstring>
#include <new>

#include "core/kernel/VoRedBlackTree.h"

namespace vorn {

// ---- transition table -------------------------------------------------------------

VoTransitionTable::VoTransitionTable(const char* n0, const char* n1, const char* n2, const char* n3, const char* n4,
                                     const char* n5, const char* n6) {
    for (const char* name : {n0, n1, n2, n3, n4, n5, n6}) {
        if (name && name[0]) m_names[m_count++] = name;
    }
}

VoStateName VoTransitionTable::getTransition(const char* name) const {
    const VoStateName wanted(name ? name : "");
    for (std::uint64_t i = 0; i < m_count; ++i) {
        if (std::strcmp(m_names[i].c_str(), wanted.c_str()) == 0) return m_names[i];
    }
    return VoStateName();
}

// ---- base state ---------------------------------------------------------------------

VoBaseState::VoBaseState(const VoBaseState& other)
    : m_transitions(other.m_transitions),
      m_name(other.m_name),
      m_updates(other.m_updates),
      m_enterCount(other.m_enterCount),
      m_exitCount(other.m_exitCount),
      m_timeInState(other.m_timeInState) {}

VoBaseState& VoBaseState::operator=(const VoBaseState& other) {
    if (this == &other) return *this;
    m_transitions = other.m_transitions;
    m_name = other.m_name;
    m_updates = other.m_updates;
    m_enterCount = other.m_enterCount;
    m_exitCount = other.m_exitCount;
    m_timeInState = other.m_timeInState;
    return *this;
}

void VoBaseState::stateOnEnter(void*) {
    ++m_enterCount;
    m_updates = 0;
    m_timeInState = 0.0f;
}

void VoBaseState::stateOnExit() { ++m_exitCount; }

VoStateName VoBaseState::stateUpdate(float dt, void**) {
    ++m_updates;
    m_timeInState += dt;
    return VoStateName();
}

void VoBaseState::statePauseModeUpdate(float dt) {
    ++m_updates;
    m_timeInState += dt;
}

// ---- history ------------------------------------------------------------------------

VoStateMachineHistory::VoStateMachineHistory(StateCapture* captures, std::int32_t capacity, VoIAllocPool& pool)
    : m_captures(captures), m_capacity(capacity), m_pool(&pool) {}

VoStateMachineHistory* VoStateMachineHistory::create(VoIAllocPool& pool, std::int32_t capacity) {
    if (capacity < 1) return nullptr;
    void* ring = pool.allocate(sizeof(StateCapture) * static_cast<std::size_t>(capacity), alignof(StateCapture));
    if (!ring) return nullptr;
    void* self = pool.allocate(sizeof(VoStateMachineHistory), alignof(VoStateMachineHistory));
    if (!self) {
        pool.deallocate(ring);
        return nullptr;
    }
    auto* captures = static_cast<StateCapture*>(ring);
    for (std::int32_t i = 0; i < capacity; ++i) new (&captures[i]) StateCapture();
    return new (self) VoStateMachineHistory(captures, capacity, pool);
}

void VoStateMachineHistory::destroy(VoStateMachineHistory* history) {
    if (!history) return;
    VoIAllocPool& pool = *history->m_pool;
    for (std::int32_t i = 0; i < history->m_capacity; ++i) history->m_captures[i].~StateCapture();
    pool.deallocate(history->m_captures);
    history->~VoStateMachineHistory();
    pool.deallocate(history);
}

void VoStateMachineHistory::logTransition(const VoBaseState* from, const VoBaseState& to) {
    ++m_transitions;
    if (from) {
        m_captures[m_next] = StateCapture(*from, m_updateCount, m_totalTime);
    } else {
        // A start clears the log.
        m_transitions = 0;
        m_next = 0;
        for (std::int32_t i = 0; i < m_capacity; ++i) m_captures[i] = StateCapture(StateCapture(), 0, -1.0f);
        m_captures[0] = StateCapture(to, m_updateCount, m_totalTime);
    }
    m_next = (m_next + 1) % m_capacity;
    m_current = StateCapture(to, m_updateCount, m_totalTime);
}

// ---- machine ------------------------------------------------------------------------

struct VoStateMachine::Node {
    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    bool red = false;
    VoStateName name;
    VoBaseState* state = nullptr;
};

namespace {

struct NameKey {
    const char* text;
    bool operator<(const NameKey& other) const { return std::strcmp(text, other.text) < 0; }
};

}  // namespace

struct VoStateMachine::TreeInterface {
    static Node* getParent(Node* n) { return n->parent; }
    static void setParent(Node* n, Node* p) { n->parent = p; }
    static Node* getLeft(Node* n) { return n->left; }
    static void setLeft(Node* n, Node* p) { n->left = p; }
    static Node* getRight(Node* n) { return n->right; }
    static void setRight(Node* n, Node* p) { n->right = p; }
    static NameKey getKey(Node* n) { return NameKey{n->name.c_str()}; }
    static bool isRed(Node* n) { return n->red; }
    static void setRed(Node* n, bool red) { n->red = red; }
};

class VoStateMachine::StateTree : public VoRedBlackTree<TreeInterface, Node*> {
public:
    using VoRedBlackTree::VoRedBlackTree;
};

VoStateMachine::VoStateMachine() : m_memory(m_buffer, kMemorySize, VoAllocInitialiser("unknown")) {
    static_assert(sizeof(Node) * 2 <= sizeof m_sentinelStorage, "room for nil and header");
    m_sentinels = reinterpret_cast<Node*>(m_sentinelStorage);
    new (&m_sentinels[0]) Node();
    new (&m_sentinels[1]) Node();
    StateTree(m_sentinels).initialise();
}

VoStateMachine::~VoStateMachine() {
    VoStateMachineHistory::destroy(m_history);
    m_history = nullptr;
    StateTree tree(m_sentinels);
    while (!tree.isEmpty()) {
        Node* node = tree.getRoot();
        tree.deleteNode(node);
        node->~Node();
        m_memory.deallocate(node);
    }
    m_sentinels[1].~Node();
    m_sentinels[0].~Node();
}

VoStateMachine::Node* VoStateMachine::findNode(const char* name) const {
    const VoStateName wanted(name ? name : "");
    StateTree tree(m_sentinels);
    const NameKey key{wanted.c_str()};
    Node* node = tree.lowerBound(key);
    if (node == tree.getNil() || key < TreeInterface::getKey(node)) return nullptr;
    return node;
}

VoBaseState* VoStateMachine::findState(const char* name) const {
    Node* node = findNode(name);
    return node ? node->state : nullptr;
}

bool VoStateMachine::insertState(VoBaseState* state) {
    if (!state) return false;
    if (findNode(state->stateGetName())) return false;
    void* memory = m_memory.allocate(sizeof(Node), alignof(Node));
    if (!memory) return false;
    Node* node = new (memory) Node();
    node->name = state->stateGetName();
    node->state = state;
    StateTree(m_sentinels).insert(node);
    return true;
}

bool VoStateMachine::removeState(VoBaseState* state) {
    if (!state) return false;
    Node* node = findNode(state->stateGetName());
    if (!node) return false;
    StateTree(m_sentinels).deleteNode(node);
    node->~Node();
    m_memory.deallocate(node);
    return true;
}

void VoStateMachine::setStartingState(const char* name, void* userData) {
    VoBaseState* state = findState(name);
    if (!state) return;
    m_current = state;
    state->stateOnEnter(userData);
    if (m_history) m_history->logTransition(nullptr, *state);
}

bool VoStateMachine::update(float dt) {
    if (m_history) m_history->advance(dt);
    if (!m_current) return false;
    if (m_paused) {
        m_current->statePauseModeUpdate(dt);
        return false;
    }
    return updateNormal(dt);
}

bool VoStateMachine::updateNormal(float dt) {
    void* userData = nullptr;
    const VoStateName next = m_current->stateUpdate(dt, &userData);
    if (next.isEmpty()) return false;
    VoBaseState* found = findState(next.c_str());
    if (!found) return false;
    if (m_history) m_history->logTransition(m_current, *found);
    m_current->stateOnExit();
    found->stateOnEnter(userData);
    m_current = found;
    return true;
}

void VoStateMachine::setPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    if (!m_current) return;
    if (paused) m_current->statePauseModeOnEnter();
    else m_current->statePauseModeOnExit();
}

bool VoStateMachine::attachHistory(VoIAllocPool& pool, std::int32_t capacity) {
    VoStateMachineHistory* history = VoStateMachineHistory::create(pool, capacity);
    if (!history) return false;
    VoStateMachineHistory::destroy(m_history);
    m_history = history;
    return true;
}

}  // namespace vorn
