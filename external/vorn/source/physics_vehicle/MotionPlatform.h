#pragma once

namespace vorn {
namespace vehiclePhysics {

// Sends the player car's motion to external equipment.
class motionPlatform {
public:
    // Starts the motion-seat interface. No seat exists on this platform:
    // it only records that the interface was started.
    static void dbox_initialise(const char* applicationId);
    static void dbox_deinitialise();
    static bool dbox_is_initialised() { return dbox_was_initialise; }

private:
    static bool dbox_was_initialise;
};

}  // namespace vehiclePhysics
}  // namespace vorn
