#include "core/types/VoValueDictionary.h"

#include <cstring>
#include <utility>

#include "core/xml/VoXmlAttributeMap.h"
#include "core/xml/VoXmlReader.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

namespace {

VOerrno writeCount(VoIStream& stream, std::uint32_t count, VoEndianType::Type order) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &count, sizeof bytes);
    if (order != VoEndianType::Little) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
    return voStreamTransferWrite(stream, bytes, sizeof bytes);
}

VOerrno readCount(VoIStream& stream, std::uint32_t& count, VoEndianType::Type order) {
    std::uint8_t bytes[4];
    if (VOerrno result = voStreamTransferRead(stream, bytes, sizeof bytes)) return result;
    if (order != VoEndianType::Little) {
        std::swap(bytes[0], bytes[3]);
        std::swap(bytes[1], bytes[2]);
    }
    std::memcpy(&count, bytes, sizeof bytes);
    return VO_EOK;
}

VOerrno writeKey(VoIStream& stream, const VoShortname& key) {
    const std::uint8_t length = static_cast<std::uint8_t>(voStrNSize(key.c_str(), 15));
    if (VOerrno result = voStreamTransferWrite(stream, &length, 1)) return result;
    return length ? voStreamTransferWrite(stream, key.c_str(), length) : VO_EOK;
}

// A length above 15 is VO_EIO, returned without recording it.
VOerrno readKey(VoIStream& stream, VoShortname& key) {
    std::uint8_t length = 0;
    if (VOerrno result = voStreamTransferRead(stream, &length, 1)) return result;
    if (length > 15) return VO_EIO;
    char text[16] = {};
    if (length)
        if (VOerrno result = voStreamTransferRead(stream, text, length)) return result;
    key = text;
    return VO_EOK;
}

VOerrno writeValue(VoIStream& stream, const VoVariant& value, VoEndianType::Type order) {
    const VoTypeInfo& type = value.getType();
    if (VOerrno result = voWriteGuidToStream(type.getGUID(), stream)) return result;
    return type.writeToStream(value, stream, order);
}

// Neither an unknown id (VO_EIO) nor a full pool (VO_ENOMEM) is recorded.
VOerrno readValue(VoIStream& stream, VoIAllocPool& pool, VoEndianType::Type order, VoVariant*& value) {
    std::uint32_t guid = 0;
    if (VOerrno result = voReadGuidFromStream(guid, stream)) return result;
    const VoTypeInfo* type = VoTypeInfo::getTypeFromGUID(guid);
    if (!type) return VO_EIO;
    VoVariant* created = type->createValue(pool);
    if (!created) return VO_ENOMEM;
    if (VOerrno result = type->readFromStream(*created, stream, order)) {
        voDestroyVariant(created, pool);
        return result;
    }
    value = created;
    return VO_EOK;
}

}  // namespace

VoValueDictionary::VoValueDictionary(VoIAllocPool& pool)
    : VoValueDictionaryMap(pool, c_initialSlots, c_maximumEntries, c_maximumLoad, true), m_pool(&pool) {}

VoValueDictionary::VoValueDictionary(const VoValueDictionary& other)
    : VoValueDictionaryMap(*other.m_pool, c_initialSlots, c_maximumEntries, c_maximumLoad, true),
      m_pool(other.m_pool) {
    copyFrom(other);
}

VoValueDictionary& VoValueDictionary::operator=(const VoValueDictionary& other) {
    if (this == &other) return *this;
    removeAll();
    copyFrom(other);
    return *this;
}

VoValueDictionary::~VoValueDictionary() { destroyValues(); }

void VoValueDictionary::destroyValues() {
    for (Entry& entry : *this) {
        voDestroyVariant(entry.second, *m_pool);
        entry.second = nullptr;
    }
}

void VoValueDictionary::removeAll() {
    destroyValues();
    VoValueDictionaryMap::removeAll();
    resize(c_initialSlots);
}

void VoValueDictionary::copyFrom(const VoValueDictionary& other) {
    for (const Entry& entry : other) {
        if (!entry.second) continue;
        VoVariant* clone = entry.second->createClone(*m_pool);
        if (!clone) continue;
        insertOrDestroy(entry.first, clone);
    }
}

VOerrno VoValueDictionary::insertOrDestroy(const VoShortname& name, VoVariant* value) {
    const VOerrno result = insert(Entry{name, value});
    if (result != VO_EOK) voDestroyVariant(value, *m_pool);
    return result;
}

