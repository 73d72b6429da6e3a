#pragma once
// One column of a table: its type, its place in the row and its key.
// Fixed once the schema is built; no lock.

#include <cstdint>

#include "core/kernel/VoErrno.h"

namespace vorn {
class VoXmlTreeIterator;
class VoSerialiseBuffer;
}  // namespace vorn

namespace vorn::database {

class Database;
class Table;
class VoDynamicTable;
class VoIDatabaseTable;
struct VoColumnDescription;

class Field {
public:
    enum Type : std::int32_t { kGeneric = 0, kBool = 1, kInt = 2, kString = 3, kFloat = 4 };
    enum KeyKind : std::int32_t { kKeyNone = 0, kKeyPrimary = 1, kKeyForeign = 2 };
    enum Flags : std::uint8_t {
        kSortedAscending = 1,
        kSortedDescending = 2,
        kDynamic = 4,
        kLinked = 8,
    };
    static constexpr unsigned kNameCapacity = 32;
    static const char* const m_typeNames[5];

    // A schema field from its "field" element; always 4 bytes.
    Field(const VoXmlTreeIterator& element, unsigned long offset, const Table* table);
    // A dynamic-table field from its column.
    Field(const VoColumnDescription& column, unsigned long offset, const VoDynamicTable* table,
          const Database* database);

    // Where a field stands among a table's `count` fields, by name or by
    // address; VoIDatabaseTable::kNoIndex when it is not among them.
    static unsigned int indexIn(const Field* fields, std::uint32_t count, const char* name);
    static unsigned int indexIn(const Field* fields, std::uint32_t count, const Field* field);

    // Second pass of the schema: every table exists by now.
    void linkForeignKeys(VoXmlTreeIterator& element, Database* database);

    // Writes the value converted from text at the buffer's position.
    VOerrno process(const char* text, VoSerialiseBuffer& buffer, Database& database) const;
    VOerrno patch(const char* text, VoSerialiseBuffer& buffer, Database& database) const;

    const char* getName() const { return m_name; }
    Type getType() const { return static_cast<Type>(m_type); }
    std::uint32_t getSize() const { return m_size; }
    KeyKind getKeyKind() const { return static_cast<KeyKind>(m_keyKind); }
    const VoIDatabaseTable* getForeignTable() const { return m_foreignTable; }
    const Field* getForeignField() const { return m_foreignField; }
    std::uint8_t getFlags() const { return m_flags; }
    bool isLinked() const { return (m_flags & kLinked) != 0; }
    std::uint64_t getRowsPerValue() const { return m_rowsPerValue; }
    std::uint64_t getOffset() const { return m_offset; }
    const VoIDatabaseTable* getTable() const { return m_table; }

private:
    friend class VoDynamicTable;

    char m_name[kNameCapacity];
    std::int32_t m_type;
    std::uint32_t m_size;
    std::int32_t m_keyKind;
    const VoIDatabaseTable* m_foreignTable;
    const Field* m_foreignField;
    std::uint8_t m_flags;
    std::uint64_t m_rowsPerValue;
    std::uint64_t m_offset;
    const VoIDatabaseTable* m_table;
};

}  // namespace vorn::database
