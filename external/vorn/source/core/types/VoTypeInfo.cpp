#include "core/types/VoTypeInfo.h"

#include <strings.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Tovrash/CRT.h"
#include "core/kernel/VoSingletonInstances.h"
#include "core/types/VoValueDictionary.h"
#include "core/types/VoVariant.h"

namespace vorn {

VoTypeInfo* VoTypeInfo::m_firstType = nullptr;

namespace {

// Bumped whenever a description or a builder comes or goes; look-ups build
// the descriptions again only after such a change, not on every call.
constinit std::atomic<std::uint32_t> s_listChanges{1};
constinit std::atomic<std::uint32_t> s_builtAtChange{0};

}  // namespace

VoTypeInfo::VoTypeInfo(const VoShortname& name) : m_name(name), m_next(m_firstType) {
    m_firstType = this;
    s_listChanges.fetch_add(1, std::memory_order_acq_rel);
}

VoTypeInfo::~VoTypeInfo() {
    s_listChanges.fetch_add(1, std::memory_order_acq_rel);
    for (VoTypeInfo** link = &m_firstType; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            return;
        }
    }
}

namespace {

constexpr std::size_t c_maximumBuilders = 8;
// Filled by static initialisers only, before other threads run.
using TypeBuilder = void (*)();
constinit TypeBuilder s_typeBuilders[c_maximumBuilders] = {};
constinit std::size_t s_typeBuilderCount = 0;

thread_local unsigned s_nestingDepth = 0;

// Descriptions are built lazily by their holders; a look-up by id or name
// must see every one of them, built or not yet.
void buildEngineTypes() {
    VoSingleton<TypeInfo_VoValueDictionary>::it();
    VoSingleton<TypeInfo_VoString>::it();
    VoSingleton<TypeInfo_VoStringBuffer>::it();
    VoSingleton<TypeInfo_VoShortname>::it();
    VoSingleton<TypeInfo_VoQuat>::it();
    VoSingleton<TypeInfo_VoMatrix4>::it();
    VoSingleton<TypeInfo_VoVector4>::it();
    VoSingleton<TypeInfo_VoVector3>::it();
    VoSingleton<TypeInfo_VOdouble>::it();
    VoSingleton<TypeInfo_VOfloat>::it();
    VoSingleton<TypeInfo_VObool>::it();
    VoSingleton<TypeInfo_VOuint64>::it();
    VoSingleton<TypeInfo_VOint64>::it();
    VoSingleton<TypeInfo_VOuint32>::it();
    VoSingleton<TypeInfo_VOint32>::it();
    VoSingleton<TypeInfo_VOuint16>::it();
    VoSingleton<TypeInfo_VOint16>::it();
    VoSingleton<TypeInfo_VOuint8>::it();
    VoSingleton<TypeInfo_VOint8>::it();
    for (std::size_t i = 0; i < s_typeBuilderCount; ++i) s_typeBuilders[i]();
}

// Every description exists, built or not yet, once this returns; the
// answer is the change count the list was complete at.
std::uint32_t ensureTypesBuilt() {
    const std::uint32_t before = s_listChanges.load(std::memory_order_acquire);
    if (s_builtAtChange.load(std::memory_order_acquire) == before) return before;
    buildEngineTypes();
    // Counts the descriptions this pass made, so the next look-up skips it.
    const std::uint32_t built = s_listChanges.load(std::memory_order_acquire);
    s_builtAtChange.store(built, std::memory_order_release);
    return built;
}

// Streams of values mostly repeat one id: the last answer on this thread,
// good while the list has not changed since.
struct LastTypeFound {
    std::uint32_t change = 0;
    std::uint32_t guid = 0;
    const VoTypeInfo* type = nullptr;
};
thread_local LastTypeFound s_lastTypeFound;

}  // namespace

