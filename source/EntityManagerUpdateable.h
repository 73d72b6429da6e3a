#pragma once
#include "update/VoUpdateable.h"

namespace voRacing::entitySystem {
class VoEntityManager;
}

namespace TZK4 {

// The render side's entity manager, stepped as "Entity Manager" between
// frames. There is no entity system yet: a step does nothing.
class EntityManagerUpdateable : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
    voRacing::entitySystem::VoEntityManager* getEntityManager() const { return nullptr; }
    void setMaxImpulseUsage() {}
};

}  // namespace TZK4
