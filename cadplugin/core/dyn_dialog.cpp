/*
 * Builds a dialog at run time from controls added one by one, shows it modally and moves values
 * between the controls and the caller's variables. Both ways of adding a control end in Add, which
 * assigns the id, places the control and widens the dialog's rectangle. DoModal turns the
 * collected items into a template and runs it through CRunningDynDialog, which reads the same item
 * list for the exchange. Controls therefore have to be added before DoModal, and the variables
 * they point to must live until it returns.
 */
#include "cadplugin/core/dyn_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/case.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace ui = platform::ui;

namespace {

// The position is the kind: entry 0 belongs to kDynKindButton and the last to kDynKindLast.
// Inserting or reordering names shifts the kinds in both lookups below.
constexpr std::array<const char*, 19> kKindClasses = {
    "BUTTON",
    "EDIT",
    "STATIC",
    "LISTBOX",
    "SCROLLBAR",
    "COMBOBOX",
    "msctls_updown32",
    "msctls_progress32",
    "msctls_trackbar32",
    "msctls_hotkey32",
    "SysListView32",
    "SysTreeView32",
    "SysTabControl32",
    "SysAnimate32",
    "RICHEDIT",
    "SysDateTimePick32",
    "SysMonthCal32",
    "SysIPAddress32",
    "ComboBoxEx32",
};

// Where controls added without a rectangle start, and how far each moves the next.
constexpr int kItemLeft = 10;
// Serves both as the height of a control placed by default and as the step to the next one.
constexpr int kItemHeight = 12;
constexpr int kKindWidth = 110;
constexpr int kClassWidth = 260;
// Room the dialog keeps right of and below its controls.
constexpr int kDialogMargin = 5;
// The standard buttons.
constexpr int kButtonGap = 6;
constexpr int kButtonHeight = 14;
constexpr ui::Uint kButtonStyle = 0x50010000;  // WS_CHILD | WS_VISIBLE | WS_TABSTOP
// The template's style: WS_VISIBLE, WS_CAPTION, WS_SYSMENU and DS_SETFONT.
constexpr ui::Uint kTemplateStyle = 0x10C80040;
constexpr const char* kFallbackFace = "MS Sans Serif";
constexpr int kFallbackPoints = 8;

// Shared by all dialogs of the process, so automatic ids do not repeat from one dialog to the
// next.
int g_nextDynItemId = 1024;

// The low four bits of a button style hold one type number, not separate flags, so they are
// compared as a whole. Type 0xB contains the bits of both 9 and 3 but is neither of them.
bool IsAutoRadio(ui::Uint style) {
  return (style & 0xF) == 9;
}
bool IsAutoCheck(ui::Uint style) {
  return (style & 0xF) == 3;
}

// DTS_TIMEFORMAT among a date-time picker's styles (with DTS_UPDOWN).
bool IsTimeFormat(ui::Uint style) {
  // Both bits are required: the up-down bit 0x1 alone also occurs on a picker that shows a date.
  return (style & 0x9) == 0x9;
}

// Saving copies from the control to the variable; otherwise the variable sets the control. The
// other exchange functions follow the same direction.
void ExchangePosition(ui::DataExchange& dx, ui::RangeControl& control, int& value) {
  if (dx.saving())
    value = control.pos();
  else
    control.set_pos(value);
}

// A time value takes the hours, minutes and seconds, a date value the day.
void ExchangePicker(ui::DataExchange& dx, ui::DateTimePicker& picker, bool timeValue,
                    ui::DateTime& value) {
  // Starts from what the picker holds, so that setting one half, date or time, leaves the other
  // half of the picker as it is. Saving likewise writes only one half of `value`, so two pickers
  // can share a variable.
  ui::DateTime shown = picker.time();
  if (dx.saving()) {
    if (timeValue) {
      value.hour = shown.hour;
      value.minute = shown.minute;
      value.second = shown.second;
    } else {
      value.year = shown.year;
      value.month = shown.month;
      value.day = shown.day;
    }
    return;
  }
  if (timeValue) {
    shown.hour = value.hour;
    shown.minute = value.minute;
    shown.second = value.second;
  } else {
    shown.year = value.year;
    shown.month = value.month;
    shown.day = value.day;
  }
  picker.set_time(shown);
}

void ExchangeCalendar(ui::DataExchange& dx, ui::MonthCalendar& calendar, ui::DateTime& value) {
  if (dx.saving()) {
    const ui::DateTime& chosen = calendar.selection();
    // Only the date is stored; the hours, minutes and seconds in `value` keep what they had.
    value.year = chosen.year;
    value.month = chosen.month;
    value.day = chosen.day;
  } else {
    calendar.set_selection(value);
  }
}

// The dialog the kit runs: the items' exchanges, last to first.
class CRunningDynDialog final : public ui::Dialog {
 public:
  CRunningDynDialog(ui::DialogTemplate dialog, ui::Hwnd owner,
                    const std::vector<CDynDialogItemEx>& items)
      : ui::Dialog(std::move(dialog), owner), m_items(items) {}