bool VoTypeInfo::addTypeBuilder(void (*builder)()) {
    if (!builder) return false;
    for (std::size_t i = 0; i < s_typeBuilderCount; ++i)
        if (s_typeBuilders[i] == builder) return true;
    if (s_typeBuilderCount == c_maximumBuilders) return false;
    s_typeBuilders[s_typeBuilderCount++] = builder;
    s_listChanges.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

VoTypeNestingGuard::VoTypeNestingGuard() : m_depth(++s_nestingDepth) {}

VoTypeNestingGuard::~VoTypeNestingGuard() { --s_nestingDepth; }

const VoTypeInfo* VoTypeInfo::getTypeFromGUID(std::uint32_t guid) {
    const std::uint32_t change = ensureTypesBuilt();
    LastTypeFound& last = s_lastTypeFound;
    if (last.change == change && last.guid == guid) return last.type;
    const VoTypeInfo* found = m_firstType;
    while (found && found->getGUID() != guid) found = found->m_next;
    last = {change, guid, found};
    return found;
}

const VoTypeInfo* VoTypeInfo::getTypeFromName(const char* name) {
    ensureTypesBuilt();
    const VoShortname wanted(name ? name : "");
    for (const VoTypeInfo* type = m_firstType; type; type = type->m_next)
        if (type->m_name == wanted) return type;
    return nullptr;
}

VOerrno voStreamTransferWrite(VoIStream& stream, const void* data, unsigned long size) {
    VOerrno result = stream.beginWrite(data, size);
    if (result == VO_EINPROGRESS) result = stream.wait(0xFFFFFFFFu);
    return result;
}

VOerrno voStreamTransferRead(VoIStream& stream, void* data, unsigned long size) {
    VOerrno result = stream.beginRead(data, size);
    if (result == VO_EINPROGRESS) result = stream.wait(0xFFFFFFFFu);
    return result;
}

VOerrno voWriteGuidToStream(std::uint32_t guid, VoIStream& stream) {
    return voStreamTransferWrite(stream, &guid, sizeof guid);
}

VOerrno voReadGuidFromStream(std::uint32_t& guid, VoIStream& stream) {
    return voStreamTransferRead(stream, &guid, sizeof guid);
}

VOerrno VoVariant::setFromString(const char* text) { return getType().setFromString(*this, text); }

VOerrno VoVariant::getAsString(char* buffer, std::size_t length) const {
    return getType().getAsString(*this, buffer, length);
}

// ---- the per-type operations ------------------------------------------------------

namespace {

using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

template <class T>
constexpr bool c_isLanes = std::is_same_v<T, Vector3> || std::is_same_v<T, Vector4> || std::is_same_v<T, Quat> ||
                           std::is_same_v<T, Matrix4>;
template <class T>
constexpr bool c_noText = std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
                          std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
                          std::is_same_v<T, VoValueDictionary>;

template <class T>
VoVariantInstance<T>& instance(VoVariant& variant) {
    return static_cast<VoVariantInstance<T>&>(variant);
}
template <class T>
const VoVariantInstance<T>& instance(const VoVariant& variant) {
    return static_cast<const VoVariantInstance<T>&>(variant);
}

// At most length - 1 characters and a terminator; nothing for length 0.
void copyOut(char* buffer, std::size_t length, const char* text) {
    if (!buffer || length == 0) return;
    voStrCopy(buffer, text ? text : "", length);
}

void reverseBytes(std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size / 2; ++i) {
        const std::uint8_t b = bytes[i];
        bytes[i] = bytes[size - 1 - i];
        bytes[size - 1 - i] = b;
    }
}

bool bigEndian(VoEndianType::Type order) { return order != VoEndianType::Little; }

// Lanes of a vector value; a Vector3 keeps its fourth lane.
template <class T>
constexpr std::size_t c_lanes = sizeof(T) / sizeof(float);

template <class T>
void lanesOf(const T& value, float* lanes) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == c_lanes<T> * sizeof(float), "float lanes");
    std::memcpy(lanes, &value, sizeof(T));
}

template <class T>
T fromLanes(const float* lanes) {
    T value{};
    std::memcpy(static_cast<void*>(&value), lanes, sizeof(T));
    return value;
}

