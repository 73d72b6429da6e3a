#include "database/SimpleDatabaseObject.h"

#include <cstring>

#include "database/Database.h"

namespace vorn::database {

bool SimpleDatabaseObject::initialise(const unsigned char* row, const Database& database) {
    if (!row) {
        m_row = nullptr;
        m_table = nullptr;
        voErrnoSilent(VO_EINVAL);
        return false;
    }
    m_row = row;
    std::uint16_t header[2];
    std::memcpy(header, row - Table::kRowHeaderSize, sizeof header);
    const std::uint32_t index = header[0] == Table::kRowTag ? header[1] : 0xFFFFFFFFu;
    m_table = database.getTableAtIndex(index);
    return m_table != nullptr;
}

namespace {

template <class T>
bool readField(const unsigned char* row, const Table* table, const char* field, T& out) {
    if (!row || !table) {
        voErrnoSilent(VO_EDOOFUS);
        return false;
    }
    return table->getValue(out, row, field) == VO_EOK;
}

}  // namespace

bool SimpleDatabaseObject::getIntValue(const char* field, int& out) const { return readField(m_row, m_table, field, out); }
bool SimpleDatabaseObject::getFloatValue(const char* field, float& out) const {
    return readField(m_row, m_table, field, out);
}
bool SimpleDatabaseObject::getBoolValue(const char* field, bool& out) const {
    return readField(m_row, m_table, field, out);
}
bool SimpleDatabaseObject::getStringValue(const char* field, const char** out) const {
    return readField(m_row, m_table, field, out);
}

}  // namespace vorn::database
