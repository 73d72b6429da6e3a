#pragma once
// Tables declared by the "dynamic_schema" document and filled at run time:
// each row a separate allocation without a header, strings stored inline,
// every new row numbered with the next id.

#include <cstdint>

#include "core/kernel/VoArray.h"
#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "database/Field.h"
#include "database/VoIDatabaseTable.h"

namespace vorn::database {

class Database;

struct VoColumnDescription {
    enum Type : std::int32_t { kInt = 0, kFloat = 1, kString = 2, kBool = 3 };
    static constexpr unsigned kNameCapacity = 32;

    char name[kNameCapacity] = {};
    char foreignTable[kNameCapacity] = {};
    char foreignField[kNameCapacity] = {};
    // An int, float or bool value, or for a string column its default text.
    union {
        std::int32_t i;
        float f;
        bool b;
        const char* text;
        unsigned char bytes[8];
    } defaultValue = {};
    std::int32_t type = kInt;
    // Byte capacity of a string column, -1 for the others.
    std::int32_t size = -1;
};

struct VoSchema {
    explicit VoSchema(VoIAllocPool& pool) : columns(pool) {}
    char name[VoColumnDescription::kNameCapacity] = {};
    VoArray<VoColumnDescription> columns;
};

class VoDynamicTable : public VoIDatabaseTable {
public:
    static constexpr std::uint32_t kStringDefaultSize = 16;
    // String capacities above this are refused: a row is one allocation.
    static constexpr std::uint32_t kStringMaximumSize = 1u << 16;

    VoDynamicTable(VoIAllocPool& pool, const VoSchema& schema, Database* database, unsigned int tableIndex);
    ~VoDynamicTable() override;
    VoDynamicTable(const VoDynamicTable&) = delete;
    VoDynamicTable& operator=(const VoDynamicTable&) = delete;

    void linkForeignKeys(const Database* database);
    // A new row filled with the defaults and the next id; null when it
    // cannot be had.
    unsigned char* addItem();
    VOerrno markItemForDelete(const unsigned char* row);
    std::uint64_t getMarkedCount() const { return m_marked.size(); }
    const unsigned char* getMarkedItem(std::uint64_t index) const {
        return index < m_marked.size() ? m_marked[index] : nullptr;
    }

    // VoIDatabaseTable
    const Field* getFieldByName(const char* name) const override;
    const Field* getField(unsigned long index) const override;
    unsigned int getFieldIndex(const char* name) const override;
    unsigned int getFieldIndex(const Field* field) const override;
    const unsigned char* getItemById(int id) const override;
    const unsigned char* getItemAtIndex(unsigned long index) const override;
    const char* getName() const override { return m_name; }
    bool isStatic() const override { return false; }
    unsigned long estimateRowCount() const override { return 64; }
    unsigned long getNumItems() const override { return static_cast<unsigned long>(m_rows.size()); }

    std::uint32_t getFieldCount() const { return m_fieldCount; }
    std::uint32_t getRowSize() const { return m_rowSize; }
    std::uint32_t getTableIndex() const { return m_tableIndex; }
    std::int32_t getNextId() const { return m_nextId; }

private:
    struct DefaultValue {
        unsigned char bytes[8];
        std::int32_t type;
    };
    struct PendingKey {
        char table[VoColumnDescription::kNameCapacity];
        char field[VoColumnDescription::kNameCapacity];
    };

    VoIAllocPool& m_pool;
    char m_name[VoColumnDescription::kNameCapacity];
    std::uint32_t m_fieldCount = 0;
    Field* m_fields = nullptr;
    std::uint32_t m_rowSize = 0;
    Database* m_database;
    VoArray<unsigned char*> m_rows;
    std::int32_t m_nextId = 0;
    std::uint32_t m_tableIndex;
    DefaultValue* m_defaults = nullptr;
    VoArray<const unsigned char*> m_marked;
    // Foreign names of keys not yet linked, one per field.
    PendingKey* m_pending = nullptr;
};

}  // namespace vorn::database
