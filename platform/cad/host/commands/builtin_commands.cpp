// The host's own commands, as far as the plug-ins send them as command text.
#include <algorithm>
#include <cmath>

#include "platform/cad/db/object_factory.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/selection.h"
#include "platform/cad/host/zoom.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

constexpr const char* kGroup = "ACAD";

void report(CadHost& host, const Error& error) {
  host.print(error.message + "\n");
}

// Asks whether to keep the changes of a modified document; false when the command is
// to stop (Cancel, Esc or a failed save).
bool settle_changes(CadHost& host, Document* document) {
  if (!document->is_modified())
    return true;
  host.editor().init_get(0, "Yes No Cancel");
  std::string answer;
  const int status = host.editor().get_keyword(
      "Save changes to " + document->name() + "? [Yes/No/Cancel] <Yes>: ", &answer);
  if (status == kRtCancel || answer == "Cancel")
    return false;
  if (answer == "No")
    return true;
  Result<void> saved = host.documents().save(document);
  if (!saved.ok()) {
    report(host, saved.error());
    return false;
  }
  return true;
}

// SAVEAS's question for the new name; Enter keeps the drawing's own.
void save_as_named(CadHost& host, Document* document) {
  Editor& editor = host.editor();
  std::string name;
  if (read_file_name(editor, "Save drawing as <" + document->file_name().string() + ">: ", &name) !=
      kRtNorm)
    return;
  // Every format is written as this host's drawing format (DXF, R2004).
  Result<void> saved =
      name.empty() ? host.documents().save(document) : host.documents().save_as(document, name);
  if (!saved.ok())
    report(host, saved.error());
}

void save_as_prompting(CadHost& host, Document* document) {
  Editor& editor = host.editor();
  editor.init_get(0, "R14 2000 2004 2007 2010 2013 DXF Template");
  std::string format;
  const int format_status = editor.get_keyword(
      "Enter file format [R14/2000/2004/2007/2010/2013/DXF/Template] <2013>: ", &format);
  if (format_status == kRtCancel)
    return;
  // The formats are offered as the plug-ins ask for them; this host writes one only.
  host.print("Every drawing is stored as DXF AC1018 here, whatever the format chosen.\n");
  save_as_named(host, document);
}

void add(CadHost& host, const char* name, std::function<void()> run, int flags = kCmdModal) {
  // The host's own names are fixed and distinct, added once: only a programming error is
  // refused, and the host's tests run every one of these commands.
  (void)host.commands().add_command(kGroup, name, name, flags, std::move(run));
}

}  // namespace

int read_file_name(Editor& editor, std::string_view prompt, std::string* out) {
  std::string token;
  int status = editor.get_string(false, prompt, &token);
  if (status != kRtNorm)
    return status;
  if (!token.empty() && token.front() == '"') {
    std::string name = token.substr(1);
    while (name.empty() || name.back() != '"') {
      std::string more;
      if (editor.next_token(false, &more) != kRtNorm)
        return kRtCancel;
      name += " " + more;
    }
    name.pop_back();
    token = name;
  }
  *out = token;
  return kRtNorm;
}

namespace {

// The drawing files' commands: open, new, save, close.
void register_file_commands(CadHost& host) {
  add(host, "OPEN", [&host] {
    std::string name;
    if (read_file_name(host.editor(), "Enter name of drawing to open: ", &name) != kRtNorm ||
        name.empty())
      return;
    Result<Document*> opened = host.documents().open(name);
    if (!opened.ok())
      report(host, opened.error());
  });
  add(host, "NEW", [&host] {
    std::string name;
    if (read_file_name(host.editor(),
                       "Enter template file name or [. (for none)] <acad.dwt>: ", &name) != kRtNorm)
      return;
    Result<Document*> made = name == "."    ? host.documents().new_document_without_template()
                             : name.empty() ? host.documents().new_document()
                                            : host.documents().new_document(name);
    if (!made.ok())
      report(host, made.error());
  });
  auto qsave = [&host](const char* command) {
    Document* document = host.drawing_for(command);
    if (document == nullptr)
      return;
    if (document->read_only()) {
      // Its own file is not written: a new name is asked for, as SAVEAS asks for it.
      host.print(document->name() + " is read-only; save it under another name.\n");
      save_as_named(host, document);
      return;
    }
    if (document->is_untitled()) {
      save_as_prompting(host, document);
      return;
    }
    Result<void> saved = host.documents().save(document);
    if (!saved.ok())
      report(host, saved.error());
  };
  add(host, "QSAVE", [qsave] { qsave("QSAVE"); });
  add(host, "SAVE", [qsave] { qsave("SAVE"); });
  add(host, "SAVEAS", [&host] {
    if (Document* document = host.drawing_for("SAVEAS"))
      save_as_prompting(host, document);
  });
  add(host, "CLOSE", [&host] {
    Document* document = host.drawing_for("CLOSE");
    if (document != nullptr && settle_changes(host, document))
      host.documents().close(document);
  });
  add(host, "CLOSEALL", [&host] {
    while (host.documents().count() > 0) {
      Document* document = host.documents().at(host.documents().count() - 1);
      host.documents().set_current(document);
      if (!settle_changes(host, document))
        return;
      host.documents().close(document);
    }
  });
}

}  // namespace

