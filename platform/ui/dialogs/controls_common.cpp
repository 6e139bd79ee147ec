/*
 * Holds the state of the up-down, hot key, tree view and IP address controls and paints it.
 * Setters store the value, bring it into range where there is one, and invalidate the control so
 * that on_paint shows it. None of them sends the parent a notification from here. The tree keeps
 * its items in one flat list in display order, with a depth for each.
 */
#include "platform/ui/dialogs/controls_common.h"

#include <algorithm>

#include "platform/ui/paint/system_colours.h"
#include "platform/ui/paint/visual_manager.h"

namespace platform::ui {
namespace {

// HOTKEYF_ modifiers as the control shows them, in its order.
constexpr std::pair<int, const char*> kHotKeyModifiers[] = {
    {0x2, "Ctrl + "}, {0x1, "Shift + "}, {0x4, "Alt + "}};
// How far each level of a tree is indented, in pixels.
constexpr int kTreeIndentPx = 16;

// A sunken box with the window colour, as edits and the like are drawn.
void paint_field(Canvas& canvas, const Rect& r) {
  const auto colours = visual_manager().colours();
  canvas.fill_rect(r, colours.window);
  canvas.frame_rect(r, colours.border);
}

// Draws only the text, so the field behind it must be painted first.
void paint_line(Canvas& canvas, const Control& control, const std::string& text, Uint align) {
  Rect r = control.client_rect();
  r.left += 2;
  r.right -= 2;
  canvas.select_font(control.font());
  canvas.set_text_colour(visual_manager().colours().text);
  canvas.draw_text(text, r, align | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

// The bounds may come in either order; std::clamp needs them sorted. With the position at 50,
// set_range(10, 0) gives the range 0 to 10 and the position 10.
void UpDown::set_range(int min, int max) {
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  pos_ = std::clamp(pos_, min_, max_);
  invalidate();
}

int UpDown::set_pos(int pos) {
  const int previous = pos_;
  pos_ = std::clamp(pos, min_, max_);
  invalidate();
  return previous;
}

void UpDown::on_paint(Canvas& canvas) {
  const Rect r = client_rect();
  // With an odd height the lower half gets the extra pixel: 21 splits into 10 and 11.
  const int middle = r.height() / 2;
  for (const Rect& half : {Rect{0, 0, r.right, middle}, Rect{0, middle, r.right, r.bottom}}) {
    canvas.fill_rect(half, get_sys_color(COLOR_BTNFACE));
    canvas.frame_rect(half, visual_manager().colours().border);
  }
  // An arrow up in the upper half, down in the lower.
  const int x = r.width() / 2;
  canvas.move_to(x - 3, middle - 3);
  canvas.line_to(x, middle - 6);
  canvas.line_to(x + 3, middle - 3);
  canvas.move_to(x - 3, middle + 3);
  canvas.line_to(x, middle + 6);
  canvas.line_to(x + 3, middle + 3);
}

void HotKey::set_hot_key(int virtual_key, int modifiers) {
  key_ = virtual_key;
  modifiers_ = modifiers;
  invalidate();
}

void HotKey::on_paint(Canvas& canvas) {
  paint_field(canvas, client_rect());
  std::string shown;
  if (key_ == 0) {
    shown = "None";
  } else {
    for (const auto& [flag, name] : kHotKeyModifiers)
      if (modifiers_ & flag)
        shown += name;
    // The virtual keys of digits and letters equal their ASCII codes and can be shown as they are.
    // Others show their decimal number: VK_F5 with modifiers 0x2 and 0x4 reads "Ctrl + Alt +
    // #116".
    const bool printable = (key_ >= '0' && key_ <= '9') || (key_ >= 'A' && key_ <= 'Z');
    shown += printable ? std::string(1, static_cast<char>(key_)) : "#" + std::to_string(key_);
  }
  paint_line(canvas, *this, shown, DT_LEFT);
}

// An invalid parent puts the item at the end of the top level. The answered index is a position in
// the flat list, so a later insertion before it shifts the item and makes the old index point
// elsewhere.
int TreeView::insert_item(std::string text, int parent) {
  int depth = 0;
  size_t at = items_.size();
  if (parent >= 0 && parent < count()) {
    depth = items_[static_cast<size_t>(parent)].depth + 1;
    // After the parent's last descendant.
    at = static_cast<size_t>(parent) + 1;
    // A depth below the new item's marks the end of the parent's subtree. With depths 0, 1, 2, 0
    // and parent 0, the new item has depth 1, passes indexes 1 and 2, and lands at 3.
    while (at < items_.size() && items_[at].depth >= depth)
      ++at;
  }
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), Item{std::move(text), depth});
  invalidate();
  return static_cast<int>(at);
}

std::string TreeView::item_text(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].text : std::string();
}

void TreeView::on_paint(Canvas& canvas) {
  paint_field(canvas, client_rect());
  canvas.select_font(font());
  canvas.set_text_colour(visual_manager().colours().text);
  int y = 1;
  for (const Item& item : items_) {
    const Rect row{2 + item.depth * kTreeIndentPx, y, client_rect().right - 1, y + line_height()};
    canvas.draw_text(item.text, row, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    y += line_height();
  }
}

void IPAddress::set_address(std::uint32_t address) {
  address_ = address;
  invalidate();
}

std::string IPAddress::address_text() const {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    text += std::to_string((address_ >> shift) & 0xFF);
    if (shift > 0)
      text += '.';
  }
  return text;
}

void IPAddress::on_paint(Canvas& canvas) {
  paint_field(canvas, client_rect());
  paint_line(canvas, *this, address_text(), DT_CENTER);
}

}  // namespace platform::ui
