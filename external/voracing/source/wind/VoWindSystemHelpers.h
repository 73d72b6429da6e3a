#pragma once
// Wind force on a body: drag times the wind's speed times the wind, per
// component, so the force grows with the square of the wind and keeps its
// direction.

#include "physics/vo_wind_interface.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
namespace VoWindSystemHelpers {

// From the full wind at the point (world wind weight 1).
Vectormath::Aos::Vector3 getWindForceAtPoint(const VoWindInterface& wind, const Vectormath::Aos::Point3& point,
                                             float drag);
// From the simple wind relative to a body moving at `velocity`.
Vectormath::Aos::Vector3 getWindForceAtPointSimple(const VoWindInterface& wind, const Vectormath::Aos::Point3& point,
                                                   const Vectormath::Aos::Vector3& velocity, float drag);

}  // namespace VoWindSystemHelpers
}  // namespace vorn
