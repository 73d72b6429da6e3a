#include "database/Database.h"

#include <cstring>
#include <new>

#include "core/kernel/VoSerialiseBuffer.h"
#include "core/kernel/VoString.h"
#include "core/xml/VoXmlTree.h"
#include "database/VoDynamicTable.h"

namespace vorn::database {

std::uint32_t Database::NameHash::operator()(const char* name) const {
    std::uint32_t hash = 1;
    for (; *name; ++name) hash = hash * 5u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*name)));
    return hash;
}

Database::Database(VoIAllocPool& pool, VoXmlTreeIterator& schema, unsigned int)
    : m_pool(pool),
      m_extensions(pool),
      m_tableMap(pool, 0, ~0ull, 1.0f, false),
      m_dynamicTables(pool),
      m_strings(pool),
      m_queries(pool) {
    VoXmlTreeIterator version = schema.enumChildren(VoXmlTreeNodeType::Element, "schemaVersion");
    if (version.isValid()) {
        if (const char* text = version.getAttribute("version"))
            m_schemaVersion = static_cast<std::uint32_t>(voStrToUL(text, nullptr, 0));
    }

    std::uint32_t count = 0;
    for (VoXmlTreeIterator it = schema.enumChildren(VoXmlTreeNodeType::Element, "table"); it.isValid(); ++it) ++count;
    if (count == 0) return;
    m_tables = static_cast<Table**>(pool.allocate(sizeof(Table*) * count, alignof(Table*)));
    if (!m_tables) {
        voErrnoSilent(VO_ENOMEM);
        return;
    }
    for (VoXmlTreeIterator it = schema.enumChildren(VoXmlTreeNodeType::Element, "table"); it.isValid(); ++it) {
        void* memory = pool.allocate(sizeof(Table), alignof(Table));
        if (!memory) {
            // The tables built so far stay; later ones are missing.
            voErrnoSilent(VO_ENOMEM);
            break;
        }
        Table* table = ::new (memory) Table(pool, it);
        m_tables[m_tableCount++] = table;
        TableMap::iterator existing = m_tableMap.find(table->getName());
        if (existing != m_tableMap.end() && std::strcmp(existing->first, table->getName()) == 0) {
            // The later of two tables of one name answers to it.
            existing->first = table->getName();
            existing->second = table;
        } else if (m_tableMap.insert(TableMap::Entry{table->getName(), table}) != VO_EOK) {
            voErrnoSilent(VO_ENOMEM);
        }
    }

    std::uint32_t index = 0;
    for (VoXmlTreeIterator it = schema.enumChildren(VoXmlTreeNodeType::Element, "table");
         it.isValid() && index < m_tableCount; ++it, ++index) {
        Table* table = m_tables[index];
        std::uint32_t fieldIndex = 0;
        for (VoXmlTreeIterator field = it.enumChildren(VoXmlTreeNodeType::Element, "field");
             field.isValid() && fieldIndex < table->getFieldCount(); ++field, ++fieldIndex)
            const_cast<Field*>(table->getField(fieldIndex))->linkForeignKeys(field, this);
    }
}

Database::~Database() {
    uninitialise();
    for (std::uint32_t i = 0; i < m_tableCount; ++i) {
        m_tables[i]->~Table();
        m_pool.deallocate(m_tables[i], sizeof(Table));
    }
    if (m_tables) m_pool.deallocate(m_tables);
}

void Database::releaseExtension(Layer* layer) {
    if (layer->pool && layer->data) layer->pool->deallocate(layer->data, static_cast<std::size_t>(layer->dataSize));
    layer->~Layer();
    m_pool.deallocate(layer, sizeof(Layer));
}

void Database::uninitialise() {
    // Queries read the tables: they go first.
    m_queries.clear();
    for (std::uint32_t i = 0; i < m_tableCount; ++i) m_tables[i]->freeLayers();
    for (Layer* layer : m_extensions) releaseExtension(layer);
    m_extensions.clear();
    // The chain gives back what it owns: run-time and patch blocks.
    m_strings.clear();
    m_patchStrings = nullptr;
    m_patchStringsSize = 0;
    if (m_main.pool && m_main.data) m_main.pool->deallocate(m_main.data, static_cast<std::size_t>(m_main.dataSize));
    m_main.data = nullptr;
    m_main.dataSize = 0;
    m_main.pool = nullptr;
    m_main.ownsStrings = false;
    m_main.strings = nullptr;
    m_main.stringsSize = 0;
    for (VoDynamicTable* table : m_dynamicTables) {
        table->~VoDynamicTable();
        m_pool.deallocate(table, sizeof(VoDynamicTable));
    }
    m_dynamicTables.clear();
}

