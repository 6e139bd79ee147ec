// Layout and painting of the property grid: every paint lays out all rows again and draws
// the visible ones into one off-screen picture.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "cadplugin/tools/property_grid/value_format.h"
#include "platform/ui/paint/frame_controls.h"

namespace ui = platform::ui;
using platform::ui::Rect;

namespace {

// Turns the grid's sections and items into rows of pixels. Layout assigns each row its rectangles
// and finds the buttons of the selected item; Paint runs it first, then walks the same sections
// and hands the rows in view to DrawSection and DrawItem. Both passes share the row height, the
// scroll offset and GetEditMode, so a change to a row's geometry has to be made in both. ValueText
// supplies the value as text, while check boxes, colour swatches and custom values are drawn by
// code of their own.
constexpr ui::Uint kTextFlags =
    ui::DT_LEFT | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX | ui::DT_END_ELLIPSIS;
// Left margin of the rows, where the expand boxes stand.
constexpr int kMarginPx = 14;
constexpr int kNameIndentPx = 18;
constexpr int kValueIndentPx = 4;
constexpr int kCheckBoxPx = 13;
constexpr int kScreenDpi = 96;
constexpr ui::Colour kCheckBorder = ui::rgb(28, 81, 128);
constexpr ui::Colour kCheckMark = ui::rgb(33, 161, 33);
constexpr ui::Colour kCheckDisabled = ui::rgb(202, 200, 187);

// Lines as GDI draws them, end points excluded.
void hline(ui::Canvas& canvas, int x0, int x1, int y, ui::Colour colour) {
  canvas.fill_rect(Rect{x0, y, x1, y + 1}, colour);
}
void vline(ui::Canvas& canvas, int x, int y0, int y1, ui::Colour colour) {
  canvas.fill_rect(Rect{x, y0, x + 1, y1}, colour);
}

// Rounds to the nearest integer, halves away from zero, and needs a nonzero c. The product is
// formed in double, so it cannot overflow int.
int mul_div(int a, int b, int c) {
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

void draw_check_box(ui::Canvas& canvas, const Rect& box, bool checked, bool enabled) {
  if (enabled) {
    // Light grey that brightens towards the lower right.
    for (int y = 1; y < kCheckBoxPx - 1; ++y)
      for (int x = 1; x < kCheckBoxPx - 1; ++x) {
        // x + y runs from 2 to 22 inside the frame, so the level climbs from 223 to 255 and never
        // exceeds a colour byte.
        unsigned level = 220 + static_cast<unsigned>((x + y) * 35 / (2 * (kCheckBoxPx - 2)));
        canvas.fill_rect(Rect{box.left + x, box.top + y, box.left + x + 1, box.top + y + 1},
                         ui::rgb(level, level, level));
      }
  } else {
    canvas.fill_rect(Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
                     ui::rgb(255, 255, 255));
  }
  canvas.frame_rect(box, enabled ? kCheckBorder : kCheckDisabled);
  if (!checked)
    return;
  // A disabled box keeps its tick when checked, but in the same grey as its frame.
  ui::Colour mark = enabled ? kCheckMark : kCheckDisabled;
  // A tick of three-pixel-high columns: down to the middle, then up to the right.
  static const int tops[] = {4, 5, 6, 5, 4, 3, 2};
  for (int i = 0; i < 7; ++i)
    canvas.fill_rect(
        Rect{box.left + 3 + i, box.top + tops[i], box.left + 4 + i, box.top + tops[i] + 3}, mark);
}

std::string replace_line_breaks(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "??";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Kinds without a case here, KindCheck among them, give an empty string, as does an undefined item
// of any kind.
std::string CPropertyGrid::ValueText(const PropertyItem& item) const {
  if (item.undefined)
    return {};
  // The first option doubles as the format for numbers and dates, with a default if there is none.
  // For combos and lists the options are the choices themselves, and the format is not used.
  const std::string format = item.options.empty() ? std::string() : item.options.front();
  char out[64];
  switch (item.kind) {
    case KindString:
    case KindFile:
    case KindFolder:
      return item.text;
    case KindText:
      return replace_line_breaks(item.text);
    case KindInteger:
      return FormatIntegerValue(format.empty() ? "%d" : format, item.index);
    case KindDouble:
      return FormatDoubleValue(format.empty() ? "%g" : format, item.number);
    case KindCombo:
    case KindList:
      // An index outside the options, such as -1, shows as an empty value instead of reading past
      // the list.
      return item.index >= 0 && item.index < static_cast<int>(item.options.size())
                 ? item.options[item.index]
                 : std::string();
    case KindBool:
      return item.flag ? yesText : noText;
    case KindDate:
      // A date that is not valid goes through FormatLocale even when the item has a pattern.
      return format.empty() || !item.date.valid ? item.date.FormatLocale(false)
                                                : item.date.FormatPattern(format);
    case KindDateTime:
      return format.empty() || !item.date.valid ? item.date.FormatLocale(true)
                                                : item.date.FormatPattern(format);
    case KindColor:
      std::snprintf(out, sizeof out, "%u; %u; %u", ui::red_of(item.color), ui::green_of(item.color),
                    ui::blue_of(item.color));
      return out;
    case KindFont:
      // Font heights are held as negative pixels, hence the minus sign: -16 at 96 dpi gives -12,
      // shown as "12pt".
      return item.font.face + "; " + std::to_string(-mul_div(item.font.height, 72, kScreenDpi)) +
             "pt";
    default:
      return {};
  }
}

// Used by both Layout, for the clickable area, and DrawItem, for the picture, so the two coincide.
// In a row 20 pixels high the box starts 4 pixels below the top.
Rect CPropertyGrid::GetCheckBoxRect(const Rect& valueRect) const {
  int t = valueRect.top + (valueRect.height() - 14) / 2 + 1;
  return Rect{valueRect.left + 4, t, valueRect.left + 4 + kCheckBoxPx, t + kCheckBoxPx};
}

// Brings the rectangles up to date between paints. Layout clears the flag, so further calls do
// nothing until it is set again.
void CPropertyGrid::LayoutIfPainted() {
  if (layoutDue_)
    Layout();
}

void CPropertyGrid::Layout() {
  layoutDue_ = false;
  const int H = rowHeight_;
  const int W = ContentWidth();
  const int client_height = client_rect().height();
  // Only a visible, enabled, selected item sets these again below. Without the reset they would
  // keep the place of an earlier selection.
  buttonRect_ = Rect{};
  listButtonRect_ = Rect{};
  // Rows are placed in client coordinates, so those scrolled off the top get a negative y.
  int y = -GetScrollOffset();
  // A row counts as shown if even one pixel of it is in view: with H at 20, a top of -19 passes
  // and -20 does not.
  auto shown = [&](int top) { return top + H > 0 && top < client_height; };
  for (auto& section : sections_) {
    if (shown(y)) {
      section.boxRect = Rect{2, y + 4, 11, y + 13};
      section.titleRect = Rect{kMarginPx, y, W, y + H};
    } else {
      section.boxRect = Rect{};
      section.titleRect = Rect{0, y, W, y + H};
    }
    y += H;
    for (auto& item : section.items) {
      // Items of a collapsed section keep these empty rectangles and take up no height.
      item.nameRect = item.valueRect = Rect{};
      if (section.collapsed)
        continue;
      if (!shown(y)) {
        // A row out of view still records its top and height, but its value rectangle stays empty.
        item.nameRect = Rect{0, y, W, y + H};
        y += H;
        continue;
      }
      int mode = GetEditMode(item);
      int right = W;
      if (item.id == selectedItem_ && item.enabled && mode != EditCustom) {
        right = W - H;
        buttonRect_ = Rect{W - H, y, W, y + H};
        // In-place editing has no separate button; the area from the gutter to the right edge acts
        // as one.
        if (mode == EditInPlace)
          buttonRect_.left = gutter_;
        if (mode == EditDropDownButton) {
          // Two buttons side by side with a gap of 2 pixels: with W at 340 and H at 20 they span
          // 298 to 318 and 320 to 340.
          buttonRect_ = Rect{W - 2 * H - 2, y, W - H - 2, y + H};
          listButtonRect_ = Rect{W - H, y, W, y + H};
        }
      }
      item.nameRect = Rect{0, y, gutter_, y + H};
      item.valueRect = Rect{gutter_, y, right, y + H};
      // Narrows the button to the check box itself. This has to follow the assignment of
      // valueRect, from which the box is worked out.
      if (item.id == selectedItem_ && item.enabled && mode == EditCheck)
        buttonRect_ = GetCheckBoxRect(item.valueRect);
      y += H;
    }
  }
}

void CPropertyGrid::on_paint(ui::Canvas& canvas) {
  Rect client = client_rect();
  if (client.width() <= 0 || client.height() <= 0)
    return;
  // The picture starts in the background colour because DrawItem does not fill the value cell.
  ui::Image picture(client.width(), client.height(), backColour_);
  {
    ui::Canvas off_screen(picture);
    Paint(off_screen);
  }
  canvas.draw_image(picture, client);
}

void CPropertyGrid::Paint(ui::Canvas& canvas) {
  // Must come before the check for sections, so that an emptied grid also loses its old button
  // rectangles.
  Layout();
  if (sections_.empty())
    return;
  const int H = rowHeight_;
  const int W = ContentWidth();
  const int client_height = client_rect().height();
  auto shown = [&](int top) { return top + H > 0 && top < client_height; };
  for (auto& section : sections_) {
    int y = section.titleRect.top;
    if (shown(y))
      DrawSection(canvas, section, y, W);
    // Items of a collapsed section have a top of 0, which would pass for a visible row.
    if (section.collapsed)
      continue;
    for (auto& item : section.items)
      if (shown(item.nameRect.top) && item.valueRect.right > 0)
        DrawItem(canvas, item, item.nameRect.top, W);
  }
}

void CPropertyGrid::DrawSection(ui::Canvas& canvas, PropertySection& section, int y, int W) {
  const int H = rowHeight_;
  canvas.fill_rect(Rect{0, y, W, y + H}, shadeColour_);
  hline(canvas, 0, W + 1, y, shadeColour_);
  hline(canvas, 0, W + 1, y + H, shadeColour_);
  vline(canvas, gutter_, y, y + H + 1, shadeColour_);
  // The expand box: minus for an expanded section, plus for a collapsed one.
  canvas.frame_rect(section.boxRect, titleColour_);
  // The strokes are 5 pixels long and cross at (6, y + 8), the centre of the box that Layout
  // places. Moving the box means moving them too.
  hline(canvas, 4, 9, y + 8, titleColour_);
  if (section.collapsed)
    vline(canvas, 6, y + 6, y + 11, titleColour_);
  canvas.select_font(boldFont_);
  if (section.id == focusedSection_) {
    // Measured in the bold font the title is drawn with, so that the focus frame fits: it begins 4
    // pixels before the text and ends 2 after it.
    ui::Size extent = ui::measure_text(boldFont_, section.title);
    int t = y + (H - extent.cy) / 2;
    ui::draw_focus_rect(canvas, Rect{kMarginPx, t, 20 + extent.cx, t + extent.cy});
  }
  canvas.set_text_colour(titleColour_);
  canvas.draw_text(section.title, Rect{kNameIndentPx, y, W, y + H}, kTextFlags);
}

void CPropertyGrid::DrawItem(ui::Canvas& canvas, PropertyItem& item, int y, int W) {
  const int H = rowHeight_;
  bool selected = item.id == selectedItem_;
  int mode = GetEditMode(item);
  canvas.fill_rect(Rect{0, y, kMarginPx, y + H}, shadeColour_);
  hline(canvas, 0, W + 1, y + H, shadeColour_);
  vline(canvas, gutter_, y, y + H + 1, shadeColour_);
  const int R = item.valueRect.right;
  if (selected && item.enabled && mode != EditCustom) {
    // One flag serves the whole row, so in the mode with two buttons both look pressed together.
    ui::Uint pushed = pointerInButton_ ? ui::DFCS_PUSHED : 0;
    auto dots = [&](const Rect& r) {
      ui::draw_frame_control(canvas, r, ui::DFC_BUTTON, ui::DFCS_BUTTONPUSH | pushed);
      canvas.select_font(boldFont_);
      canvas.set_text_colour(textColour_);
      canvas.draw_text("...", r,
                       ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX);
    };
    if (mode == EditDropDown)
      ui::draw_frame_control(canvas, buttonRect_, ui::DFC_SCROLL, ui::DFCS_SCROLLDOWN | pushed);
    else if (mode == EditDialog)
      dots(buttonRect_);
    else if (mode == EditDropDownButton) {
      ui::draw_frame_control(canvas, buttonRect_, ui::DFC_SCROLL, ui::DFCS_SCROLLDOWN | pushed);
      dots(listButtonRect_);
    }
  }
  // Has to follow the buttons, since drawing the dots leaves the bold font selected.
  canvas.select_font(font_);
  if (selected) {
    // Stops short of gutter_, which leaves the gutter line drawn above intact.
    canvas.fill_rect(Rect{kMarginPx, y, gutter_, y + H}, highlightColour_);
    canvas.set_text_colour(highlightTextColour_);
  } else {
    canvas.set_text_colour(textColour_);
  }
  canvas.draw_text(item.name, Rect{kNameIndentPx, y, gutter_ - 1, y + H}, kTextFlags);

  if (item.kind == KindCustom) {
    // A custom item needs a handler here. It draws the whole value, and the normal font is
    // selected again afterwards in case it chose another.
    item.handler->DrawValue(canvas, item.valueRect, selected);
    canvas.select_font(font_);
    return;
  }
  Rect text_rect{gutter_ + kValueIndentPx, y, R, y + H};
  std::string text = ValueText(item);
  if (item.kind == KindColor) {
    Rect swatch{gutter_ + 4, y + 3, gutter_ + 4 + H, y + H - 2};
    canvas.frame_rect(swatch, textColour_);
    canvas.fill_rect(Rect{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1},
                     item.color);
    // Moves the text clear of the swatch: with H at 20 the swatch ends at gutter_ + 24 and the
    // text starts at gutter_ + 30.
    text_rect.left = swatch.right + 6;
  }
  // Paths are shortened to the cell before drawing, so the file name stays readable where the end
  // ellipsis of kTextFlags would cut it off.
  if (item.kind == KindFile || item.kind == KindFolder)
    text = ui::compact_path(font_, text, text_rect.width());
  if (item.kind == KindCheck)
    draw_check_box(canvas, GetCheckBoxRect(item.valueRect), item.flag, item.enabled);
  // Set again for the value, because a selected row still has the highlight text colour from its
  // name, while the value cell is not highlighted.
  canvas.set_text_colour(item.enabled ? valueTextColour_ : disabledValueTextColour_);
  canvas.draw_text(text, text_rect, kTextFlags);
}
