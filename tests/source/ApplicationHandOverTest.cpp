// The render side gets the update side's objects once both tasks are up.

#include <gtest/gtest.h>

#include "Application.h"
#include "OrganismPlugin.h"
#include "PhysicsUpdateables.h"
#include "SingleThreadedUpdateStorage.h"
#include "storage/StorageSystem.h"
#include "TaskTestSupport.h"

namespace {

TEST(ApplicationHandOver, TheRenderSideGetsTheUpdateSidesPhysicsAndVehicles) {
    tasktest::TaskServices services;
    tasktest::PoolDirectory updateMaps(services.objects);
    for (const char* name : {"UPDATE_TASK", "UT_MESSAGE_QUEUE", "PHYSICS_WORK", "VEHICLE_SYSTEM", "ENTITY_SYSTEM"})
        updateMaps.addHeap(name, 512 * 1024);
    auto update = services.makeUpdateTask(updateMaps);
    auto render = services.makeRenderTask(services.render);

    // Before its initialisation the update side has nothing: stale values go.
    int stale = 0;
    render->m_physicsWorld = reinterpret_cast<vorn::VoPhysicsWorld*>(&stale);
    render->m_clothManager = reinterpret_cast<vorn::VoClothManager*>(&stale);
    TZK4::Application::handOverRenderSidePartners(*render, *update);
    EXPECT_EQ(render->m_physicsWorld, nullptr);
    EXPECT_EQ(render->m_clothManager, nullptr);
    EXPECT_EQ(render->m_vegetationDeformSystem, nullptr);
    EXPECT_EQ(game::OrganismPlugin::getInstance().getClothManager(), nullptr);

    ASSERT_TRUE(update->initialise());
    const TZK4::PhysicsUpdateableStage1* stage1 = update->getPhysicsStage1();
    ASSERT_NE(stage1, nullptr);
    ASSERT_NE(stage1->getWorld(), nullptr);
    TZK4::Application::handOverRenderSidePartners(*render, *update);
    EXPECT_EQ(render->m_physicsWorld, stage1->getWorld());
    EXPECT_EQ(render->m_clothManager, stage1->getClothManager());
    EXPECT_EQ(game::OrganismPlugin::getInstance().getClothManager(), stage1->getClothManager());
    const TZK4::PrePhysicsDeformVegetationUpdateable* vegetation = update->getPreDeformVegetation();
    EXPECT_EQ(render->m_vegetationDeformSystem, vegetation ? vegetation->getDeformSystem() : nullptr);
    update->cleanup();
    game::OrganismPlugin::getInstance().setClothManager(nullptr);
}

// The storage stage's references; an update task without achievements gives
// it no achievements service.
TEST(ApplicationHandOver, TheStorageStageGetsItsFourReferences) {
    tasktest::TaskServices services;
    auto update = services.makeUpdateTask(services.update);
    auto render = services.makeRenderTask(services.render);
    TZK4::SingleThreadedUpdate::Storage stage(*services.workerMap);
    game::StorageSystem storage;
    int checksums = 0;
    storage.m_checksumManager = reinterpret_cast<voRacing::IChecksumManager*>(&checksums);
    int stale = 0;
    stage.m_achievements = reinterpret_cast<vorn::VoAchievementsSteam*>(&stale);
    ASSERT_EQ(update->getAchievements(), nullptr);
    TZK4::Application::giveStorageStageReferences(stage, *render, *update, storage);
    EXPECT_EQ(stage.m_achievements, nullptr);
    EXPECT_EQ(stage.m_checksumManager, storage.m_checksumManager);
    EXPECT_EQ(stage.m_videoPlaybackHandler, render->getVideoPlaybackEventHandler());
    EXPECT_EQ(stage.m_renderer, nullptr);  // headless: no game renderer
    storage.m_checksumManager = nullptr;
}

}  // namespace
