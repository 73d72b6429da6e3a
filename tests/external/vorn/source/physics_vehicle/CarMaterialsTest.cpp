// The car's surface record in every physics material.

#include <gtest/gtest.h>

#include "../physics/internal/PhysicsTestWorld.h"
#include "physics_vehicle/Car.h"

namespace {

using vorn::vehiclePhysics::Car;

struct CarMaterials : ::testing::Test {
    ~CarMaterials() override { Car::registerPhysicsMaterialDataEntries(nullptr); }
    PhysicsTest::TestWorld w;
};

TEST_F(CarMaterials, TheSurfaceRecordTakesAnEntryAndAFullOrMissingManagerGivesNoHandle) {
    vorn::VoPhysicsMaterialManager materials(w.world, w.heap.pool, 2);
    ASSERT_EQ(0u, materials.addDataEntry(8, nullptr, nullptr));  // another system's block first
    Car::registerPhysicsMaterialDataEntries(&materials);
    int handle = -2;
    EXPECT_EQ(&materials, Car::getPhysicsMaterialManager(handle));
    EXPECT_EQ(1, handle);

    Car::registerPhysicsMaterialDataEntries(&materials);  // the table is full now
    EXPECT_EQ(&materials, Car::getPhysicsMaterialManager(handle));
    EXPECT_EQ(-1, handle);

    Car::registerPhysicsMaterialDataEntries(nullptr);
    EXPECT_EQ(nullptr, Car::getPhysicsMaterialManager(handle));
    EXPECT_EQ(-1, handle);
}

TEST(CarMaterialsInitialiser, FillsTheRecordWithTheDefaults) {
    vorn::vehiclePhysics::SurfaceSpec spec;
    spec.ffbSurfaceType = 3;
    vorn::vehiclePhysics::Car_Materials_Initialiser(&spec, nullptr);
    EXPECT_EQ(12, spec.ffbSurfaceType);
}

}  // namespace
