#pragma once
// What every consumer of the world's wind asks of it. The wind system
// implements it; trees, ground cover, particles, lights and cloth hold only
// this interface.

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoWindInterface {
public:
    virtual ~VoWindInterface() = default;

    // Strongest wind: the maximum speed along the wind's direction.
    virtual Vectormath::Aos::Vector3 getMaxWind() const = 0;
    // The full wind at a point; `weight` scales the world wind (1 all of it).
    virtual Vectormath::Aos::Vector3 getWindAtPoint(const Vectormath::Aos::Point3& point, float weight) const = 0;
    // The noise-modulated global wind alone.
    virtual Vectormath::Aos::Vector3 getWindAtPointSimple(const Vectormath::Aos::Point3& point) const = 0;
    virtual Vectormath::Aos::Vector3 getRotationalWindAtPoint(const Vectormath::Aos::Point3& point) const = 0;
    virtual float getWindScaleAtPoint(const Vectormath::Aos::Point3& point) const = 0;
};

}  // namespace vorn
