#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "external/vorn/source/core/kernel/VoContainerTestPool.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"

using namespace vorn;

namespace {

struct Counter : VoIDataSetDataProcessor {
    Counter(VoDataSetManager* manager, const char* name) : VoIDataSetDataProcessor(manager, name) {}
    VOerrno process(VoIDataSetDataPackage&) override {
        ++calls;
        return VO_EOK;
    }
    int calls = 0;
};

class DataSetManager : public ::testing::Test {
protected:
    test::FailingPool working;
    test::FailingPool temporary;
};

}  // namespace

// The first processor keeps a name (cut to 31 characters, case-sensitive);
// a second one of the same name stays unregistered.
TEST_F(DataSetManager, FirstProcessorOfANameKeepsIt) {
    VoDataSetManager manager(working, temporary, nullptr, nullptr);
    Counter first(&manager, "Vehicles");
    VoErrnoCatch caught;
    Counter second(&manager, "Vehicles");
    EXPECT_EQ(caught.m_errno, VO_EOK) << "a taken name is not recorded";
    EXPECT_EQ(first.getManager(), &manager);
    EXPECT_EQ(second.getManager(), nullptr);
    EXPECT_EQ(manager.findProcessor("Vehicles"), &first);
    EXPECT_EQ(manager.findProcessor("vehicles"), nullptr);
    EXPECT_EQ(manager.registerProcessor(second, "Vehicles"), VO_EDOOFUS);

    const std::string longName(40, 'n');
    Counter cut(&manager, longName.c_str());
    EXPECT_EQ(manager.findProcessor(std::string(31, 'n').c_str()), &cut);
    EXPECT_EQ(manager.findProcessor(std::string(35, 'n').c_str()), &cut);
    EXPECT_EQ(manager.findProcessor(std::string(30, 'n').c_str()), nullptr);
    EXPECT_EQ(manager.findProcessor(nullptr), nullptr);
}

// A destroyed processor leaves the registry, so nothing can reach it; a
// manager that goes first lets its processors go quietly.
TEST_F(DataSetManager, ProcessorsAndManagerMayEndInEitherOrder) {
    auto manager = std::make_unique<VoDataSetManager>(working, temporary, nullptr, nullptr);
    {
        Counter gone(manager.get(), "Audio");
        EXPECT_EQ(manager->findProcessor("Audio"), &gone);
    }
    EXPECT_EQ(manager->findProcessor("Audio"), nullptr);
    Counter again(manager.get(), "Audio");
    EXPECT_EQ(manager->findProcessor("Audio"), &again);

    auto outliving = std::make_unique<Counter>(manager.get(), "Tracks");
    manager.reset();
    EXPECT_EQ(outliving->getManager(), nullptr);
    EXPECT_EQ(again.getManager(), nullptr);
    outliving.reset();
    EXPECT_EQ(working.getSizeUsed(), 0u);
}

TEST_F(DataSetManager, TheGlobalManagerIsMadeOnceFromTheWorkingPool) {
    ASSERT_EQ(VoGlobalDataSetManager::it(), nullptr);
    Counter early(VoGlobalDataSetManager::it(), "Early");
    EXPECT_EQ(early.getManager(), nullptr);

    test::FailingPool streaming;
    VoGlobalDataSetManager::initialise(working, temporary, &streaming);
    VoDataSetManager* manager = VoGlobalDataSetManager::it();
    ASSERT_NE(manager, nullptr);
    EXPECT_GT(working.getSizeUsed(), 0u);
    EXPECT_EQ(&manager->getTemporaryPool(), &temporary);
    EXPECT_EQ(VoGlobalDataSetManager::s_streamingPool, &streaming);
    EXPECT_EQ(VoGlobalDataSetManager::s_streamingPoolAllocatedSize, 0u);
    EXPECT_EQ(manager->getResources().streamingAllocate(1, 2, 3), nullptr);

    test::FailingPool other;
    VoGlobalDataSetManager::initialise(other, other, nullptr);
    EXPECT_EQ(VoGlobalDataSetManager::it(), manager) << "a second initialise does nothing";
    EXPECT_EQ(other.getSizeUsed(), 0u);

    VoGlobalDataSetManager::shutdown();
    EXPECT_EQ(VoGlobalDataSetManager::it(), nullptr);
    EXPECT_EQ(working.getSizeUsed(), 0u);

    working.failAfter(0);
    VoErrnoCatch caught;
    VoGlobalDataSetManager::initialise(working, temporary, nullptr);
    EXPECT_EQ(VoGlobalDataSetManager::it(), nullptr);
    EXPECT_EQ(caught.m_errno, VO_ENOMEM);
    working.neverFail();
}

