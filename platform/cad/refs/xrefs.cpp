#include "platform/cad/refs/xrefs.h"

#include <algorithm>
#include <system_error>

#include "platform/cad/base/status.h"
#include "platform/cad/refs/block_insert.h"
#include "platform/cad/refs/deep_clone.h"
#include "platform/fs/folders.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

constexpr int kBlockFlagXref = 4;
constexpr int kBlockFlagOverlay = 8;
constexpr int kFlagDependent = 16;
constexpr int kFlagResolved = 32;
constexpr const char* kDependentTables[] = {"LTYPE", "LAYER", "STYLE", "DIMSTYLE"};
// How deep references inside references are loaded: a drawing that references itself,
// directly or round about, stops here.
constexpr int kMaxNestingDepth = 8;

using Status = BlockTableRecord::XrefStatus;

// Symbols every drawing has that a reference uses as the host's own.
bool stays_the_hosts(std::string_view table, std::string_view name) {
  if (table == "APPID")
    return true;
  if (table == "LAYER")
    return name == "0" || text::equals_ignore_case(name, "Defpoints");
  if (table == "LTYPE") {
    return text::equals_ignore_case(name, "ByBlock") || text::equals_ignore_case(name, "ByLayer") ||
           text::equals_ignore_case(name, "Continuous");
  }
  return false;
}

bool has_prefix_ignoring_case(std::string_view name, std::string_view prefix) {
  return name.size() > prefix.size() &&
         text::equals_ignore_case(name.substr(0, prefix.size()), prefix);
}

BlockTableRecord* xref_block(Database& host, ObjectId block) {
  auto* record = host.object_as<BlockTableRecord>(block);
  if (record == nullptr || record->is_erased() || !record->is_from_external_reference())
    return nullptr;
  return record;
}

Error not_an_xref() {
  return Error{kStatusNotAnXref, "the block is not an external reference"};
}

// Erases the blocks "<name>|..." that a load brought, with their content.
void erase_dependent_blocks(Database& host, const std::string& prefix) {
  SymbolTable* blocks = host.block_table();
  for (ObjectId id : blocks->records()) {
    auto* record = host.object_as<BlockTableRecord>(id);
    if (record == nullptr || record->is_erased() ||
        !has_prefix_ignoring_case(record->name(), prefix))
      continue;
    for (ObjectId entity : record->live_entities())
      // Erasing fails only for an object that is gone or erased already.
      (void)host.erase(entity);
    // Erasing fails only for an object that is gone or erased already.
    (void)host.erase(id);
  }
}

void erase_content(Database& host, BlockTableRecord& record) {
  for (ObjectId id : record.live_entities())
    // Erasing fails only for an object that is gone or erased already.
    (void)host.erase(id);
  erase_dependent_blocks(host, record.name() + "|");
  record.set_holds_loaded_xref_content(false);
}

Result<void> load(Database& host, const std::filesystem::path& host_file, BlockTableRecord& record,
                  int depth = 0);

// The references of a drawing just read for loading, loaded from its own folder and bound
// in it, so that they arrive as its blocks and go with it wherever it goes.
void settle_nested(Database& source, const std::filesystem::path& file, int depth) {
  std::vector<ObjectId> nested;
  for (ObjectId id : source.block_table()->records()) {
    BlockTableRecord* inner = xref_block(source, id);
    if (inner != nullptr)
      nested.push_back(id);
  }
  for (ObjectId id : nested) {
    BlockTableRecord* inner = xref_block(source, id);
    const bool loaded = depth + 1 < kMaxNestingDepth && load(source, file, *inner, depth + 1).ok();
    // One that cannot be loaded shows nothing: it goes, as its references would otherwise
    // name a block the copy does not bring.
    if (!loaded || !bind_xref(source, id, BindMode::kBind).ok())
      (void)detach_xref(source, id);  // refused only for a block that is no xref
  }
}

