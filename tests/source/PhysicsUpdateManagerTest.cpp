#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "PhysicsUpdateManager.h"
#include "PhysicsUpdateables.h"
#include "core/memory/VoMemoryHeap.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "physics/VoClothManager.h"
#include "physics/VoPhysicsWorld.h"
#include "source/TaskTestSupport.h"
#include "TZK4Lighting.h"
#include "physics_vehicle/Car.h"
#include "vo_pfx_manager.h"
#include "voracing_cloth_plugin.h"
#include "voracing_damage_manager.h"
#include "voracing_entity_manager.h"

namespace {

struct Probe : vorn::VoUpdateable {
    void update(const double& step) override { steps.push_back(step); }
    std::vector<double> steps;
};

// A heap pool over a buffer of its own, so a test can see what is given back.
struct HeapPool {
    explicit HeapPool(const char* name, std::size_t size)
        : buffer(new unsigned char[size]), heap(buffer.get(), size, vorn::VoMemoryHeap::VoHeapInitialiser(name, 0)) {}
    std::unique_ptr<unsigned char[]> buffer;
    vorn::VoMemoryHeap heap;
};

// The physics part of the update task's main manager, registered as the
// update task does: vegetation before (5) and after (17) the physics
// manager (8, bound 0.025 s, at most 5 steps), the seven stages inside it
// (8 to 14) and the particle sort wait (16). The frame time is the clock.
struct PhysicsFrame {
    PhysicsFrame() {
        stage1.initialise(&worldPool.heap, &clothPool.heap, nullptr, nullptr);
        for (auto* stage : middle()) stage->initialise(stage1.getWorld(), stage1.getClothManager());
        stage7.initialise(stage1.getWorld(), stage1.getClothManager(), nullptr);
        physics.registerUpdateable(stage1, 8, "Physics Stage 1", 1, 1);
        int priority = 9;
        for (auto* stage : middle()) physics.registerUpdateable(*stage, priority++, "Physics Stage", 1, 1);
        physics.registerUpdateable(stage7, 14, "Physics Stage 7", 1, 1);
        physics.registerUpdateable(sortWait, 16, "PFX Sorting Wait", 1, 1);
        physics.setUpdateFlags1(1);
        physics.setUpdateFlags2(1);
        physics.setParticleSortWait(&sortWait);

        main.registerUpdateable(pre, 5, "Pre veg deform", 2, 1);
        main.registerUpdateable(physics, 8, static_cast<double>(0.025f), 0.0, 5, "Physics updatable", 2, 1, true);
        main.registerUpdateable(post, 17, "Post veg deform", 2, 1);
        main.setUpdateFlags1(2);
        main.setUpdateFlags2(1);
    }
    std::vector<vorn::VoUpdateable*> middleUpdateables() { return {&stage2, &stage3, &stage4, &stage5, &stage6}; }
    std::vector<TZK4::PhysicsUpdateableMiddleStage*> middle() { return {&stage2, &stage3, &stage4, &stage5, &stage6}; }
    void frame(double seconds) { main.update(seconds); }

