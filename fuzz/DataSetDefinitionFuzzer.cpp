// Feeds arbitrary definitions (text or binary xml) to a root data-set
// element: the document is read, each child made by the element factory,
// its attributes mapped with token substitution, the enabled, parameter
// and token lists parsed, inline sets nested. Nothing is handed to a
// monitor, so no load starts; every element must go back to the pool.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/memory/VoMemorySystem.h"

#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"

using namespace vorn;

namespace {

struct Processor : VoIDataSetDataProcessor {
    explicit Processor(VoDataSetManager* manager) : VoIDataSetDataProcessor(manager, "P") {}
    VOerrno process(VoIDataSetDataPackage&) override { return VO_EOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    static VoMemorySystem pool(VoAllocInitialiser(0, "fuzz_dataset", nullptr));
    const std::size_t before = pool.getSizeUsed();
    {
        VoDataSetManager manager(pool, pool, nullptr, nullptr);
        Processor processor(&manager);
        VoDataSetTokenMap tokens(pool, 8, 65535, 4.0f, true);
        tokens.insert({VoStringStatic<32u>("track"), VoStringStatic<32u>("monaco")});
        tokens.insert({VoStringStatic<32u>("on"), VoStringStatic<32u>("1")});
        VoDataSetParameterMap parameters(pool, 8, 65535, 4.0f, true);
        parameters.insert({VoStringStatic<32u>("vehicleIndex"), 3ul});
        VoDataSetElementDataSet root("fuzz.xml", pool, manager.getResources(), static_cast<VoFilePriority::Priority>(1),
                                     &tokens, &parameters, false);
        root.processDefinition(reinterpret_cast<const char*>(data), static_cast<std::uint32_t>(size));
    }
    if (pool.getSizeUsed() != before) std::abort();
    return 0;
}
