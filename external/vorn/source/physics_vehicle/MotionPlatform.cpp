#include "physics_vehicle/MotionPlatform.h"

namespace vorn {
namespace vehiclePhysics {

bool motionPlatform::dbox_was_initialise = false;

void motionPlatform::dbox_initialise(const char*) { dbox_was_initialise = true; }

void motionPlatform::dbox_deinitialise() { dbox_was_initialise = false; }

}  // namespace vehiclePhysics
}  // namespace vorn