void register_builtin_commands(CadHost& host) {
  register_file_commands(host);
  add(
      host, "ZOOM",
      [&host] {
        Document* document = host.drawing_for("ZOOM");
        if (document == nullptr)
          return;
        Editor& editor = host.editor();
        editor.init_get(0, "All Center Dynamic Extents Previous Scale Window Object");
        Point3d first;
        const int status = editor.get_point(
            nullptr,
            "Specify corner of window, enter a scale factor (nX or nXP), or\n"
            "[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: ",
            &first);
        const std::string keyword = status == kRtKeyword ? editor.get_input() : "";
        if (keyword == "Extents" || keyword == "All") {
          zoom_extents(host.documents(), *document);
        } else if (keyword == "Window" || status == kRtNorm) {
          if (keyword == "Window" &&
              editor.get_point(nullptr, "Specify first corner: ", &first) != kRtNorm)
            return;
          Point3d second;
          if (editor.get_corner(first, "Specify opposite corner: ", &second) != kRtNorm)
            return;
          zoom_to(host.documents(), *document, first, second);
        }
      },
      kCmdTransparent);
  // Lines from point to point in the current space, until an empty answer.
  add(host, "LINE", [&host] {
    Document* document = host.drawing_for("LINE");
    if (document == nullptr)
      return;
    Point3d from;
    if (host.editor().get_point(nullptr, "Specify first point: ", &from) != kRtNorm)
      return;
    Point3d to;
    while (host.editor().get_point(&from, "Specify next point or [Undo]: ", &to) == kRtNorm) {
      Database& db = document->database();
      std::vector<dxf::Tag> tags = {
          {100, "AcDbEntity"}, {8, db.header_text("$CLAYER", "0")}, {100, "AcDbLine"}};
      for (const auto& [code, point] : {std::pair{10, from}, std::pair{11, to}}) {
        tags.push_back(dxf::real_tag(code, point.x));
        tags.push_back(dxf::real_tag(code + 10, point.y));
        tags.push_back(dxf::real_tag(code + 20, point.z));
      }
      Result<ObjectId> added = db.append_entity(new_entity("LINE", std::move(tags)),
                                                host.layouts().current_space(*document));
      if (!added.ok()) {
        report(host, added.error());
        return;
      }
      document->set_modified(true);
      from = to;
    }
  });
  add(host, "REGEN", [&host] { host.print("Regenerating model.\n"); });
  add(host, "UCS", [&host] {
    std::string answer;
    host.editor().init_get(0, "Face NAmed OBject Previous View World X Y Z ZAxis");
    host.editor().get_keyword(
        "Specify origin of UCS or [Face/NAmed/OBject/Previous/View/World/X/Y/Z/ZAxis] <World>: ",
        &answer);
  });
  add(host, "ARX", [&host] {
    Editor& editor = host.editor();
    editor.init_get(0, "? Load Unload Commands Options");
    std::string option;
    if (editor.get_keyword("Enter an option [?/Load/Unload/Commands/Options]: ", &option) !=
        kRtNorm)
      return;
    if (option != "Load" && option != "Unload") {
      print_module_listing(host, option);
      return;
    }
    std::string path;
    if (read_file_name(editor, "Enter ARX/DBX file name: ", &path) != kRtNorm || path.empty())
      return;
    if (option == "Load") {
      (void)host.load_module(path);  // a failed load is reported by the host
    } else if (!host.modules().unload(path)) {
      host.print(path + " is not loaded.\n");
    }
  });
  // As CLOSE does for one drawing, QUIT asks about each modified one first; Cancel (or no
  // answer) keeps the host running with every drawing open.
  add(host, "QUIT", [&host] {
    for (size_t i = host.documents().count(); i-- > 0;) {
      Document* document = host.documents().at(i);
      if (!document->is_modified())
        continue;
      host.documents().set_current(document);
      if (!settle_changes(host, document))
        return;
    }
    host.request_quit();
  });
}

}  // namespace platform::cad
