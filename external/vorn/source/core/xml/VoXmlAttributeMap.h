#pragma once
// Binds the attributes of a pull reader's current element to typed caller
// variables in one pass: each slot names an attribute, a conversion and a
// destination.

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/kernel/VoString.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

template <unsigned N>
struct VoXmlAttributeMap {
    static_assert(N >= 1 && N <= 32, "the found set is 32 bits");

    enum SlotType : std::uint32_t {
        Int32 = 0,    // "%d"
        Uint32 = 1,   // "%u"
        Int64 = 2,    // "%lld"
        Uint64 = 3,   // "%llu"
        Float = 4,    // "%f"
        Double = 5,   // "%lf"
        Bool = 6,     // "true" in any case, or a leading '1'
        StringRef = 7,   // the reader's own value pointer
        StringCopy = 8,  // copied into `size` bytes, cut and terminated
    };

    struct Slot {
        std::uint32_t type;
        const char* name;
        void* destination;
        void* unused;
        std::uint64_t size;
    };

    Slot slots[N];
    // Bit i: slot i must be found.
    std::uint32_t requiredMask;
    std::uint32_t slotCount;

    // VO_EIO at the first value that does not scan (found not written);
    // VO_ENOATTR when a required slot was not found. Both recorded.
    VOerrno map(VoXmlReader& reader, unsigned int* found) {
        std::uint32_t filled = 0;
        const std::uint32_t count = slotCount < N ? slotCount : N;
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const Slot& slot = slots[i];
                const std::uint32_t bit = 1u << i;
                if ((filled & bit) || !slot.name || std::strcmp(slot.name, attr.name) != 0) continue;
                filled |= bit;
                if (slot.type > StringCopy) continue;
                if (!convert(slot, attr.value)) return voErrnoSilent(VO_EIO);
                break;
            }
        }
        if (found) *found = filled;
        return (filled & requiredMask) == requiredMask ? VO_EOK : voErrnoSilent(VO_ENOATTR);
    }

private:
    static bool convert(const Slot& slot, const char* value) {
        if (!value) value = "";
        switch (slot.type) {
        case Int32:
            return std::sscanf(value, "%d", static_cast<std::int32_t*>(slot.destination)) == 1;
        case Uint32:
            return std::sscanf(value, "%u", static_cast<std::uint32_t*>(slot.destination)) == 1;
        case Int64:
            return std::sscanf(value, "%lld", static_cast<long long*>(slot.destination)) == 1;
        case Uint64:
            return std::sscanf(value, "%llu", static_cast<unsigned long long*>(slot.destination)) == 1;
        case Float:
            return std::sscanf(value, "%f", static_cast<float*>(slot.destination)) == 1;
        case Double:
            return std::sscanf(value, "%lf", static_cast<double*>(slot.destination)) == 1;
        case Bool:
            *static_cast<bool*>(slot.destination) = strcasecmp(value, "true") == 0 || value[0] == '1';
            return true;
        case StringRef:
            *static_cast<const char**>(slot.destination) = value;
            return true;
        default:
            voStrCopy(static_cast<char*>(slot.destination), value, static_cast<std::size_t>(slot.size));
            return true;
        }
    }
};

}  // namespace vorn