// Components of a comma-separated text; runs of commas are one separator.
// Missing components are 0.
template <std::size_t Capacity>
void parseComponents(const char* text, float* components, std::size_t count) {
    char copy[Capacity];
    voStrCopy(copy, text ? text : "", Capacity);
    for (std::size_t i = 0; i < count; ++i) components[i] = 0.0f;
    char* context = nullptr;
    char* token = Tovrash::strtok_s(copy, ",", &context);
    for (std::size_t i = 0; i < count && token; ++i) {
        components[i] = static_cast<float>(std::atof(token));
        token = Tovrash::strtok_s(nullptr, ",", &context);
    }
}

template <std::size_t Capacity>
void formatLanes(const float* lanes, std::size_t count, char* buffer, std::size_t length) {
    VoStringStatic<Capacity> text;
    for (std::size_t i = 0; i < count; ++i) {
        VoStringStatic<32> one;
        one.sprintf(i == 0 ? "%g" : ",%g", static_cast<double>(lanes[i]));
        text.append(one.c_str());
    }
    copyOut(buffer, length, text.c_str());
}

bool boolFromText(const char* text) {
    if (!text || !*text) return false;
    if (std::isdigit(static_cast<unsigned char>(text[0]))) return std::atoi(text) != 0;
    return strcasecmp(text, "true") == 0;
}

template <class T>
VOerrno writeScalar(const T& value, VoIStream& stream, VoEndianType::Type order) {
    std::uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (sizeof(T) > 1 && bigEndian(order)) reverseBytes(bytes, sizeof(T));
    return voStreamTransferWrite(stream, bytes, sizeof(T));
}

template <class T>
VOerrno readScalar(T& value, VoIStream& stream, VoEndianType::Type order) {
    std::uint8_t bytes[sizeof(T)];
    if (VOerrno result = voStreamTransferRead(stream, bytes, sizeof(T))) return result;
    if (sizeof(T) > 1 && bigEndian(order)) reverseBytes(bytes, sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
    return VO_EOK;
}

VOerrno writeCountedText(const char* text, VoIStream& stream, VoEndianType::Type order) {
    const std::uint32_t count = text ? voStrSize(text) : 0;
    if (VOerrno result = writeScalar(count, stream, order)) return result;
    if (count == 0) return VO_EOK;
    return voStreamTransferWrite(stream, text, count);
}

}  // namespace

template <class T>
VoVariant* VoTypeInfoOf<T>::createValue(VoIAllocPool& pool) const {
    if constexpr (std::is_same_v<T, VoString> || std::is_same_v<T, VoValueDictionary>)
        return voNewVariant<VoVariantValue<T>>(pool, pool);
    else
        return voNewVariant<VoVariantValue<T>>(pool);
}

template <class T>
VOerrno VoTypeInfoOf<T>::getAsString(const VoVariant& variant, char* buffer, std::size_t length) const {
    if constexpr (c_noText<T>) {
        (void)variant, (void)buffer, (void)length;
        return voErrnoSilent(VO_EPROCUNAVAIL);
    } else {
        const T& value = instance<T>(variant).getValue();
        if constexpr (std::is_same_v<T, short> || std::is_same_v<T, int>) {
            VoStringStatic<16> text;
            text.sprintf("%d", static_cast<int>(value));
            copyOut(buffer, length, text.c_str());
        } else if constexpr (std::is_same_v<T, unsigned short> || std::is_same_v<T, unsigned int>) {
            VoStringStatic<16> text;
            text.sprintf("%u", static_cast<unsigned int>(value));
            copyOut(buffer, length, text.c_str());
        } else if constexpr (std::is_same_v<T, bool>) {
            VoStringStatic<8> text;
            text.sprintf("%d", value ? 1 : 0);
            copyOut(buffer, length, text.c_str());
        } else if constexpr (std::is_same_v<T, float>) {
            VoStringStatic<32> text;
            text.sprintf("%g", static_cast<double>(value));
            copyOut(buffer, length, text.c_str());
        } else if constexpr (std::is_same_v<T, double>) {
            VoStringStatic<32> text;
            text.sprintf("%lg", value);
            copyOut(buffer, length, text.c_str());
        } else if constexpr (c_isLanes<T>) {
            float lanes[c_lanes<T>];
            lanesOf(value, lanes);
            if constexpr (std::is_same_v<T, Vector3>)
                formatLanes<64>(lanes, 3, buffer, length);
            else if constexpr (std::is_same_v<T, Matrix4>)
                formatLanes<256>(lanes, 16, buffer, length);
            else
                formatLanes<128>(lanes, 4, buffer, length);
        } else if constexpr (std::is_same_v<T, VoStringBuffer>) {
            const char* text = value.c_str() ? value.c_str() : "";
            copyOut(buffer, length, text);
            if (!buffer || voStrSize(text) >= length) return VO_EOVERFLOW;
        } else {
            static_assert(std::is_same_v<T, VoShortname> || std::is_same_v<T, VoString>);
            copyOut(buffer, length, value.c_str());
        }
        return VO_EOK;
    }
}

