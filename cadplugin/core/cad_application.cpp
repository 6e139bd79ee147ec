/*
 * Asks the host's automation objects about the open drawings, makes a first drawing when there is
 * none and passes command text to the host. The document functions go through VisibleApplication,
 * so asking them also shows the application window; the version and SDI questions leave it as it
 * is. Automation failures are not passed on but become 0 or an empty text.
 */
#include "cadplugin/core/cad_application.h"

#include <memory>

#include "cadplugin/core/cad_versions.h"
#include "platform/cad/host/automation.h"
#include "platform/ui/windows/wait_cursor.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;

namespace {

// INSUNITS of a new drawing: millimetres.
constexpr std::int32_t kInsUnitsMillimetres = 4;

std::shared_ptr<automation::Application> VisibleApplication(cad::Host& host) {
  std::shared_ptr<automation::Application> app = host.application();
  if (app)
    app->set_visible(true);
  return app;
}

// `get` chooses which text of the active document is read. A missing application, no active
// document and a failed read all give the same empty text.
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

}  // namespace

// The answer is 0 only when the application is there and counts no documents. Without an
// application it is 1, so a 1 alone does not prove that a drawing is open.
int AcadHasOpenDocument(cad::Host& host) {
  std::shared_ptr<automation::Application> app = VisibleApplication(host);
  if (!app)
    return 1;
  return app->documents()->count() < 1 ? 0 : 1;
}

int EnsureDocument(cad::Host& host) {
  platform::ui::WaitCursor wait;
  std::shared_ptr<automation::Application> app = VisibleApplication(host);
  if (!app)
    return 0;
  std::shared_ptr<automation::Documents> documents = app->documents();
  // A drawing that is already open is enough and keeps its own units; INSUNITS is set on a newly
  // added one only.
  if (documents->count() != 0)
    return 1;
  platform::Result<std::shared_ptr<automation::Document>> added = documents->add("acad.dwt");
  if (!added.ok())
    return 0;
  // From here on a failure returns 0 while the added drawing stays open.
  if (!added.value()->activate().ok())
    return 0;
  if (!added.value()->set_variable("INSUNITS", kInsUnitsMillimetres).ok())
    return 0;
  return 1;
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
  // An empty value, when the host gives none, counts as not being in single-document mode.
  return !sdi.empty() && sdi != "0";
}

// Differs from ExecuteCadCommand in that a drawing is made first when none is open.
void SendCadCommand(cad::Host& host, std::string_view command) {
  EnsureDocument(host);
  ExecuteCadCommand(host, command);
}

void ExecuteCadCommand(cad::Host& host, std::string_view command) {
  host.send_string_to_execute(nullptr, command, true, false, true);
}
