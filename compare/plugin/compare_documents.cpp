#include "compare/plugin/compare_documents.h"

#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_api.h"
#include "platform/text/case.h"
#include "platform/ui/message_box.h"

namespace cad = platform::cad;

namespace {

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
  return FindDocument(host, path) != nullptr;
}

bool OpenCompareDrawing(cad::Host& host, const std::string& path, bool activate) {
  if (cad::Document* open = FindDocument(host, path)) {
    host.documents().activate(open);
    return true;
  }
  platform::Result<cad::Document*> opened = host.documents().open(path, false, activate);
  if (!opened.ok()) {
    platform::ui::app_message_box(opened.error().message, platform::ui::MB_OK, host.main_window());
    return false;
  }
  return true;
}

bool SendCommandToDrawing(cad::Host& host, const std::string& command, const std::string& path) {
  cad::Document* document = path.empty() ? host.documents().current() : FindDocument(host, path);
  if (document == nullptr)
    return false;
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
