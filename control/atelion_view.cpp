#include "control/atelion_view.h"

#include <fstream>

#include "control/atelion_doc.h"

namespace control {

bool CAtelionDoc::OnOpenDocument(const std::string& path) {
  return static_cast<bool>(std::ifstream(path, std::ios::binary));
}

void CAtelionView::Navigate(const std::string& address) {
  m_strAddress = address;
  ++m_nNavigations;
  // The window's text shows the address, as the page's title would until it loads.
  set_text(address);
  invalidate();
}

bool CAtelionView::on_erase_background(platform::ui::Canvas&) {
  return true;  // answered as done: the page covers the view
}

void CAtelionView::on_paint(platform::ui::Canvas& canvas) {
  // Until the view has its browser, it shows the page's address on white.
  const platform::win::Rect bounds = client_rect();
  canvas.fill_rect(bounds, platform::ui::rgb(255, 255, 255));
  canvas.draw_text(m_strAddress, {8, 8, bounds.right - 8, bounds.bottom - 8},
                   platform::ui::DT_NOPREFIX);
}

}  // namespace control