 protected:
  bool on_init_dialog() override {
    for (const CDynDialogItemEx& item : m_items) {
      // A control of no kind would be an ActiveX control, which cannot be hosted here.
      if (item.kind == kDynKindActiveX)
        ui::app_message_box("Failed SetWindowPos for control " + item.className + ".");
    }
    return ui::Dialog::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // The type of the data pointer and the control decide together: text is exchanged only for
    // edit and static controls, and a number goes by button style or to a range control. Other
    // combinations are passed over. The pointers are used without a null test, so a bound one has
    // to be valid.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
      if (std::string* const* text = std::get_if<std::string*>(&it->data)) {
        if (it->kind == kDynKindEdit || it->kind == kDynKindStatic)
          ui::ddx_text(dx, it->id, **text);
      } else if (int* const* number = std::get_if<int*>(&it->data)) {
        if (it->kind == kDynKindButton && IsAutoRadio(it->style))
          ui::ddx_radio(dx, it->id, **number);
        else if (it->kind == kDynKindButton && IsAutoCheck(it->style))
          ui::ddx_check(dx, it->id, **number);
        else if (auto* range = item_as<ui::RangeControl>(it->id))
          ExchangePosition(dx, *range, **number);
      } else if (ui::DateTime* const* when = std::get_if<ui::DateTime*>(&it->data)) {
        // Asks for the control's class rather than the item's kind, and tries the picker before
        // the calendar.
        if (auto* picker = item_as<ui::DateTimePicker>(it->id))
          ExchangePicker(dx, *picker, IsTimeFormat(it->style), **when);
        else if (auto* calendar = item_as<ui::MonthCalendar>(it->id))
          ExchangeCalendar(dx, *calendar, **when);
      }
    }
  }
  bool on_command(int id, int notice) override {
    // Commands other than OK and Cancel go to the parent as well.
    if (id != 0 && owner() != ui::kNoWindow)
      platform::win::send_message(owner(), platform::win::WM_COMMAND,
                                  static_cast<platform::win::WParam>((notice << 16) | id), 0);
    // The dialog's own handling follows whatever the owner did with the message, whose result is
    // not used.
    return ui::Dialog::on_command(id, notice);
  }

 private:
  // A reference to the list of the CDynDialogEx, which must outlive this dialog and must not grow
  // while it runs.
  const std::vector<CDynDialogItemEx>& m_items;
};

}  // namespace

// A kind outside the table gives an empty name.
std::string GetClassNameByType(int kind) {
  if (kind < kDynKindButton || kind > kDynKindLast)
    return {};
  return kKindClasses[static_cast<size_t>(kind - kDynKindButton)];
}

// The comparison is exact, so "Edit" is not "EDIT" and falls through to the ActiveX kind, which
// DoModal leaves out of the template.
int GetTypeByClassName(std::string_view className) {
  for (size_t i = 0; i < kKindClasses.size(); ++i) {
    if (className == kKindClasses[i])
      return kDynKindButton + static_cast<int>(i);
  }
  return kDynKindActiveX;
}

// Hands out 1024 first. Ids chosen by callers are not recorded here, so they should keep clear of
// the numbers from 1024 up.
int GetNextDynItemId() {
  return g_nextDynItemId++;
}

