// The front-end and physics stages between frames: what the front end's
// stage publishes and reads, and what the physics stage hands the render
// side.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FrontixDurations.h"
#include "FrontixMessageQueue.h"
#include "PhysicsUpdateables.h"
#include "SingleThreadedUpdateFrontEnd.h"
#include "SingleThreadedUpdatePhysics.h"
#include "TaskTestSupport.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "global/VoGlobalStorageManager.h"
#include "physics/VoClothManager.h"

namespace {

using TZK4::SingleThreadedUpdate::FrontEnd;
using TZK4::SingleThreadedUpdate::Physics;

struct FrontEndStage : ::testing::Test {
    void SetUp() override {
        vorn::VoGlobalStorageManager::initialise(*vorn::VoMemorySystem::getSingleton(), true);
        vorn::VoGlobalDataSetManager::initialise(objects, objects, nullptr);
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
    }
    void TearDown() override {
        vorn::VoXmlTreeFactory::clearCreators();
        vorn::VoGlobalDataSetManager::shutdown();
    }

    vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "front_end_stage", nullptr)};
};

// An XML package named as the data set names its element.
struct XmlPackage {
    explicit XmlPackage(vorn::VoIAllocPool& pool, const char* name) : m_name(name) {
        EXPECT_EQ(vorn::VO_EOK, m_factory.open(pool, m_text.data(), m_text.size()));
        package = std::make_unique<vorn::VoDataSetDataPackageXml>(nullptr, &m_name, nullptr, &m_factory);
    }
    std::string m_text = "<root/>";
    vorn::VoStringStatic<256u> m_name;
    vorn::VoXmlTreeFactory m_factory;
    std::unique_ptr<vorn::VoDataSetDataPackageXml> package;
};

TEST_F(FrontEndStage, PublishesItsManagersForItsLifeAndRegistersItsProcessor) {
    {
        FrontEnd stage(objects, nullptr, nullptr);
        ASSERT_NE(nullptr, stage.getDurationManager());
        ASSERT_NE(nullptr, stage.getRateAnimManager());
        ASSERT_NE(nullptr, stage.getMessageQueue());
        EXPECT_EQ(FrontEnd::kMessageQueueSize, stage.getMessageQueue()->getCapacity());
        EXPECT_EQ(376832, stage.getMessageQueue()->getCapacity());
        EXPECT_EQ(stage.getDurationManager(), FRONTIX::UIZNDXSingleton::s_durationManager);
        EXPECT_EQ(stage.getRateAnimManager(), FRONTIX::UIZNDXSingleton::s_rateAnimManager);
        EXPECT_EQ(stage.getDurationManager(), stage.getRateAnimManager()->getDurationManager());
        EXPECT_EQ(&stage, FrontEnd::s_tempSingleton);
        EXPECT_EQ(stage.getDataSetProcessor(), vorn::VoGlobalDataSetManager::it()->findProcessor("FE::SingleThreaded"));
        stage.update(0.016);
    }
    EXPECT_EQ(nullptr, FRONTIX::UIZNDXSingleton::s_durationManager);
    EXPECT_EQ(nullptr, FRONTIX::UIZNDXSingleton::s_rateAnimManager);
    EXPECT_EQ(nullptr, FrontEnd::s_tempSingleton);
    EXPECT_EQ(nullptr, vorn::VoGlobalDataSetManager::it()->findProcessor("FE::SingleThreaded"));
}

TEST_F(FrontEndStage, RateAnimationsWaitForTheDurationsAndOtherPackagesAreRefused) {
    FrontEnd stage(objects, nullptr, nullptr);
    FrontEnd::SingleThreadedDataSetProcessor& processor = *stage.getDataSetProcessor();

    XmlPackage rateAnims(objects, "rate_anims");
    EXPECT_EQ(vorn::VO_EINPROGRESS, processor.process(*rateAnims.package));
    EXPECT_EQ(vorn::VO_EINPROGRESS, processor.process(*rateAnims.package));
    XmlPackage durations(objects, "durations");
    EXPECT_EQ(vorn::VO_EOK, processor.process(*durations.package));
    EXPECT_TRUE(processor.areDurationsLoaded());
    EXPECT_EQ(vorn::VO_EOK, processor.process(*rateAnims.package));

    XmlPackage other(objects, "glyphs");
    EXPECT_EQ(vorn::VO_EPERM, processor.process(*other.package));
    vorn::VoStringStatic<256u> name("durations");
    vorn::VoDataSetDataPackageCall call(nullptr, &name, nullptr);
    EXPECT_EQ(vorn::VO_EPERM, processor.process(call));
}

