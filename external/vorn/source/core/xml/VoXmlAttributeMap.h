#pragma once
// Binds the attributes of a pull reader's current element to typed caller
// variables in one pass: each entry names an attribute, a conversion and a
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

    enum Type : std::uint32_t {
        kAttrInt32 = 0,         // "%d"
        kAttrUInt32 = 1,        // "%u"
        kAttrInt64 = 2,         // "%lld"
        kAttrUInt64 = 3,        // "%llu"
        kAttrFloat = 4,         // "%f"
        kAttrDouble = 5,        // "%lf"
        kAttrBool = 6,          // "true" in any case, or a leading '1'
        kAttrStringPointer = 7, // the reader's own value pointer
        kAttrStringCopy = 8,    // copied into m_capacity bytes, cut and terminated
    };

    struct Entry {
        std::uint32_t m_type;
        const char* m_attributeName;
        void* m_destination;
        // Bytes of the destination; read only for string copies.
        std::uint64_t m_capacity;
    };

    Entry m_entries[N];
    // Bit i: entry i must be present.
    std::uint32_t m_requiredMask;
    std::uint32_t m_count;

    // Appends an entry; false when the table is full.
    bool add(std::uint32_t type, const char* attributeName, void* destination, std::uint64_t capacity = 0,
             bool required = false) {
        if (m_count >= N) return false;
        m_entries[m_count] = Entry{type, attributeName, destination, capacity};
        if (required) m_requiredMask |= 1u << m_count;
        ++m_count;
        return true;
    }

    // VO_EIO at the first value that does not scan (found not written);
    // VO_ENOATTR when a required entry was not found. Both recorded.
    VOerrno map(VoXmlReader& reader, unsigned int* found) {
        std::uint32_t matched = 0;
        const std::uint32_t count = m_count < N ? m_count : N;
        VoXmlAttr attr;
        while (reader.attributeNext(attr) == VO_EOK) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const Entry& entry = m_entries[i];
                const std::uint32_t bit = 1u << i;
                if ((matched & bit) || !entry.m_attributeName || std::strcmp(entry.m_attributeName, attr.name) != 0)
                    continue;
                matched |= bit;
                // Unknown type codes take their attribute without writing anything.
                if (entry.m_type <= kAttrStringCopy && !convert(entry, attr.value)) return voErrnoSilent(VO_EIO);
                break;
            }
        }
        if (found) *found = matched;
        return (matched & m_requiredMask) == m_requiredMask ? VO_EOK : voErrnoSilent(VO_ENOATTR);
    }

private:
    static bool convert(const Entry& entry, const char* value) {
        if (entry.m_type == kAttrStringPointer) {
            *static_cast<const char**>(entry.m_destination) = value;
            return true;
        }
        if (!value) value = "";
        switch (entry.m_type) {
        case kAttrInt32:
            return std::sscanf(value, "%d", static_cast<std::int32_t*>(entry.m_destination)) == 1;
        case kAttrUInt32:
            return std::sscanf(value, "%u", static_cast<std::uint32_t*>(entry.m_destination)) == 1;
        case kAttrInt64:
            return std::sscanf(value, "%lld", static_cast<long long*>(entry.m_destination)) == 1;
        case kAttrUInt64:
            return std::sscanf(value, "%llu", static_cast<unsigned long long*>(entry.m_destination)) == 1;
        case kAttrFloat:
            return std::sscanf(value, "%f", static_cast<float*>(entry.m_destination)) == 1;
        case kAttrDouble:
            return std::sscanf(value, "%lf", static_cast<double*>(entry.m_destination)) == 1;
        case kAttrBool:
            *static_cast<bool*>(entry.m_destination) = strcasecmp(value, "true") == 0 || value[0] == '1';
            return true;
        default:
            if (entry.m_capacity != 0)
                voStrCopy(static_cast<char*>(entry.m_destination), value, static_cast<std::size_t>(entry.m_capacity));
            return true;
        }
    }
};

}  // namespace vorn