Table* Database::getTable(const char* name) {
    if (!name) return nullptr;
    TableMap::iterator found = m_tableMap.find(name);
    return found != m_tableMap.end() && std::strcmp(found->first, name) == 0 ? found->second : nullptr;
}

const Table* Database::getTable(const char* name) const { return const_cast<Database*>(this)->getTable(name); }

const Table* Database::getTableAtIndex(std::uint32_t index) const {
    return index < m_tableCount ? m_tables[index] : nullptr;
}

std::int32_t Database::addString(const char* text) {
    std::int32_t reference = -1;
    addString(text, reference);
    return reference;
}

VOerrno Database::addString(const char* text, std::int32_t& reference) { return m_strings.add(text, reference); }

// ---- typed reads -----------------------------------------------------------------------

template <class T>
VOerrno Database::getByName(T& out, const char* table, const unsigned char* row, const char* field) const {
    const Table* found = getTable(table);
    if (!found) return VO_ENOENT;
    return found->getValue(out, row, field);
}

template <class T>
VOerrno Database::getByIndex(T& out, int tableIndex, const unsigned char* row, int fieldIndex) const {
    if (tableIndex < 0 || static_cast<std::uint32_t>(tableIndex) >= m_tableCount || !m_tables[tableIndex])
        return VO_ENOENT;
    const Table* table = m_tables[tableIndex];
    const Field* field = fieldIndex < 0 ? nullptr : table->getField(static_cast<unsigned long>(fieldIndex));
    return table->getValue(out, row, field);
}

VOerrno Database::getValue(bool& out, const char* table, const unsigned char* row, const char* field) const {
    return getByName(out, table, row, field);
}
VOerrno Database::getValue(int& out, const char* table, const unsigned char* row, const char* field) const {
    return getByName(out, table, row, field);
}
VOerrno Database::getValue(float& out, const char* table, const unsigned char* row, const char* field) const {
    return getByName(out, table, row, field);
}
VOerrno Database::getValue(const char** out, const char* table, const unsigned char* row, const char* field) const {
    return getByName(out, table, row, field);
}
VOerrno Database::getValueFromIndex(bool& out, int tableIndex, const unsigned char* row, int fieldIndex) const {
    return getByIndex(out, tableIndex, row, fieldIndex);
}
VOerrno Database::getValueFromIndex(int& out, int tableIndex, const unsigned char* row, int fieldIndex) const {
    return getByIndex(out, tableIndex, row, fieldIndex);
}
VOerrno Database::getValueFromIndex(float& out, int tableIndex, const unsigned char* row, int fieldIndex) const {
    return getByIndex(out, tableIndex, row, fieldIndex);
}
VOerrno Database::getValueFromIndex(const char** out, int tableIndex, const unsigned char* row, int fieldIndex) const {
    return getByIndex(out, tableIndex, row, fieldIndex);
}

const unsigned char* Database::getForeignItem(const char* table, const unsigned char* row, const char* field) const {
    const Table* found = getTable(table);
    return found ? found->getForeignItem(row, field) : nullptr;
}

// ---- layer ids -------------------------------------------------------------------------

bool Database::hasExtension(int id) const {
    if (id == 0) return m_main.id == 0;
    for (const Layer* layer : m_extensions)
        if (layer->id == id) return true;
    return false;
}

std::int32_t Database::getHighestLayerId() const {
    std::int32_t highest = m_main.id;
    for (const Layer* layer : m_extensions)
        if (layer->id > highest) highest = layer->id;
    return highest;
}

std::int32_t Database::getHighestLayerIdLessThan(unsigned int limit) const {
    std::int32_t result = m_main.id;
    for (const Layer* layer : m_extensions)
        if (layer->id > result && layer->id < static_cast<std::int32_t>(limit)) result = layer->id;
    return result;
}

void Database::collapseExtensions() {
    for (std::uint32_t i = 0; i < m_tableCount; ++i) m_tables[i]->collapseExtensions();
}

// ---- dynamic tables --------------------------------------------------------------------

VoDynamicTable* Database::getDynamicTable(std::uint64_t index) const {
    return index < m_dynamicTables.size() ? m_dynamicTables[index] : nullptr;
}

VoDynamicTable* Database::getDynamicTable(const char* name) const {
    if (!name) return nullptr;
    for (VoDynamicTable* table : m_dynamicTables)
        if (std::strcmp(table->getName(), name) == 0) return table;
    return nullptr;
}

}  // namespace vorn::database
