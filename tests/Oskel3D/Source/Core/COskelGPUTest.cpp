#include <gtest/gtest.h>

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
        std::printf("GPU: %s | %s | %s | core %s | legacy %s | software %d\n", gpu->GetRendererName().GetUTF8(),
                    gpu->GetModelName().GetUTF8(), gpu->GetDriverClass().GetUTF8(),
                    gpu->GetCoreVersionString().GetUTF8(), gpu->GetLegacyVersionString().GetUTF8(),
                    gpu->IsSoftwareRenderer());
    }
    const COskelGPU* automatic = COskelGPU::GetCurrentGPU();
    EXPECT_EQ(automatic, COskelGPU::ChooseCurrentGPU(list));

    COskelGPU chosen;
    COskelGPU::SetCurrentGPU(&chosen);
    EXPECT_EQ(COskelGPU::GetCurrentGPU(), &chosen);
    COskelGPU::SetCurrentGPU(nullptr);
    EXPECT_EQ(COskelGPU::GetCurrentGPU(), automatic);
}
