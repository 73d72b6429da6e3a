#include "GameFFB.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "FFBFrames.h"
#include "GameFFBSetup.h"
#include "InputActions.h"
#include "InputTestSupport.h"
#include "Vehicle.h"
#include "core/dataset/VoDataSetManager.h"
#include "physics_vehicle/Car.h"

using namespace voRacing;
using tztest::FFBTestLibrary;
using tztest::inputDataFile;
using tztest::inputPool;
using tztest::XmlTreePackage;
using vorn::VoIFFBInputDevice;
using vorn::VoInput2DeviceId;
using vorn::VoInput2NameId;

namespace {

constexpr float kUnit = 0.02777775f;

// A wheel pushed to a steering target, whatever its library says.
class ForceWheel : public VoIFFBInputDevice {
public:
    explicit ForceWheel(vorn::VoInput2System& input)
        : VoIFFBInputDevice(inputPool(), FFBTestLibrary::device("fake_wheel", 90), input) {
        m_vibration = false;
    }
    bool isWheel() const override { return true; }
};

class FFBTest : public ::testing::Test {
protected:
    FFBTest() : input(inputPool()), dataSets(inputPool(), inputPool(), nullptr, nullptr) {
        library = new FFBTestLibrary;
        input.getDeviceManager().addLibrary(library);
    }

    // A task whose thread has stopped, ticked by hand.
    std::unique_ptr<GameFFB> makeTask(bool stopped = true) {
        auto task = std::make_unique<GameFFB>(inputPool(), dataSets, 1, input);
        if (stopped) task->stopThread();
        return task;
    }
    void load(GameFFB& task, const char* file, const char* kind) {
        XmlTreePackage doc(inputDataFile(file), kind, file);
        ASSERT_EQ(task.process(doc.package), vorn::VO_EOK) << file;
    }
    void loadAll(GameFFB& task) {
        load(task, "ffb_devices_1.xml", "device");
        load(task, "ffb_devices_2.xml", "device");
        load(task, "ffb_cars.xml", "Car");
        load(task, "ffb_effects.xml", "effect");
    }
    VoIFFBInputDevice* connect(GameFFB& task, const char* type, std::uint32_t unique) {
        const VoInput2DeviceId id = FFBTestLibrary::device(type, unique);
        task.deviceConnected(true, id);
        for (unsigned i = 0; i < GameFFB::kSlotCount; ++i)
            if (task.getSlot(i).device->getDeviceId() == id) return task.getSlot(i).device;
        return nullptr;
    }

    vorn::VoInput2System input;
    vorn::VoDataSetManager dataSets;
    FFBTestLibrary* library;
};

FFBInputFrame frameFor(VoIFFBInputDevice* device, const char* type, int gear = 0) {
    FFBInputFrame frame(nullptr, device, VoInput2NameId(type), false, nullptr);
    frame.m_gear = gear;
    return frame;
}

}  // namespace

