#pragma once
// Shared by the value-type tests: a canonical text of a variant (the same
// text the Python codec prints), reading a self-describing top-level value
// and a stream that hides its data as a network stream would.

#include <cstdint>
#include <cstdio>
#include <string>
#include <algorithm>
#include <vector>

#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"
#include "TestSupport/Tools.h"
#include "types/VoBlob.h"
#include "types/VoUtcTimestamp.h"
#include "types/VoValueVector.h"

namespace vorn::typetest {

inline std::string guidText(std::uint32_t guid) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(guid >> (8 * i));
    return text;
}

inline std::string printf1(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// type:value; dictionaries list their entries sorted, since their list
// order follows the hash rather than the order of the stream.
inline std::string describe(const VoVariant& v) {
    const std::uint32_t guid = v.getType().getGUID();
    std::string out = guidText(guid) + ":";
    if (auto* x = v.getValueIf<int>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<unsigned int>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<short>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<unsigned short>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<long long>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<unsigned long long>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<signed char>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<unsigned char>()) return out + std::to_string(*x);
    if (auto* x = v.getValueIf<bool>()) return out + (*x ? "1" : "0");
    if (auto* x = v.getValueIf<float>()) return out + printf1("%.9g", *x);
    if (auto* x = v.getValueIf<double>()) return out + printf1("%.17g", *x);
    if (auto* x = v.getValueIf<VoString>()) return out + "\"" + x->c_str() + "\"";
    if (auto* x = v.getValueIf<VoShortname>()) return out + "\"" + x->c_str() + "\"";
    if (auto* x = v.getValueIf<VoUtcTimestamp>()) return out + std::to_string(x->getSeconds());
    if (auto* x = v.getValueIf<VoBlob>()) {
        const VoBlob::BufferInterface* b = x->getBufferInterface();
        return out + (b ? testsupport::Hex(b->getBuffer(), b->getBufferUsage()) : "(none)");
    }
    if (auto* x = v.getValueIf<VoValueVector>()) {
        out += "[";
        for (std::uint32_t i = 0; i < x->getElementCount(); ++i) out += (i ? "," : "") + describe(*x->getVariant(i));
        return out + "]";
    }
    if (auto* x = v.getValueIf<VoValueDictionary>()) {
        std::vector<std::string> entries;
        for (const auto& entry : *x) entries.push_back(std::string(entry.first.c_str()) + "=" + describe(*entry.second));
        std::sort(entries.begin(), entries.end());
        out += "{";
        for (std::size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
        return out + "}";
    }
    return out + "?";
}

// A top-level value of the named type read from the bytes; null on
// failure, `result` tells why and `consumed` how far the stream got.
inline VoVariant* readValue(const char* typeName, const std::vector<std::uint8_t>& bytes, VoEndianType::Type order,
                            VoIAllocPool& pool, VOerrno& result, std::uint64_t* consumed = nullptr) {
    const VoTypeInfo* type = VoTypeInfo::getTypeFromName(typeName);
    if (!type) {
        result = VO_ENOENT;
        return nullptr;
    }
    VoVariant* value = type->createValue(pool);
    VoStreamMemoryRO stream(bytes.data(), bytes.size());
    result = type->readFromStream(*value, stream, order);
    if (consumed) *consumed = stream.getPosition();
    if (result != VO_EOK) {
        voDestroyVariant(value, pool);
        return nullptr;
    }
    return value;
}

inline std::vector<std::uint8_t> writeValue(const VoVariant& value, VoEndianType::Type order, VOerrno& result) {
    std::vector<std::uint8_t> memory(1 << 16);
    VoStreamMemory stream(memory.data(), memory.size());
    result = value.getType().writeToStream(value, stream, order);
    memory.resize(static_cast<std::size_t>(stream.getPosition()));
    return memory;
}

// Memory that does not show itself, as a socket's stream would not.
class HiddenStream : public VoStreamMemoryRO {
public:
    using VoStreamMemoryRO::VoStreamMemoryRO;
    VoBufferRO getBuffer() const override { return {}; }
    const std::uint8_t* getData() const override { return nullptr; }
    const std::uint8_t* getPositionPtr() const override { return nullptr; }
    std::uint64_t getRemainingSize() const override { return 0; }
};

// A pool of bounded size that refuses a request before asking the heap.
class CappedPool : public VoMemorySystem {
public:
    explicit CappedPool(std::size_t limit)
        : VoMemorySystem(VoAllocInitialiser(0, "capped", nullptr), limit), m_limit(limit) {}
    void* allocateAligned(std::size_t size, std::size_t alignment) override {
        if (size > m_limit - getSizeUsed()) return nullptr;
        return VoMemorySystem::allocateAligned(size, alignment);
    }

private:
    std::size_t m_limit;
};

inline void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void putGuid(std::vector<std::uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

}  // namespace vorn::typetest