    HeapPool worldPool{"PHYSICS_WORK", 64 * 1024};
    HeapPool clothPool{"ENTITY_SYSTEM", 64 * 1024};
    TZK4::PhysicsUpdateableStage1 stage1;
    TZK4::PhysicsUpdateableStage2 stage2;
    TZK4::PhysicsUpdateableStage3 stage3;
    TZK4::PhysicsUpdateableStage4 stage4;
    TZK4::PhysicsUpdateableStage5 stage5;
    TZK4::PhysicsUpdateableStage6 stage6;
    TZK4::PhysicsUpdateableStage7 stage7;
    Probe sortWait, pre, post;
    TZK4::PhysicsUpdateManager physics;
    vorn::VoUpdateManager main;
};

// Reads the particle manager's last-step flag at its place in each step.
struct LastStepProbe : vorn::VoUpdateable {
    explicit LastStepProbe(const vorn::VoPFX_Manager& particles) : particles(particles) {}
    void update(const double&) override { seen.push_back(particles.isLastStepOfFrame()); }
    const vorn::VoPFX_Manager& particles;
    std::vector<bool> seen;
};

TEST(PhysicsUpdateManager, FramesSplitIntoAtMostFiveEqualStepsWithSortingOnlyOnTheLast) {
    struct Case {
        double frame;
        unsigned steps;
    };
    // Up to 0.125 s every step is at most 0.025 s; beyond, five longer steps
    // still add up to the whole frame.
    const Case cases[] = {{0.010, 1}, {0.025, 1}, {0.026, 2}, {0.070, 3}, {0.100, 4},
                          {0.125, 5}, {0.200, 5}, {1.000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        PhysicsFrame f;
        vorn::VoPFX_Manager particles;
        LastStepProbe probe(particles);
        f.physics.registerUpdateable(probe, 15, "Skidmarks System", 1, 1);
        f.physics.setParticleManager(&particles);
        f.frame(c.frame);
        // The particle manager hears of the last step only while it runs.
        std::vector<bool> expected(c.steps, false);
        expected.back() = true;
        EXPECT_EQ(probe.seen, expected);

        const vorn::VoPhysicsWorld& world = *f.stage1.getWorld();
        EXPECT_EQ(world.getCompletedSteps(), c.steps);
        EXPECT_EQ(world.getCurrentStage(), 0) << "every step ran to its last stage";
        EXPECT_EQ(f.stage1.getClothManager()->getUpdateCount(), c.steps);
        EXPECT_EQ(f.pre.steps.size(), 1u);
        EXPECT_EQ(f.post.steps.size(), 1u);
        ASSERT_EQ(f.sortWait.steps.size(), 1u) << "particle sorting waits on the last step only";
        EXPECT_EQ(f.physics.getParentManager(), &f.main);
        EXPECT_TRUE(f.physics.isLastUpdateThisFrame());
        EXPECT_FLOAT_EQ(f.physics.getFrameTime(), static_cast<float>(c.frame));

        const float step = world.getLastStep();
        EXPECT_NEAR(step * c.steps, c.frame, 1e-5);
        if (c.frame <= 0.125) EXPECT_LE(step, 0.025f + 1e-6f);
    }
}

TEST(PhysicsUpdateManager, SortWaitRunsEveryStepWithoutAParticleManagerAndNothingRunsWhenDisabled) {
    PhysicsFrame f;
    f.frame(0.07);
    EXPECT_EQ(f.sortWait.steps.size(), 3u);

    f.physics.setEnabled(false);
    f.frame(0.07);
    EXPECT_EQ(f.stage1.getWorld()->getCompletedSteps(), 3u) << "no stage runs while disabled";
    EXPECT_EQ(f.sortWait.steps.size(), 3u);
    EXPECT_EQ(f.pre.steps.size(), 2u) << "the frame's other updateables still run";

    f.physics.setEnabled(true);
    f.frame(0.05);
    EXPECT_EQ(f.stage1.getWorld()->getCompletedSteps(), 5u);
}

TEST(PhysicsUpdateableStage1, FirstUpdateReservesByFreeGeometriesAndFixesUntilUnfixed) {
    struct Case {
        std::uint32_t free;
        std::uint32_t reserved;
    };
    for (const Case c : {Case{5001, 2000}, Case{5000, 800}, Case{300, 300}}) {
        SCOPED_TRACE(c.free);
        HeapPool worldPool{"PHYSICS_WORK", 16 * 1024};
        HeapPool clothPool{"ENTITY_SYSTEM", 16 * 1024};
        {
            TZK4::PhysicsUpdateableStage1 stage;
            stage.initialise(&worldPool.heap, &clothPool.heap, nullptr, nullptr);
            vorn::VoPhysicsWorld* world = stage.getWorld();
            ASSERT_NE(world, nullptr);
            ASSERT_NE(stage.getClothManager(), nullptr);
            EXPECT_EQ(world->getInit().geometryCapacity, 27000);
            vorn::VoPhysicsDataContents drain;
            drain.counts[vorn::VoPhysicsDataContents::kGeometryIndex] = 27000 - c.free;
            world->reserveItems(drain);
            const std::uint32_t before = world->getReservedGeometries();

            stage.update(0.02);
            EXPECT_EQ(world->getReservedGeometries() - before, c.reserved);
            EXPECT_TRUE(world->isMemoryFixed());
            stage.update(0.02);
            EXPECT_EQ(world->getReservedGeometries() - before, c.reserved) << "reserved once while fixed";

            stage.unfixMemory();
            EXPECT_FALSE(world->isMemoryFixed());
            EXPECT_FALSE(stage.isMemoryFixed());
            stage.update(0.02);
            EXPECT_TRUE(world->isMemoryFixed()) << "fixed again at the next first update";

            // A second initialise keeps the world it has.
            stage.initialise(&worldPool.heap, &clothPool.heap, nullptr, nullptr);
            EXPECT_EQ(stage.getWorld(), world);
        }
        EXPECT_EQ(worldPool.heap.getSizeUsed(), 0u) << "the world went back to its pool";
        EXPECT_EQ(clothPool.heap.getSizeUsed(), 0u) << "the cloth manager went back to its pool";
    }
}

TEST(PhysicsUpdateableStage1, WithoutPoolsTheStagesSkipTheirWork) {
    TZK4::PhysicsUpdateableStage1 stage1;
    stage1.initialise(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(stage1.getWorld(), nullptr);
    EXPECT_EQ(stage1.getClothManager(), nullptr);
    TZK4::PhysicsUpdateableStage3 stage3;
    stage3.initialise(nullptr, nullptr);
    TZK4::PhysicsUpdateableStage7 stage7;
    stage7.initialise(nullptr, nullptr, nullptr);
    for (vorn::VoUpdateable* u : std::vector<vorn::VoUpdateable*>{&stage1, &stage3, &stage7}) u->update(0.02);
    stage1.unfixMemory();
}

TEST(PhysicsUpdateableStage7, ClothStepIsCappedAndSeesTheCopiedFrustums) {
    HeapPool clothPool{"ENTITY_SYSTEM", 16 * 1024};
    vorn::VoClothManager cloth(clothPool.heap, nullptr, nullptr, nullptr);
    TZK4::PhysicsUpdateableStage7 stage;
    stage.initialise(nullptr, &cloth, nullptr);
    vorn::VoFrustum frustums[4];
    stage.setFrustums(frustums, 4);
    stage.update(0.2);
    EXPECT_FLOAT_EQ(cloth.getLastStep(), 0.05f);
    EXPECT_EQ(cloth.getLastFrustumCount(), 3u) << "three slots at most";
    stage.setFrustums(frustums, 1);
    stage.update(0.02);
    EXPECT_FLOAT_EQ(cloth.getLastStep(), 0.02f);
    EXPECT_EQ(cloth.getLastFrustumCount(), 1u);
}

vorn::VoWorkerMap* clothWorkerMap(vorn::VoIAllocPool& pool) {
    static const char kMap[] =
        "<workers><workerThread name=\"w0\"/>"
        "<workerSet name=\"clothNonInteractiveMain\"><worker thread=\"w0\"/></workerSet></workers>";
    return vorn::VoWorkerMap::createFromDocument(kMap, std::strlen(kMap), pool, pool, nullptr);
}

TEST(PhysicsNonCollideableClothUpdateable, SmallStepsAreWidenedAndAZeroStepRunsNoCloth) {
    struct Case {
        double step;
        bool runs;
        float clothStep;
    };
    const Case cases[] = {{0.0, false, 0.0f},        {-0.000001, true, -0.00001f}, {0.000001, true, 0.00001f},
                          {0.00001, true, 0.00001f}, {0.016, true, 0.016f},        {-0.02, true, -0.02f}};
    vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "cloth_test", nullptr)};
    vorn::VoWorkerMap* workers = clothWorkerMap(objects);
    ASSERT_NE(workers, nullptr);
    ASSERT_NE(workers->getWorkerSet("clothNonInteractiveMain"), nullptr);
    for (vorn::VoWorkerMap* map : {static_cast<vorn::VoWorkerMap*>(nullptr), workers}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.step << (map ? " on workers" : " inline"));
            HeapPool clothPool{"ENTITY_SYSTEM", 16 * 1024};
            vorn::VoClothManager cloth(clothPool.heap, nullptr, nullptr, nullptr);
            TZK4::PhysicsNonCollideableClothUpdateable updateable;
            updateable.initialise(&cloth, nullptr, nullptr, map);
            vorn::VoFrustum frustums[2];
            updateable.setFrustums(frustums, 2);
            updateable.update(c.step);
            updateable.waitForJob();
            EXPECT_EQ(cloth.getUpdateCount(), c.runs ? 1u : 0u);
            if (c.runs) {
                EXPECT_FLOAT_EQ(cloth.getLastStep(), c.clothStep);
                EXPECT_EQ(cloth.getLastFrustumCount(), 2u);
            }
        }
    }
    // Back-to-back updates on the workers: each refill waits for the last run.
    HeapPool clothPool{"ENTITY_SYSTEM", 16 * 1024};
    vorn::VoClothManager cloth(clothPool.heap, nullptr, nullptr, nullptr);
    TZK4::PhysicsNonCollideableClothUpdateable updateable;
    updateable.initialise(&cloth, nullptr, nullptr, workers);
    for (int i = 0; i < 200; ++i) updateable.update(0.016);
    updateable.waitForJob();
    EXPECT_EQ(cloth.getUpdateCount(), 200u);
    vorn::VoWorkerMap::destroy(workers);
}

