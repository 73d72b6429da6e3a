#pragma once
// The game's relational data in memory: schema tables built from the schema
// document, filled from XML or from binary table buffers used in place,
// changed by patches and overlaid by extension layers. No lock: it is
// filled, patched and extended before readers use it, and reads from
// several threads are safe only while nothing changes it.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/memory/VoIAllocPool.h"
#include "database/RestrictionsManager.h"
#include "database/Table.h"
#include "database/VoQuery.h"
#include "database/VoDatabaseStrings.h"

namespace vorn {
class VoXmlTreeIterator;
}

namespace vorn::database {

class VoDynamicTable;
struct VoSchema;

// Codes without a name in the engine's table.
inline constexpr VOerrno kDatabaseNoSchemaVersion = static_cast<VOerrno>(89);
inline constexpr VOerrno kDatabaseWrongSchemaVersion = static_cast<VOerrno>(90);

class Database {
public:
    // A data block: the main one, or one per extension.
    struct Layer {
        unsigned char* data = nullptr;
        std::uint64_t dataSize = 0;
        std::int32_t id = -1;
        VoIAllocPool* pool = nullptr;  // gives the data back; null when not ours
        bool ownsStrings = false;
        const char* strings = nullptr;
        std::uint64_t stringsSize = 0;
    };

    // The engine's name hash, h = 5h + c from 1.
    struct NameHash {
        std::uint32_t operator()(const char* name) const;
    };

    Database(VoIAllocPool& pool, VoXmlTreeIterator& schema, unsigned int unused);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void uninitialise();

    Table* getTable(const char* name);
    const Table* getTable(const char* name) const;
    std::uint32_t getTableCount() const { return m_tableCount; }
    // Schema order; null past the end.
    const Table* getTableAtIndex(std::uint32_t index) const;
    std::uint32_t getSchemaVersion() const { return m_schemaVersion; }
    VoIAllocPool& getPool() const { return m_pool; }

    // Strings.
    std::int32_t addString(const char* text);
    VOerrno addString(const char* text, std::int32_t& reference);
    const char* getString(std::int32_t reference) const { return m_strings.resolve(reference); }
    std::uint64_t getStringTotal() const { return m_strings.getTotal(); }

    // Population.
    VOerrno populate(VoXmlTreeIterator& root);
    VOerrno populate(VoIAllocPool* pool, unsigned char* buffer, unsigned long size);
    const Layer& getMainBlock() const { return m_main; }

    // Patches and extensions.
    VOerrno patch(VoXmlTreeIterator& root);
    VOerrno patch(unsigned char* buffer, unsigned long size);
    VOerrno addExtension(VoXmlTreeIterator& root, int extensionId, Table::DuplicateBehaviour behaviour);
    VOerrno addExtension(VoIAllocPool* pool, unsigned char* buffer, unsigned long size, int extensionId);
    void collapseExtensions();
    bool hasExtension(int id) const;
    std::int32_t getHighestLayerId() const;
    std::int32_t getHighestLayerIdLessThan(unsigned int limit) const;
    std::uint64_t getExtensionCount() const { return m_extensions.size(); }
    // Layer order; null past the end.
    const Layer* getExtensionLayer(std::uint64_t index) const {
        return index < m_extensions.size() ? m_extensions[index] : nullptr;
    }

    // Typed reads by table name or by index.
    VOerrno getValue(bool& out, const char* table, const unsigned char* row, const char* field) const;
    VOerrno getValue(int& out, const char* table, const unsigned char* row, const char* field) const;
    VOerrno getValue(float& out, const char* table, const unsigned char* row, const char* field) const;
    VOerrno getValue(const char** out, const char* table, const unsigned char* row, const char* field) const;
    VOerrno getValueFromIndex(bool& out, int tableIndex, const unsigned char* row, int fieldIndex) const;
    VOerrno getValueFromIndex(int& out, int tableIndex, const unsigned char* row, int fieldIndex) const;
    VOerrno getValueFromIndex(float& out, int tableIndex, const unsigned char* row, int fieldIndex) const;
    VOerrno getValueFromIndex(const char** out, int tableIndex, const unsigned char* row, int fieldIndex) const;
    const unsigned char* getForeignItem(const char* table, const unsigned char* row, const char* field) const;

    // Dynamic tables.
    void createDynamicTables(VoXmlTreeIterator& root);
    VOerrno addDynamicTable(const VoSchema& schema);
    std::uint64_t getDynamicTableCount() const { return m_dynamicTables.size(); }
    VoDynamicTable* getDynamicTable(std::uint64_t index) const;
    VoDynamicTable* getDynamicTable(const char* name) const;

    // Named queries, from the query document's "query" elements (after the
    // dynamic tables, which queries may name).
    void loadQueries(VoXmlTreeIterator& root);
    // The query stored under exactly that name, the one loaded last of
    // equal names; null when none.
    VoQuery* findQuery(const char* name) const;
    std::uint32_t getQueryCount() const { return m_queries.size(); }

    RestrictionsManager& getRestrictionsManager() { return m_restrictions; }

private:
    using TableMap = VoHashMap<const char*, Table*, NameHash>;

    template <class T>
    VOerrno getByName(T& out, const char* table, const unsigned char* row, const char* field) const;
    template <class T>
    VOerrno getByIndex(T& out, int tableIndex, const unsigned char* row, int fieldIndex) const;
    void releaseExtension(Layer* layer);

    VoIAllocPool& m_pool;
    VoArray<Layer*> m_extensions;
    Layer m_main;
    TableMap m_tableMap;
    std::uint32_t m_tableCount = 0;
    Table** m_tables = nullptr;
    VoArray<VoDynamicTable*> m_dynamicTables;
    std::uint32_t m_schemaVersion = 0;
    VoDatabaseStrings m_strings;
    // The latest patch's string block; earlier ones stay in the chain.
    const char* m_patchStrings = nullptr;
    std::uint64_t m_patchStringsSize = 0;
    VoQueryMap m_queries;
    RestrictionsManager m_restrictions;
};

}  // namespace vorn::database
