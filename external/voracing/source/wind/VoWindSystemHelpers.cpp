#include "wind/VoWindSystemHelpers.h"

namespace vorn {
namespace VoWindSystemHelpers {

using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

Vector3 getWindForceAtPoint(const VoWindInterface& wind, const Point3& point, float drag) {
    const Vector3 w = wind.getWindAtPoint(point, 1.0f);
    return drag * mulPerElem(absPerElem(w), w);
}

Vector3 getWindForceAtPointSimple(const VoWindInterface& wind, const Point3& point, const Vector3& velocity,
                                  float drag) {
    const Vector3 relative = wind.getWindAtPointSimple(point) - velocity;
    return drag * mulPerElem(absPerElem(relative), relative);
}

}  // namespace VoWindSystemHelpers
}  // namespace vorn