// The developer hook's queue lives in a 2048-byte heap of its own, so it
// cannot take the debug pool's free memory, and everything goes back.
TEST(PhysicsDev, QueueLivesInASmallHeapCarvedFromTheDebugPool) {
    vorn::VoMemorySystem objects{vorn::VoAllocInitialiser(0, "physics_dev_test", nullptr)};
    tasktest::PoolDirectory directory(objects);
    directory.addHeap("DEBUG", 256 * 1024);
    vorn::VoIAllocPool& debug = *directory.getPoolByName("DEBUG");
    // Opaque: the hook keeps the vehicle system for handlers it has none of.
    alignas(16) static unsigned char vehicles[16];
    auto& vehicleSystem = *reinterpret_cast<voRacing::VehicleSystem*>(vehicles);
    {
        TZK4::PhysicsDev dev(directory, vehicleSystem);
        ASSERT_NE(dev.getQueue(), nullptr);
        ASSERT_NE(dev.getHeap(), nullptr);
        EXPECT_EQ(dev.getHeap()->getSize(), TZK4::PhysicsDev::kHeapSize);
        EXPECT_LT(debug.getSizeUsed(), 16u * 1024) << "the queue took the debug pool's free memory";
        dev.update(0.016);
    }
    EXPECT_EQ(debug.getSizeUsed(), 0u);

    tasktest::PoolDirectory none(objects);
    TZK4::PhysicsDev without(none, vehicleSystem);
    EXPECT_EQ(without.getQueue(), nullptr);
    without.update(0.016);
}

