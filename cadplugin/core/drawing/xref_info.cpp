/*
 * Stores a table of reference ids, versions, flags and names inside a drawing and edits it there.
 * The editing functions share one pattern: ReadXrefInfo decodes the stored chain into a CXrefInfo,
 * the arrays are changed in memory, and WriteXrefInfo builds a whole new dictionary and record and
 * swaps it in. XrefInfoToChain and XrefInfoFromChain are the two directions of the stored form and
 * have to agree on the order of the four values. Nothing is cached between calls, so the drawing
 * itself holds the only lasting state.
 */
#include "cadplugin/core/drawing/xref_info.h"

#include <limits>
#include <optional>

#include "platform/cad/db/objects.h"
#include "platform/cad/db/symbol_tables.h"

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

namespace {

constexpr int kShortCode = 70;
constexpr int kLongCode = 90;
constexpr int kNameCode = 1;
constexpr size_t kValuesPerEntry = 4;

// Picks the group code by range: -5 becomes a 70, while 40000 lies above 32767 and becomes a 90.
dxf::Tag NumberTag(std::int32_t value) {
  const bool fits = value >= std::numeric_limits<std::int16_t>::min() &&
                    value <= std::numeric_limits<std::int16_t>::max();
  return dxf::integer_tag(fits ? kShortCode : kLongCode, value);
}

// Gives nothing for another group code or for text that is no integer, which XrefInfoFromChain
// takes as the end of the readable entries. Under code 70 the text "65535" reads as -1.
std::optional<std::int32_t> NumberOf(const dxf::Tag& tag) {
  if (tag.code != kShortCode && tag.code != kLongCode)
    return std::nullopt;
  const std::optional<std::int64_t> value = dxf::parse_integer(tag.value);
  if (!value)
    return std::nullopt;
  // A 16-bit value reads sign-extended.
  if (tag.code == kShortCode)
    return static_cast<std::int16_t>(*value);
  return static_cast<std::int32_t>(*value);
}

cad::Dictionary* NamedObjects(const cad::Database& db) {
  return db.object_as<cad::Dictionary>(db.named_objects_dictionary());
}

}  // namespace

// Adds to all four arrays at once. size() looks at `ids` alone, so an array filled on its own
// would break the loops that index the others by it.
void CXrefInfo::Append(std::int32_t id, std::int32_t version, std::int32_t flag, std::string name) {
  ids.push_back(id);
  versions.push_back(version);
  flags.push_back(flag);
  names.push_back(std::move(name));
}

std::vector<dxf::Tag> XrefInfoToChain(const CXrefInfo& info) {
  std::vector<dxf::Tag> chain;
  chain.reserve(info.size() * kValuesPerEntry);
  for (size_t i = 0; i < info.size(); ++i) {
    chain.push_back(NumberTag(info.ids[i]));
    chain.push_back(NumberTag(info.versions[i]));
    chain.push_back(NumberTag(info.flags[i]));
    chain.push_back({kNameCode, info.names[i]});
  }
  return chain;
}

CXrefInfo XrefInfoFromChain(const std::vector<dxf::Tag>& chain) {
  CXrefInfo info;
  // Steps by whole entries and ignores a shorter tail: with 5 tags the entry at 0 is read, and at
  // 4 the test 8 <= 5 ends the loop.
  for (size_t at = 0; at + kValuesPerEntry <= chain.size(); at += kValuesPerEntry) {
    const std::optional<std::int32_t> id = NumberOf(chain[at]);
    const std::optional<std::int32_t> version = NumberOf(chain[at + 1]);
    const std::optional<std::int32_t> flag = NumberOf(chain[at + 2]);
    // Stops instead of skipping, because after a broken entry nothing shows where the next one
    // begins.
    if (!id || !version || !flag || chain[at + 3].code != kNameCode)
      break;
    info.Append(*id, *version, *flag, chain[at + 3].value);
  }
  return info;
}

