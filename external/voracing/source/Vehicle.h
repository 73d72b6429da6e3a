#pragma once
// A racing vehicle as the force-feedback frames and the cameras see it: it
// may drive a physics car, carries the viewable cameras look at and how
// transparent each player's camera draws it.

#include "Viewable.h"

namespace vorn::vehiclePhysics {
class Car;
}

namespace voRacing {

class VehicleSystem;

class Vehicle {
public:
    enum TransparencyModifier { TransparencyCollide = 1 };

    explicit Vehicle(vorn::vehiclePhysics::Car* car = nullptr) : m_car(car) { m_viewable.setVehicle(*this); }
    Vehicle(const Vehicle&) = delete;
    Vehicle& operator=(const Vehicle&) = delete;
    vorn::vehiclePhysics::Car* getPhysicsCar() const { return m_car; }
    // Cameras skip the views of a vehicle taken out of play.
    bool isRemovedFromPlay() const { return m_removedFromPlay; }
    void setRemovedFromPlay(bool removed) { m_removedFromPlay = removed; }
    const Viewable& getViewable() const { return m_viewable; }
    VehicleSystem* getVehicleSystem() const { return m_vehicleSystem; }
    void setVehicleSystem(VehicleSystem* system) { m_vehicleSystem = system; }
    // 0 draws the car opaque; one value per local player (0 or 1).
    void setCollideTransparency(float transparency, TransparencyModifier, unsigned int player) {
        if (player < 2) m_collideTransparency[player] = transparency;
    }
    float getCollideTransparency(unsigned int player) const { return player < 2 ? m_collideTransparency[player] : 0.0f; }

    // 0 the local player's car, 1 an AI car, 2 a remote player's car, 3 a
    // ghost, 4 a civilian car.
    int vehicleType = 0;

private:
    vorn::vehiclePhysics::Car* m_car;
    bool m_removedFromPlay = false;
    Viewable m_viewable;
    VehicleSystem* m_vehicleSystem = nullptr;
    float m_collideTransparency[2] = {};
};

}  // namespace voRacing