TEST(FrontEndTimeStep, IsClampedToFiftyMilliseconds) {
    FRONTIX::TimeStepControl* control = FRONTIX::TimeStepControl::getSingleton();
    ASSERT_EQ(control, FRONTIX::TimeStepControl::getSingleton());
    EXPECT_FLOAT_EQ(0.016f, control->getTimeStep(0.016f));
    EXPECT_FLOAT_EQ(0.05f, control->getTimeStep(0.5f));
}

TEST(PhysicsStageReplayView, FollowsTheReplayStateShuttleRewindAndFrameTime) {
    struct Case {
        int state;
        float shuttle;
        bool rewinding;
        double frameTime;
        bool backwards;
        bool shown;
    };
    const Case cases[] = {
        {0, 1.0f, false, 0.016, false, false},  {7, 1.0f, false, 0.016, false, false},
        {4, -1.0f, true, -0.016, false, true},  {3, 1.0f, false, 0.016, true, true},
        {2, -0.5f, false, 0.016, true, true},   {2, 1.0f, true, 0.016, true, true},
        {13, 1.0f, false, -0.016, true, true},  {13, 1.0f, false, 0.016, false, true},
        {12, 1.0f, false, -0.016, false, true}, {2, 0.0f, false, 0.016, false, true},
    };
    for (const Case& c : cases) {
        const Physics::ReplayView view = Physics::replayView(c.state, c.shuttle, c.rewinding, c.frameTime);
        EXPECT_EQ(c.backwards, view.playingBackwards) << "state " << c.state << " shuttle " << c.shuttle;
        EXPECT_EQ(c.shown, view.shown) << "state " << c.state;
    }
}

TEST(PhysicsStage, HandsTheUpdateSidesWorldAndClothToTheRenderSide) {
    tasktest::TaskServices services;
    services.update.addHeap("PHYSICS_WORK", 64 * 1024);
    services.update.addHeap("ENTITY_SYSTEM", 64 * 1024);
    services.update.addHeap("UPDATE_TEMPORARY", 4096);
    auto updateTask = services.makeUpdateTask(services.update);
    auto renderTask = services.makeRenderTask(services.render);
    ASSERT_TRUE(updateTask->initialise());
    TZK4::PhysicsUpdateableStage1* stage1 = updateTask->getPhysicsStage1();
    ASSERT_NE(nullptr, stage1);
    ASSERT_NE(nullptr, stage1->getWorld());
    ASSERT_NE(nullptr, stage1->getClothManager());
    renderTask->m_replayShown = true;
    renderTask->m_replayPlayingBackwards = true;

    Physics stage(nullptr, updateTask.get(), renderTask.get());
    stage.update(0.016);
    EXPECT_EQ(stage1->getWorld(), renderTask->m_physicsWorld);
    EXPECT_EQ(stage1->getClothManager(), renderTask->m_clothManager);
    EXPECT_EQ(updateTask->getVehicleSystem(), renderTask->getVehicleSystem());
    ASSERT_NE(nullptr, updateTask->getPreDeformVegetation());
    EXPECT_EQ(updateTask->getPreDeformVegetation()->getDeformSystem(), renderTask->m_vegetationDeformSystem);
    EXPECT_FALSE(renderTask->m_replayShown);
    EXPECT_FALSE(renderTask->m_replayPlayingBackwards);
    EXPECT_EQ(1u, stage1->getClothManager()->getSynchronisations());
    updateTask->cleanup();

    // Without tasks the stage skips what it would hand over.
    Physics bare(nullptr, nullptr, nullptr);
    bare.update(0.016);
}

}  // namespace