TEST_F(FFBTest, DeviceAndCarDocumentsInheritFromEarlierConfigurations) {
    auto task = makeTask();
    loadAll(*task);
    GameFFBSetup& setup = task->getSetup();
    ASSERT_EQ(setup.m_deviceConfigs.size(), 5u);
    // A template from an earlier document: all of its values, then its own.
    const FFBDeviceConfig* b = setup.findDeviceConfig(VoInput2NameId("wheel_b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, VoInput2NameId("wheel_b"));
    EXPECT_FLOAT_EQ(b->scaleForce, 0.5f);
    EXPECT_FLOAT_EQ(b->delay, 0.05f);
    EXPECT_EQ(b->nativeFriction, 1);
    EXPECT_FLOAT_EQ(b->scaleFriction, 2.0f);
    // A template defined later in the same document is not found yet.
    const FFBDeviceConfig* early = setup.findDeviceConfig(VoInput2NameId("early"));
    ASSERT_NE(early, nullptr);
    EXPECT_FLOAT_EQ(early->scaleForce, 1.0f);
    EXPECT_FLOAT_EQ(early->delay, 0.1f);
    // Unknown types fall back to "default"; nothing at all without one.
    EXPECT_EQ(setup.findDeviceConfig(VoInput2NameId("joystick"))->name, VoInput2NameId("default"));
    EXPECT_STREQ(task->getDeviceDocumentName(), "ffb_devices_2.xml");

    // "Car" is read as a car document.
    const FFBCarConfig* rally2 = setup.findCarConfig("rally2");
    ASSERT_NE(rally2, nullptr);
    EXPECT_FLOAT_EQ(rally2->scaleForce, 2.0f);
    EXPECT_FLOAT_EQ(rally2->scaleEffects, 0.5f);
    EXPECT_FLOAT_EQ(rally2->scaleFriction, 3.0f);
    EXPECT_EQ(setup.findCarConfig("Rally"), nullptr);
}

TEST_F(FFBTest, ProcessRoutesByPackageKind) {
    auto task = makeTask();
    XmlTreePackage other(inputDataFile("ffb_cars.xml"), "tyres");
    EXPECT_EQ(task->process(other.package), vorn::VO_EPERM);
    EXPECT_TRUE(task->getSetup().m_carConfigs.empty());
    vorn::VoDataSetDataPackageError error(nullptr, nullptr, nullptr, vorn::VO_EIO);
    EXPECT_EQ(task->process(error), vorn::VO_EIO);
    vorn::VoDataSetDataPackageCall call(nullptr, nullptr, nullptr);
    EXPECT_EQ(task->process(call), vorn::VO_EPERM);
}

TEST_F(FFBTest, EffectsDocumentSamplesAndEffectOrder) {
    auto task = makeTask();
    load(*task, "ffb_effects.xml", "effect");
    GameFFBSetup& setup = task->getSetup();
    const vorn::VoStringStatic<32> buzz("buzz"), ramp("ramp"), wheelOnly("wheelonly"), bad("bad"), bad2("bad2");
    EXPECT_NE(setup.getRumblerSample(buzz), nullptr);
    EXPECT_EQ(setup.getWheelSample(buzz), nullptr);
    EXPECT_FLOAT_EQ(setup.getRumblerSample(buzz)->skid, 1.0f);
    EXPECT_NE(setup.getWheelSample(ramp), nullptr);
    EXPECT_NE(setup.getRumblerSample(ramp), nullptr);
    EXPECT_NE(setup.getWheelSample(wheelOnly), nullptr);
    EXPECT_EQ(setup.getRumblerSample(wheelOnly), nullptr);
    EXPECT_FLOAT_EQ(setup.getWheelSample(wheelOnly)->skid, 0.0f);
    // Letters or punctuation in a wave or envelope are refused, and the
    // effect naming such a sample is skipped.
    EXPECT_EQ(setup.getRumblerSample(bad), nullptr);
    EXPECT_EQ(setup.getRumblerSample(bad2), nullptr);

    // Caster (first only), lateral, collision, surface, two gear changes, damage.
    ASSERT_EQ(setup.m_effects.size(), 7u);
    auto* caster = dynamic_cast<FFBCasterEffect*>(setup.m_effects[0]);
    ASSERT_NE(caster, nullptr);
    EXPECT_FLOAT_EQ(caster->progressiveForce, 1.0f);
    EXPECT_FLOAT_EQ(caster->trail, 1.0f);
    EXPECT_NE(dynamic_cast<FFBLateralEffect*>(setup.m_effects[1]), nullptr);
    EXPECT_EQ(setup.m_effects[2]->connection, FFBEffectConfig::wired);
    EXPECT_NE(dynamic_cast<FFBSurfaceEffect*>(setup.m_effects[3]), nullptr);
    EXPECT_EQ(dynamic_cast<FFBSurfaceEffect*>(setup.m_effects[3])->surface, 4);
    EXPECT_NE(dynamic_cast<FFBWheelDamageEffect*>(setup.m_effects[6]), nullptr);

    load(*task, "ffb_effects.xml", "effect");
    EXPECT_EQ(setup.m_effects.size(), 14u);
}

TEST(FFBSample, PointsAndPlayback) {
    vorn::VoInput2System input(inputPool());
    VoIFFBInputDevice rumbler(inputPool(), VoInput2DeviceId(), input);
    ForceWheel wheel(input);
    ASSERT_TRUE(isWheelInForceMode(&wheel));
    ASSERT_FALSE(isWheelInForceMode(&rumbler));

    FFBSample nine;
    ASSERT_TRUE(FFBSample::parsePoints("9", 53, nine.waveCount, nine.wave));
    ASSERT_TRUE(FFBSample::parsePoints("9", 48, nine.envelopeCount, nine.envelope));
    EXPECT_EQ(nine.wave[0], 4);
    EXPECT_EQ(nine.envelope[0], 9);
    FFBSamplePlaying playing{&nine, 1.0f, 1.0f, 0.5f, &rumbler, 2.0f};
    EXPECT_TRUE(playing.sample(2.25f));
    EXPECT_NEAR(rumbler.m_effect[0], 9 * kUnit * 4, 1e-6);
    rumbler.m_effect[0] = 0.0f;
    for (float t : {1.99f, 2.5f, 3.0f, NAN}) {
        EXPECT_FALSE(playing.sample(t)) << t;
        EXPECT_EQ(rumbler.m_effect[0], 0.0f);
    }

    FFBSample ramp;
    ASSERT_TRUE(FFBSample::parsePoints("05", 53, ramp.waveCount, ramp.wave));
    ASSERT_TRUE(FFBSample::parsePoints("9", 48, ramp.envelopeCount, ramp.envelope));
    ramp.scale = 1.0f;
    // On a wheel the two points are joined; on a rumbler they are steps.
    const struct {
        VoIFFBInputDevice* device;
        float t;
        float wave;
    } cases[] = {{&wheel, 0.25f, -3.75f}, {&wheel, 0.5f, -2.5f}, {&wheel, 1.75f, -1.25f},
                 {&rumbler, 0.25f, -5.0f}, {&rumbler, 0.75f, 0.0f}, {&rumbler, 1.25f, -5.0f}};
    for (const auto& c : cases) {
        c.device->m_effect[0] = 0.0f;
        FFBSamplePlaying p{&ramp, 1.0f, 1.0f, 10.0f, c.device, 0.0f};
        EXPECT_TRUE(p.sample(c.t));
        EXPECT_NEAR(c.device->m_effect[0], 9 * kUnit * c.wave, 1e-5) << c.t;
    }

    // Only digits make points: nothing changes otherwise.
    FFBSample kept = nine;
    EXPECT_FALSE(FFBSample::parsePoints("1~", 53, kept.waveCount, kept.wave));
    EXPECT_EQ(kept.wave[0], 4);
    EXPECT_EQ(kept.waveCount, 1);
}

TEST(FFBFrames, GearChangesAreRecordedAgainstThePreviousFrame) {
    const struct {
        int from, to;
        bool recorded;
    } cases[] = {{0, 1, false}, {1, 0, false}, {1, 2, true}, {2, 10, true}, {10, 0, true}, {3, 3, false}};
    for (const auto& c : cases) {
        const FFBInputFrame previous = frameFor(nullptr, "pad", c.from);
        const FFBInputFrame next(frameFor(nullptr, "pad", c.to), &previous);
        EXPECT_EQ(next.hasGearChange(), c.recorded) << c.from << "->" << c.to;
        if (c.recorded) EXPECT_EQ(next.m_gearChange.newGear, c.to);
    }
}

TEST(FFBFrames, FromACar) {
    vorn::vehiclePhysics::RigidBody body;
    body.mass = 1000.0f;
    body.linearVelocity = Vectormath::Aos::Vector4(3.0f, 0.0f, 4.0f, 0.0f);
    body.hasCollisionImpulse = true;
    body.collisionImpulse = Vectormath::Aos::Vector4(400.0f, 0.0f, 0.0f, 0.0f);  // 0.4 m/s
    vorn::vehiclePhysics::SurfaceSpec gravel{4};
    vorn::vehiclePhysics::Car car;
    car.typeName = "rally";
    car.m_body = &body;
    car.steeringLock = 0.5f;
    car.steering = 0.5f;
    for (int i = 0; i < 4; ++i) {
        car.wheels[i].verticalLoad = 1000.0f * 9.81f / 4.0f;
        car.wheels[i].angularSpeed = 6.2831853f;
        car.wheels[i].surface = &gravel;
        car.wheels[i].suspensionVelocity = 0.3f;
    }
    car.wheels[2].verticalLoad = 0.09f * 1000.0f / kFFBLoadNormaliser;
    car.wheels[3].burst = true;
    Vehicle vehicle(&car);

    const FFBInputFrame frame(&vehicle, nullptr, VoInput2NameId("pad"), false, nullptr);
    EXPECT_STREQ(frame.m_carTypeName.c_str(), "rally");
    EXPECT_FLOAT_EQ(frame.m_speed, 5.0f);
    EXPECT_FLOAT_EQ(frame.m_commandedAngle, -0.25f);
    EXPECT_FLOAT_EQ(frame.m_steeringInputPosition, -0.5f);
    // Frame wheel 0 is car wheel 2: 0.09 quarter-weights count as no load.
    EXPECT_EQ(frame.m_wheels[0].groundLoad, 0.0f);
    EXPECT_NEAR(frame.m_wheels[2].groundLoad, 1.0f, 1e-5);
    EXPECT_FLOAT_EQ(frame.m_wheels[1].damage, 1.0f);
    EXPECT_NEAR(frame.m_wheels[2].rotationRate, 1.0f, 1e-5);
    EXPECT_EQ(frame.m_wheels[3].surface, &gravel);
    // 0.4 m/s is below the collision threshold, but the car moves at 5 m/s.
    EXPECT_TRUE(frame.hasCollision());
    EXPECT_NEAR(frame.m_collision.velocityChange, 0.4f, 1e-6);

    body.linearVelocity = Vectormath::Aos::Vector4(0.0f);
    EXPECT_FALSE(FFBInputFrame(&vehicle, nullptr, VoInput2NameId(), false, nullptr).hasCollision());

    const FFBInputFrame suppressed(&vehicle, nullptr, VoInput2NameId("pad"), true, nullptr);
    for (const FFBWheelState& wheel : suppressed.m_wheels) {
        EXPECT_EQ(wheel.groundLoad, 0.0f);
        EXPECT_EQ(wheel.suspensionVelocity, 0.0f);
        EXPECT_GT(wheel.rotationRate, 0.0f);
    }

    // Without a rigid body: no velocities or wheels to read, so zero wheels
    // and no collision whatever the body would have said.
    car.m_body = nullptr;
    const FFBInputFrame bodiless(&vehicle, nullptr, VoInput2NameId("pad"), false, nullptr);
    EXPECT_FLOAT_EQ(bodiless.m_mass, 1000.0f);
    EXPECT_FALSE(bodiless.hasCollision());
    for (const FFBWheelState& wheel : bodiless.m_wheels) {
        EXPECT_EQ(wheel.groundLoad, 0.0f);
        EXPECT_EQ(wheel.surface, nullptr);
        EXPECT_EQ(wheel.rotationRate, 0.0f);
    }
}

TEST(FFBFrames, CombineAndDriveDevice) {
    vorn::VoInput2System input(inputPool());
    ForceWheel wheel(input);
    FFBOutputFrame out(0.0f);
    out.m_wheels[0] = {1.0f, 1.0f, 0.0f};
    out.m_wheels[1] = {1.0f, 0.5f, 0.0f};
    out.m_steeringTarget = 0.25f;
    FFBDeviceConfig config;
    config.scaleForce = 0.5f;
    config.baseFriction = 0.2f;
    config.nativeFriction = 1;
    out.combineAndDriveDevice(&config, &wheel);
    // 1.5 is limited to 1 before the configuration scales it.
    EXPECT_FLOAT_EQ(out.m_force, 0.5f);
    EXPECT_FLOAT_EQ(wheel.m_force, 0.5f);
    EXPECT_FLOAT_EQ(wheel.m_friction, 0.2f);
    EXPECT_TRUE(wheel.m_nativeFriction);
    EXPECT_FLOAT_EQ(wheel.m_steeringTarget, 0.25f);
    EXPECT_FLOAT_EQ(wheel.m_springEffectMultiplier, 0.17f);

    FFBOutputFrame unlimited(0.0f);
    unlimited.m_wheels[0].grip = unlimited.m_wheels[1].grip = 10.0f;
    unlimited.m_friction = 1.0f;
    unlimited.combineAndDriveDevice(nullptr, &wheel);
    EXPECT_FLOAT_EQ(wheel.m_friction, 20.0f);
    EXPECT_FALSE(wheel.m_nativeFriction);
    unlimited.combineAndDriveDevice(&config, nullptr);
    EXPECT_FLOAT_EQ(unlimited.m_frictionOut, 10.0f);
}

TEST(FFBEffects, CasterAndThresholdBands) {
    FFBCasterEffect caster;
    FFBInputFrame in(nullptr, nullptr, VoInput2NameId(), false, nullptr);
    in.m_speed = 1.5f;
    in.m_frontPeakSlipAngle = 1.0f;
    in.m_steeringLock = 0.5f;
    in.m_commandedAngle = 14.0f / 57.295776f;
    in.m_wheels[0].normalisedForces = in.m_wheels[1].normalisedForces = Vectormath::Aos::Vector4(0, 1, 0, 0);
    in.m_wheels[0].rotationRate = in.m_wheels[1].rotationRate = 5.0f;
    FFBOutputFrame out;
    caster.apply(&in, &out, nullptr);
    // speed factor 0.5, load 2, angle friction 5.05.
    EXPECT_NEAR(out.m_friction, 0.5f * 0.5f * 2.0f * 5.05f, 1e-4);
    EXPECT_NEAR(out.m_wheels[0].casterForce, 0.5f, 1e-6);

    // One front wheel locked: the mean of the two trails.
    caster.trail = 1.0f;
    caster.trailWhenFrontWheelsLock = 3.0f;
    in.m_wheels[1].rotationRate = 0.0f;
    caster.apply(&in, &out, nullptr);
    EXPECT_NEAR(out.m_wheels[0].casterForce, 0.5f * 2.0f, 1e-6);
    in.m_wheels[1].detached = true;
    caster.apply(&in, &out, nullptr);
    EXPECT_EQ(out.m_wheels[1].casterForce, 0.0f);

    // Equal angle thresholds act as a step instead of dividing by zero.
    caster.angleThresholdLow = caster.angleThresholdHigh = 10.0f;
    FFBOutputFrame stepped;
    caster.apply(&in, &stepped, nullptr);
    EXPECT_TRUE(std::isfinite(stepped.m_friction));
}

TEST_F(FFBTest, EqualDamageThresholdsActAsAStep) {
    auto task = makeTask();
    load(*task, "ffb_effects.xml", "effect");
    auto* damage = dynamic_cast<FFBWheelDamageEffect*>(task->getSetup().m_effects[6]);
    ASSERT_NE(damage, nullptr);
    FFBInputFrame in(nullptr, nullptr, VoInput2NameId(), false, nullptr);
    in.m_wheels[2].groundLoad = 1.0f;
    in.m_wheels[2].damage = 0.5f;
    in.m_wheels[2].rotationRate = 3.0f;
    FFBOutputFrame out;
    damage->apply(&in, &out, &task->getSetup());
    ASSERT_EQ(out.m_looping.count, 1u);
    EXPECT_FLOAT_EQ(out.m_looping.items[0].amplitude, 0.75f);
    EXPECT_FLOAT_EQ(out.m_looping.items[0].frequency, 3.0f);
}

TEST_F(FFBTest, FramesWaitForTheirDeviceDelayAndAreDroppedWhilePaused) {
    auto task = makeTask();
    loadAll(*task);
    VoIFFBInputDevice* pad = connect(*task, "fake_pad", 1);
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->getVibration());

    // "fake_pad" has no configuration of its own: "default" adds 0.1 s.
    task->pushInputFrame(frameFor(pad, "fake_pad", 1), 0.0f);
    task->pushInputFrame(frameFor(pad, "fake_pad", 2), 0.0f);
    task->update(0.06);
    EXPECT_EQ(task->getPendingFrameCount(), 2u);
    task->update(0.06);
    EXPECT_EQ(task->getPendingFrameCount(), 0u);
    // Connection kind 0: the wireless gear-change effect is skipped, the
    // other one starts its sample.
    EXPECT_EQ(task->getOneShotSampleCount(), 1u);

    task->setPaused(true);
    EXPECT_EQ(task->getOneShotSampleCount(), 0u);
    EXPECT_EQ(pad->m_effect[0], 0.0f);
    task->pushInputFrame(frameFor(pad, "fake_pad"), 0.0f);
    EXPECT_EQ(task->getPendingFrameCount(), 0u);
    // Samples still play while paused.
    EXPECT_EQ(task->playSample("buzz", 1.0f, 1.0f, 1.0f, pad), vorn::VO_EOK);
    task->update(0.01);
    EXPECT_NEAR(pad->m_effect[0], 9 * kUnit * 4, 1e-5);
    EXPECT_EQ(task->playSample("nothing", 1.0f, 1.0f, 1.0f, pad), vorn::VO_ENOENT);
    EXPECT_EQ(task->playSample("wheelonly", 1.0f, 1.0f, 1.0f, pad), vorn::VO_ENOENT);

    // Resuming clears nothing; disabling clears everything.
    task->setPaused(false);
    EXPECT_EQ(task->getOneShotSampleCount(), 1u);
    task->setEnabled(false);
    EXPECT_EQ(task->getOneShotSampleCount(), 0u);
    task->pushInputFrame(frameFor(pad, "fake_pad"), 0.0f);
    EXPECT_EQ(task->getPendingFrameCount(), 0u);
}

TEST_F(FFBTest, EightSlotsAndConnections) {
    auto task = makeTask();
    loadAll(*task);
    // Neither force feedback nor vibration: ignored.
    EXPECT_EQ(connect(*task, "mouse", 1), nullptr);
    std::vector<VoIFFBInputDevice*> devices;
    for (std::uint32_t i = 0; i < GameFFB::kSlotCount; ++i) devices.push_back(connect(*task, "fake_wheel", i));
    for (VoIFFBInputDevice* device : devices) ASSERT_NE(device, nullptr);
    EXPECT_EQ(connect(*task, "fake_wheel", 8), nullptr);
    // A known device is not taken twice.
    EXPECT_EQ(connect(*task, "fake_wheel", 3), devices[3]);

    task->playSample("buzz", 1.0f, 1.0f, 1.0f, devices[5]);
    task->deviceConnected(false, FFBTestLibrary::device("fake_wheel", 2));
    EXPECT_FALSE(devices[2]->getDeviceId().isValid());
    EXPECT_EQ(task->getOneShotSampleCount(), 0u);
    EXPECT_EQ(connect(*task, "fake_wheel", 8), devices[2]);

    // Nothing bound to the player's steering: no device.
    EXPECT_EQ(task->getFFBDevice(0), nullptr);
    unsigned handle = 0;
    ASSERT_EQ(input.createActionMap(handle), vorn::VO_EOK);
    input.addAction(handle, InputActions::s_steerRight);
    input.addAxis(handle, InputActions::s_steerRight,
                  vorn::VoInput2AxisSpecifier(VoInput2NameId("di_x_axis"), FFBTestLibrary::device("fake_wheel", 6),
                                              vorn::VoInput2CalibratorSettings::biDirUpper),
                  vorn::VoInput2CalibratorSettings());
    ASSERT_EQ(input.bindDevice(handle, FFBTestLibrary::device("fake_wheel", 6)), vorn::VO_EOK);
    EXPECT_EQ(task->getFFBDevice(handle), devices[6]);
}

TEST_F(FFBTest, SoloSampleDucksTheOthers) {
    auto task = makeTask();
    loadAll(*task);
    VoIFFBInputDevice* pad = connect(*task, "fake_pad", 1);
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(task->playSample("buzz", 10.0f, 1.0f, 1.0f, pad), vorn::VO_EOK);
    ASSERT_EQ(task->playSample("solo", 10.0f, 1.0f, 1.0f, pad), vorn::VO_EOK);
    task->update(0.0);
    // Duck scale 1: the solo sample is silent, the other plays in full.
    EXPECT_NEAR(pad->m_effect[0], 1.0f, 1e-5);
    EXPECT_NEAR(pad->m_effect[1], 0.0f, 1e-5);
    for (int i = 0; i < 11; ++i) task->update(0.01);
    EXPECT_NEAR(pad->m_effect[0], 0.0f, 1e-5);
    EXPECT_NEAR(pad->m_effect[1], 1.0f, 1e-5);
}

TEST_F(FFBTest, ClockIsWrittenUnderTheTaskLock) {
    auto task = makeTask();
    task->restartClock(12.5);
    task->update(0.5);
    EXPECT_DOUBLE_EQ(task->getClock(), 13.0);
    task->setClock(1.0);
    EXPECT_DOUBLE_EQ(task->getClock(), 1.0);
}

// The FFB thread ticks while the update thread pushes frames, the front end
// plays samples and another thread connects and disconnects devices.
TEST_F(FFBTest, ThreadsShareTheTask) {
    auto task = makeTask(false);
    loadAll(*task);
    ASSERT_EQ(task->getThread().getState(), vorn::VoThread::State::running);
    // The system lists the thread by its name.
    bool listed = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        listed = listed || name == "FFB";
    }
    EXPECT_TRUE(listed);
    VoIFFBInputDevice* pad = connect(*task, "fake_pad", 1);
    ASSERT_NE(pad, nullptr);
    std::atomic<bool> done{false};
    std::thread update([&] {
        for (int i = 0; !done; ++i) {
            task->pushInputFrame(frameFor(pad, "fake_pad", i % 4), 0.0f);
            if (i % 16 == 0) task->setPaused(i % 32 == 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread frontEnd([&] {
        for (int i = 0; !done; ++i) {
            task->playSample("buzz", 0.05f, 1.0f, 1.0f, nullptr);
            task->getFFBDevice(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread devices([&] {
        for (std::uint32_t i = 0; !done; ++i) {
            input.deviceConnection(true, FFBTestLibrary::device("fake_wheel", i % 3));
            input.deviceConnection(false, FFBTestLibrary::device("fake_wheel", (i + 1) % 3));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    done = true;
    update.join();
    frontEnd.join();
    devices.join();
    task->setPaused(false);
    const double before = task->getClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(task->getClock(), before);
    task.reset();
}

TEST_F(FFBTest, AFullFrameHeapDropsFramesAndRecovers) {
    auto task = makeTask();
    loadAll(*task);
    VoIFFBInputDevice* pad = connect(*task, "fake_pad", 1);
    for (int i = 0; i < 1000; ++i) task->pushInputFrame(frameFor(pad, "fake_pad", i % 5), 0.0f);
    const std::size_t queued = task->getPendingFrameCount();
    EXPECT_GT(queued, 10u);
    EXPECT_LT(queued, 1000u);
    task->update(1.0);
    EXPECT_EQ(task->getPendingFrameCount(), 0u);
    task->pushInputFrame(frameFor(pad, "fake_pad"), 0.0f);
    EXPECT_EQ(task->getPendingFrameCount(), 1u);
}

TEST_F(FFBTest, EachFrameReplacesItsDevicesLoopingSamples) {
    auto task = makeTask();
    loadAll(*task);
    VoIFFBInputDevice* pad = connect(*task, "fake_pad", 1);
    VoIFFBInputDevice* other = connect(*task, "fake_pad", 2);
    vorn::vehiclePhysics::SurfaceSpec gravel{4};
    auto onGravel = [&](VoIFFBInputDevice* device, int wheels) {
        FFBInputFrame frame = frameFor(device, "fake_pad");
        frame.m_speed = 6.0f;
        for (int i = 0; i < wheels; ++i) frame.m_wheels[i].surface = &gravel;
        return frame;
    };
    const struct {
        VoIFFBInputDevice* device;
        int wheels;
        std::size_t looping;
    } steps[] = {{pad, 4, 4}, {other, 2, 6}, {pad, 1, 3}, {pad, 3, 5}, {other, 0, 3}, {pad, 0, 0}};
    for (const auto& step : steps) {
        task->pushInputFrame(onGravel(step.device, step.wheels), 0.0f);
        task->update(0.2);
        EXPECT_EQ(task->getLoopingSampleCount(), step.looping) << step.wheels;
    }
    // Halfway along the speed band: amplitude 0.5 of a full-scale sample.
    task->pushInputFrame(onGravel(pad, 1), 0.0f);
    task->update(0.2);
    EXPECT_NEAR(pad->m_effect[0], 0.5f * 9 * kUnit * 4, 1e-5);
}