const VoVariant* VoValueDictionary::getValueInternal(const VoShortname& name) const {
    const_iterator found = find(name);
    return found == end() ? nullptr : found->second;
}

VoVariant* VoValueDictionary::getValueInternal(const VoShortname& name) {
    iterator found = find(name);
    return found == end() ? nullptr : found->second;
}

const VoValueDictionary* VoValueDictionary::getDictionary(const VoShortname& name) const {
    const VoVariant* value = getValueInternal(name);
    return value ? value->getValueIf<VoValueDictionary>() : nullptr;
}

VoValueDictionary* VoValueDictionary::getDictionary(const VoShortname& name) {
    VoVariant* value = getValueInternal(name);
    return value ? value->getValueIf<VoValueDictionary>() : nullptr;
}

VOerrno VoValueDictionary::addDictionary(const VoShortname& name, VoVariant*& added) {
    VoVariant* value = VoSingleton<TypeInfo_VoValueDictionary>::it().createValue(*m_pool);
    if (!value) return voErrnoSilent(VO_ENOMEM);
    if (VOerrno result = insertOrDestroy(name, value)) return result;
    added = value;
    return VO_EOK;
}

VOerrno VoValueDictionary::mergeDictionary(const VoValueDictionary& other) {
    if (&other == this) {
        // Merging into itself would walk the entries it adds.
        VoValueDictionary copy(*this);
        return mergeDictionary(copy);
    }
    for (const Entry& entry : other) {
        if (!entry.second) continue;
        VoVariant* clone = entry.second->createClone(*m_pool);
        if (!clone) continue;
        if (VOerrno result = insertOrDestroy(entry.first, clone)) return result;
    }
    return VO_EOK;
}

// ---- xml --------------------------------------------------------------------------

VOerrno VoValueDictionary::readXmlValue(VoXmlReader& reader) {
    VoShortname key;
    const VoTypeInfo* type = nullptr;
    const char* valueText = nullptr;
    VoXmlAttr attr;
    while (reader.attributeNext(attr) == VO_EOK) {
        if (std::strcmp(attr.name, "name") == 0) {
            key = attr.value ? attr.value : "";
        } else if (std::strcmp(attr.name, "type") == 0) {
            type = VoTypeInfo::getTypeFromName(attr.value);
            if (!type) return voErrnoSilent(VO_EIO);
        } else if (std::strcmp(attr.name, "value") == 0) {
            valueText = attr.value ? attr.value : "";
        }
    }
    // The text content stands in for a missing "value"; it stays valid
    // while its node is open.
    bool childEntered = false;
    if (!valueText) {
        VoXmlNode child;
        if (reader.nodeBegin(child) == VO_EOK) {
            childEntered = true;
            if (child.type == VoXmlNodeType::Text || child.type == VoXmlNodeType::CDataSection) valueText = child.text;
        }
    }
    if (key.isEmpty() || !type || !valueText) return voErrnoSilent(VO_EIO);
    if (VoVariant* value = type->createValue(*m_pool)) {
        value->setFromString(valueText);
        insertOrDestroy(key, value);
    } else {
        voErrnoSilent(VO_ENOMEM);
    }
    return childEntered ? reader.nodeEnd() : VO_EOK;
}

VOerrno VoValueDictionary::readXmlNodeRecursive(VoXmlReader& reader) {
    const VoTypeNestingGuard nesting;
    if (nesting.tooDeep()) return voErrnoSilent(VO_EIO);
    VoXmlNode node;
    if (reader.nodeBegin(node) != VO_EOK) return VO_EOK;
    for (;;) {
        if (node.type == VoXmlNodeType::Comment) {
            // skipped
        } else if (node.type == VoXmlNodeType::Element && std::strcmp(node.text, "values") == 0) {
            const char* name = nullptr;
            VoXmlAttributeMap<1> map{};
            map.add(VoXmlAttributeMap<1>::kAttrStringPointer, "name", &name);
            if (VOerrno result = map.map(reader, nullptr)) return result;
            if (!name) return voErrnoSilent(VO_EDOOFUS);
            VoVariant* added = nullptr;
            if (VOerrno result = addDictionary(VoShortname(name), added)) return result;
            VoValueDictionary* nested = added->getValueIf<VoValueDictionary>();
            if (VOerrno result = nested->readXmlNodeRecursive(reader)) return result;
        } else if (node.type == VoXmlNodeType::Element && std::strcmp(node.text, "value") == 0) {
            if (VOerrno result = readXmlValue(reader)) return result;
        } else {
            return voErrnoSilent(VO_EIO);
        }
        if (VOerrno result = reader.nodeEnd()) return result;
        if (reader.nodeBegin(node) != VO_EOK) return VO_EOK;
    }
}

