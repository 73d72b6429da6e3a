#include "storage/DBObjectWrapper.h"

#include "database/Database.h"
#include "database/Table.h"

namespace game {

bool DBObjectWrapper::initialise(vorn::database::Database& database, const char* tableName, int id) {
    if (!tableName || id <= 0) return false;
    const vorn::database::Table* table = database.getTable(tableName);
    if (!table) return false;
    const std::int32_t key = id;
    vorn::database::Table::Iterator rows(*table);
    if (!rows.initialise(getIdName(), &key, true) || !rows.isValid()) return false;
    const unsigned char* row = *rows;
    if (!row) return false;
    return SimpleDatabaseObject::initialise(row, database);
}

}  // namespace game
