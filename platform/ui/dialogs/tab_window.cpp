/*
 * Holds the tabs and the active index, shows the active tab's page and paints the strip, leaving
 * scroll positions to the scroller. A left click goes to the scroll buttons first, then to the tab
 * under the point, and from there through SetActiveTab, which asks the parent before changing
 * anything. The row is measured again from labels and font whenever it is needed, so painting and
 * hit testing work from the same layout.
 */
#include "platform/ui/dialogs/tab_window.h"

#include <algorithm>

#include "platform/ui/paint/visual_manager.h"
#include "platform/win/registered_messages.h"

namespace platform::ui {

namespace {

constexpr int kTabLabelPaddingPx = 12;
// The one-note colours, tab by tab.
constexpr Colour kTabColours[] = {rgb(138, 168, 228), rgb(255, 216, 105), rgb(183, 201, 151),
                                  rgb(240, 158, 159), rgb(185, 159, 208), rgb(141, 196, 194)};

}  // namespace

Uint tab_message(std::string_view name) {
  return win::register_window_message(name);
}

Result<void> TabWindow::Create(Uint style, const Rect& rect, Hwnd parent, int id) {
  return create_control("Static", "", style, rect, parent, id);
}

int TabWindow::AddTab(Window* page, std::string label) {
  tabs_.push_back({page, std::move(label)});
  // The first tab becomes active without any message to the parent.
  if (active_ < 0)
    active_ = 0;
  ShowPages();
  invalidate();
  return GetTabsNum() - 1;
}

std::string TabWindow::GetTabLabel(int index) const {
  return index >= 0 && index < GetTabsNum() ? tabs_[index].label : std::string();
}

LResult TabWindow::Tell(const char* message, int index) const {
  return win::send_message(win::get_parent(hwnd()), tab_message(message),
                           static_cast<WParam>(index), static_cast<LParam>(hwnd()));
}

bool TabWindow::SetActiveTab(int index) {
  if (index < 0 || index >= GetTabsNum() || index == active_)
    return false;
  // Asked while the old tab is still active, so a refusal leaves nothing to undo.
  if (Tell(kMsgOnChangingActiveTab, index) != 0)
    return false;
  active_ = index;
  scroller_.EnsureVisible(Row(), active_);
  ShowPages();
  invalidate();
  // Sent last, so a parent that reads the active tab or its page in the handler finds the new
  // state.
  Tell(kMsgOnChangeActiveTab, index);
  return true;
}

bool TabWindow::MoveTab(int from, int to) {
  if (from < 0 || from >= GetTabsNum() || to < 0 || to >= GetTabsNum() || from == to)
    return false;
  const Tab moved = tabs_[from];
  tabs_.erase(tabs_.begin() + from);
  // `to` counts in the row without the moved tab, which makes it the tab's final index in either
  // direction.
  tabs_.insert(tabs_.begin() + to, moved);
  // The active index follows its tab: with tab 1 active, moving 2 to 0 makes it 2, and moving 0 to
  // 2 makes it 0. The same page stays active, so ShowPages is not needed.
  if (active_ == from)
    active_ = to;
  else if (from < active_ && active_ <= to)
    --active_;
  else if (to <= active_ && active_ < from)
    ++active_;
  invalidate();
  Tell(kMsgOnMoveTab, to);
  return true;
}

void TabWindow::ShowPages() {
  for (int i = 0; i < GetTabsNum(); ++i) {
    // A tab may have no page, or one whose window does not exist at the moment.
    if (tabs_[i].page != nullptr && tabs_[i].page->hwnd() != kNoWindow)
      tabs_[i].page->show(i == active_);
  }
}

TabRow TabWindow::Row() const {
  TabRow row;
  for (const Tab& tab : tabs_)
    row.widths.push_back(measure_text(font(), tab.label).cx + 2 * kTabLabelPaddingPx);
  row.strip = Rect{0, 0, client_rect().right, kTabStripPx};
  return row;
}

Rect TabWindow::TabRect(int index) const {
  return scroller_.TabRect(Row(), index);
}

LResult TabWindow::window_proc(Uint message, WParam wparam, LParam lparam) {
  if (message == WM_LBUTTONDOWN) {
    const Point p = point_from_lparam(lparam);
    // A press on a button that cannot scroll further ends here too and chooses no tab.
    if (scroller_.Click(Row(), p)) {
      invalidate();
      return 0;
    }
    for (int i = 0; i < GetTabsNum(); ++i) {
      if (contains(TabRect(i), p)) {
        SetActiveTab(i);
        break;
      }
    }
    return 0;
  }
  return Control::window_proc(message, wparam, lparam);
}

void TabWindow::on_paint(Canvas& canvas) {
  const Palette colours = visual_manager().colours();
  const Rect r = client_rect();
  canvas.fill_rect(Rect{0, 0, r.right, kTabStripPx}, colours.face);
  canvas.frame_rect(Rect{0, kTabStripPx - 1, r.right, r.bottom}, colours.border);
  canvas.select_font(font());
  const int count = static_cast<int>(std::size(kTabColours));
  for (int i = 0; i < GetTabsNum(); ++i) {
    Rect tab = TabRect(i);
    if (tab.width() <= 0)
      continue;
    // Inactive tabs start 2 pixels lower, so the active one stands out.
    if (i != active_)
      tab.top += 2;
    // Colours go by position and repeat: the seventh tab has the first one's colour, and a moved
    // tab takes that of its new place.
    canvas.fill_rect(tab, kTabColours[i % count]);
    canvas.frame_rect(tab, colours.border);
    canvas.set_text_colour(colours.text);
    canvas.draw_text(tabs_[i].label, tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (active_ >= 0 && TabRect(active_).width() > 0) {
    // The active tab opens into its page: no line between them.
    const Rect tab = TabRect(active_);
    // Drawn after the frames, over the line they leave at the strip's bottom; one pixel is spared
    // on each side for the tab's own border.
    canvas.fill_rect(Rect{tab.left + 1, kTabStripPx - 1, tab.right - 1, kTabStripPx},
                     kTabColours[active_ % count]);
  }
  scroller_.PaintButtons(canvas, Row());
}

}  // namespace platform::ui