int CDynDialogEx::Add(CDynDialogItemEx item, std::optional<CDynRect> rect, int defaultWidth) {
  if (item.id == 0)
    item.id = GetNextDynItemId();
  // With the next free row at 24 and a default width of 110, the rectangle runs from 10, 24 to
  // 120, 36.
  item.rect =
      rect ? *rect
           : CDynRect{kItemLeft, m_runningY, kItemLeft + defaultWidth, m_runningY + kItemHeight};
  // The row moves on even when the caller gave a rectangle, so a later default control leaves a
  // gap for it.
  m_runningY += kItemHeight;
  m_rect.left = std::min(m_rect.left, item.rect.left);
  m_rect.top = std::min(m_rect.top, item.rect.top);
  // The margin is added only when a control passes the present edge: a right side of 120 moves an
  // edge of 0 to 125, and one of 270 then moves it to 275.
  if (item.rect.right > m_rect.right)
    m_rect.right = item.rect.right + kDialogMargin;
  if (item.rect.bottom > m_rect.bottom)
    m_rect.bottom = item.rect.bottom + kDialogMargin;
  const int id = item.id;
  m_items.push_back(std::move(item));
  return id;
}

int CDynDialogEx::AddControlByType(int kind, std::string caption, ui::Uint style, ui::Uint exStyle,
                                   std::optional<CDynRect> rect, CDynData data, int id) {
  CDynDialogItemEx item{GetClassNameByType(kind), kind, id, style, exStyle, {},
                        std::move(caption),       data};
  return Add(std::move(item), rect, kKindWidth);
}

int CDynDialogEx::AddControlByClass(std::string className, std::string caption, ui::Uint style,
                                    ui::Uint exStyle, std::optional<CDynRect> rect, CDynData data,
                                    int id) {
  // Looked up before the name is moved into the item, after which `className` could no longer be
  // relied on.
  const int kind = GetTypeByClassName(className);
  CDynDialogItemEx item{std::move(className), kind, id, style, exStyle, {},
                        std::move(caption),   data};
  return Add(std::move(item), rect, kClassWidth);
}

int CDynDialogEx::DoModal() {
  if (m_standardButtons) {
    // The buttons have to be added before the template is filled, because Add widens m_rect for
    // them. With the next row at 24 they span 30 to 44, and the dialog's bottom becomes at least
    // 49.
    m_runningY += kButtonGap;
    const int y = m_runningY;
    AddControlByType(kDynKindButton, "OK", kButtonStyle, 0, CDynRect{10, y, 60, y + kButtonHeight},
                     {}, ui::IDOK);
    AddControlByType(kDynKindButton, "Annuleren", kButtonStyle, 0,
                     CDynRect{65, y, 115, y + kButtonHeight}, {}, ui::IDCANCEL);
  }
  ui::DialogTemplate dialog;
  dialog.caption = m_caption;
  dialog.style = kTemplateStyle;
  // Face and size fall back together. A caller's height of 13 pixels gives 9.75, so 10 points, and
  // a height of zero or less gives 1.
  dialog.font_face = m_font != nullptr ? m_font->face : kFallbackFace;
  // The caller's font gives its pixel height; at 96 dots per inch 4 pixels are 3 points,
  // rounded to the nearest point so that the dialog's font is the caller's again.
  dialog.font_points = m_font != nullptr
                           ? std::max(1, static_cast<int>(std::lround(m_font->height_px * 0.75)))
                           : kFallbackPoints;
  // The template wants width and height where m_rect holds right and bottom edges; the controls
  // below are converted the same way.
  dialog.rect = {m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
  for (const CDynDialogItemEx& item : m_items) {
    // Left out of the template but kept in m_items, so that on_init_dialog can report it.
    if (item.kind == kDynKindActiveX)
      continue;
    dialog.controls.push_back({item.className,
                               item.caption,
                               item.id,
                               item.style,
                               {item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                                item.rect.bottom - item.rect.top}});
  }
  CRunningDynDialog running(std::move(dialog), m_parent, m_items);
  return running.do_modal();
}
