/*
 * Reads a view from a comma-separated text and shows it in the current document. ShowViewText
 * switches the layout before it calls ZoomToWindow, since the zoom starts from the host's current
 * view. Without a current document both steps are skipped.
 */
#include "cadplugin/core/view_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cadplugin/core/text_helpers.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"

namespace cad = platform::cad;

namespace {

constexpr size_t kViewTextFields = 5;
constexpr const char* kModelLayout = "Model";

}  // namespace

std::optional<CViewText> ParseViewText(std::string_view text) {
  const std::vector<std::string> fields = SplitString(text, ",");
  // "Plan,0,0,100,50" has five fields and passes; a layout name with a comma in it makes six and
  // is refused.
  if (fields.size() != kViewTextFields)
    return std::nullopt;
  CViewText view;
  view.layout = fields[0].empty() ? kModelLayout : fields[0];
  // A field that is no number reads as 0 and does not refuse the text.
  view.x1 = LeadingNumber(fields[1]);
  view.y1 = LeadingNumber(fields[2]);
  view.x2 = LeadingNumber(fields[3]);
  view.y2 = LeadingNumber(fields[4]);
  return view;
}

void ZoomToWindow(cad::Host& host, double x1, double y1, double x2, double y2) {
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return;
  host.set_current_view(
      cad::fit_window(host.current_view(), {x1, y1, 0}, {x2, y2, 0}, document->view_client()));
}

void ShowViewText(cad::Host& host, const CViewText& view) {
  if (cad::Document* document = host.documents().current()) {
    document->lock_for_write();
    // An unknown layout leaves the current one; the window is zoomed to all the same.
    (void)host.layouts().set_current_layout(*document, view.layout);
    document->unlock();
  }
  ZoomToWindow(host, view.x1, view.y1, view.x2, view.y2);
}
