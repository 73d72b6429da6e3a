#include "database/VoDynamicTable.h"

#include <cstring>
#include <new>

#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/Database.h"
#include "database/Table.h"

namespace vorn::database {

namespace {

const char kEmptyText[] = "";

std::uint32_t columnSize(const VoColumnDescription& column) {
    switch (column.type) {
        case VoColumnDescription::kString: return static_cast<std::uint32_t>(column.size);
        case VoColumnDescription::kBool: return 1;
        default: return 4;
    }
}

Field::Type columnFieldType(std::int32_t type) {
    switch (type) {
        case VoColumnDescription::kFloat: return Field::kFloat;
        case VoColumnDescription::kString: return Field::kString;
        case VoColumnDescription::kBool: return Field::kBool;
        default: return Field::kInt;
    }
}

void copyName(char* destination, const char* text, std::size_t length) {
    if (length > VoColumnDescription::kNameCapacity - 1) length = VoColumnDescription::kNameCapacity - 1;
    std::memcpy(destination, text, length);
    destination[length] = '\0';
}

}  // namespace

// ---- fields of dynamic tables ----------------------------------------------------------

Field::Field(const VoColumnDescription& column, unsigned long offset, const VoDynamicTable* table,
             const Database* database)
    : m_name{},
      m_type(columnFieldType(column.type)),
      m_size(columnSize(column)),
      m_keyKind(kKeyNone),
      m_foreignTable(nullptr),
      m_foreignField(nullptr),
      m_flags(kDynamic),
      m_rowsPerValue(0),
      m_offset(offset),
      m_table(table) {
    voStrCopy(m_name, column.name, kNameCapacity);
    if (column.foreignTable[0] && column.foreignField[0]) {
        m_keyKind = kKeyForeign;
        const Table* foreign = database ? database->getTable(column.foreignTable) : nullptr;
        if (foreign) {
            m_foreignTable = foreign;
            m_foreignField = foreign->getFieldByName(column.foreignField);
            if (m_foreignField) m_flags |= kLinked;
        }
    }
}

// ---- the table -------------------------------------------------------------------------

VoDynamicTable::VoDynamicTable(VoIAllocPool& pool, const VoSchema& schema, Database* database,
                               unsigned int tableIndex)
    : m_pool(pool), m_name{}, m_database(database), m_rows(pool), m_tableIndex(tableIndex), m_marked(pool) {
    voStrCopy(m_name, schema.name, sizeof m_name);
    const std::uint32_t count = static_cast<std::uint32_t>(schema.columns.size());
    if (count == 0) return;
    m_fields = static_cast<Field*>(pool.allocate(sizeof(Field) * count, alignof(Field)));
    m_defaults = static_cast<DefaultValue*>(pool.allocate(sizeof(DefaultValue) * count, alignof(DefaultValue)));
    m_pending = static_cast<PendingKey*>(pool.allocate(sizeof(PendingKey) * count, alignof(PendingKey)));
    if (!m_fields || !m_defaults || !m_pending) {
        voErrnoSilent(VO_ENOMEM);
        return;
    }
    unsigned long offset = 0;
    for (const VoColumnDescription& column : schema.columns) {
        const Field* field = ::new (&m_fields[m_fieldCount]) Field(column, offset, this, database);
        std::memcpy(m_defaults[m_fieldCount].bytes, column.defaultValue.bytes, 8);
        m_defaults[m_fieldCount].type = column.type;
        voStrCopy(m_pending[m_fieldCount].table, column.foreignTable, VoColumnDescription::kNameCapacity);
        voStrCopy(m_pending[m_fieldCount].field, column.foreignField, VoColumnDescription::kNameCapacity);
        offset += field->getSize();
        ++m_fieldCount;
    }
    m_rowSize = static_cast<std::uint32_t>(offset);
}

VoDynamicTable::~VoDynamicTable() {
    for (unsigned char* row : m_rows) m_pool.deallocate(row);
    if (m_fields) {
        for (std::uint32_t i = 0; i < m_fieldCount; ++i) m_fields[i].~Field();
        m_pool.deallocate(m_fields);
    }
    if (m_defaults) m_pool.deallocate(m_defaults);
    if (m_pending) m_pool.deallocate(m_pending);
}

void VoDynamicTable::linkForeignKeys(const Database* database) {
    for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
        Field& field = m_fields[i];
        if (field.m_keyKind != Field::kKeyForeign || field.isLinked()) continue;
        field.m_foreignTable = nullptr;
        field.m_foreignField = nullptr;
        for (std::uint64_t t = 0; database && t < database->getDynamicTableCount(); ++t) {
            const VoDynamicTable* table = database->getDynamicTable(t);
            if (std::strcmp(table->getName(), m_pending[i].table) != 0) continue;
            if (const Field* target = table->getFieldByName(m_pending[i].field)) {
                field.m_foreignTable = table;
                field.m_foreignField = target;
                field.m_flags |= Field::kLinked;
            }
            break;
        }
    }
}

