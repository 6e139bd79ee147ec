/*
 * Finds, opens and addresses drawings by two routes. IsDrawingOpen and OpenCompareDrawing walk the
 * automation documents by index, where each step may return an error; commands and databases go
 * through FindDocument, which walks the editor's own list. Both routes compare names with
 * EqualNoCase and stop at the first match. A drawing must be open before a command can be sent to
 * it by path.
 */
#include "compare/plugin/compare_documents.h"

#include "platform/cad/host/automation.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"
#include "platform/text/case.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;

namespace {

// The pointer is borrowed: the host's list keeps the document.
cad::Document* FindDocument(cad::Host& host, const std::string& path) {
  for (const auto& document : host.documents().documents()) {
    if (EqualNoCase(document->file_name().string(), path))
      return document.get();
  }
  return nullptr;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  return platform::text::to_upper(a) == platform::text::to_upper(b);
}

bool IsDrawingOpen(cad::Host& host, const std::string& path) {
  platform::ui::WaitCursor wait;
  const std::shared_ptr<automation::Application> app = host.application();
  // Even this query makes the application visible.
  app->set_visible(true);
  const std::shared_ptr<automation::Documents> documents = app->documents();
  for (std::int32_t i = 0; i < documents->count(); ++i) {
    platform::Result<std::shared_ptr<automation::Document>> document = documents->item(i);
    if (!document.ok())
      return false;
    platform::Result<std::string> name = document.value()->full_name();
    if (!name.ok())
      return false;
    if (EqualNoCase(name.value(), path))
      return true;
  }
  return false;
}

bool OpenCompareDrawing(cad::Host& host, const std::string& path, bool activate) {
  platform::ui::WaitCursor wait;
  // Returns false after showing the box, so a failing step can report and leave in one statement.
  auto show_error = [&](const platform::Error& error) {
    platform::ui::app_message_box(error.message, platform::ui::MB_OK, host.main_window());
    return false;
  };
  const std::shared_ptr<automation::Application> app = host.application();
  app->set_visible(true);
  const std::shared_ptr<automation::Documents> documents = app->documents();
  for (std::int32_t i = 0; i < documents->count(); ++i) {
    platform::Result<std::shared_ptr<automation::Document>> document = documents->item(i);
    if (!document.ok())
      return show_error(document.error());
    platform::Result<std::string> name = document.value()->full_name();
    if (!name.ok())
      return show_error(name.error());
    // A drawing that is already open is activated whatever `activate` says; the flag counts only
    // for one opened below.
    if (EqualNoCase(name.value(), path)) {
      platform::Result<void> activated = document.value()->activate();
      // The box appears only when activation failed, because || skips its right side on success.
      return activated.ok() || show_error(activated.error());
    }
  }
  platform::Result<std::shared_ptr<automation::Document>> opened = documents->open(path, false, "");
  if (!opened.ok())
    return show_error(opened.error());
  if (activate) {
    platform::Result<void> activated = opened.value()->activate();
    if (!activated.ok())
      return show_error(activated.error());
  }
  return true;
}

bool SendCommandToDrawing(cad::Host& host, const std::string& command, const std::string& path) {
  // The current document can be null too, so both choices share the test below.
  cad::Document* document = path.empty() ? host.documents().current() : FindDocument(host, path);
  if (document == nullptr)
    return false;
  // The flags mean, in order: do not activate, wrap up, do not echo. The true returned below says
  // that the command was handed over, not that it has run.
  host.send_string_to_execute(document, command, false, true, false);
  return true;
}

cad::Database* FindOpenDrawingDatabase(cad::Host& host, const std::string& path) {
  cad::Document* document = FindDocument(host, path);
  return document != nullptr ? &document->database() : nullptr;
}

void GetOpenDocumentNames(cad::Host& host, std::vector<std::string>& names) {
  names.clear();
  for (const auto& document : host.documents().documents())
    names.push_back(document->file_name().string());
}
