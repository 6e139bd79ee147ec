/*
 * Binds a drawing's external references and deletes the downloaded copies that are no longer
 * needed afterwards. BindXrefs lists the reference blocks, collects the files nested behind them,
 * passes the ids to ReloadAndBindXrefs and lists the references again to see what is left.
 * DeleteCopiesBeside takes a list of the kind returned in boundFiles and checks each file against
 * the download list and the drawing's folder.
 */
#include "cadplugin/core/drawing/xref_binding.h"

#include <algorithm>
#include <functional>
#include <set>
#include <system_error>

#include "cadplugin/core/drawing/cad_database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/fs/file_ops.h"

namespace cad = platform::cad;

namespace {

// As deep as the drawing database loads references inside references.
constexpr int kNestedReferenceDepth = 8;

// The reference blocks of `db` with the files they lead to from `file`.
std::vector<std::pair<cad::ObjectId, std::filesystem::path>> ReferencesOf(
    const cad::Database& db, const std::filesystem::path& file) {
  std::vector<std::pair<cad::ObjectId, std::filesystem::path>> references;
  const cad::SymbolTable* blocks = db.block_table();
  if (blocks == nullptr)
    return references;
  for (cad::ObjectId id : blocks->records()) {
    auto* block = db.object_as<cad::BlockTableRecord>(id);
    if (block == nullptr || block->is_erased() || !block->is_from_external_reference())
      continue;
    references.emplace_back(id, cad::resolve_xref_path(file, block->path_name()));
  }
  return references;
}

// Resolves links and dots as far as the path exists, so that different spellings of one file
// compare equal. An error is dropped and gives an empty path.
std::filesystem::path Canonical(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::weakly_canonical(path, ignored);
}

// The files of the references inside the references of `db` (saved as `drawing`), each
// read once however often and however circularly they are referenced.
std::vector<std::filesystem::path> NestedReferenceFiles(const cad::Database& db,
                                                        const std::filesystem::path& drawing) {
  std::vector<std::filesystem::path> files;
  // The drawing counts as already read, so a nested reference leading back to it is listed but not
  // opened.
  std::set<std::filesystem::path> read{Canonical(drawing)};
  std::function<void(const std::filesystem::path&, int)> walk =
      [&](const std::filesystem::path& file, int depth) {
        // Direct references start at depth 1. A file at depth 8 is still opened and its references
        // listed; the walk into those, at depth 9, stops here. Depth is tested first, so a file
        // refused for its depth is not marked as read and a shorter route can still open it.
        if (depth > kNestedReferenceDepth || !read.insert(Canonical(file)).second)
          return;
        cad::Database side;
        if (!side.read_dxf_file(file, cad::ShareMode::kDenyWrite).ok())
          return;
        for (const auto& [id, inner] : ReferencesOf(side, file)) {
          // Listed before the walk, so a nested file that cannot be read is in the result too.
          files.push_back(inner);
          walk(inner, depth + 1);
        }
      };
  for (const auto& [id, file] : ReferencesOf(db, drawing))
    walk(file, 1);
  return files;
}

std::string BlockName(const cad::Database& db, cad::ObjectId id) {
  const auto* block = db.object_as<cad::BlockTableRecord>(id);
  return block == nullptr ? std::string() : block->name();
}

bool IsAmong(const std::filesystem::path& file, const std::vector<std::filesystem::path>& files) {
  return std::any_of(files.begin(), files.end(), [&](const std::filesystem::path& listed) {
    std::error_code error;
    // A missing or unreadable file sets `error` and counts as no match, which makes the caller
    // keep it.
    return std::filesystem::equivalent(file, listed, error) && !error;
  });
}

}  // namespace

XrefBinding BindXrefs(cad::Host& host, cad::Database& db, const std::filesystem::path& drawing) {
  XrefBinding outcome;
  const auto references = ReferencesOf(db, drawing);
  if (references.empty())
    return outcome;
  // Read before the binding, while the nested references are still references.
  const std::vector<std::filesystem::path> nested = NestedReferenceFiles(db, drawing);
  std::vector<cad::ObjectId> ids;
  for (const auto& reference : references)
    ids.push_back(reference.first);
  std::vector<std::pair<cad::ObjectId, platform::Error>> refused;
  const std::vector<cad::ObjectId> bound = ReloadAndBindXrefs(host, db, ids, &refused);
  for (const auto& [id, file] : references) {
    // A reference that was not bound is still read from its file.
    if (std::find(bound.begin(), bound.end(), id) != bound.end())
      outcome.boundFiles.push_back(file);
  }
  // Listed afresh rather than derived from `bound`, since a reference that came in with another
  // has no id in `ids`.
  const auto left = ReferencesOf(db, drawing);
  // A reference that is left may still need one of the nested files, so these are added only when
  // none is left.
  if (left.empty())
    outcome.boundFiles.insert(outcome.boundFiles.end(), nested.begin(), nested.end());
  for (const auto& [id, file] : left) {
    UnboundXref unbound{BlockName(db, id), file, {}};
    for (const auto& [refusedId, error] : refused) {
      if (refusedId == id)
        unbound.reason = error.message;
    }
    outcome.unbound.push_back(std::move(unbound));
  }
  return outcome;
}

void DeleteCopiesBeside(const std::vector<std::filesystem::path>& files,
                        const std::vector<std::filesystem::path>& downloaded,
                        const std::filesystem::path& drawing) {
  if (drawing.empty())
    return;
  const std::filesystem::path folder = Canonical(drawing.parent_path());
  for (const std::filesystem::path& file : files) {
    std::error_code error;
    // symlink_status does not follow links, so a symbolic link is not a regular file here and
    // stays.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error)) ||
        Canonical(file.parent_path()) != folder || !IsAmong(file, downloaded))
      continue;
    // Compares the files themselves, so the drawing is recognised under a second name such as a
    // hard link. A failed comparison keeps the file.
    if (std::filesystem::equivalent(file, drawing, error) || error)
      continue;
    // Read-only and open copies stay, as the system's delete leaves them.
    (void)platform::fs::delete_file(file);
  }
}
