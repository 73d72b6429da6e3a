#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "Core/COskelGPU.h"

namespace {

std::unique_ptr<COskelGPU> MakeGPU(const char* renderer, bool software) {
    COskelGPU::Description description;
    description.rendererName = renderer;
    description.coreVersionString = "4.5 (Core Profile)";
    description.software = software;
    return std::make_unique<COskelGPU>(description);
}

}  // namespace

TEST(COskelGPU, AutomaticChoicePrefersTheFirstHardwareRenderer) {
    auto soft = MakeGPU("llvmpipe", true);
    auto first = MakeGPU("Radeon", false);
    auto second = MakeGPU("GeForce", false);
    EXPECT_EQ(COskelGPU::ChooseCurrentGPU({}), nullptr);
    EXPECT_EQ(COskelGPU::ChooseCurrentGPU({soft.get()}), soft.get());
    EXPECT_EQ(COskelGPU::ChooseCurrentGPU({soft.get(), first.get(), second.get()}), first.get());
    EXPECT_EQ(COskelGPU::ChooseCurrentGPU({second.get(), soft.get()}), second.get());
}

TEST(COskelGPU, DefaultsAreUnknownNamesAndZeroSizes) {
    COskelGPU gpu;
    EXPECT_STREQ(gpu.GetModelName().GetUTF8(), "unknown");
    EXPECT_STREQ(gpu.GetDriverClass().GetUTF8(), "unknown");
    EXPECT_EQ(gpu.GetVideoMemoryMB(), 0u);
    EXPECT_EQ(gpu.GetTextureMemoryMB(), 0u);
    EXPECT_FALSE(gpu.IsValid());
    COskelGPU::Description empty;
    empty.modelName.clear();
    COskelGPU fromEmpty(empty);
    EXPECT_STREQ(fromEmpty.GetModelName().GetUTF8(), "unknown");
}

// The machine's own list: whatever it holds is described, kept for the run,
// and the current GPU comes from it unless one was set.
TEST(COskelGPU, MachineListIsStableAndSetCurrentOverrides) {
    std::vector<const COskelGPU*> list, again;
    COskelGPU::GetGPUList(list);
    COskelGPU::GetGPUList(again);
    EXPECT_EQ(list, again);
    COskelGPU::GetGPUList(list);  // the caller's vector may be filled twice
    EXPECT_EQ(list, again);
    for (const COskelGPU* gpu : list) {
        ASSERT_NE(gpu, nullptr);
        EXPECT_FALSE(gpu->GetModelName().IsEmpty());
        EXPECT_FALSE(gpu->GetDriverClass().IsEmpty());
        if (gpu->IsValid()) {
            EXPECT_FALSE(gpu->GetRendererName().IsEmpty());
            // A version text starts with its number ("4.5 (Core Profile) Mesa ...").
            const char* core = gpu->GetCoreVersionString().GetUTF8();
            if (*core) {
                EXPECT_TRUE(core[0] >= '1' && core[0] <= '9') << core;
            }
        }
    }
    const COskelGPU* automatic = COskelGPU::GetCurrentGPU();
    EXPECT_EQ(automatic, COskelGPU::ChooseCurrentGPU(list));

    COskelGPU chosen;
    COskelGPU::SetCurrentGPU(&chosen);
    EXPECT_EQ(COskelGPU::GetCurrentGPU(), &chosen);
    COskelGPU::SetCurrentGPU(nullptr);
    EXPECT_EQ(COskelGPU::GetCurrentGPU(), automatic);
}

// A DRM card as the kernel lays it out in /sys (an amdgpu card here).
TEST(COskelGPU, DRMCardGivesIdentityDriverAndVideoMemory) {
    char pattern[] = "/tmp/drmcardXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path root = pattern;
    const std::filesystem::path device = root / "devices/pci0000:00/0000:03:00.0";
    std::filesystem::create_directories(device);
    std::filesystem::create_directories(root / "bus/pci/drivers/amdgpu");
    std::filesystem::create_directories(root / "class/drm/card0");
    std::filesystem::create_directory_symlink(device, root / "class/drm/card0/device");
    std::filesystem::create_directory_symlink(root / "bus/pci/drivers/amdgpu", device / "driver");
    const std::pair<const char*, const char*> files[] = {{"vendor", "0x1002\n"},
                                                         {"device", "0x73bf\n"},
                                                         {"revision", "0xc1\n"},
                                                         {"subsystem_device", "0x0e3a\n"},
                                                         {"mem_info_vram_total", "17163091968\n"}};
    for (const auto& [name, text] : files) std::ofstream(device / name) << text;

    COskelGPU::Description description;
    COskelGPU::DescribeDRMCard((root / "class/drm/card0").string(), description);
    EXPECT_EQ(description.vendorID, 0x1002u);
    EXPECT_EQ(description.deviceID, 0x73bfu);
    EXPECT_EQ(description.revisionID, 0xc1u);
    EXPECT_EQ(description.subsystemID, 0x0e3au);
    EXPECT_EQ(description.driverClass, "amdgpu");
    EXPECT_EQ(description.videoMemoryMB, 16368u);
    EXPECT_EQ(description.textureMemoryMB, 16368u);
    const bool haveDatabase =
        std::filesystem::exists("/usr/share/misc/pci.ids") || std::filesystem::exists("/usr/share/hwdata/pci.ids");
    if (!haveDatabase) {
        EXPECT_EQ(description.modelName, "unknown");
    }

    // A card without a device folder keeps every default.
    COskelGPU::Description bare;
    COskelGPU::DescribeDRMCard((root / "class/drm/card9").string(), bare);
    EXPECT_EQ(bare.vendorID, 0u);
    EXPECT_EQ(bare.driverClass, "unknown");
    EXPECT_EQ(bare.modelName, "unknown");
    std::filesystem::remove_all(root);
}
