#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {

// The render side's entity manager, stepped as "Entity Manager" between
// frames. There is no entity system yet: a step does nothing.
class EntityManagerUpdateable : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
};

}  // namespace TZK4
