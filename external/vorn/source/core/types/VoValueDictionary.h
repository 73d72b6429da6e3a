#pragma once
// The engine's bag of named, typed values: short names to variants the
// dictionary owns, all from one pool. Same-named entries may coexist; a
// look-up finds the first of them. Dictionaries nest (a dictionary is a
// value type itself) and have an xml form ("values" and "value" elements)
// and a binary form.

#include <cstdint>
#include <cstring>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoIStream.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/types/VoVariant.h"

namespace vorn {

class VoXmlReader;
class VoXmlTreeIterator;

// Names in bucket order: the first eight bytes as a little-endian 64-bit
// number, then the last eight.
struct VoShortnameCompareFunctor {
    bool operator()(const VoShortname& a, const VoShortname& b) const {
        std::uint64_t wa[2];
        std::uint64_t wb[2];
        std::memcpy(wa, a.c_str(), sizeof wa);
        std::memcpy(wb, b.c_str(), sizeof wb);
        if (wa[0] != wb[0]) return wa[0] < wb[0];
        return wa[1] < wb[1];
    }
};

using VoValueDictionaryMap = VoHashMap<VoShortname, VoVariant*, VoShortnameHashingFunctor, VoShortnameCompareFunctor>;

class VoValueDictionary : public VoValueDictionaryMap {
public:
    static constexpr std::uint64_t c_initialSlots = 8;
    static constexpr std::uint64_t c_maximumEntries = 65535;
    static constexpr float c_maximumLoad = 4.0f;

    explicit VoValueDictionary(VoIAllocPool& pool);
    // On the source's pool.
    VoValueDictionary(const VoValueDictionary& other);
    VoValueDictionary& operator=(const VoValueDictionary& other);
    ~VoValueDictionary();

    VoIAllocPool& getPool() const { return *m_pool; }

    // Destroys every value; the table goes back to 8 slots.
    void removeAll();

    // The first value stored under the name, or null.
    const VoVariant* getValueInternal(const VoShortname& name) const;
    VoVariant* getValueInternal(const VoShortname& name);
    // The nested dictionary under the name; null when absent or not one.
    const VoValueDictionary* getDictionary(const VoShortname& name) const;
    VoValueDictionary* getDictionary(const VoShortname& name);

    // An empty nested dictionary inserted under the name.
    VOerrno addDictionary(const VoShortname& name, VoVariant*& added);
    // Clones of the other's entries, added beside same-named ones.
    VOerrno mergeDictionary(const VoValueDictionary& other);

    VOerrno readXmlNodeRecursive(VoXmlReader& reader);
    VOerrno readXmlTreeIterator(VoXmlTreeIterator iterator);

    VOerrno writeToStream(VoIStream& stream, VoEndianType::Type order) const;
    VOerrno readFromStream(VoIStream& stream, VoEndianType::Type order);

    // The map's own insert stays reachable: the dictionary then owns the
    // variant, which must come from the dictionary's pool.
    using VoValueDictionaryMap::insert;

private:
    // Clones from this dictionary's pool; insertion failures drop the clone.
    void copyFrom(const VoValueDictionary& other);
    // Inserts, destroying the value when it cannot go in.
    VOerrno insertOrDestroy(const VoShortname& name, VoVariant* value);
    VOerrno readXmlValue(VoXmlReader& reader);
    void destroyValues();

    VoIAllocPool* m_pool;
};

// A nested dictionary value: copies are deep, on the clone's own pool.
template <>
class VoVariantValue<VoValueDictionary> : public VoVariantInstance<VoValueDictionary> {
public:
    explicit VoVariantValue(VoIAllocPool& pool) : m_value(pool) {}

    VoVariant* createClone(VoIAllocPool& pool) const override {
        auto* clone = voNewVariant<VoVariantValue<VoValueDictionary>>(pool, pool);
        if (clone) clone->m_value = m_value;
        return clone;
    }
    VoValueDictionary& getValue() override { return m_value; }
    const VoValueDictionary& getValue() const override { return m_value; }
    void setValue(const VoValueDictionary& value) override { m_value = value; }

private:
    VoValueDictionary m_value;
};

// Writes and reads the binary dictionary record piece by piece.
class VoValueDictionarySerialiser {
public:
    explicit VoValueDictionarySerialiser(VoEndianType::Type order) : m_order(order) {}
    ~VoValueDictionarySerialiser() {}

    VOerrno serialiseGUID(VoIStream& stream) const;
    VOerrno serialiseSize(VoIStream& stream, std::uint32_t count) const;
    VOerrno serialiseKey(VoIStream& stream, const VoShortname& key) const;
    VOerrno serialiseValue(VoIStream& stream, const VoVariant& value) const;

    VOerrno deserialiseGUID(VoIStream& stream) const;
    VOerrno deserialiseSize(VoIStream& stream, std::uint32_t& count) const;
    VOerrno deserialiseKey(VoIStream& stream, VoShortname& key) const;
    // The caller owns the new value (from the pool).
    VOerrno deserialiseValue(VoIStream& stream, VoIAllocPool& pool, VoVariant*& value) const;

    VoEndianType::Type getOrder() const { return m_order; }

private:
    VoEndianType::Type m_order;
};

}  // namespace vorn
