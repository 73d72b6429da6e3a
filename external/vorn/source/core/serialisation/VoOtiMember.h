#pragma once
// Member descriptions of bindings: each knows its name and how to reach a
// field of an object, copy it into or from a variant, and hand it to a
// serialiser. Members, their field serialisers and array iterators are
// static objects built once by the bindings at start-up.

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/serialisation/VoObjectTypeInfo.h"
#include "core/serialisation/VoSerialiser.h"
#include "core/types/VoVariant.h"

namespace vorn {

class VoOtiMemberIterator;
class VoOtiMemberSerialiser;

class VoOtiMember {
public:
    static VoObjectTypeInfo s_oti_classInfo;

    explicit VoOtiMember(const char* name) : m_name(name), m_iterator(nullptr) {}
    VoOtiMember(const VoOtiMember&) = delete;
    VoOtiMember& operator=(const VoOtiMember&) = delete;
    virtual ~VoOtiMember() = default;

    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }
    virtual VOerrno write(VoOutputSerialiser& serialiser, const void* object, std::uint32_t index) const = 0;
    virtual VOerrno read(VoInputSerialiser& serialiser, void* object, std::uint32_t index) const = 0;
    // djb2 of the name without its terminator.
    virtual std::uint32_t getHashName() const;
    virtual bool isValue() const;

    const VoShortname& getName() const { return m_name; }
    // Null for a member that is not an array.
    const VoOtiMemberIterator* getIterator() const { return m_iterator; }
    void setIterator(const VoOtiMemberIterator* iterator) { m_iterator = iterator; }

private:
    friend struct VoOtiMemberBinding;

    VoShortname m_name;
    const VoOtiMemberIterator* m_iterator;
};

// A member whose field holds a value of a type with a type description.
class VoOtiMemberValue : public VoOtiMember {
public:
    static VoObjectTypeInfo s_oti_classInfo;

    explicit VoOtiMemberValue(const char* name) : VoOtiMember(name), m_serialiser(nullptr) {}

    const VoObjectTypeInfo& instanceOtiInfo() const override { return s_oti_classInfo; }
    // Copies element `index` into the variant; VO_EDOOFUS (not reported)
    // when the variant holds another type.
    virtual VOerrno getValue(const void* object, VoVariant& variant, std::uint32_t index) const = 0;
    // Copies the variant into element `index`; VO_EDOOFUS (not reported)
    // and the field unchanged when the variant holds another type.
    virtual VOerrno setValue(void* object, const VoVariant& variant, std::uint32_t index) const = 0;
    virtual const VoTypeInfo& getType() const = 0;

    // The short name of the field's type; setting it changes nothing.
    VoShortname getTypeDesc() const { return getType().getName(); }
    void setTypeDesc(const VoShortname&) {}

    const VoOtiMemberSerialiser* getSerialiser() const { return m_serialiser; }
    void setSerialiser(const VoOtiMemberSerialiser* serialiser) { m_serialiser = serialiser; }

protected:
    // The field serialiser's transfer; VO_EFAULT for a member bound without one.
    VOerrno writeVariant(VoOutputSerialiser& serialiser, const VoVariant& variant) const;
    VOerrno readVariant(VoInputSerialiser& serialiser, VoVariant& variant) const;

private:
    const VoOtiMemberSerialiser* m_serialiser;
};

// A member that is itself a reflected object.
class VoOtiMemberContainer : public VoOtiMember {
public:
    static VoObjectTypeInfo s_oti_classInfo;

    using VoOtiMember::VoOtiMember;
    const VoObjectTypeInfo& instanceOtiInfo() const override { return s_oti_classInfo; }
};

// Moves a member's value through a serialiser.
class VoOtiMemberSerialiser {
public:
    VoOtiMemberSerialiser() = default;
    VoOtiMemberSerialiser(const VoOtiMemberSerialiser&) = delete;
    VoOtiMemberSerialiser& operator=(const VoOtiMemberSerialiser&) = delete;
    virtual ~VoOtiMemberSerialiser() = default;
    virtual VOerrno write(VoOutputSerialiser& serialiser, const VoOtiMember& member, const VoVariant& variant) const = 0;
    virtual VOerrno read(VoInputSerialiser& serialiser, const VoOtiMember& member, VoVariant& variant) const = 0;
};

