#include "cadplugin/core/drawing/view_text.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/host/views/views.h"

namespace cad = platform::cad;

namespace {

constexpr size_t kViewTextFields = 5;
constexpr const char* kModelLayout = "Model";
// The VIEWMODE bits a view record carries: perspective (1), front clipping (2), back
// clipping (4) and the front clip away from the eye (16).
constexpr int kViewRecordModeBits = 1 | 2 | 4 | 16;

}  // namespace

std::optional<CViewText> ParseViewText(std::string_view text) {
  const std::vector<std::string> fields = SplitString(text, ",");
  if (fields.size() != kViewTextFields)
    return std::nullopt;
  CViewText view;
  view.layout = fields[0].empty() ? kModelLayout : fields[0];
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
  const cad::ViewState current = host.current_view();
  // A view record keeps the direction, target, lens length and twist of the current view.
  cad::ViewState view = cad::fit_window(current, {x1, y1, 0}, {x2, y2, 0}, document->view_client());
  view.mode = current.mode & kViewRecordModeBits;
  // The paper-space view of a layout (no model-space viewport active) has no clipping.
  if (host.get_variable("TILEMODE") == "0" && host.get_variable("CVPORT") == "1") {
    view.front_clip = 0;
    view.back_clip = 0;
  }
  host.set_current_view(view);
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