// Entries are added behind those `out` already holds. A result of 1 says that the dictionary
// exists, not that it has entries.
int ReadXrefInfo(const cad::Database& db, CXrefInfo& out) {
  cad::Dictionary* root = NamedObjects(db);
  if (root == nullptr)
    return 0;
  auto* table = db.object_as<cad::Dictionary>(root->get_at(kXrefTableDictionary));
  if (table == nullptr)
    return 0;
  if (auto* record = db.object_as<cad::Xrecord>(table->get_at(kXrefTableRecord))) {
    const CXrefInfo read = XrefInfoFromChain(record->data());
    for (size_t i = 0; i < read.size(); ++i)
      out.Append(read.ids[i], read.versions[i], read.flags[i], read.names[i]);
  }
  return 1;
}

bool ReadDwgXrefInfo(cad::Host& host, const std::filesystem::path& path, CXrefInfo& out) {
  cad::Database side;
  platform::Result<void> read = side.read_dxf_file(path, cad::ShareMode::kDenyWrite);
  if (!read.ok()) {
    host.print("\n文件[" + path.string() + "]打开错误，请检查文件是否存在或被损坏.\n");
    return false;
  }
  // A file that was read but carries no table also gives false, without a message.
  return ReadXrefInfo(side, out) == 1;
}

int WriteXrefInfo(cad::Database& db, const CXrefInfo& info) {
  cad::Dictionary* root = NamedObjects(db);
  if (root == nullptr)
    return 0;
  // Fetched before set_at below puts the new table under the same key, after which the old one
  // could not be looked up.
  const cad::ObjectId old = root->get_at(kXrefTableDictionary);
  platform::Result<cad::ObjectId> table =
      db.append_object("DICTIONARY", {{100, "AcDbDictionary"}, dxf::integer_tag(281, 1)},
                       db.named_objects_dictionary());
  // This and the later early returns come before the root entry changes, so after a failure the
  // drawing still points to its previous table.
  if (!table.ok())
    return 0;
  platform::Result<cad::ObjectId> record =
      db.append_object("XRECORD", {{100, "AcDbXrecord"}, dxf::integer_tag(280, 1)}, table.value());
  if (!record.ok())
    return 0;
  auto* xrecord = db.object_as<cad::Xrecord>(record.value());
  auto* dictionary = db.object_as<cad::Dictionary>(table.value());
  if (xrecord == nullptr || dictionary == nullptr)
    return 0;
  xrecord->set_data(XrefInfoToChain(info));
  dictionary->set_at(kXrefTableRecord, xrecord->handle());
  // The new table takes the old one's place only once it is whole.
  root->set_at(kXrefTableDictionary, dictionary->handle());
  if (!old.is_null()) {
    if (auto* oldTable = db.object_as<cad::Dictionary>(old)) {
      // The record is found through the old dictionary, so it is looked up and erased before the
      // dictionary is.
      const cad::ObjectId oldRecord = oldTable->get_at(kXrefTableRecord);
      if (!oldRecord.is_null())
        (void)db.erase(oldRecord);  // the new table is in place: nobody reaches the old one
    }
    (void)db.erase(old);  // as above: nobody reaches it any more
  }
  return 1;
}

namespace {

// The reference block of that name, or one of that name nested in another reference (whose
// blocks come as the outer reference's dependents, "A|B").
bool HasReferenceBlock(const cad::Database& db, const std::string& name) {
  const cad::SymbolTable* blocks = db.block_table();
  if (blocks == nullptr)
    return false;
  if (blocks->has(name))
    return true;
  // The bar keeps "B" from matching "A|AB", and the size test below asks for an outer name before
  // it: "A|B" matches, a bare "|B" does not.
  const std::string nested = "|" + name;
  for (cad::ObjectId id : blocks->records()) {
    const auto* block = db.object_as<cad::BlockTableRecord>(id);
    if (block != nullptr && !block->is_erased() && block->name().size() > nested.size() &&
        block->name().ends_with(nested))
      return true;
  }
  return false;
}

}  // namespace