Result<void> load(Database& host, const std::filesystem::path& host_file, BlockTableRecord& record,
                  int depth) {
  std::filesystem::path file = resolve_xref_path(host_file, record.path_name());
  Database source;
  Result<void> read = source.read_dxf_file(file, ShareMode::kDenyWrite);
  if (read.ok() && source.model_space() == nullptr)
    read = Error{kStatusMalformedDxf, file.string() + ": the drawing has no model space"};
  erase_content(host, record);
  if (!read.ok()) {
    record.set_xref_status(Status::kFileNotFound);
    return read.error();
  }
  settle_nested(source, file, depth);
  std::string prefix = record.name() + "|";
  DatabaseCloner cloner(source, host, [&](std::string_view table, const std::string& name) {
    return stays_the_hosts(table, name) ? name : prefix + name;
  });
  cloner.merge_symbols(kFlagDependent | kFlagResolved);
  cloner.merge_blocks(kFlagDependent | kFlagResolved, /*loaded_content=*/true);
  cloner.copy_entities(source.model_space()->live_entities(), record.object_id());
  cloner.finish();
  if (BlockBegin* begin = record.block_begin())
    begin->set_point(BlockBegin::kMarker, 10, source.header_point("$INSBASE"));
  record.set_holds_loaded_xref_content(true);
  record.set_xref_status(Status::kResolved);
  return Success{};
}

// The component of `folder` named like `name` without regard to case; empty when none.
std::filesystem::path find_ignoring_case(const std::filesystem::path& folder,
                                         const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (text::equals_ignore_case(entry.path().filename().string(), name))
      return entry.path();
  }
  return {};
}

}  // namespace

std::filesystem::path resolve_xref_path(const std::filesystem::path& host_file,
                                        std::string_view path) {
  std::string text(path);
  std::filesystem::path candidate;
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
    candidate = fs::from_windows_path(text);
  } else {
    std::replace(text.begin(), text.end(), '\\', '/');
    candidate = text;
    if (candidate.is_relative())
      candidate = host_file.parent_path() / candidate;
  }
  candidate = candidate.lexically_normal();
  std::error_code ec;
  if (candidate.empty() || std::filesystem::exists(candidate, ec))
    return candidate;
  // The plug-ins lower-case the paths they store; the file keeps its own spelling.
  std::filesystem::path walked = candidate.root_path();
  for (const std::filesystem::path& part : candidate.relative_path()) {
    std::filesystem::path next = walked / part;
    if (!std::filesystem::exists(next, ec)) {
      next = find_ignoring_case(walked.empty() ? "." : walked, part.string());
      if (next.empty())
        return candidate;
    }
    walked = next;
  }
  return walked;
}

Result<XrefAttachment> attach_xref(Database& host, const std::filesystem::path& host_file,
                                   std::string_view path, std::string_view name, bool overlay,
                                   const Point3d& position, const Scale3d& scale, double rotation,
                                   ObjectId space) {
  Result<ObjectId> added = host.add_block(name);
  if (!added.ok())
    return added.error();
  auto* record = host.object_as<BlockTableRecord>(added.value());
  BlockBegin* begin = record->block_begin();
  begin->set_integer(BlockBegin::kMarker, 70, kBlockFlagXref | (overlay ? kBlockFlagOverlay : 0));
  begin->set_value(BlockBegin::kMarker, 1, std::string(path));
  Result<void> loaded = load(host, host_file, *record);
  Result<std::unique_ptr<BlockReference>> made =
      loaded.ok() ? make_block_reference(host, added.value(), position, scale, rotation)
                  : Result<std::unique_ptr<BlockReference>>(loaded.error());
  Result<ObjectId> placed = made.ok() ? host.append_entity(std::move(made.value()), space)
                                      : Result<ObjectId>(made.error());
  if (!placed.ok()) {
    erase_content(host, *record);
    // Erasing fails only for an object that is gone or erased already.
    (void)host.erase(added.value());
    return placed.error();
  }
  return XrefAttachment{added.value(), placed.value()};
}

Result<void> reload_xref(Database& host, const std::filesystem::path& host_file, ObjectId block) {
  BlockTableRecord* record = xref_block(host, block);
  if (record == nullptr)
    return not_an_xref();
  return load(host, host_file, *record);
}

Result<void> unload_xref(Database& host, ObjectId block) {
  BlockTableRecord* record = xref_block(host, block);
  if (record == nullptr)
    return not_an_xref();
  erase_content(host, *record);
  record->set_xref_status(Status::kUnloaded);
  return Success{};
}

int resolve_xrefs(Database& host, const std::filesystem::path& host_file) {
  int count = 0;
  SymbolTable* blocks = host.block_table();
  if (blocks == nullptr)
    return 0;
  std::vector<ObjectId> ids = blocks->records();  // loading adds records
  for (ObjectId id : ids) {
    BlockTableRecord* record = xref_block(host, id);
    if (record != nullptr && record->xref_status() == Status::kUnresolved &&
        load(host, host_file, *record).ok()) {
      ++count;
    }
  }
  return count;
}

