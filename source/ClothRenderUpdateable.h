#pragma once
#include "update/VoUpdateable.h"

namespace TZK4 {

// The render side's cloth drawing, stepped as "Cloth render" between
// frames. There is no cloth renderer yet: a step does nothing.
class ClothRenderUpdateable : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
};

}  // namespace TZK4
