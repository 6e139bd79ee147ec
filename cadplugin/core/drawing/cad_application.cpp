/*
 * Answers questions about the running program and its active drawing, and makes sure a drawing
 * exists before a command is typed. The document calls reach the automation object through
 * VisibleApplication, which also shows the program; the version, SDI and focus calls leave its
 * visibility alone. SendCadCommand joins the parts in a fixed order: a document, then the focus,
 * then the typed text.
 */
#include "cadplugin/core/drawing/cad_application.h"

#include <memory>

#include "cadplugin/core/drawing/cad_versions.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/documents.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/ui/windows/window.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// INSUNITS of a new drawing: millimetres.
constexpr std::int32_t kInsUnitsMillimetres = 4;

// Asking has a side effect: the program is made visible. The result is null when the host has no
// application object, so callers test it before use.
std::shared_ptr<automation::Application> VisibleApplication(cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  if (app)
    app->set_visible(true);
  return app;
}

// `get` points to the Document property to read, so path, name and folder share one way through
// the errors: a failure at any step gives "".
std::string ActiveDocumentText(cad::Host& host,
                               platform::Result<std::string> (automation::Document::*get)() const) {
  std::shared_ptr<automation::Application> app = VisibleApplication(host);
  if (!app)
    return {};
  platform::Result<std::shared_ptr<automation::Document>> active = app->active_document();
  if (!active.ok())
    return {};
  platform::Result<std::string> text = ((*active.value()).*get)();
  return text.ok() ? text.value() : std::string();
}

// EnsureDocument with the automation error kept for the message.
platform::Result<void> MakeSureOfDocument(cad::Host& host) {
  platform::ui::WaitCursor wait;
  std::shared_ptr<automation::Application> app = VisibleApplication(host);
  if (!app)
    return platform::Error{automation::kDispException, "the application object is not there"};
  std::shared_ptr<automation::Documents> documents = app->documents();
  // Any open document is enough and is left as it is, neither activated nor switched to
  // millimetres.
  if (documents->count() != 0)
    return platform::Success{};
  platform::Result<std::shared_ptr<automation::Document>> added = documents->add("acad.dwt");
  if (!added.ok())
    return added.error();
  // A failure here or in the next step is returned as an error although the new document has been
  // added; nothing here closes it again.
  if (platform::Result<void> r = added.value()->activate(); !r.ok())
    return r;
  return added.value()->set_variable("INSUNITS", kInsUnitsMillimetres);
}

}  // namespace

int AcadHasOpenDocument(cad::Host& host) {
  std::shared_ptr<automation::Application> app = VisibleApplication(host);
  if (!app)
    return 1;
  return app->documents()->count() < 1 ? 0 : 1;
}

int EnsureDocument(cad::Host& host) {
  return MakeSureOfDocument(host).ok() ? 1 : 0;
}

bool EnsureDocumentOrSay(cad::Host& host) {
  const platform::Result<void> made = MakeSureOfDocument(host);
  if (made.ok())
    return true;
  host.print("\n错误：没有打开的图纸，也无法新建图纸：" + made.error().message + "\n");
  return false;
}

std::string GetActiveDwgPath(cad::Host& host) {
  return ActiveDocumentText(host, &automation::Document::full_name);
}

std::string GetActiveDwgName(cad::Host& host) {
  return ActiveDocumentText(host, &automation::Document::name);
}

std::string GetActiveDwgFolder(cad::Host& host) {
  return ActiveDocumentText(host, &automation::Document::path);
}

int GetAcadFamilyYear(cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  return app ? GetAcadFamilyYear(app->version()) : 0;
}

int GetAcadReleaseYear(cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  return app ? GetAcadReleaseYear(app->version()) : 0;
}

bool IsSdiMode(cad::Host& host) {
  const std::string sdi = host.get_variable("SDI");
  // An empty answer counts as not being in SDI mode, the same as "0".
  return !sdi.empty() && sdi != "0";
}

void FocusDrawingView(cad::Host& host) {
  const cad::Document* current = host.documents().current();
  // Two cases end at the main frame: no current document, and a document whose view has no window.
  const win::Hwnd view = current != nullptr ? current->view_window() : win::kNoWindow;
  ui::set_focus(view != win::kNoWindow ? view : host.main_window());
}

void FocusMainFrame(cad::Host& host) {
  ui::set_focus(host.main_window());
}

bool SendCadCommand(cad::Host& host, std::string_view command) {
  if (!EnsureDocumentOrSay(host))
    return false;
  // The focus moves only once a document is certain, because a new document brings the view that
  // is to receive it.
  FocusDrawingView(host);
  ExecuteCadCommand(host, command);
  return true;
}

void ExecuteCadCommand(cad::Host& host, std::string_view command) {
  // The text goes out unchanged, so whatever ends the command, such as a space or a newline, must
  // already be in `command`.
  host.send_string_to_execute(nullptr, command, true, false, true);
}
