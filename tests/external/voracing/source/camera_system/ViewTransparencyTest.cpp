#include <gtest/gtest.h>

#include <memory>

#include "Vehicle.h"
#include "VehicleSystem.h"
#include "camera_system/ChaseCameraView.h"
#include "physics_vehicle/Car.h"

using namespace voRacing;
using namespace Vectormath::Aos;

TEST(ViewTransparency, OpacityByDistanceUnderTheNullViewSettings) {
    const View::TransparencySettings& s = NullCameraView::s_transparency;
    struct Case {
        float distance, opacity;
    } cases[] = {{0.0f, 0.2f}, {2.5f, 0.2f}, {2.6f, 0.6f}, {2.7f, 1.0f}, {9.0f, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(View::opacityAt(c.distance * c.distance, s), c.opacity, 1e-4f) << c.distance;
    // Far not beyond near: a step at the near distance, never a division by zero.
    for (float farDistance : {2.5f, 1.0f, -3.0f}) {
        const View::TransparencySettings step{2.5f, 0.2f, farDistance, 1.0f, 1.0f};
        EXPECT_EQ(View::opacityAt(2.4f * 2.4f, step), 0.2f);
        EXPECT_EQ(View::opacityAt(2.6f * 2.6f, step), 1.0f);
    }
    const View::TransparencySettings squared{1.0f, 0.0f, 3.0f, 1.0f, 2.0f};
    EXPECT_NEAR(View::opacityAt(4.0f, squared), 0.25f, 1e-6f);
}

namespace {

struct PlacedCar {
    explicit PlacedCar(Vector3 position) : vehicle(&car) {
        body.worldMatrix = Matrix4::translation(position);
        car.m_body = &body;
    }
    vorn::vehiclePhysics::RigidBody body;
    vorn::vehiclePhysics::Car car;
    Vehicle vehicle;
};

}  // namespace

TEST(ViewTransparency, CarsInTheLineOfSightOrCloseBecomeSeeThrough) {
    // The camera at the origin looks along +z at its own car 10 m ahead.
    PlacedCar own({0.0f, 0.0f, 10.0f});
    PlacedCar beside({2.6f, 0.0f, 0.0f});       // 2.6 m away, out of sight
    PlacedCar inSight({0.0f, 0.0f, 5.0f});      // on the line of sight
    PlacedCar far({20.0f, 0.0f, 0.0f});
    PlacedCar removed({0.5f, 0.0f, 0.0f});
    removed.vehicle.setRemovedFromPlay(true);
    removed.vehicle.setCollideTransparency(0.3f, Vehicle::TransparencyCollide, 1);
    VehicleSystem system;
    for (PlacedCar* c : {&own, &beside, &inSight, &far, &removed}) {
        system.addVehicle(c->vehicle);
        c->vehicle.setVehicleSystem(&system);
    }
    system.addPlayerVehicle(far.vehicle);
    system.addPlayerVehicle(own.vehicle);  // the viewed car is player 1's
    own.vehicle.setCollideTransparency(0.9f, Vehicle::TransparencyCollide, 1);

    ChaseCameraView view;
    view.setSource(&own.vehicle.getViewable());
    view.updateVehiclesTransparency({0, 0, 0}, Quat::identity(), 10.0f, false, NullCameraView::s_transparency);
    EXPECT_EQ(beside.vehicle.getCollideTransparency(1), 0.0f);  // not active yet
    view.m_transparencyActive = true;
    view.updateVehiclesTransparency({0, 0, 0}, Quat::identity(), 10.0f, false, NullCameraView::s_transparency);
    EXPECT_NEAR(beside.vehicle.getCollideTransparency(1), 0.4f, 1e-4f);
    EXPECT_NEAR(inSight.vehicle.getCollideTransparency(1), 0.8f, 1e-6f);
    EXPECT_EQ(far.vehicle.getCollideTransparency(1), 0.0f);
    EXPECT_EQ(removed.vehicle.getCollideTransparency(1), 0.3f);
    EXPECT_EQ(own.vehicle.getCollideTransparency(1), 0.0f);
    EXPECT_EQ(beside.vehicle.getCollideTransparency(0), 0.0f);

    // A short segment stops before the car ahead: only the distance counts.
    view.updateVehiclesTransparency({0, 0, 0}, Quat::identity(), 2.0f, true, NullCameraView::s_transparency);
    EXPECT_EQ(inSight.vehicle.getCollideTransparency(1), 0.0f);
    EXPECT_EQ(own.vehicle.getCollideTransparency(1), 0.0f);
}