Result<void> detach_xref(Database& host, ObjectId block) {
  BlockTableRecord* record = xref_block(host, block);
  if (record == nullptr)
    return not_an_xref();
  std::string name = record->name();
  for (ObjectId id : host.block_table()->records()) {
    auto* owner = host.object_as<BlockTableRecord>(id);
    if (owner == nullptr || owner->is_erased())
      continue;
    for (ObjectId entity_id : owner->live_entities()) {
      auto* reference = host.object_as<BlockReference>(entity_id);
      if (reference != nullptr && text::equals_ignore_case(reference->block_name(), name))
        // Erasing fails only for an object that is gone or erased already.
        (void)host.erase(entity_id);
    }
  }
  erase_content(host, *record);
  std::string prefix = name + "|";
  for (const char* table_name : kDependentTables) {
    SymbolTable* table = host.symbol_table(table_name);
    if (table == nullptr)
      continue;
    for (ObjectId id : table->records()) {
      auto* symbol = host.object_as<SymbolTableRecord>(id);
      if (symbol != nullptr && !symbol->is_erased() &&
          has_prefix_ignoring_case(symbol->name(), prefix))
        // Erasing fails only for an object that is gone or erased already.
        (void)host.erase(id);
    }
  }
  return host.erase(block);
}

Result<void> bind_xref(Database& host, ObjectId block, BindMode mode) {
  BlockTableRecord* record = xref_block(host, block);
  if (record == nullptr)
    return not_an_xref();
  if (record->xref_status() != Status::kResolved) {
    return Error{kStatusXrefNotLoaded,
                 "reference \"" + record->name() + "\" is not loaded and cannot be bound"};
  }
  std::string name = record->name();
  std::string prefix = name + "|";
  std::unordered_map<std::string, std::string> renamed;
  auto bound_name = [&](SymbolTable& table, const std::string& dependent) {
    std::string rest = dependent.substr(prefix.size());
    if (mode == BindMode::kInsert)
      return rest;
    for (int n = 0;; ++n) {
      std::string candidate = name + "$" + std::to_string(n) + "$" + rest;
      if (!table.has(candidate))
        return candidate;
    }
  };
  std::vector<std::string> tables(std::begin(kDependentTables), std::end(kDependentTables));
  tables.push_back("BLOCK_RECORD");
  for (const std::string& table_name : tables) {
    SymbolTable* table = host.symbol_table(table_name);
    if (table == nullptr)
      continue;
    for (ObjectId id : table->records()) {
      auto* symbol = host.object_as<SymbolTableRecord>(id);
      if (symbol == nullptr || symbol->is_erased() ||
          !has_prefix_ignoring_case(symbol->name(), prefix))
        continue;
      std::string old_name = symbol->name();
      std::string new_name = bound_name(*table, old_name);
      renamed[symbol_key(table_name, old_name)] = new_name;
      if (ObjectId own = table->get_at(new_name); !own.is_null()) {
        // Inserting: the host's own record of the name takes the dependent one's place.
        // Erasing fails only for an object that is gone or erased already.
        (void)host.erase(id);
        continue;
      }
      symbol->set_name(new_name);
      if (auto* bound_block = dynamic_cast<BlockTableRecord*>(symbol)) {
        bound_block->set_holds_loaded_xref_content(false);
        BlockBegin* begin = bound_block->block_begin();
        begin->set_integer(BlockBegin::kMarker, 70,
                           begin->block_flags() & ~(kFlagDependent | kFlagResolved));
        begin->set_value(BlockBegin::kMarker, 2, new_name);
        begin->set_value(BlockBegin::kMarker, 3, new_name);
      } else {
        symbol->set_flags(symbol->flags() & ~(kFlagDependent | kFlagResolved));
      }
    }
  }
  rename_symbol_uses(host, renamed);
  BlockBegin* begin = record->block_begin();
  begin->set_integer(BlockBegin::kMarker, 70,
                     begin->block_flags() & ~(kBlockFlagXref | kBlockFlagOverlay | kFlagResolved));
  begin->set_value(BlockBegin::kMarker, 1, "");
  record->set_holds_loaded_xref_content(false);
  return Success{};
}

}  // namespace platform::cad
