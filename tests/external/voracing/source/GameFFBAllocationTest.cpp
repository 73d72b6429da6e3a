// Pushing frames and the FFB thread's ticks allocate nothing outside the
// task's two fixed heaps. Allocations are counted through the sanitizer's
// malloc hooks when there is a sanitizer, by a replaced operator new
// otherwise.

#include <gtest/gtest.h>

#include "TestSupport/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "FFBFrames.h"
#include "GameFFB.h"
#include "InputTestSupport.h"
#include "core/dataset/VoDataSetManager.h"

namespace {
using tztest::gAllocations;
void InstallCounter() { tztest::InstallAllocationCounter(); }
std::atomic<bool>& gCounting = tztest::gCountingAllocations;
}  // namespace

TEST(GameFFBAllocation, FramesAndTicksStayInTheTaskHeaps) {
    InstallCounter();
    using namespace voRacing;
    vorn::VoInput2System input(tztest::inputPool());
    input.getDeviceManager().addLibrary(new tztest::FFBTestLibrary);
    vorn::VoDataSetManager dataSets(tztest::inputPool(), tztest::inputPool(), nullptr, nullptr);
    GameFFB task(tztest::inputPool(), dataSets, 1, input);
    for (const auto& [file, kind] : {std::pair{"ffb_devices_1.xml", "device"}, std::pair{"ffb_effects.xml", "effect"}}) {
        tztest::XmlTreePackage doc(tztest::inputDataFile(file), kind, file);
        ASSERT_EQ(task.process(doc.package), vorn::VO_EOK);
    }
    const vorn::VoInput2DeviceId padId = tztest::FFBTestLibrary::device("fake_pad", 1);
    const vorn::VoInput2DeviceId wheelId = tztest::FFBTestLibrary::device("fake_wheel", 2);
    task.deviceConnected(true, padId);
    task.deviceConnected(true, wheelId);
    vorn::VoIFFBInputDevice* pad = task.getSlot(0).device;
    vorn::VoIFFBInputDevice* wheel = task.getSlot(1).device;
    ASSERT_EQ(pad->getDeviceId(), padId);
    FFBInputFrame padFrame(nullptr, pad, padId.getDeviceTypeId(), false, nullptr);
    FFBInputFrame wheelFrame(nullptr, wheel, wheelId.getDeviceTypeId(), false, nullptr);
    wheelFrame.m_speed = 20.0f;
    wheelFrame.m_hasCollision = true;
    wheelFrame.m_collision.velocityChange = 3.0f;
    const vorn::VoStringStatic<32> buzz("buzz");

    gAllocations = 0;
    gCounting = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        padFrame.m_gear = i % 3 + 1;
        // About the physics step rate.
        task.pushInputFrame(padFrame, 0.0f);
        if (i % 4 == 0) task.pushInputFrame(wheelFrame, 0.01f);
        if (i % 20 == 0) task.playSample(buzz, 0.05f, 10.0f, 1.0f, pad);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GT(task.getClock(), 0.2);
}
