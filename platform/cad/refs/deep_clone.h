// Copies objects of one database into another, as inserting a drawing, writing a block out
// and loading an external reference do. Copies are made first with the source's handles in
// them; finish() then points every handle at the copy (or at the target's own record where
// the target kept its own of that name) and renames symbols and blocks as asked.
// Internal to platform/cad.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/db_object.h"
#include "platform/cad/db/object_factory.h"

namespace platform::cad {

// Symbol names inside entities, by subclass and group code: what renaming maps and what a
// write-out follows (symbol_uses.h).
struct SymbolNameField {
  std::string_view marker;
  int code;
  std::string_view table;
};
inline constexpr SymbolNameField kEntityNameFields[] = {
    {kAcDbEntity, 8, "LAYER"},
    {kAcDbEntity, 6, "LTYPE"},
    {"AcDbText", 7, "STYLE"},
    {"AcDbMText", 7, "STYLE"},
    {"AcDbDimension", 3, "DIMSTYLE"},
    {"AcDbLeader", 3, "DIMSTYLE"},
    {"AcDbBlockReference", 2, "BLOCK_RECORD"},
    {"AcDbMInsertBlock", 2, "BLOCK_RECORD"},
    {"AcDbDimension", 2, "BLOCK_RECORD"},
    {"AcDbBlockBegin", 2, "BLOCK_RECORD"},
    {"AcDbBlockBegin", 3, "BLOCK_RECORD"},
};

// Renames uses of symbols in the entities of every block and in layer records: `renamed`
// maps "TABLE\nNAME" (the name upper-cased; tables LAYER, LTYPE, STYLE, DIMSTYLE,
// BLOCK_RECORD) to the new name.
void rename_symbol_uses(Database& db, const std::unordered_map<std::string, std::string>& renamed);
std::string symbol_key(std::string_view table, std::string_view name);

class DatabaseCloner {
 public:
  // The target name of a source symbol ("LAYER", "LTYPE", "STYLE", "DIMSTYLE", "APPID",
  // "BLOCK_RECORD"); the name itself when it stays.
  using Renamer = std::function<std::string(std::string_view table, const std::string& name)>;

  DatabaseCloner(const Database& from, Database& to, Renamer rename = {});

  // From now on merge_symbols and merge_blocks copy only the source records whose handle
  // is in `records` (what the copied entities use: symbol_uses.h).
  void keep_only(std::unordered_set<std::uint64_t> records) { only_ = std::move(records); }

  // Layers, linetypes, text styles, dimension styles and applications: the target keeps
  // its own record of a (renamed) name; the others are copied, those renamed with
  // `added_flags` or-ed into their flags.
  void merge_symbols(int added_flags = 0);
  // Blocks other than layouts and external references: named ones the target lacks are
  // copied with their entities, anonymous ones always, under a free anonymous name. The
  // copies' BLOCK flags get `added_flags`; with `loaded_content` they count as content
  // loaded from a reference's file.
  void merge_blocks(int added_flags = 0, bool loaded_content = false);
  // Copies of the entities, with their attributes or vertices and extension dictionaries,
  // appended to the block `into` in order. Entities of `from_block` owner map to `into`.
  std::vector<ObjectId> copy_entities(const std::vector<ObjectId>& ids, ObjectId into);
  // Maps handles and names in every copy. Call once, after the copies.
  void finish();

  // The target name a source block got ("*D3" for "*D1", "X|B" for "B").
  std::string block_name(const std::string& source_name) const;

 private:
  std::string target_name(std::string_view table, const std::string& name) const;
  ObjectId copy_record(const DbObject& source, std::string dxf_name, RecordPlace place);
  void copy_extension_dictionary(const DbObject& source);
  void map_handles(DbObject& copy);
  void map_names(DbObject& copy);
  std::string free_anonymous_name(const std::string& source_name);

  const Database& from_;
  Database& to_;
  Renamer rename_;
  std::unordered_map<std::uint64_t, std::uint64_t> handles_;  // source -> target handle
  // "TABLE\nNAME" (upper case) of source symbols whose target name differs -> that name.
  std::unordered_map<std::string, std::string> names_;
  std::vector<ObjectId> copies_;
  std::optional<std::unordered_set<std::uint64_t>> only_;
  int next_anonymous_ = 1;
};

}  // namespace platform::cad
