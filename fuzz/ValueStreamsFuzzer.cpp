// Feeds arbitrary bytes to the binary forms of the variant value types as
// they arrive from the network: value vectors, blobs, time stamps and value
// dictionaries, nested in each other. The first byte picks the type (bits
// 0-1: vector, blob, time stamp, dictionary), the byte order (bit 2) and
// whether the stream shows its length (bit 3: memory streams bound what a
// read reserves; a network stream does not); the rest is the record. A
// value read whole is written again and that record read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"
#include "external/vorn_extensions/source/types/TypeTestSupport.h"
#include "types/VoBlob.h"
#include "types/VoUtcTimestamp.h"
#include "types/VoValueVector.h"

using namespace vorn;
using vorn::typetest::HiddenStream;

namespace {

// Refuses a request past its budget before asking the heap, as the engine's
// bounded pools do; huge counts then end in VO_ENOMEM.
class BudgetPool : public VoMemorySystem {
public:
    BudgetPool() : VoMemorySystem(VoAllocInitialiser(0, "fuzz_values", nullptr)) {}
    void* allocateAligned(std::size_t size, std::size_t alignment) override {
        if (size > kBudget - getSizeUsed()) return nullptr;
        return VoMemorySystem::allocateAligned(size, alignment);
    }

private:
    static constexpr std::size_t kBudget = 64u << 20;
};

VOerrno readInto(VoVariant& value, const std::uint8_t* data, std::size_t size, VoEndianType::Type order, bool hidden) {
    if (hidden) {
        HiddenStream stream(data, size);
        return value.getType().readFromStream(value, stream, order);
    }
    VoStreamMemoryRO stream(data, size);
    return value.getType().readFromStream(value, stream, order);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    static const char* const kTypes[] = {"valvect", "Binary Object", "UTC Timestamp", "valdict"};
    const VoEndianType::Type order = (control & 4) ? VoEndianType::Big : VoEndianType::Little;
    const bool hidden = (control & 8) != 0;

    static BudgetPool pool;
    const VoTypeInfo* type = VoTypeInfo::getTypeFromName(kTypes[control & 3]);
    if (!type) std::abort();  // the descriptions must have joined the list
    VoVariant* value = type->createValue(pool);
    if (!value) std::abort();
    if (readInto(*value, data + 1, size - 1, order, hidden) == VO_EOK) {
        // Whatever was read can be written and read back.
        std::vector<std::uint8_t> record(2 * size + 64);
        VoStreamMemory out(record.data(), record.size());
        if (type->writeToStream(*value, out, order) != VO_EOK) std::abort();
        VoVariant* again = value->createClone(pool);
        if (again) {
            if (readInto(*again, record.data(), static_cast<std::size_t>(out.getPosition()), order, hidden) != VO_EOK)
                std::abort();
            voDestroyVariant(again, pool);
        }
    }
    voDestroyVariant(value, pool);
    if (pool.getSizeUsed() != 0) std::abort();  // every value went back
    return 0;
}