// Hands the variant and the member's name to the serialiser's transferValue.
template <class T>
class VoOtiSerialiseVariant : public VoOtiMemberSerialiser {
public:
    VOerrno write(VoOutputSerialiser& serialiser, const VoOtiMember& member, const VoVariant& variant) const override {
        // An output serialiser only reads the variant (a const reference).
        return serialiser.transferValue(const_cast<VoVariant&>(variant), member.getName().c_str());
    }
    VOerrno read(VoInputSerialiser& serialiser, const VoOtiMember& member, VoVariant& variant) const override {
        return serialiser.transferValue(variant, member.getName().c_str());
    }
};

// Element `index` of a field at a position inside the owning class: a
// single T, or an array of Count of them.
template <class Owner, class T, std::uint32_t Count = 0>
class VoOtiValue : public VoOtiMemberValue {
public:
    using Field = std::conditional_t<Count == 0, T Owner::*, T (Owner::*)[Count == 0 ? 1 : Count]>;

    VoOtiValue(const char* name, Field field) : VoOtiMemberValue(name), m_field(field) {}

    // An index past the field (VO_ERANGE, reported silently) reaches
    // nothing: the element count an object announces may be wrong.
    VOerrno write(VoOutputSerialiser& serialiser, const void* object, std::uint32_t index) const override {
        if (!inField(index)) return voErrnoSilent(VO_ERANGE);
        const VoVariantConstReference<T> reference(element(object, index));
        return writeVariant(serialiser, reference);
    }
    VOerrno read(VoInputSerialiser& serialiser, void* object, std::uint32_t index) const override {
        if (!inField(index)) return voErrnoSilent(VO_ERANGE);
        VoVariantReference<T> reference(element(object, index));
        return readVariant(serialiser, reference);
    }
    VOerrno getValue(const void* object, VoVariant& variant, std::uint32_t index) const override {
        if (!variant.isOfType<T>()) return VO_EDOOFUS;
        if (!inField(index)) return voErrnoSilent(VO_ERANGE);
        static_cast<VoVariantInstance<T>&>(variant).setValue(element(object, index));
        return VO_EOK;
    }
    VOerrno setValue(void* object, const VoVariant& variant, std::uint32_t index) const override {
        if (!variant.isOfType<T>()) return VO_EDOOFUS;
        if (!inField(index)) return voErrnoSilent(VO_ERANGE);
        voAssignValue(element(object, index), static_cast<const VoVariantInstance<T>&>(variant).getValue());
        return VO_EOK;
    }
    const VoTypeInfo& getType() const override { return VoSingleton<typename VoTypeInfoFor<T>::Type>::it(); }

private:
    static constexpr bool inField(std::uint32_t index) { return Count == 0 ? index == 0 : index < Count; }
    const T& element(const void* object, std::uint32_t index) const {
        if constexpr (Count == 0)
            return static_cast<const Owner*>(object)->*m_field;
        else
            return (static_cast<const Owner*>(object)->*m_field)[index];
    }
    T& element(void* object, std::uint32_t index) const {
        return const_cast<T&>(element(static_cast<const void*>(object), index));
    }

    Field m_field;
};

// A field reached only through a getter and a setter of the owning class;
// the element index does not matter.
template <class Owner, class T>
class VoOtiProperty : public VoOtiMemberValue {
public:
    using Getter = T (Owner::*)() const;
    using Setter = void (Owner::*)(const T&);

    VoOtiProperty(const char* name, Getter getter, Setter setter)
        : VoOtiMemberValue(name), m_getter(getter), m_setter(setter) {}