VOerrno VoValueDictionary::readXmlTreeIterator(VoXmlTreeIterator iterator) {
    const VoTypeNestingGuard nesting;
    if (nesting.tooDeep()) return voErrnoSilent(VO_EIO);
    for (VoXmlTreeIterator child = iterator.enumChildren(VoXmlTreeNodeType::Element, "values"); child.isValid();
         ++child) {
        const char* name = child.getAttribute("name");
        VoVariant* added = nullptr;
        if (VOerrno result = addDictionary(VoShortname(name ? name : ""), added)) return result;
        if (VOerrno result = added->getValueIf<VoValueDictionary>()->readXmlTreeIterator(child)) return result;
    }
    for (VoXmlTreeIterator child = iterator.enumChildren(VoXmlTreeNodeType::Element, "value"); child.isValid();
         ++child) {
        const char* name = child.getAttribute("name");
        const VoShortname key(name ? name : "");
        const VoTypeInfo* type = VoTypeInfo::getTypeFromName(child.getAttribute("type"));
        if (!type) return voErrnoSilent(VO_EIO);
        const char* valueText = child.getAttribute("value");
        if (!valueText) valueText = child.getElementText();
        if (key.isEmpty() || !valueText) return voErrnoSilent(VO_EIO);
        VoVariant* value = type->createValue(*m_pool);
        if (!value) {
            voErrnoSilent(VO_ENOMEM);
            continue;
        }
        value->setFromString(valueText);
        insertOrDestroy(key, value);
    }
    return VO_EOK;
}

// ---- binary -----------------------------------------------------------------------

VOerrno VoValueDictionary::writeToStream(VoIStream& stream, VoEndianType::Type order) const {
    if (VOerrno result = writeCount(stream, static_cast<std::uint32_t>(size()), order)) return result;
    for (const Entry& entry : *this) {
        if (!entry.second) continue;
        if (VOerrno result = writeKey(stream, entry.first)) return result;
        if (VOerrno result = writeValue(stream, *entry.second, order)) return result;
    }
    return VO_EOK;
}

VOerrno VoValueDictionary::readFromStream(VoIStream& stream, VoEndianType::Type order) {
    // Like the other errors of the binary form, returned without recording.
    const VoTypeNestingGuard nesting;
    if (nesting.tooDeep()) return VO_EIO;
    std::uint32_t count = 0;
    if (VOerrno result = readCount(stream, count, order)) return result;
    for (; count > 0; --count) {
        VoShortname key;
        if (VOerrno result = readKey(stream, key)) return result;
        VoVariant* value = nullptr;
        if (VOerrno result = readValue(stream, *m_pool, order, value)) return result;
        if (VOerrno result = insertOrDestroy(key, value)) return result;
    }
    return VO_EOK;
}

// ---- serialiser -------------------------------------------------------------------

VOerrno VoValueDictionarySerialiser::serialiseGUID(VoIStream& stream) const {
    return voWriteGuidToStream(TypeInfo_VoValueDictionary::c_guid, stream);
}

VOerrno VoValueDictionarySerialiser::serialiseSize(VoIStream& stream, std::uint32_t count) const {
    return writeCount(stream, count, m_order);
}

VOerrno VoValueDictionarySerialiser::serialiseKey(VoIStream& stream, const VoShortname& key) const {
    return writeKey(stream, key);
}

VOerrno VoValueDictionarySerialiser::serialiseValue(VoIStream& stream, const VoVariant& value) const {
    return writeValue(stream, value, m_order);
}

VOerrno VoValueDictionarySerialiser::deserialiseGUID(VoIStream& stream) const {
    std::uint32_t guid = 0;
    if (VOerrno result = voReadGuidFromStream(guid, stream)) return result;
    return guid == TypeInfo_VoValueDictionary::c_guid ? VO_EOK : VO_EIO;
}

VOerrno VoValueDictionarySerialiser::deserialiseSize(VoIStream& stream, std::uint32_t& count) const {
    return readCount(stream, count, m_order);
}

VOerrno VoValueDictionarySerialiser::deserialiseKey(VoIStream& stream, VoShortname& key) const {
    return readKey(stream, key);
}

VOerrno VoValueDictionarySerialiser::deserialiseValue(VoIStream& stream, VoIAllocPool& pool, VoVariant*& value) const {
    return readValue(stream, pool, m_order, value);
}

}  // namespace vorn
