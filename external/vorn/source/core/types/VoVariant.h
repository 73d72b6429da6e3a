#pragma once
// Variants: small polymorphic holders of one value of the closed set of value
// types that have a type description. A value variant owns its value, a
// reference points at a value owned elsewhere, a const reference does so
// without ever writing it. Variants that outlive a call live in a pool and
// are destroyed with voDestroyVariant on that same pool.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/kernel/VoSingletonInstances.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/types/VoStringBuffer.h"
#include "core/types/VoTypeInfo.h"

namespace vorn {

class VoVariant {
public:
    VoVariant() = default;
    VoVariant(const VoVariant&) = delete;
    VoVariant& operator=(const VoVariant&) = delete;
    virtual ~VoVariant() = default;

    virtual const VoTypeInfo& getType() const = 0;
    // A new variant from the pool, or null when the pool is full.
    virtual VoVariant* createClone(VoIAllocPool& pool) const = 0;
    // Both forward to the held type's description.
    virtual VOerrno setFromString(const char* text);
    virtual VOerrno getAsString(char* buffer, std::size_t length) const;

    // By type id: values, references and const references of T all answer true.
    template <class T>
    bool isOfType() const {
        return getType().getGUID() == VoTypeInfoFor<T>::Type::c_guid;
    }

    // The held T, or null when the variant holds another type.
    template <class T>
    const T* getValueIf() const;
    template <class T>
    T* getValueIf();
};

// Allocates and constructs a variant class from the pool (alignment at least
// 8, 16 for the vector types); null when the pool is full.
template <class V, class... Args>
V* voNewVariant(VoIAllocPool& pool, Args&&... arguments) {
    constexpr std::size_t alignment = alignof(V) > 8 ? alignof(V) : 8;
    void* memory = pool.allocate(sizeof(V), alignment);
    if (!memory) return nullptr;
    return ::new (memory) V(std::forward<Args>(arguments)...);
}

// Runs the variant's destructor and gives its memory back to the pool.
inline void voDestroyVariant(VoVariant* variant, VoIAllocPool& pool) {
    if (!variant) return;
    variant->~VoVariant();
    pool.deallocate(variant);
}

// Assigning through a variant: plain copies, except that the string types
// copy text into the storage they already have (cut to its capacity).
template <class T>
inline void voAssignValue(T& destination, const T& source) {
    destination = source;
}
inline void voAssignValue(VoString& destination, const VoString& source) {
    if (&destination != &source) voStrCopy(destination.getBuffer(), source.c_str() ? source.c_str() : "", destination.getCapacity());
}
inline void voAssignValue(VoStringBuffer& destination, const VoStringBuffer& source) {
    if (&destination == &source || !destination.getBuffer() || destination.getCapacity() == 0) return;
    if (destination.getBuffer() == source.getBuffer()) return;
    voStrCopy(destination.getBuffer(), source.c_str() ? source.c_str() : "", destination.getCapacity());
}

template <class T>
class VoVariantInstance : public VoVariant {
public:
    using ValueType = T;

    const VoTypeInfo& getType() const override {
        return VoSingleton<typename VoTypeInfoFor<T>::Type>::it();
    }
    virtual T& getValue() = 0;
    virtual const T& getValue() const = 0;
    virtual void setValue(const T& value) = 0;
};

template <class T>
const T* VoVariant::getValueIf() const {
    if (!isOfType<T>()) return nullptr;
    return &static_cast<const VoVariantInstance<T>&>(*this).getValue();
}

template <class T>
T* VoVariant::getValueIf() {
    if (!isOfType<T>()) return nullptr;
    return &static_cast<VoVariantInstance<T>&>(*this).getValue();
}

// A value stored inside the variant. Scalars, vectors and names.
template <class T>
class VoVariantValue : public VoVariantInstance<T> {
public:
    VoVariantValue() : m_value{} {}
    explicit VoVariantValue(const T& value) : m_value(value) {}

    VoVariant* createClone(VoIAllocPool& pool) const override { return voNewVariant<VoVariantValue<T>>(pool, m_value); }
    T& getValue() override { return m_value; }
    const T& getValue() const override { return m_value; }
    void setValue(const T& value) override { m_value = value; }

private:
    T m_value;
};

// A growable string: clones grow on their own pool; setValue keeps the
// storage it has.
template <>
class VoVariantValue<VoString> : public VoVariantInstance<VoString> {
public:
    explicit VoVariantValue(VoIAllocPool& pool) : m_value(pool) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        auto* clone = voNewVariant<VoVariantValue<VoString>>(pool, pool);
        if (!clone) return nullptr;
        if (m_value.getCapacity() > 1 && clone->m_value.resize(m_value.getCapacity()) != VO_EOK) {
            // A clone without room for the text would silently differ.
            voDestroyVariant(clone, pool);
            return nullptr;
        }
        voStrCopy(clone->m_value.getBuffer(), m_value.c_str(), clone->m_value.getCapacity());
        return clone;
    }
    VoString& getValue() override { return m_value; }
    const VoString& getValue() const override { return m_value; }
    void setValue(const VoString& value) override { voAssignValue(m_value, value); }

private:
    VoString m_value;
};

// A view of caller-owned characters: clones share them.
template <>
class VoVariantValue<VoStringBuffer> : public VoVariantInstance<VoStringBuffer> {
public:
    VoVariantValue() = default;
    explicit VoVariantValue(const VoStringBuffer& value) : m_value(value) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        return voNewVariant<VoVariantValue<VoStringBuffer>>(pool, m_value);
    }
    VoStringBuffer& getValue() override { return m_value; }
    const VoStringBuffer& getValue() const override { return m_value; }
    void setValue(const VoStringBuffer& value) override { voAssignValue(m_value, value); }

private:
    VoStringBuffer m_value;
};

// A T owned elsewhere; clones refer to the same object.
template <class T>
class VoVariantReference : public VoVariantInstance<T> {
public:
    explicit VoVariantReference(T& object) : m_object(&object) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        return voNewVariant<VoVariantReference<T>>(pool, *m_object);
    }
    T& getValue() override { return *m_object; }
    const T& getValue() const override { return *m_object; }
    void setValue(const T& value) override { voAssignValue(*m_object, value); }

private:
    T* m_object;
};

// A T owned elsewhere that must not change: setValue does nothing. The
// writable getValue exists for the interface only; nothing may write through
// it.
template <class T>
class VoVariantConstReference : public VoVariantInstance<T> {
public:
    explicit VoVariantConstReference(const T& object) : m_object(&object) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        return voNewVariant<VoVariantConstReference<T>>(pool, *m_object);
    }
    T& getValue() override { return const_cast<T&>(*m_object); }
    const T& getValue() const override { return *m_object; }
    void setValue(const T&) override {}
    // The string types' descriptions write text in place: a const object
    // must not reach them.
    VOerrno setFromString(const char*) override { return VO_EOK; }

private:
    const T* m_object;
};

}  // namespace vorn
