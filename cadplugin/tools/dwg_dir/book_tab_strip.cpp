/*
 * Draws a row of tabs, scrolls it when it is too wide and shows the page window of the active tab.
 * Labels and pages are parallel lists, with active_ as the index into both and -1 while there are
 * no tabs. Mouse and keys go through Choose, which tells the parent; AddTab and SetActiveTab
 * change the same state silently. Painting, hit testing and scrolling all take their geometry from
 * Row.
 */
#include "cadplugin/tools/dwg_dir/book_tab_strip.h"

#include "platform/ui/paint/visual_manager.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kTabPaddingPx = 8;

}  // namespace

platform::Result<void> CBookTabStrip::Create(const ui::Rect& rect, ui::Hwnd parent, int id) {
  return create_control("BookTabStrip", "", win::WS_CHILD | win::WS_VISIBLE, rect, parent, id);
}

// Pages are only forgotten, neither hidden nor destroyed, so one that was showing stays visible
// until its owner acts.
void CBookTabStrip::RemoveAllTabs() {
  tabs_.clear();
  pages_.clear();
  active_ = -1;
  invalidate();
}

void CBookTabStrip::AddTab(std::string label, ui::Window* page) {
  tabs_.push_back(std::move(label));
  pages_.push_back(page);
  // The first tab added becomes active; for later ones ShowActivePage hides the new page.
  if (active_ < 0)
    active_ = 0;
  ShowActivePage();
  invalidate();
}

// An index out of range leaves the active tab as it was.
void CBookTabStrip::SetActiveTab(int index) {
  if (index >= 0 && index < tab_count()) {
    active_ = index;
    scroller_.EnsureVisible(Row(), active_);
  }
  ShowActivePage();
  invalidate();
}

void CBookTabStrip::ShowActivePage() {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i] != nullptr)
      pages_[i]->show(static_cast<int>(i) == active_);
  }
}

// Built afresh on each call from the labels, font and client size, so there is no cached layout to
// renew after a change.
ui::TabRow CBookTabStrip::Row() const {
  ui::TabRow row;
  for (const std::string& label : tabs_)
    row.widths.push_back(ui::measure_text(font(), label).cx + 2 * kTabPaddingPx);
  row.strip = ui::Rect{0, 0, client_rect().right, client_rect().bottom - 1};
  row.left = 2;
  return row;
}

ui::Rect CBookTabStrip::tab_rect(int index) const {
  return scroller_.TabRect(Row(), index);
}

void CBookTabStrip::Choose(int index) {
  // Left on the first tab asks for -1 and Right on the last for tab_count(); both end here, as
  // does choosing the active tab again, so the parent hears only of real changes.
  if (index < 0 || index >= tab_count() || index == active_)
    return;
  active_ = index;
  scroller_.EnsureVisible(Row(), active_);
  ShowActivePage();
  invalidate();
  // Sent last, so the parent's handler already finds the new active tab and its page shown.
  notify_parent_code(kBookTabChanged);
}

ui::LResult CBookTabStrip::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  switch (message) {
    case ui::WM_LBUTTONDOWN: {
      ui::Point p = ui::point_from_lparam(lparam);
      // The scroll buttons come first: a click they take moves the row without choosing a tab.
      if (scroller_.Click(Row(), p)) {
        invalidate();
        return 0;
      }
      for (int i = 0; i < tab_count(); ++i)
        if (ui::contains(tab_rect(i), p))
          Choose(i);
      return 0;
    }
    case win::WM_KEYDOWN:
      if (wparam == ui::VK_LEFT)
        Choose(active_ - 1);
      else if (wparam == ui::VK_RIGHT)
        Choose(active_ + 1);
      else
        forward_dialog_key(static_cast<int>(wparam));
      return 0;
    default:
      return Control::window_proc(message, wparam, lparam);
  }
}

void CBookTabStrip::on_paint(ui::Canvas& canvas) {
  const auto colours = ui::visual_manager().colours();
  ui::Rect r = client_rect();
  canvas.fill_rect(r, colours.face);
  canvas.select_font(font());
  for (int i = 0; i < tab_count(); ++i) {
    ui::Rect tab = tab_rect(i);
    // A tab scrolled out has an empty rectangle.
    if (tab.width() <= 0)
      continue;
    const bool active = i == active_;
    // The active tab joins the page above it: no line along its top.
    canvas.fill_rect(tab, active ? colours.window : colours.face);
    canvas.select_pen(ui::Pen{colours.border, 1});
    canvas.move_to(tab.left, tab.top);
    canvas.line_to(tab.left, tab.bottom);
    canvas.line_to(tab.right, tab.bottom);
    canvas.line_to(tab.right, tab.top);
    canvas.set_text_colour(active ? colours.accent : colours.text);
    canvas.draw_text(tabs_[static_cast<std::size_t>(i)], tab,
                     ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
  }
  canvas.select_pen(ui::Pen{colours.border, 1});
  // The top line is drawn in two pieces that leave a gap over the active tab: for one from 50 to
  // 120, up to 50 and on from 120. If it is scrolled out, its empty rectangle makes the second
  // piece run the whole width.
  ui::Rect active = tab_rect(active_);
  canvas.move_to(0, 0);
  canvas.line_to(active.left, 0);
  canvas.move_to(active.right, 0);
  canvas.line_to(r.right, 0);
  scroller_.PaintButtons(canvas, Row());
}
