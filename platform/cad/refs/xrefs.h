// External references: blocks whose content comes from another drawing file.
//
// A reference is a block record whose BLOCK carries the xref flag (4; 8 more for an
// overlay) and the path as given (group 1). Loading it copies the file's model space into
// the block and the file's symbols in as dependent records named "<block>|<name>" (flags
// 16 and 32; layers "0" and "Defpoints" and the linetypes ByBlock, ByLayer and Continuous
// stay the host's),
// its blocks as "<block>|<name>". Loaded content is not saved with the host drawing: the
// host keeps the path and the dependent layers (with whatever was changed on them), and the
// next load brings the content again. Binding makes the content the host's own.
//
// Paths resolve from the host drawing's folder; "\" separates too, a drive letter maps
// under the machine root, and names are matched without regard to case when the exact
// spelling does not exist. The file is read with others kept from writing it meanwhile.
// Whether a reference is unloaded is known for the session only (DXF has no place for it).
// References nested in a referenced drawing load with it: each is bound into the loaded
// content, so its blocks and symbols come as the outer reference's dependents
// ("A|B", "A|B$0$WALL") and bind with it. Nesting stops at a depth of eight, which
// also ends a drawing that references itself.
// Thread: the thread that owns the database.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"
#include "platform/result.h"

namespace platform::cad {

struct XrefAttachment {
  ObjectId block;      // the reference's block record
  ObjectId reference;  // the block reference placed in the space
};

// Where the reference path `path` of a drawing saved as `host_file` leads.
std::filesystem::path resolve_xref_path(const std::filesystem::path& host_file,
                                        std::string_view path);

// Attaches (or overlays) the drawing at `path` as the reference `name`, loads it, and
// places a reference to it in `space` (model space when null). Statuses: those of reading
// the file (kStatusFileNotFound 76 ...), kStatusDuplicateRecordName when a block of that
// name exists, kStatusInvalidInput for a name a block cannot have. Nothing is left in the
// drawing when it fails.
Result<XrefAttachment> attach_xref(Database& host, const std::filesystem::path& host_file,
                                   std::string_view path, std::string_view name, bool overlay,
                                   const Point3d& position, const Scale3d& scale = {},
                                   double rotation = 0, ObjectId space = {});

// Loads the reference's content again from its file (after an unload, or to pick up a
// changed file). kStatusNotAnXref for another block; the reading statuses otherwise, the
// reference then stays unloaded (kFileNotFound).
Result<void> reload_xref(Database& host, const std::filesystem::path& host_file, ObjectId block);

// Removes the loaded content; references to the block stay and show nothing.
Result<void> unload_xref(Database& host, ObjectId block);

// Loads every reference that is neither loaded nor unloaded on purpose, as opening a drawing
// does; references whose file cannot be read are marked kFileNotFound. The count loaded.
int resolve_xrefs(Database& host, const std::filesystem::path& host_file);

// Removes the reference: every block reference to it, its block, the blocks and symbols it
// brought.
Result<void> detach_xref(Database& host, ObjectId block);

// kBind: the reference becomes an ordinary block of the same name, and each dependent
// symbol "<block>|<name>" becomes "<block>$<n>$<name>" with the lowest n from 0 whose name
// is free. kInsert: dependent symbols lose the prefix, merging into the host's own of that
// name. kStatusXrefNotLoaded when the reference is not loaded.
enum class BindMode { kBind, kInsert };
Result<void> bind_xref(Database& host, ObjectId block, BindMode mode = BindMode::kBind);

}  // namespace platform::cad
