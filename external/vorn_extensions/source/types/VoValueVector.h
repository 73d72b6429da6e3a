#pragma once
// An ordered list of variants the vector owns, all from its pool. Vectors
// nest with dictionaries and other vectors ("valvect" values) and have a
// binary form: a count, then each element's type id and value.
// No lock: a vector is used by one thread at a time.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/memory/VoIAllocPool.h"
#include "core/types/VoVariant.h"
#include "types/VoExtensionTypeInfo.h"

namespace vorn {

class VoValueVector {
public:
    explicit VoValueVector(VoIAllocPool& pool);
    VoValueVector(const VoValueVector&) = delete;
    // Clones of the other's elements from this vector's pool, in order; an
    // element that cannot be cloned is left out.
    VoValueVector& operator=(const VoValueVector& other);
    ~VoValueVector();

    VoIAllocPool& getPool() const { return *m_pool; }
    std::uint32_t getElementCount() const { return static_cast<std::uint32_t>(m_elements.size()); }
    // Null when the index is not below the count.
    VoVariant* getVariant(std::uint32_t index);
    const VoVariant* getVariant(std::uint32_t index) const;

    // Appends a variant made from this vector's pool; the vector then owns
    // it. On failure (VO_ENOMEM, or VO_ENOSPC past 2^32 - 1 elements) the
    // caller keeps it.
    VOerrno append(VoVariant* value);
    // Destroys every element.
    void removeAll();

    VOerrno writeToStream(VoIStream& stream, VoEndianType::Type order) const;
    // Replaces the contents; elements read before a failure stay.
    VOerrno readFromStream(VoIStream& stream, VoEndianType::Type order);

private:
    VoIAllocPool* m_pool;
    VoArray<VoVariant*> m_elements;
};

// A vector value: clones and assignments copy every element.
template <>
class VoVariantValue<VoValueVector> : public VoVariantInstance<VoValueVector> {
public:
    explicit VoVariantValue(VoIAllocPool& pool) : m_value(pool) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        auto* clone = voNewVariant<VoVariantValue<VoValueVector>>(pool, pool);
        if (clone) clone->m_value = m_value;
        return clone;
    }
    VoValueVector& getValue() override { return m_value; }
    const VoValueVector& getValue() const override { return m_value; }
    void setValue(const VoValueVector& value) override { m_value = value; }

private:
    VoValueVector m_value;
};

}  // namespace vorn
