#pragma once
// Binds an engine database accessor to the row of a named table whose key
// column equals an id.

#include "database/SimpleDatabaseObject.h"

namespace vorn::database {
class Database;
}

namespace game {

class DBObjectWrapperBase {
public:
    virtual ~DBObjectWrapperBase() = default;
    // Name of the table's key column.
    virtual const char* getIdName() const { return "id"; }
};

class DBObjectWrapper : public DBObjectWrapperBase, public vorn::database::SimpleDatabaseObject {
public:
    // True when bound; false for a null table name, an id of 0 or less, a
    // missing table or no row with that id (left unbound).
    bool initialise(vorn::database::Database& database, const char* tableName, int id);
};

}  // namespace game
