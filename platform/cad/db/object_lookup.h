// What an object asks of the database that holds it: the object of an id, the id of a
// handle, the block table. Declared apart from database.h, and defined beside the database
// (database.cpp), so that the kinds of object the database holds reach their database
// without including it.
// Thread: the database's.
#pragma once

#include "platform/cad/db/object_id.h"

namespace platform::cad {

class DbObject;
class SymbolTable;

// Database::object of `db`; null without a database.
DbObject* object_in(const Database* db, ObjectId id);
// Database::object_as of `db`; null without a database or for an object of another class.
template <class T>
T* object_in_as(const Database* db, ObjectId id) {
  return dynamic_cast<T*>(object_in(db, id));
}
// Database::lookup of `db`; a null id without a database.
ObjectId lookup_in(const Database* db, Handle handle);
// Database::block_table of `db`.
SymbolTable* block_table_of(const Database& db);

}  // namespace platform::cad
