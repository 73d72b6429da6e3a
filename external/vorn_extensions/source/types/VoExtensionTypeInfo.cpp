#include "types/VoExtensionTypeInfo.h"

#include <type_traits>

#include "types/VoBlob.h"
#include "types/VoUtcTimestamp.h"
#include "types/VoValueVector.h"

template class vorn::VoSingleton<vorn::TypeInfo_VoValueVector>;
template class vorn::VoSingleton<vorn::TypeInfo_VoBlob>;
template class vorn::VoSingleton<vorn::TypeInfo_VoUtcTimestamp>;

namespace vorn {

namespace {

void buildExtensionTypes() {
    VoSingleton<TypeInfo_VoValueVector>::it();
    VoSingleton<TypeInfo_VoBlob>::it();
    VoSingleton<TypeInfo_VoUtcTimestamp>::it();
}

// The module is linked whole, so this runs in every program that has it.
const bool s_extensionTypesAdded = VoTypeInfo::addTypeBuilder(&buildExtensionTypes);

}  // namespace

template <class T>
VoVariant* VoExtensionTypeInfo<T>::createValue(VoIAllocPool& pool) const {
    if constexpr (std::is_same_v<T, VoUtcTimestamp>)
        return voNewVariant<VoVariantValue<T>>(pool);
    else
        return voNewVariant<VoVariantValue<T>>(pool, pool);  // empty, on the same pool
}

template <class T>
VOerrno VoExtensionTypeInfo<T>::getAsString(const VoVariant&, char*, std::size_t) const {
    return voErrnoSilent(VO_EPROCUNAVAIL);
}

template <class T>
VOerrno VoExtensionTypeInfo<T>::setFromString(VoVariant&, const char*) const {
    return voErrnoSilent(VO_EPROCUNAVAIL);
}

template <class T>
VOerrno VoExtensionTypeInfo<T>::writeToStream(const VoVariant& variant, VoIStream& stream,
                                              VoEndianType::Type order) const {
    if (!variant.isOfType<T>()) return VO_EDOOFUS;
    return static_cast<const VoVariantInstance<T>&>(variant).getValue().writeToStream(stream, order);
}

template <class T>
VOerrno VoExtensionTypeInfo<T>::readFromStream(VoVariant& variant, VoIStream& stream, VoEndianType::Type order) const {
    if (!variant.isOfType<T>()) return VO_EDOOFUS;
    auto& target = static_cast<VoVariantInstance<T>&>(variant);
    if constexpr (std::is_same_v<T, VoUtcTimestamp>) {
        // Stored only once every byte arrived.
        VoUtcTimestamp value;
        if (VOerrno result = value.readFromStream(stream, order)) return result;
        target.setValue(value);
        return VO_EOK;
    } else {
        return target.getValue().readFromStream(stream, order);
    }
}

template class VoExtensionTypeInfo<VoValueVector>;
template class VoExtensionTypeInfo<VoBlob>;
template class VoExtensionTypeInfo<VoUtcTimestamp>;

}  // namespace vorn