    VOerrno write(VoOutputSerialiser& serialiser, const void* object, std::uint32_t) const override {
        const T value = (static_cast<const Owner*>(object)->*m_getter)();
        const VoVariantConstReference<T> reference(value);
        return writeVariant(serialiser, reference);
    }
    VOerrno read(VoInputSerialiser& serialiser, void* object, std::uint32_t index) const override {
        VoVariantValue<T> value;
        if (VOerrno result = readVariant(serialiser, value)) return result;
        return setValue(object, value, index);
    }
    VOerrno getValue(const void* object, VoVariant& variant, std::uint32_t) const override {
        if (!variant.isOfType<T>()) return VO_EDOOFUS;
        static_cast<VoVariantInstance<T>&>(variant).setValue((static_cast<const Owner*>(object)->*m_getter)());
        return VO_EOK;
    }
    VOerrno setValue(void* object, const VoVariant& variant, std::uint32_t) const override {
        if (!variant.isOfType<T>()) return VO_EDOOFUS;
        (static_cast<Owner*>(object)->*m_setter)(static_cast<const VoVariantInstance<T>&>(variant).getValue());
        return VO_EOK;
    }
    const VoTypeInfo& getType() const override { return VoSingleton<typename VoTypeInfoFor<T>::Type>::it(); }

private:
    Getter m_getter;
    Setter m_setter;
};

// A nested reflected object, reached through an accessor of the owning
// class that takes the element index.
template <class Owner, class Nested>
class VoOtiMemberClass : public VoOtiMemberContainer {
public:
    using Accessor = Nested* (Owner::*)(std::uint32_t) const;

    VoOtiMemberClass(const char* name, Accessor accessor) : VoOtiMemberContainer(name), m_accessor(accessor) {}

    VOerrno write(VoOutputSerialiser& serialiser, const void* object, std::uint32_t index) const override {
        Nested* nested = (static_cast<const Owner*>(object)->*m_accessor)(index);
        if (!nested) return voErrnoSilent(VO_EFAULT);
        return serialiser.serialiseInternal(nested->instanceOtiInfo(), getName().c_str(), nested, false);
    }
    VOerrno read(VoInputSerialiser& serialiser, void* object, std::uint32_t index) const override {
        Nested* nested = (static_cast<const Owner*>(object)->*m_accessor)(index);
        if (!nested) return voErrnoSilent(VO_EFAULT);
        return serialiser.serialiseInternal(nested->instanceOtiInfo(), getName().c_str(), nested, true);
    }

private:
    Accessor m_accessor;
};

// Walks the elements of an array member.
class VoOtiMemberIterator {
public:
    VoOtiMemberIterator() = default;
    VoOtiMemberIterator(const VoOtiMemberIterator&) = delete;
    VoOtiMemberIterator& operator=(const VoOtiMemberIterator&) = delete;
    virtual ~VoOtiMemberIterator() = default;

    virtual VOerrno write(VoOutputSerialiser& serialiser, const VoOtiMember& member, const void* object) const = 0;
    virtual VOerrno read(VoInputSerialiser& serialiser, const VoOtiMember& member, void* object) const = 0;
    virtual std::uint32_t getSize(const void* object) const = 0;
    // VO_ERANGE (reported silently) when the object holds fewer than `count`.
    virtual VOerrno setSize(void* object, std::uint32_t count) const = 0;
};

// A fixed number of elements.
class VoOtiStaticArrayIterator : public VoOtiMemberIterator {
public:
    explicit VoOtiStaticArrayIterator(std::uint32_t count) : m_count(count) {}

    // beginArray, every element the object holds, endArray.
    VOerrno write(VoOutputSerialiser& serialiser, const VoOtiMember& member, const void* object) const override;
    // The input's count must fit the object; as many elements as the object
    // holds are read.
    VOerrno read(VoInputSerialiser& serialiser, const VoOtiMember& member, void* object) const override;
    std::uint32_t getSize(const void*) const override { return m_count.load(std::memory_order_relaxed); }
    VOerrno setSize(void* object, std::uint32_t count) const override;

protected:
    // The count last seen. Walks keep their own copy, so objects of one
    // class may be serialised on several threads at once.
    mutable std::atomic<std::uint32_t> m_count;
};

// As many elements as another member of the object says.
class VoOtiDynamicArrayIterator : public VoOtiStaticArrayIterator {
public:
    explicit VoOtiDynamicArrayIterator(const VoOtiMemberValue& sizeMember)
        : VoOtiStaticArrayIterator(0), m_sizeMember(&sizeMember) {}

    // The object's element count, read through the size member (an
    // unsigned 32-bit field).
    std::uint32_t getSize(const void* object) const override;

private:
    const VoOtiMemberValue* m_sizeMember;
};

}  // namespace vorn
