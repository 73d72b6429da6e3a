// The physics stage begins the render side's frame of the flattening
// system: the cars refreshed last frame are no longer the frame's boxes.

#include <gtest/gtest.h>

#include "RenderTask.h"
#include "SingleThreadedUpdatePhysics.h"
#include "TaskTestSupport.h"
#include "Vehicle.h"

namespace {

TEST(PhysicsStageFlattening, EachFrameStartsWithNoBoxesAndTheCarsKeepTheirEntries) {
    tasktest::TaskServices services;
    auto renderTask = services.makeRenderTask(services.render);
    voRacing::FlatteningSystem& flattening = renderTask->getFlatteningSystem();
    voRacing::Vehicle first;
    voRacing::Vehicle second;
    flattening.updateVehicleDetails(first);
    flattening.updateVehicleDetails(first);  // one box per car however often it is refreshed
    flattening.updateVehicleDetails(second);
    EXPECT_EQ(2, flattening.getFrameBoxCount());

    TZK4::SingleThreadedUpdate::Physics stage(nullptr, nullptr, renderTask.get());
    stage.update(0.016);
    EXPECT_EQ(0, flattening.getFrameBoxCount());
    EXPECT_EQ(2, flattening.getVehicleCount());
    EXPECT_NE(nullptr, flattening.findVehicle(second));

    flattening.updateVehicleDetails(second);
    EXPECT_EQ(1, flattening.getFrameBoxCount());

    // A new race reuses the slots: a car in a slot boxed last race is boxed again.
    flattening.resetForRace();
    EXPECT_EQ(0, flattening.getFrameBoxCount());
    flattening.updateVehicleDetails(first);
    flattening.updateVehicleDetails(second);
    EXPECT_EQ(2, flattening.getFrameBoxCount());
}

}  // namespace