template <class T>
VOerrno VoTypeInfoOf<T>::setFromString(VoVariant& variant, const char* text) const {
    if constexpr (c_noText<T>) {
        (void)variant, (void)text;
        return voErrnoSilent(VO_EPROCUNAVAIL);
    } else {
        if (!text) text = "";
        VoVariantInstance<T>& target = instance<T>(variant);
        if constexpr (std::is_same_v<T, short> || std::is_same_v<T, unsigned short>) {
            // The low 16 bits of what atoi makes of it.
            target.setValue(static_cast<T>(static_cast<unsigned short>(std::atoi(text))));
        } else if constexpr (std::is_same_v<T, int>) {
            target.setValue(std::atoi(text));
        } else if constexpr (std::is_same_v<T, unsigned int>) {
            target.setValue(static_cast<unsigned int>(std::strtoul(text, nullptr, 0)));
        } else if constexpr (std::is_same_v<T, bool>) {
            target.setValue(boolFromText(text));
        } else if constexpr (std::is_same_v<T, float>) {
            target.setValue(static_cast<float>(std::atof(text)));
        } else if constexpr (std::is_same_v<T, double>) {
            target.setValue(std::atof(text));
        } else if constexpr (c_isLanes<T>) {
            float lanes[c_lanes<T>] = {};
            if constexpr (std::is_same_v<T, Vector3>)
                parseComponents<128>(text, lanes, 3);  // w stays 0
            else if constexpr (std::is_same_v<T, Matrix4>)
                parseComponents<256>(text, lanes, 16);
            else
                parseComponents<128>(text, lanes, 4);
            target.setValue(fromLanes<T>(lanes));
        } else if constexpr (std::is_same_v<T, VoShortname>) {
            target.setValue(VoShortname(text));
        } else if constexpr (std::is_same_v<T, VoStringBuffer>) {
            VoStringBuffer& value = target.getValue();
            if (!value.getBuffer() || value.getCapacity() == 0) return *text ? VO_EOVERFLOW : VO_EOK;
            return voStrCopy(value.getBuffer(), text, value.getCapacity()) ? VO_EOK : VO_EOVERFLOW;
        } else {
            static_assert(std::is_same_v<T, VoString>);
            VoString& value = target.getValue();
            const std::size_t needed = static_cast<std::size_t>(voStrSize(text)) + 1;
            // A failed growth keeps what fits.
            if (value.getCapacity() < needed) value.resize(needed);
            voStrCopy(value.getBuffer(), text, value.getCapacity());
        }
        return VO_EOK;
    }
}

