// Handles and object ids.
//
// A handle is the number an object keeps in its file (group 5); it is kept exactly as read.
// An object id names an object of one database in this process; its old-style numeric value
// is the object's place in its database (1 for the first object read), so it is the same
// every time the same file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cad {

class Database;

struct Handle {
  std::uint64_t value = 0;

  bool is_null() const { return value == 0; }
  // Upper-case hexadecimal, as AutoCAD prints handles.
  std::string text() const;
  // nullopt for a text that is not hexadecimal (either case accepted).
  static std::optional<Handle> from_text(std::string_view text);

  auto operator<=>(const Handle&) const = default;
};

class ObjectId {
 public:
  ObjectId() = default;
  ObjectId(Database* database, std::uint32_t serial) : database_(database), serial_(serial) {}

  bool is_null() const { return serial_ == 0; }
  Database* database() const { return database_; }
  std::uint32_t serial() const { return serial_; }
  // The old-style numeric value: the object's serial within its database.
  std::int64_t as_old_id() const { return serial_; }

  bool operator==(const ObjectId&) const = default;

 private:
  Database* database_ = nullptr;
  std::uint32_t serial_ = 0;
};

}  // namespace platform::cad