// Collisions are switched on every car of the table; empty slots are
// skipped, whichever they are.
TEST(PhysicsUpdateManager, CollisionsSwitchOnEveryCarOfTheTable) {
    vorn::vehiclePhysics::Car cars[3];
    const int slots[3] = {0, 7, vorn::vehiclePhysics::kCarsToUpdate - 1};
    for (int i = 0; i < 3; ++i) vorn::vehiclePhysics::gapCarsToUpdate[slots[i]] = &cars[i];
    TZK4::PhysicsUpdateManager physics;
    physics.disableCollisionsOnAllCars();
    for (const auto& car : cars) EXPECT_FALSE(car.areCollisionsEnabled());
    physics.enableCollisionsOnAllCars();
    for (const auto& car : cars) EXPECT_TRUE(car.areCollisionsEnabled());
    for (int slot : slots) vorn::vehiclePhysics::gapCarsToUpdate[slot] = nullptr;
    physics.disableCollisionsOnAllCars();
}

// The cloth is lit from where the sun's light comes from; the render side
// learns that a job was pushed.
TEST(PhysicsNonCollideableClothUpdateable, ClothJobCarriesTheNegatedSunDirection) {
    auto& settings = TZK4::TZK4Lighting::getInstance().getCurrentSettings();
    const Vectormath::Aos::Vector4 saved = settings.m_direction;
    settings.m_direction = Vectormath::Aos::Vector4(0.3f, -0.8f, 0.1f, 0.0f);
    voRacing::ClothPlugin::getInstance().setJobPushed(false);
    HeapPool clothPool{"ENTITY_SYSTEM", 16 * 1024};
    vorn::VoClothManager cloth(clothPool.heap, nullptr, nullptr, nullptr);
    TZK4::PhysicsNonCollideableClothUpdateable updateable;
    updateable.initialise(&cloth, nullptr, nullptr, nullptr);
    updateable.update(0.016);
    const Vectormath::Aos::Vector4 light = updateable.getJob().m_lightDirection;
    EXPECT_FLOAT_EQ(light.getX(), -0.3f);
    EXPECT_FLOAT_EQ(light.getY(), 0.8f);
    EXPECT_FLOAT_EQ(light.getZ(), -0.1f);
    EXPECT_TRUE(voRacing::ClothPlugin::getInstance().isJobPushed());
    settings.m_direction = saved;
}

