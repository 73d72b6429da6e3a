#include "database/Field.h"

#include <cstring>
#include <strings.h>

#include "core/kernel/VoSerialiseBuffer.h"
#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"
#include "database/Table.h"
#include "database/VoIDatabaseTable.h"

namespace vorn::database {

const char* const Field::m_typeNames[5] = {"generic", "bool", "int", "string", "float"};

unsigned int Field::indexIn(const Field* fields, std::uint32_t count, const char* name) {
    if (!name) return VoIDatabaseTable::kNoIndex;
    for (std::uint32_t i = 0; i < count; ++i)
        if (std::strcmp(fields[i].getName(), name) == 0) return i;
    return VoIDatabaseTable::kNoIndex;
}

unsigned int Field::indexIn(const Field* fields, std::uint32_t count, const Field* field) {
    if (!field || !fields || field < fields || field >= fields + count) return VoIDatabaseTable::kNoIndex;
    return static_cast<unsigned int>(field - fields);
}

namespace {

const char* attributeOf(const VoXmlTreeIterator& element, const char* name) {
    return element.enumChildren(VoXmlTreeNodeType::Attribute, name).getValue();
}

// Copies text[0, length) cut to the capacity.
void copyPart(char* destination, const char* text, std::size_t length, std::size_t capacity) {
    if (length > capacity - 1) length = capacity - 1;
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

}  // namespace

Field::Field(const VoXmlTreeIterator& element, unsigned long offset, const Table* table)
    : m_name{},
      m_type(kInt),
      m_size(4),
      m_keyKind(kKeyNone),
      m_foreignTable(nullptr),
      m_foreignField(nullptr),
      m_flags(0),
      m_rowsPerValue(0),
      m_offset(offset),
      m_table(table) {
    voStrCopy(m_name, attributeOf(element, "name"), kNameCapacity);

    if (const char* type = attributeOf(element, "type")) {
        bool known = false;
        for (int i = 0; i < 5 && !known; ++i) {
            if (strcasecmp(type, m_typeNames[i]) == 0) {
                m_type = i;
                known = true;
            }
        }
        if (!known) voErrnoSilent(VO_ENOATTR);
    }
    // Schema values are all 32 bits; a generic field has no conversion.
    if (m_type == kGeneric) voErrnoSilent(VO_EDOOFUS);

    if (const char* key = attributeOf(element, "key")) {
        if (strcasecmp(key, "primary") == 0) m_keyKind = kKeyPrimary;
        else if (std::strchr(key, '.')) m_keyKind = kKeyForeign;
        else voErrnoSilent(VO_EBADF);
    }
}

void Field::linkForeignKeys(VoXmlTreeIterator& element, Database* database) {
    if (m_keyKind == kKeyForeign && database) {
        const char* key = attributeOf(element, "key");
        const char* dot = key ? std::strchr(key, '.') : nullptr;
        if (dot) {
            char tableName[Table::kNameCapacity];
            char fieldName[kNameCapacity];
            copyPart(tableName, key, static_cast<std::size_t>(dot - key), sizeof tableName);
            copyPart(fieldName, dot + 1, std::strlen(dot + 1), sizeof fieldName);
            const Table* foreign = database->getTable(tableName);
            const Field* field = foreign ? foreign->getFieldByName(fieldName) : nullptr;
            if (field) {
                m_foreignTable = foreign;
                m_foreignField = field;
            } else {
                m_foreignTable = nullptr;
                m_foreignField = nullptr;
            }
        }
    }
    m_flags |= kLinked;
}

VOerrno Field::process(const char* text, VoSerialiseBuffer& buffer, Database& database) const {
    if (!text) return voErrnoSilent(VO_EDOOFUS);
    unsigned char bytes[4] = {0, 0, 0, 0};
    switch (m_type) {
        case kBool: {
            const bool value = strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0;
            // One byte, then zeros up to the field's size.
            if (VOerrno result = buffer.write(&value, 1)) return result;
            for (std::uint32_t i = 1; i < m_size; ++i)
                if (VOerrno result = buffer.write(bytes, 1)) return result;
            return VO_EOK;
        }
        case kInt: {
            const std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(voStrToL(text, nullptr, 0)));
            return buffer.write(&value, 4);
        }
        case kString: {
            std::int32_t reference = -1;
            if (VOerrno result = database.addString(text, reference)) return result;
            return buffer.write(&reference, 4);
        }
        case kFloat: {
            const float value = voStrToFF(text);
            return buffer.write(&value, 4);
        }
        default:
            return voErrnoSilent(VO_EDOOFUS);
    }
}

VOerrno Field::patch(const char* text, VoSerialiseBuffer& buffer, Database& database) const {
    return process(text, buffer, database);
}

}  // namespace vorn::database
