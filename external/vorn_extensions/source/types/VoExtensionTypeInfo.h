#pragma once
// Type descriptions of the value vector ("valvect"), the blob ("Binary
// Object") and the UTC time stamp ("UTC Timestamp"). They join the engine's
// list of descriptions through a builder this module adds at start-up, so a
// stream or an xml file can name them like the engine's own types.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoSingleton.h"
#include "core/types/VoTypeInfo.h"

namespace vorn {

class VoValueVector;
class VoBlob;
class VoUtcTimestamp;

// No text form; the stream forms check that the variant holds the type.
template <class T>
class VoExtensionTypeInfo : public VoTypeInfo {
public:
    VoExtensionTypeInfo(const char* name, std::uint32_t guid) : VoTypeInfo(VoShortname(name)), m_guid(guid) {}
    VoVariant* createValue(VoIAllocPool& pool) const override;
    std::uint32_t getGUID() const override { return m_guid; }
    VOerrno getAsString(const VoVariant& variant, char* buffer, std::size_t length) const override;
    VOerrno setFromString(VoVariant& variant, const char* text) const override;
    VOerrno writeToStream(const VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const override;
    VOerrno readFromStream(VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const override;

private:
    std::uint32_t m_guid;
};

class TypeInfo_VoValueVector : public VoExtensionTypeInfo<VoValueVector> {
public:
    using Value = VoValueVector;
    static constexpr std::uint32_t c_guid = voTypeGUID('v', 'v', 't', 'r');
    TypeInfo_VoValueVector() : VoExtensionTypeInfo<VoValueVector>("valvect", c_guid) {}
    ~TypeInfo_VoValueVector() override {}
};

class TypeInfo_VoBlob : public VoExtensionTypeInfo<VoBlob> {
public:
    using Value = VoBlob;
    static constexpr std::uint32_t c_guid = voTypeGUID('b', 'l', 'o', 'b');
    TypeInfo_VoBlob() : VoExtensionTypeInfo<VoBlob>("Binary Object", c_guid) {}
    ~TypeInfo_VoBlob() override {}
};

class TypeInfo_VoUtcTimestamp : public VoExtensionTypeInfo<VoUtcTimestamp> {
public:
    using Value = VoUtcTimestamp;
    static constexpr std::uint32_t c_guid = voTypeGUID('t', 'u', 't', 'c');
    TypeInfo_VoUtcTimestamp() : VoExtensionTypeInfo<VoUtcTimestamp>("UTC Timestamp", c_guid) {}
    ~TypeInfo_VoUtcTimestamp() override {}
};

extern template class VoExtensionTypeInfo<VoValueVector>;
extern template class VoExtensionTypeInfo<VoBlob>;
extern template class VoExtensionTypeInfo<VoUtcTimestamp>;

template <>
struct VoTypeInfoFor<VoValueVector> {
    using Type = TypeInfo_VoValueVector;
};
template <>
struct VoTypeInfoFor<VoBlob> {
    using Type = TypeInfo_VoBlob;
};
template <>
struct VoTypeInfoFor<VoUtcTimestamp> {
    using Type = TypeInfo_VoUtcTimestamp;
};

}  // namespace vorn

// One holder of each in the program, in VoExtensionTypeInfo.cpp.
extern template class vorn::VoSingleton<vorn::TypeInfo_VoValueVector>;
extern template class vorn::VoSingleton<vorn::TypeInfo_VoBlob>;
extern template class vorn::VoSingleton<vorn::TypeInfo_VoUtcTimestamp>;