TEST(VoIDataSetDataPackage, TypeIdsAreComparedExactly) {
    VoDataSetDataPackageError error(nullptr, nullptr, nullptr, VO_EIO);
    EXPECT_TRUE(error.isTypeId("error"));
    EXPECT_TRUE(error.isTypeId(VoDataSetDataPackageError::s_typeId));
    EXPECT_FALSE(error.isTypeId("Error"));
    EXPECT_FALSE(error.isTypeId("error "));
    EXPECT_FALSE(error.isTypeId(nullptr));
    EXPECT_EQ(error.getError(), VO_EIO);
    EXPECT_STREQ(error.getPath(), "");
    EXPECT_EQ(error.getPath(), VoIDataSetDataPackage::s_dummyPath.c_str());
    EXPECT_STREQ(error.getUserData(), "");

    VoBuffer buffer;
    std::uint64_t size = 0;
    VoDataSetDataPackageBinary binary(nullptr, nullptr, nullptr, &buffer, &size, nullptr, nullptr);
    EXPECT_TRUE(binary.isTypeId("binary"));
    EXPECT_FALSE(binary.isTypeId("BINARY"));
    EXPECT_EQ(binary.getData().data, nullptr);
    binary.releaseBuffer();  // nothing to give back
}

// The data are the bytes read, never more than the allocation; releasing
// gives the allocation back to the package's pool once.
TEST(VoIDataSetDataPackage, BinaryPackagesShowTheBytesReadAndReleaseOnce) {
    test::FailingPool pool;
    VoStringStatic<260u> path("data/file.bin");
    VoStringStatic<256u> userData("3,1");
    VoDataSetParameterMap parameters(pool, 8, 65535, 4.0f, true);
    ASSERT_EQ(parameters.insert({VoStringStatic<32u>("vehicleIndex"), 4ul}), VO_EOK);
    VoBuffer buffer;
    buffer.data = static_cast<std::uint8_t*>(pool.allocate(11, 16));
    buffer.size = 11;
    std::uint64_t size = 10;
    std::uint32_t extra = 1;
    VoDataSetDataPackageBinary package(&path, &userData, &parameters, &buffer, &size, &extra, &pool);
    EXPECT_STREQ(package.getPath(), "data/file.bin");
    EXPECT_STREQ(package.getUserData(), "3,1");
    EXPECT_EQ(package.getParameters()->find(VoStringStatic<32u>("vehicleIndex"))->second, 4ul);
    EXPECT_EQ(package.getData().data, buffer.data);
    EXPECT_EQ(package.getData().size, 10u);
    EXPECT_EQ(package.getExtraBytes(), 1u);
    size = 99;
    EXPECT_EQ(package.getData().size, 11u);
    package.releaseBuffer();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(package.getSize(), 0u);
    package.releaseBuffer();  // a second release frees nothing
}

// Processors are made on loading threads while others look names up: every
// name lands once and every look-up sees a whole entry or none.
TEST(DataSetManagerThreads, RegistrationsAndLookUpsFromManyThreads) {
    test::FailingPool working;
    VoDataSetManager manager(working, working, nullptr, nullptr);
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::unique_ptr<Counter>> mine;
            for (int i = 0; i < kEach; ++i) {
                mine.push_back(std::make_unique<Counter>(&manager, ("p" + std::to_string(t) + "_" + std::to_string(i)).c_str()));
                // Everybody also wants the shared name; one wins.
                mine.push_back(std::make_unique<Counter>(&manager, "shared"));
                // A neighbour's name: there or not yet, never half made;
                // held, it cannot finish going while it is used.
                if (VoIDataSetDataProcessor* other = manager.acquireProcessor(
                        ("p" + std::to_string((t + 1) % kThreads) + "_0").c_str(), nullptr)) {
                    // Registered, or leaving and waiting for this hold.
                    VoDataSetManager* owner = other->getManager();
                    EXPECT_TRUE(owner == &manager || owner == nullptr);
                    EXPECT_EQ(other->m_busy.load(), 0);
                    VoDataSetManager::releaseProcessor(other);
                }
            }
            for (int i = 0; i < kEach; ++i)
                EXPECT_EQ(manager.findProcessor(("p" + std::to_string(t) + "_" + std::to_string(i)).c_str()),
                          mine[2 * i].get());
            int sharedOwners = 0;
            for (int i = 0; i < kEach; ++i) sharedOwners += mine[2 * i + 1]->getManager() != nullptr;
            EXPECT_LE(sharedOwners, 1);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(manager.findProcessor("p0_0"), nullptr) << "all were destroyed with their threads";
}

// A monitor that ends while someone waits on one of its data sets wakes
// the waiter with VO_ECANCELED before the root goes.
TEST_F(DataSetManager, AWaitEndsWhenTheMonitorEndsFirst) {
    VoDataSetManager manager(working, temporary, nullptr, nullptr);
    auto monitor = std::make_unique<VoDataSetMonitor>(working);
    ASSERT_EQ(manager.registerMonitor(*monitor), VO_EOK);
    // The monitor's task loop never runs: the set never loads.
    const std::uint32_t number = manager.load("never.xml", VoFilePriority::normal, nullptr, nullptr, false);
    ASSERT_NE(number, 0u);
    std::atomic<bool> waiting{false};
    VOerrno result = VO_EOK;
    std::thread waiter([&] {
        waiting = true;
        result = manager.wait(number, 5000);
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(manager.wait(number, 0), VO_ETIMEDOUT);
    monitor.reset();
    waiter.join();
    EXPECT_EQ(result, VO_ECANCELED);
    EXPECT_EQ(manager.wait(number, 0), VO_EOK) << "the set is gone";
    EXPECT_EQ(manager.getDataSetCount(), 0u);
}
