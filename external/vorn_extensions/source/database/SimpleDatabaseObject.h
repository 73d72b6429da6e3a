#pragma once
// A row paired with its table: a small value object passed by value.
// No lock: it only reads.

#include "database/Table.h"

namespace vorn::database {

class Database;

class SimpleDatabaseObject {
public:
    SimpleDatabaseObject() = default;

    // The table comes from the row's header; false when the row is null or
    // names no table of the database.
    bool initialise(const unsigned char* row, const Database& database);
    bool initialised() const { return m_row && m_table; }
    const unsigned char* getDatabaseItem() const { return m_table ? m_row : nullptr; }
    const Table* getTable() const { return m_table; }

    bool getIntValue(const char* field, int& out) const;
    bool getFloatValue(const char* field, float& out) const;
    bool getBoolValue(const char* field, bool& out) const;
    bool getStringValue(const char* field, const char** out) const;

private:
    const unsigned char* m_row = nullptr;
    const Table* m_table = nullptr;
};

}  // namespace vorn::database
