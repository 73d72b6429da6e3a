#pragma once
// Where the cars are, for the ground cover to flatten vegetation under
// them: one entry per car seen since the race started, refreshed between
// frames by the rendering stage. The cars refreshed since the frame began
// are the frame's boxes.

#include "update/VoUpdateable.h"

namespace voRacing {

class Vehicle;

class FlatteningSystem : public vorn::VoUpdateable {
public:
    static constexpr int kMaxVehicles = 24;

    struct VehicleDetails {
        const Vehicle* vehicle = nullptr;
        float position[3] = {};  // world
        bool inFrame = false;    // refreshed since the frame began
    };

    void update(const double&) override {}
    // Refreshes the car's entry, taking a free one on its first sight; a car
    // beyond the table's capacity is not tracked.
    void updateVehicleDetails(const Vehicle& vehicle);
    // Forgets every car.
    void resetForRace() {
        m_count = 0;
        m_frameBoxCount = 0;
    }
    // Clears the frame's boxes; the cars keep their entries.
    void resetForFrame();
    int getFrameBoxCount() const { return m_frameBoxCount; }

    int getVehicleCount() const { return m_count; }
    // Null when the car has no entry.
    const VehicleDetails* findVehicle(const Vehicle& vehicle) const;

private:
    VehicleDetails m_vehicles[kMaxVehicles];
    int m_count = 0;
    int m_frameBoxCount = 0;
};

}  // namespace voRacing
