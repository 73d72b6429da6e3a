#pragma once
// Type descriptions: one process-wide object per value type, known by its
// short name and its 32-bit id (four ASCII characters, lowest byte first).
// Each creates empty values of its type and moves them to and from text and
// streams. The descriptions are linked into one list for look-ups by id or
// name.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoVariant;
class VoValueDictionary;
class VoStringBuffer;

// The four characters of an id, first character in the lowest byte.
constexpr std::uint32_t voTypeGUID(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

class VoTypeInfo {
public:
    explicit VoTypeInfo(const VoShortname& name);
    VoTypeInfo(const VoTypeInfo&) = delete;
    VoTypeInfo& operator=(const VoTypeInfo&) = delete;
    virtual ~VoTypeInfo();

    // A new value of this type from the pool, or null when the pool is full.
    virtual VoVariant* createValue(VoIAllocPool& pool) const = 0;
    virtual std::uint32_t getGUID() const = 0;
    virtual VOerrno getAsString(const VoVariant& variant, char* buffer, std::size_t length) const = 0;
    virtual VOerrno setFromString(VoVariant& variant, const char* text) const = 0;
    virtual VOerrno writeToStream(const VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const = 0;
    virtual VOerrno readFromStream(VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const = 0;

    const VoShortname& getName() const { return m_name; }
    const VoTypeInfo* getNext() const { return m_next; }

    // Null when no description has the id.
    static const VoTypeInfo* getTypeFromGUID(std::uint32_t guid);
    // Exact, case-sensitive match of the short name (cut to 15 characters);
    // null when none matches.
    static const VoTypeInfo* getTypeFromName(const char* name);

    // Descriptions of modules outside the engine core: a builder added from
    // a static initialiser runs before every look-up by id or name, so that
    // its descriptions are in the list whether or not start-up made them.
    // False when the fixed table of builders is full.
    static bool addTypeBuilder(void (*builder)());

    static VoTypeInfo* m_firstType;

private:
    VoShortname m_name;
    VoTypeInfo* m_next;
};

// Shared implementation of the descriptions; `T` is the value type.
template <class T>
class VoTypeInfoOf : public VoTypeInfo {
public:
    explicit VoTypeInfoOf(const char* name, std::uint32_t guid) : VoTypeInfo(VoShortname(name)), m_guid(guid) {}
    VoVariant* createValue(VoIAllocPool& pool) const override;
    std::uint32_t getGUID() const override { return m_guid; }
    VOerrno getAsString(const VoVariant& variant, char* buffer, std::size_t length) const override;
    VOerrno setFromString(VoVariant& variant, const char* text) const override;
    VOerrno writeToStream(const VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const override;
    VOerrno readFromStream(VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const override;

private:
    std::uint32_t m_guid;
};

#define VO_DECLARE_TYPE_INFO(Class, ValueType, shortName, a, b, c, d)                       \
    class Class : public VoTypeInfoOf<ValueType> {                                          \
    public:                                                                                 \
        using Value = ValueType;                                                            \
        static constexpr std::uint32_t c_guid = voTypeGUID(a, b, c, d);                     \
        Class() : VoTypeInfoOf<ValueType>(shortName, c_guid) {}                             \
        ~Class() override {}                                                                \
    };

VO_DECLARE_TYPE_INFO(TypeInfo_VoValueDictionary, VoValueDictionary, "valdict", 'v', 'd', 'i', 'c')
VO_DECLARE_TYPE_INFO(TypeInfo_VoString, VoString, "dstring", 'd', 's', 't', 'r')
VO_DECLARE_TYPE_INFO(TypeInfo_VoStringBuffer, VoStringBuffer, "sstring", 's', 's', 't', 'r')
VO_DECLARE_TYPE_INFO(TypeInfo_VoShortname, VoShortname, "shortname", 's', 'h', 'n', 'm')
VO_DECLARE_TYPE_INFO(TypeInfo_VoQuat, Vectormath::Aos::Quat, "quat", 'q', 'u', 'a', 't')
VO_DECLARE_TYPE_INFO(TypeInfo_VoMatrix4, Vectormath::Aos::Matrix4, "matrix4", 'm', 'a', 't', '4')
VO_DECLARE_TYPE_INFO(TypeInfo_VoVector4, Vectormath::Aos::Vector4, "vector4", 'v', 'e', 'c', '4')
VO_DECLARE_TYPE_INFO(TypeInfo_VoVector3, Vectormath::Aos::Vector3, "vector3", 'v', 'e', 'c', '3')
VO_DECLARE_TYPE_INFO(TypeInfo_VOdouble, double, "double", 'f', 'p', '6', '4')
VO_DECLARE_TYPE_INFO(TypeInfo_VOfloat, float, "float", 'f', 'p', '3', '2')
VO_DECLARE_TYPE_INFO(TypeInfo_VObool, bool, "bool", 'b', 'o', 'o', 'l')
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint64, unsigned long long, "uint64", 'u', 'i', '6', '4')
VO_DECLARE_TYPE_INFO(TypeInfo_VOint64, long long, "int64", 's', 'i', '6', '4')
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint32, unsigned int, "uint32", 'u', 'i', '3', '2')
VO_DECLARE_TYPE_INFO(TypeInfo_VOint32, int, "int32", 's', 'i', '3', '2')
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint16, unsigned short, "uint16", 'u', 'i', '1', '6')
VO_DECLARE_TYPE_INFO(TypeInfo_VOint16, short, "int16", 's', 'i', '1', '6')
VO_DECLARE_TYPE_INFO(TypeInfo_VOuint8, unsigned char, "uint8", 'u', 'i', '0', '8')
VO_DECLARE_TYPE_INFO(TypeInfo_VOint8, signed char, "int8", 's', 'i', '0', '8')

#undef VO_DECLARE_TYPE_INFO

// Instantiated once, in VoTypeInfo.cpp.
extern template class VoTypeInfoOf<VoValueDictionary>;
extern template class VoTypeInfoOf<VoString>;
extern template class VoTypeInfoOf<VoStringBuffer>;
extern template class VoTypeInfoOf<VoShortname>;
extern template class VoTypeInfoOf<Vectormath::Aos::Quat>;
extern template class VoTypeInfoOf<Vectormath::Aos::Matrix4>;
extern template class VoTypeInfoOf<Vectormath::Aos::Vector4>;
extern template class VoTypeInfoOf<Vectormath::Aos::Vector3>;
extern template class VoTypeInfoOf<double>;
extern template class VoTypeInfoOf<float>;
extern template class VoTypeInfoOf<bool>;
extern template class VoTypeInfoOf<unsigned long long>;
extern template class VoTypeInfoOf<long long>;
extern template class VoTypeInfoOf<unsigned int>;
extern template class VoTypeInfoOf<int>;
extern template class VoTypeInfoOf<unsigned short>;
extern template class VoTypeInfoOf<short>;
extern template class VoTypeInfoOf<unsigned char>;
extern template class VoTypeInfoOf<signed char>;

// The description class of a value type.
template <class T>
struct VoTypeInfoFor;
#define VO_TYPE_INFO_FOR(ValueType, Class) \
    template <>                            \
    struct VoTypeInfoFor<ValueType> {      \
        using Type = Class;                \
    };
VO_TYPE_INFO_FOR(VoValueDictionary, TypeInfo_VoValueDictionary)
VO_TYPE_INFO_FOR(VoString, TypeInfo_VoString)
VO_TYPE_INFO_FOR(VoStringBuffer, TypeInfo_VoStringBuffer)
VO_TYPE_INFO_FOR(VoShortname, TypeInfo_VoShortname)
VO_TYPE_INFO_FOR(Vectormath::Aos::Quat, TypeInfo_VoQuat)
VO_TYPE_INFO_FOR(Vectormath::Aos::Matrix4, TypeInfo_VoMatrix4)
VO_TYPE_INFO_FOR(Vectormath::Aos::Vector4, TypeInfo_VoVector4)
VO_TYPE_INFO_FOR(Vectormath::Aos::Vector3, TypeInfo_VoVector3)
VO_TYPE_INFO_FOR(double, TypeInfo_VOdouble)
VO_TYPE_INFO_FOR(float, TypeInfo_VOfloat)
VO_TYPE_INFO_FOR(bool, TypeInfo_VObool)
VO_TYPE_INFO_FOR(unsigned long long, TypeInfo_VOuint64)
VO_TYPE_INFO_FOR(long long, TypeInfo_VOint64)
VO_TYPE_INFO_FOR(unsigned int, TypeInfo_VOuint32)
VO_TYPE_INFO_FOR(int, TypeInfo_VOint32)
VO_TYPE_INFO_FOR(unsigned short, TypeInfo_VOuint16)
VO_TYPE_INFO_FOR(short, TypeInfo_VOint16)
VO_TYPE_INFO_FOR(unsigned char, TypeInfo_VOuint8)
VO_TYPE_INFO_FOR(signed char, TypeInfo_VOint8)
#undef VO_TYPE_INFO_FOR

// Counts the containers (dictionaries, value vectors, xml "values") being
// read on this thread. Data from outside may nest them deep enough to
// exhaust the stack; a read deeper than c_maximumDepth fails with VO_EIO.
class VoTypeNestingGuard {
public:
    static constexpr unsigned c_maximumDepth = 32;

    VoTypeNestingGuard();
    ~VoTypeNestingGuard();
    VoTypeNestingGuard(const VoTypeNestingGuard&) = delete;
    VoTypeNestingGuard& operator=(const VoTypeNestingGuard&) = delete;

    bool tooDeep() const { return m_depth > c_maximumDepth; }

private:
    unsigned m_depth;
};

// Moves the id's four bytes as they lie in memory.
VOerrno voWriteGuidToStream(std::uint32_t guid, VoIStream& stream);
VOerrno voReadGuidFromStream(std::uint32_t& guid, VoIStream& stream);

// One transfer of typed-value code: begin, and wait for ever when the
// stream runs it asynchronously.
VOerrno voStreamTransferWrite(VoIStream& stream, const void* data, unsigned long size);
VOerrno voStreamTransferRead(VoIStream& stream, void* data, unsigned long size);

}  // namespace vorn
