// The host's INSERT and XREF commands in their command-line form (also as "-INSERT" and
// "-XREF"): inserting a block or a drawing file as a block, and attaching, overlaying,
// unloading, reloading, detaching and binding external references. Texts in the space of
// the current document: model space while TILEMODE is 1, else the current layout's block.
#include <cmath>
#include <numbers>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/refs/block_insert.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

constexpr const char* kGroup = "ACAD";

struct Placing {
  Point3d position;
  Scale3d scale;
  double rotation = 0;  // radians
};

// Insertion point, X and Y scale (Enter: 1, then the X scale) and rotation in degrees
// (Enter: 0). False when the user cancelled or gave no point.
bool ask_placing(Editor& editor, Placing* out) {
  if (editor.get_point(nullptr, "Specify insertion point: ", &out->position) != kRtNorm)
    return false;
  double x = 1;
  int status = editor.get_real("Enter X scale factor <1>: ", &x);
  if (status != kRtNorm && status != kRtNone)
    return false;
  double y = x;
  status = editor.get_real("Enter Y scale factor <use X scale factor>: ", &y);
  if (status != kRtNorm && status != kRtNone)
    return false;
  double degrees = 0;
  status = editor.get_real("Specify rotation angle <0>: ", &degrees);
  if (status != kRtNorm && status != kRtNone)
    return false;
  out->scale = {x, y, x};
  out->rotation = degrees * std::numbers::pi / 180.0;
  return true;
}

void report(CadHost& host, const Error& error) {
  host.print(error.message + "\n");
}

void insert_command(CadHost& host) {
  Document* document = host.drawing_for("INSERT");
  if (document == nullptr)
    return;
  Editor& editor = host.editor();
  std::string answer;
  if (read_file_name(editor, "Enter block name or [?]: ", &answer) != kRtNorm || answer.empty())
    return;
  Database& db = document->database();
  // "name=file" inserts the file under that name; a name that is not a block of the
  // drawing is taken as a file.
  std::string name = answer;
  std::string file;
  if (const size_t equals = answer.find('='); equals != std::string::npos) {
    name = answer.substr(0, equals);
    file = answer.substr(equals + 1);
  } else if (db.block_table()->get_at(answer).is_null()) {
    file = answer;
    name = std::filesystem::path(answer).stem().string();
  }
  ObjectId block = db.block_table()->get_at(name);
  if (!file.empty()) {
    const std::filesystem::path found = host.find_file(file);
    if (found.empty()) {
      host.print("\"" + file + "\": Can't find file in search path.\n");
      return;
    }
    Database source;
    Result<void> read = source.read_dxf_file(found, ShareMode::kDenyWrite);
    if (!read.ok()) {
      report(host, read.error());
      return;
    }
    document->lock_for_write();
    Result<ObjectId> inserted = insert_database(db, name, source);
    document->unlock();
    if (!inserted.ok()) {
      report(host, inserted.error());
      return;
    }
    block = inserted.value();
  }
  Placing placing;
  if (!ask_placing(editor, &placing))
    return;
  Result<std::unique_ptr<BlockReference>> reference =
      make_block_reference(db, block, placing.position, placing.scale, placing.rotation);
  if (!reference.ok()) {
    report(host, reference.error());
    return;
  }
  document->lock_for_write();
  Result<ObjectId> appended =
      db.append_entity(std::move(reference).value(), host.layouts().current_space(*document));
  document->unlock();
  if (!appended.ok()) {
    report(host, appended.error());
    return;
  }
  document->set_modified(true);
}

void xref_command(CadHost& host) {
  Document* document = host.drawing_for("XREF");
  if (document == nullptr)
    return;
  Editor& editor = host.editor();
  Database& db = document->database();
  editor.init_get(0, "? Bind Detach Unload Reload Overlay Attach");
  std::string option;
  const int status = editor.get_keyword(
      "Enter an option [?/Bind/Detach/Unload/Reload/Overlay/Attach] <Attach>: ", &option);
  if (status == kRtNone)
    option = "Attach";
  else if (status != kRtNorm)
    return;
  const std::filesystem::path host_file = document->file_name();
  auto done = [&](Result<void> result) {
    if (!result.ok()) {
      report(host, result.error());
      return;
    }
    document->set_modified(true);
  };
  if (option == "?") {
    for (ObjectId id : db.block_table()->records()) {
      const auto* block = db.object_as<BlockTableRecord>(id);
      if (block != nullptr && block->is_from_external_reference())
        host.print(block->name() + "  " + block->path_name() + "\n");
    }
    return;
  }
  if (option == "Attach" || option == "Overlay") {
    std::string path;
    if (read_file_name(editor, "Enter name of file to attach: ", &path) != kRtNorm || path.empty())
      return;
    Placing placing;
    if (!ask_placing(editor, &placing))
      return;
    document->lock_for_write();
    Result<XrefAttachment> attached = attach_xref(
        db, host_file, path, std::filesystem::path(path).stem().string(), option == "Overlay",
        placing.position, placing.scale, placing.rotation, host.layouts().current_space(*document));
    document->unlock();
    if (!attached.ok()) {
      report(host, attached.error());
      return;
    }
    document->set_modified(true);
    return;
  }
  std::string name;
  if (editor.get_string(false, "Enter xref name: ", &name) != kRtNorm || name.empty())
    return;
  const ObjectId block = db.block_table()->get_at(name);
  if (block.is_null()) {
    host.print("No matching xref names found.\n");
    return;
  }
  document->lock_for_write();
  if (option == "Unload")
    done(unload_xref(db, block));
  else if (option == "Reload")
    done(reload_xref(db, host_file, block));
  else if (option == "Detach")
    done(detach_xref(db, block));
  else if (option == "Bind")
    done(bind_xref(db, block, BindMode::kBind));
  document->unlock();
}

}  // namespace

void register_reference_commands(CadHost& host) {
  for (const char* name : {"INSERT", "-INSERT"})
    // The host's own names are fixed and distinct, added once: only a programming error is
    // refused, and the host's tests run these commands.
    (void)host.commands().add_command(kGroup, name, name, kCmdModal,
                                      [&host] { insert_command(host); });
  for (const char* name : {"XREF", "-XREF"})
    // Fixed and distinct names as well.
    (void)host.commands().add_command(kGroup, name, name, kCmdModal,
                                      [&host] { xref_command(host); });
}

}  // namespace platform::cad