// The box a car bends vegetation with, against the eight corners of the
// local box each placed by the matrix.
TEST(PhysicsVegetation, WorldBoxEnclosesTheRotatedLocalBoxExactly) {
    using namespace Vectormath::Aos;
    const Matrix4 placements[] = {
        Matrix4::identity(),
        Matrix4::translation(Vector3(10.0f, -2.0f, 3.5f)) * Matrix4::rotationY(0.5236f),
        Matrix4::translation(Vector3(-4.0f, 1.0f, 0.0f)) * Matrix4::rotationZYX(Vector3(0.3f, -1.1f, 2.0f)),
    };
    const Vector3 localMin(-0.9f, 0.0f, -2.1f), localMax(0.9f, 1.4f, 2.3f);
    for (const Matrix4& m : placements) {
        Vector4 minimum, maximum;
        TZK4::vegetationBoxOf(m, localMin, localMax, minimum, maximum);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 local((corner & 1) ? localMax.getX() : localMin.getX(),
                                (corner & 2) ? localMax.getY() : localMin.getY(),
                                (corner & 4) ? localMax.getZ() : localMin.getZ());
            const Vector4 world = m * Vector4(local, 1.0f);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], world[a]);
                hi[a] = std::max(hi[a], world[a]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(minimum[a], lo[a], 1e-4f) << "axis " << a;
            EXPECT_NEAR(maximum[a], hi[a], 1e-4f) << "axis " << a;
        }
    }
}

// The deformation system comes from the pool it is handed, once, and goes
// back when the updateable ends; without a pool there is none.
TEST(PhysicsVegetation, DeformationSystemLivesInItsPool) {
    HeapPool pool{"PHYSICS_WORK", 16 * 1024};
    {
        TZK4::PrePhysicsDeformVegetationUpdateable pre;
        pre.initialise(nullptr, nullptr, &pool.heap, nullptr);
        voRacing::entitySystem::VoVegetationDeformSystem* system = pre.getDeformSystem();
        ASSERT_NE(system, nullptr);
        pre.initialise(nullptr, nullptr, &pool.heap, nullptr);
        EXPECT_EQ(pre.getDeformSystem(), system);
        TZK4::PostPhysicsDeformVegetationUpdateable post;
        post.initialise(&pre);
        pre.update(0.016);
        post.update(0.016);
    }
    EXPECT_EQ(pool.heap.getSizeUsed(), 0u);
    TZK4::PrePhysicsDeformVegetationUpdateable none;
    none.initialise(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(none.getDeformSystem(), nullptr);
    none.update(0.016);
}

// The render side waits on the plugin's signal for the update side's damage;
// with no damage manager there is nothing to wait for.
TEST(UpdateSideVehicleDamage, RaisesTheRenderSidesSignalOnlyWithADamageManager) {
    auto& plugin = voRacing::DamageManagerPlugin::getInstance();
    plugin.m_updateSideDone = false;
    plugin.m_updateSideSignal.reset();
    TZK4::UpdateSideVehicleDamage damage;
    damage.update(0.016);
    EXPECT_FALSE(plugin.m_updateSideDone);
    EXPECT_NE(plugin.m_updateSideSignal.poll(), vorn::VO_EOK);

    voRacing::DamageManager manager;
    plugin.setDamageManager(&manager);
    damage.update(0.016);
    EXPECT_TRUE(plugin.m_updateSideDone);
    EXPECT_EQ(plugin.m_updateSideSignal.poll(), vorn::VO_EOK);
    plugin.setDamageManager(nullptr);
    EXPECT_FLOAT_EQ(TZK4::UpdateSideVehicleDamage::budgetForReplayState(nullptr, 0), 12.0f);
}

}  // namespace