unsigned char* VoDynamicTable::addItem() {
    const std::size_t size = m_rowSize ? m_rowSize : 1;
    auto* row = static_cast<unsigned char*>(m_pool.allocate(size, 8));
    if (!row) return nullptr;
    std::memset(row, 0, size);
    if (m_rows.size() == m_rows.capacity()) {
        const std::uint64_t grown = m_rows.size() + (m_rows.size() / 2 ? m_rows.size() / 2 : 1);
        if (m_rows.reserve(grown) != VO_EOK) {
            m_pool.deallocate(row);
            voErrnoSilent(VO_ENOMEM);
            return nullptr;
        }
    }
    m_rows.pushBack(row);
    for (std::uint32_t i = 0; i < m_fieldCount; ++i) {
        const Field& field = m_fields[i];
        unsigned char* at = row + field.getOffset();
        switch (field.getType()) {
            case Field::kBool: at[0] = m_defaults[i].bytes[0]; break;
            case Field::kString: {
                const char* text;
                std::memcpy(&text, m_defaults[i].bytes, sizeof text);
                voStrCopy(reinterpret_cast<char*>(at), text ? text : kEmptyText, field.getSize());
                break;
            }
            default: std::memcpy(at, m_defaults[i].bytes, 4); break;
        }
    }
    // Only a 4-byte int "id" takes the id; any other would be overrun.
    const Field* id = getFieldByName(Table::s_idFieldName);
    if (id && id->getType() == Field::kInt && id->getSize() == 4) {
        std::memcpy(row + id->getOffset(), &m_nextId, 4);
        ++m_nextId;
    }
    return row;
}

VOerrno VoDynamicTable::markItemForDelete(const unsigned char* row) {
    if (!row) return voErrnoSilent(VO_EINVAL);
    if (m_marked.pushBack(row) != VO_EOK) return voErrnoSilent(VO_ENOMEM);
    return VO_EOK;
}

const Field* VoDynamicTable::getFieldByName(const char* name) const { return getField(getFieldIndex(name)); }

const Field* VoDynamicTable::getField(unsigned long index) const {
    return index < m_fieldCount ? &m_fields[index] : nullptr;
}

unsigned int VoDynamicTable::getFieldIndex(const char* name) const { return Field::indexIn(m_fields, m_fieldCount, name); }

unsigned int VoDynamicTable::getFieldIndex(const Field* field) const {
    return Field::indexIn(m_fields, m_fieldCount, field);
}

const unsigned char* VoDynamicTable::getItemById(int id) const {
    const Field* field = getFieldByName(Table::s_idFieldName);
    if (!field || field->getType() != Field::kInt || field->getSize() != 4) return nullptr;
    for (const unsigned char* row : m_rows) {
        std::int32_t value;
        std::memcpy(&value, row + field->getOffset(), 4);
        if (value == id) return row;
    }
    return nullptr;
}

const unsigned char* VoDynamicTable::getItemAtIndex(unsigned long index) const {
    return index < m_rows.size() ? m_rows[index] : nullptr;
}

// ---- building them from the document ---------------------------------------------------

VOerrno Database::addDynamicTable(const VoSchema& schema) {
    void* memory = m_pool.allocate(sizeof(VoDynamicTable), alignof(VoDynamicTable));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    auto* table = ::new (memory)
        VoDynamicTable(m_pool, schema, this, static_cast<unsigned int>(m_dynamicTables.size()));
    if (m_dynamicTables.pushBack(table) != VO_EOK) {
        table->~VoDynamicTable();
        m_pool.deallocate(table, sizeof(VoDynamicTable));
        return voErrnoSilent(VO_ENOMEM);
    }
    return VO_EOK;
}

void Database::createDynamicTables(VoXmlTreeIterator& root) {
    for (VoXmlTreeIterator it = root.enumChildren(VoXmlTreeNodeType::Element, "table"); it.isValid(); ++it) {
        VoSchema schema(m_pool);
        voStrCopy(schema.name, it.getAttribute("name"), sizeof schema.name);
        for (VoXmlTreeIterator f = it.enumChildren(VoXmlTreeNodeType::Element, "field"); f.isValid(); ++f) {
            VoColumnDescription column;
            voStrCopy(column.name, f.getAttribute("name"), sizeof column.name);
            const char* type = f.getAttribute("type");
            const char* key = f.getAttribute("key");
            const char* dot = key ? std::strchr(key, '.') : nullptr;
            if (!type) continue;
            if (dot) {
                // Foreign keys only on int fields.
                if (std::strcmp(type, "int") != 0) continue;
                copyName(column.foreignTable, key, static_cast<std::size_t>(dot - key));
                copyName(column.foreignField, dot + 1, std::strlen(dot + 1));
                column.type = VoColumnDescription::kInt;
            } else if (std::strcmp(type, "int") == 0) {
                column.type = VoColumnDescription::kInt;
            } else if (std::strcmp(type, "float") == 0) {
                column.type = VoColumnDescription::kFloat;
            } else if (std::strcmp(type, "bool") == 0) {
                column.type = VoColumnDescription::kBool;
            } else if (std::strcmp(type, "string") == 0) {
                unsigned int size = VoDynamicTable::kStringDefaultSize;
                if (f.getAttribute("size")) {
                    size = 0;
                    f.getAttribute("size", size);
                }
                // A row holds the text inline: no room, or more than a row
                // should ever be, leaves the field out.
                if (size == 0 || size > VoDynamicTable::kStringMaximumSize) {
                    voErrnoSilent(VO_EINVAL);
                    continue;
                }
                column.type = VoColumnDescription::kString;
                column.size = static_cast<std::int32_t>(size);
                column.defaultValue.text = kEmptyText;
            } else {
                continue;
            }
            if (column.type != VoColumnDescription::kString) column.size = -1;
            if (schema.columns.pushBack(column) != VO_EOK) voErrnoSilent(VO_ENOMEM);
        }
        addDynamicTable(schema);
    }
    for (VoDynamicTable* table : m_dynamicTables) table->linkForeignKeys(this);
}

}  // namespace vorn::database
