#pragma once
// The network sessions of a game: the session manager interface bound in
// the net manager's network resource, and the race session whose forces
// the physics steps apply. No session is ever made yet.

namespace game {

class NetGameSession {
public:
    virtual ~NetGameSession() = default;
};

class NetRaceSession : public NetGameSession {
public:
    // Applies the session's network forces for one physics step.
    void updateNetForces(double step) { (void)step; }
};

class NetSessionManagerInterface {
public:
    // Session type 1 is the race session.
    static constexpr int kRaceSession = 1;

    virtual ~NetSessionManagerInterface() = default;
    virtual NetGameSession* getSession(int type) const {
        (void)type;
        return nullptr;
    }
};

}  // namespace game
