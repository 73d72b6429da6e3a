// The boot data's processor: files are read and released at once, and a
// package nobody wanted does not fail the boot data.

#include "ApplicationBootPreloadProcessor.h"

#include <gtest/gtest.h>

#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "external/vorn/source/core/kernel/VoContainerTestPool.h"

namespace {

class BootPreload : public testing::Test {
protected:
    void SetUp() override { vorn::VoGlobalDataSetManager::initialise(working, working, nullptr); }
    void TearDown() override { vorn::VoGlobalDataSetManager::shutdown(); }
    vorn::test::FailingPool working;
    vorn::test::FailingPool packages;
};

TEST_F(BootPreload, ReleasesFilesAndForgivesCancelledPackages) {
    TZK4::Application::BootPreloadProcessor processor;
    EXPECT_EQ(vorn::VoGlobalDataSetManager::it()->findProcessor("BootPreload"), &processor);

    vorn::VoStringStatic<260u> path("system/workerMap.xml");
    vorn::VoBuffer buffer;
    buffer.data = static_cast<std::uint8_t*>(packages.allocate(64, 16));
    buffer.size = 64;
    std::uint64_t size = 63;
    std::uint32_t extra = 1;
    vorn::VoDataSetDataPackageBinary binary(&path, nullptr, nullptr, &buffer, &size, &extra, &packages);
    EXPECT_EQ(processor.isRequired(binary), vorn::VO_ECANCELED);
    EXPECT_EQ(processor.process(binary), vorn::VO_EOK);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(packages.getSizeUsed(), 0u);

    const struct {
        vorn::VOerrno code, result;
    } errors[] = {{vorn::VO_ECANCELED, vorn::VO_EOK}, {vorn::VO_ENOENT, vorn::VO_ENOENT}, {vorn::VO_EIO, vorn::VO_EIO}};
    for (const auto& e : errors) {
        vorn::VoDataSetDataPackageError error(&path, nullptr, nullptr, e.code);
        EXPECT_EQ(processor.process(error), e.result) << e.code;
    }
    struct Other : vorn::VoIDataSetDataPackage {
        Other() : VoIDataSetDataPackage(nullptr, nullptr, nullptr) {}
        const char* getTypeId() const override { return "xml"; }
    } other;
    EXPECT_EQ(processor.process(other), vorn::VO_EOK);
}

TEST_F(BootPreload, LeavesTheRegistryWhenDestroyed) {
    { TZK4::Application::BootPreloadProcessor processor; }
    EXPECT_EQ(vorn::VoGlobalDataSetManager::it()->findProcessor("BootPreload"), nullptr);
}

}  // namespace
