#pragma once
// The world's wind as the frame pipeline drives it. The wind model is not
// built yet: it has no local effectors and an update moves nothing.

#include "physics/vo_wind_interface.h"

namespace vorn {

namespace vehiclePhysics {
struct RigidBody;
}

// Wakes and gusts attached to moving bodies.
class VoLocalEffectorSystem {
public:
    // Gives the body a wake effector when one is free.
    void assignWakeIfPossible(vehiclePhysics::RigidBody* body) { (void)body; }
};

class VoWindSystem : public VoWindInterface {
public:
    void update(float step) { (void)step; }
    VoLocalEffectorSystem* getLocalEffectorSystem() const { return nullptr; }

    Vectormath::Aos::Vector3 getMaxWind() const override { return Vectormath::Aos::Vector3(0.0f); }
    Vectormath::Aos::Vector3 getWindAtPoint(const Vectormath::Aos::Point3&, float) const override {
        return Vectormath::Aos::Vector3(0.0f);
    }
    Vectormath::Aos::Vector3 getWindAtPointSimple(const Vectormath::Aos::Point3&) const override {
        return Vectormath::Aos::Vector3(0.0f);
    }
    Vectormath::Aos::Vector3 getRotationalWindAtPoint(const Vectormath::Aos::Point3&) const override {
        return Vectormath::Aos::Vector3(0.0f);
    }
    float getWindScaleAtPoint(const Vectormath::Aos::Point3&) const override { return 0.0f; }
};

}  // namespace vorn
