#pragma once
// A racing vehicle as the force-feedback frames see it: it may drive a
// physics car.

namespace vorn::vehiclePhysics {
class Car;
}

namespace voRacing {

class Vehicle {
public:
    explicit Vehicle(vorn::vehiclePhysics::Car* car = nullptr) : m_car(car) {}
    vorn::vehiclePhysics::Car* getPhysicsCar() const { return m_car; }
    // Cameras skip the views of a vehicle taken out of play.
    bool isRemovedFromPlay() const { return m_removedFromPlay; }
    void setRemovedFromPlay(bool removed) { m_removedFromPlay = removed; }

private:
    vorn::vehiclePhysics::Car* m_car;
    bool m_removedFromPlay = false;
};

}  // namespace voRacing