// `out` is written as a whole, so entries it holds on entry land in the drawing as well. A drawing
// without a table gets an empty one.
int SyncXrefInfo(cad::Database& db, CXrefInfo& out) {
  CXrefInfo stored;
  ReadXrefInfo(db, stored);
  for (size_t i = 0; i < stored.size(); ++i) {
    if (HasReferenceBlock(db, stored.names[i]))
      out.Append(stored.ids[i], stored.versions[i], stored.flags[i], stored.names[i]);
  }
  return WriteXrefInfo(db, out);
}

namespace {

// Names are compared byte by byte, and only the first match is changed. An update also clears the
// flag, so an entry marked earlier loses its mark.
void AddOrUpdate(CXrefInfo& info, std::string_view name, std::int32_t fileId,
                 std::int32_t version) {
  for (size_t i = 0; i < info.size(); ++i) {
    if (info.names[i] == name) {
      info.ids[i] = fileId;
      info.versions[i] = version;
      info.flags[i] = 0;
      return;
    }
  }
  info.Append(fileId, version, 0, std::string(name));
}

bool HasName(const CXrefInfo& info, std::string_view name) {
  for (const std::string& held : info.names) {
    if (held == name)
      return true;
  }
  return false;
}

}  // namespace

// The result of the read is ignored on purpose: without a table `info` stays empty and the write
// creates the first one.
int AddXrefInfo(cad::Database& db, std::string_view name, std::int32_t fileId,
                std::int32_t version) {
  CXrefInfo info;
  ReadXrefInfo(db, info);
  AddOrUpdate(info, name, fileId, version);
  return WriteXrefInfo(db, info);
}

int MergeXrefInfo(cad::Database& db, const CXrefInfo& nested, std::string_view name,
                  std::int32_t fileId, std::int32_t version) {
  CXrefInfo info;
  ReadXrefInfo(db, info);
  // The outer reference goes in before the nested ones, so a nested entry of the same name cannot
  // replace its id and version.
  AddOrUpdate(info, name, fileId, version);
  for (size_t i = 0; i < nested.size(); ++i) {
    // `info` grows during the loop, so of two nested entries with one name the first is kept.
    if (!HasName(info, nested.names[i]))
      info.Append(nested.ids[i], nested.versions[i], nested.flags[i], nested.names[i]);
  }
  return WriteXrefInfo(db, info);
}

int MarkXrefInfo(cad::Database& db, std::int32_t fileId, std::int32_t version) {
  CXrefInfo info;
  ReadXrefInfo(db, info);
  for (size_t i = 0; i < info.size(); ++i) {
    // Both values have to match: marking id 8, version 1 leaves an entry with id 8, version 2 as
    // it was.
    if (info.ids[i] == fileId && info.versions[i] == version)
      info.flags[i] = 1;
  }
  return WriteXrefInfo(db, info);
}

int ResetXrefInfoFlags(cad::Database& db, std::map<std::int32_t, std::int32_t>& flagged) {
  CXrefInfo stored;
  // Unlike the other editing functions, this one creates no table where there is none.
  if (ReadXrefInfo(db, stored) == 0)
    return 0;
  CXrefInfo reset;
  for (size_t i = 0; i < stored.size(); ++i) {
    // Noted before entries are merged, so a flag on any entry of an id counts, even if a later
    // entry replaces that one. Earlier contents of `flagged` are kept.
    if (stored.flags[i] == 1)
      flagged[stored.ids[i]] = 1;
    // Finds the place already given to this id. Entries (7, version 1, "A"), (8, version 1, "C"),
    // (7, version 2, "B") become (7, version 2, "B"), (8, version 1, "C").
    size_t at = 0;
    while (at < reset.size() && reset.ids[at] != stored.ids[i])
      ++at;
    if (at == reset.size()) {
      reset.Append(stored.ids[i], stored.versions[i], 0, stored.names[i]);
    } else {
      // A later entry of the same id replaces the earlier one.
      reset.versions[at] = stored.versions[i];
      reset.names[at] = stored.names[i];
    }
  }
  return WriteXrefInfo(db, reset);
}