template <class T>
VOerrno VoTypeInfoOf<T>::writeToStream(const VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const {
    if constexpr (std::is_same_v<T, VoValueDictionary>) {
        if (!variant.isOfType<VoValueDictionary>()) return VO_EDOOFUS;
        return instance<T>(variant).getValue().writeToStream(stream, order);
    } else {
        const T& value = instance<T>(variant).getValue();
        if constexpr (std::is_same_v<T, bool>) {
            const std::uint8_t byte = value ? 1 : 0;
            return voStreamTransferWrite(stream, &byte, 1);
        } else if constexpr (std::is_arithmetic_v<T>) {
            return writeScalar(value, stream, order);
        } else if constexpr (c_isLanes<T>) {
            float lanes[c_lanes<T>];
            lanesOf(value, lanes);
            if (bigEndian(order))
                for (float& lane : lanes) reverseBytes(reinterpret_cast<std::uint8_t*>(&lane), sizeof lane);
            return voStreamTransferWrite(stream, lanes, sizeof lanes);
        } else if constexpr (std::is_same_v<T, VoShortname>) {
            const std::uint8_t length = static_cast<std::uint8_t>(voStrNSize(value.c_str(), 15));
            if (VOerrno result = voStreamTransferWrite(stream, &length, 1)) return result;
            return length ? voStreamTransferWrite(stream, value.c_str(), length) : VO_EOK;
        } else {
            static_assert(std::is_same_v<T, VoString> || std::is_same_v<T, VoStringBuffer>);
            return writeCountedText(value.c_str(), stream, order);
        }
    }
}

template <class T>
VOerrno VoTypeInfoOf<T>::readFromStream(VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const {
    if constexpr (std::is_same_v<T, VoValueDictionary>) {
        if (!variant.isOfType<VoValueDictionary>()) return VO_EDOOFUS;
        return instance<T>(variant).getValue().readFromStream(stream, order);
    } else {
        VoVariantInstance<T>& target = instance<T>(variant);
        if constexpr (std::is_same_v<T, bool>) {
            std::uint8_t byte = 0;
            if (VOerrno result = voStreamTransferRead(stream, &byte, 1)) return result;
            target.setValue(byte != 0);
            return VO_EOK;
        } else if constexpr (std::is_arithmetic_v<T>) {
            T value;
            if (VOerrno result = readScalar(value, stream, order)) return result;
            target.setValue(value);
            return VO_EOK;
        } else if constexpr (c_isLanes<T>) {
            float lanes[c_lanes<T>];
            if (VOerrno result = voStreamTransferRead(stream, lanes, sizeof lanes)) return result;
            if (bigEndian(order))
                for (float& lane : lanes) reverseBytes(reinterpret_cast<std::uint8_t*>(&lane), sizeof lane);
            target.setValue(fromLanes<T>(lanes));
            return VO_EOK;
        } else if constexpr (std::is_same_v<T, VoShortname>) {
            std::uint8_t length = 0;
            if (VOerrno result = voStreamTransferRead(stream, &length, 1)) return result;
            if (length > 15) return voErrnoSilent(VO_EIO);
            char text[16] = {};
            if (length)
                if (VOerrno result = voStreamTransferRead(stream, text, length)) return result;
            target.setValue(VoShortname(text));
            return VO_EOK;
        } else {
            static_assert(std::is_same_v<T, VoString> || std::is_same_v<T, VoStringBuffer>);
            std::uint32_t count = 0;
            if (VOerrno result = readScalar(count, stream, order)) return result;
            T& value = target.getValue();
            if constexpr (std::is_same_v<T, VoStringBuffer>) {
                if (!value.getBuffer() || count >= value.getCapacity()) return voErrnoSilent(VO_ENOBUFS);
            } else {
                const std::size_t needed = static_cast<std::size_t>(count) + 1;
                if (value.getCapacity() < needed)
                    if (VOerrno result = value.resize(needed)) return result;
            }
            char* characters = value.getBuffer();
            if (count) {
                if (VOerrno result = voStreamTransferRead(stream, characters, count)) {
                    characters[0] = 0;
                    return result;
                }
            }
            characters[count] = 0;
            return VO_EOK;
        }
    }
}

template class VoTypeInfoOf<VoValueDictionary>;
template class VoTypeInfoOf<VoString>;
template class VoTypeInfoOf<VoStringBuffer>;
template class VoTypeInfoOf<VoShortname>;
template class VoTypeInfoOf<Quat>;
template class VoTypeInfoOf<Matrix4>;
template class VoTypeInfoOf<Vector4>;
template class VoTypeInfoOf<Vector3>;
template class VoTypeInfoOf<double>;
template class VoTypeInfoOf<float>;
template class VoTypeInfoOf<bool>;
template class VoTypeInfoOf<unsigned long long>;
template class VoTypeInfoOf<long long>;
template class VoTypeInfoOf<unsigned int>;
template class VoTypeInfoOf<int>;
template class VoTypeInfoOf<unsigned short>;
template class VoTypeInfoOf<short>;
template class VoTypeInfoOf<unsigned char>;
template class VoTypeInfoOf<signed char>;

}  // namespace vorn
