#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {
class UpdateTask;
}

namespace game {
namespace SingleThreadedUpdate {

// Stage "Network": the update task's network services that must run
// single-threaded. None exists yet: a step does nothing.
class Network : public vorn::VoUpdateable {
public:
    explicit Network(TZK4::UpdateTask& updateTask) : m_updateTask(&updateTask) {}
    void update(const double&) override {}

private:
    [[maybe_unused]] TZK4::UpdateTask* m_updateTask;
};

}  // namespace SingleThreadedUpdate
}  // namespace game
