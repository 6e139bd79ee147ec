/*
 * Collects controls one by one and runs them as a dialog whose template is put together in memory.
 * The Add functions append items to m_items, give them ids and places, and grow m_rect around
 * them. DoModal turns that list into a template for a CRunningDynDialog, which reads the same list
 * by reference to make the ActiveX controls and to exchange values or control pointers with the
 * caller's variables. Controls are therefore added before DoModal, and bound pointers must outlive
 * the CDynDialogEx, whose running dialog writes to them once more when it is destroyed.
 */
#include "cadplugin/core/dialogs/dyn_dialog.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/com/guid.h"
#include "platform/com/hosting.h"
#include "platform/com/runtime.h"
#include "platform/text/case.h"
#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"
#include "platform/win/windows.h"

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

// The index is the kind less 128, so kind 136 is entry 8, msctls_trackbar32. Inserting or
// reordering entries would shift the kinds of the rest, which the kDynKind constants fix.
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

// Shared by all dialogs, so ids do not repeat from one dialog to the next; starting at 1024 keeps
// them clear of IDOK and IDCANCEL.
int g_nextDynItemId = 1024;

// WM_HELP (what WM_HELPINFO handlers take) and the framework's help command.
constexpr ui::Uint kWmHelp = 0x0053;
constexpr platform::win::WParam kIdHelp = 0xE146;

// The low four bits of a button's style are its type, a number and not flags, so the whole nibble
// is compared: 0x50000009 gives 9, while 0x50000003 gives 3 and is a check box.
bool IsAutoRadio(ui::Uint style) {
  return (style & 0xF) == 9;
}
bool IsAutoCheck(ui::Uint style) {
  return (style & 0xF) == 3;
}

// DTS_TIMEFORMAT among a date-time picker's styles (with DTS_UPDOWN).
bool IsTimeFormat(ui::Uint style) {
  return (style & 0x9) == 0x9;
}

void ExchangePosition(ui::DataExchange& dx, ui::RangeControl& control, int& value) {
  if (dx.saving())
    value = control.pos();
  else
    control.set_pos(value);
}

// A time value takes the hours, minutes and seconds, a date value the day.
void ExchangePicker(ui::DataExchange& dx, ui::DateTimePicker& picker, bool timeValue,
                    ui::DateTime& value) {
  // The picker's full value is read in both directions. When loading, only one half is replaced,
  // so a time picker keeps the day it had and a date picker its hours.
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
    value.year = chosen.year;
    value.month = chosen.month;
    value.day = chosen.day;
  } else {
    calendar.set_selection(value);
  }
}

}  // namespace

// The dialog the kit runs: the items' exchanges, last to first, and the ActiveX controls,
// made once its window is up.
class CRunningDynDialog final : public ui::Dialog {
 public:
  CRunningDynDialog(CDynDialogEx& owner, ui::DialogTemplate dialog,
                    const std::vector<CDynDialogItemEx>& items, bool modeless)
      : ui::Dialog(std::move(dialog), owner.GetParentWnd()),
        m_owner(owner),
        m_items(items),
        m_modeless(modeless) {}
  // Repeats the clean-up of WM_DESTROY so that it also happens when no window came up. Both steps
  // can run twice: the control list is empty after the first time and the pointers are merely set
  // to null again.
  ~CRunningDynDialog() override {
    CloseControls();
    ForgetWindowObjects();
  }
  CRunningDynDialog(const CRunningDynDialog&) = delete;
  CRunningDynDialog& operator=(const CRunningDynDialog&) = delete;

  // The caller's window objects point at nothing once the controls are gone.
  void ForgetWindowObjects() {
    for (const CDynDialogItemEx& item : m_items)
      if (ui::Control** const* bound = std::get_if<ui::Control**>(&item.data))
        **bound = nullptr;
  }

 protected:
  bool on_init_dialog() override {
    // A predefined kind the kit could not make is told, and the dialog goes on without it.
    for (const CDynDialogItemEx& entry : m_items) {
      // The loop variable is named entry because a local called item would hide the dialog's
      // item(id), whose null answer marks a control that was not made.
      if (entry.kind != kDynKindActiveX && !entry.inTemplate && item(entry.id) == nullptr)
        ui::app_message_box("Failed to create DlgItem.");
    }
    for (const CDynDialogItemEx& item : m_items) {
      if (item.kind == kDynKindActiveX && !item.inTemplate && !MakeActiveX(item))
        ui::app_message_box("Failed SetWindowPos for control " + item.className + ".");
    }
    return ui::Dialog::on_init_dialog();
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    // Going backwards matters when two items share a variable: on saving, the one added first is
    // read last and its value stays.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
      // The kind decides before the variable's type does, so a mismatched pair, such as a check
      // box with a Control** or a list box with a string, exchanges nothing.
      if (IsWindowObjectItem(*it)) {
        if (ui::Control** const* bound = std::get_if<ui::Control**>(&it->data))
          **bound = item(it->id);
      } else if (std::string* const* text = std::get_if<std::string*>(&it->data)) {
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
        if (auto* picker = item_as<ui::DateTimePicker>(it->id))
          ExchangePicker(dx, *picker, IsTimeFormat(it->style), **when);
        else if (auto* calendar = item_as<ui::MonthCalendar>(it->id))
          ExchangeCalendar(dx, *calendar, **when);
      }
    }
  }
  // The parent gets the id in the low word and the notice in the high one, so notice 2 from
  // control 1024 arrives as 0x20400. It has handled the command before the dialog does.
  bool on_command(int id, int notice) override {
    // Commands other than OK and Cancel go to the parent as well.
    if (id != ui::IDOK && id != ui::IDCANCEL && id != 0 && owner() != ui::kNoWindow)
      platform::win::send_message(owner(), platform::win::WM_COMMAND,
                                  static_cast<platform::win::WParam>((notice << 16) | id), 0);
    return ui::Dialog::on_command(id, notice);
  }
  platform::win::LResult window_proc(ui::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override {
    // However the window goes, its controls and the caller's window objects go with it.
    if (message == platform::win::WM_DESTROY) {
      // Done before the base class sees the message, while the window that hosts the controls
      // still exists.
      CloseControls();
      ForgetWindowObjects();
    }
    if (message == kWmHelp) {
      m_owner.ShowHelp();
      return 1;
    }
    return ui::Dialog::window_proc(message, wparam, lparam);
  }
  // A modeless dialog goes away and takes no values back.
  void on_ok() override {
    if (m_modeless)
      DestroyModeless();
    else
      ui::Dialog::on_ok();
  }
  void on_cancel() override {
    if (m_modeless)
      DestroyModeless();
    else
      ui::Dialog::on_cancel();
  }

 private:
  bool MakeActiveX(const CDynDialogItemEx& item) {
    // The class is first read as a class id in braces and only then looked up as a program id;
    // false makes on_init_dialog tell the user.
    std::optional<com::Guid> clsid = com::parse_guid(item.className);
    if (!clsid) {
      platform::Result<com::Guid> named = com::clsid_from_prog_id(item.className);
      if (!named.ok())
        return false;
      clsid = named.value();
    }
    // Items hold corners and DluRect takes a size: {10, 10, 270, 22} is passed as 10, 10, 260, 12
    // and comes back in pixels for the control's own corners.
    const ui::Rect at =
        map_dialog_rect(ui::DluRect{item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                                    item.rect.bottom - item.rect.top});
    com::ControlParams params;
    params.clsid = *clsid;
    params.parent = hwnd();
    params.rect = {at.left, at.top, at.right, at.bottom};
    params.id = item.id;
    params.name = item.caption;
    platform::Result<std::unique_ptr<com::HostedControl>> made = com::HostedControl::create(params);
    if (!made.ok())
      return false;
    m_controls.push_back(std::move(made).value());
    return true;
  }
  void CloseControls() {
    for (const auto& control : m_controls)
      control->close();
    m_controls.clear();
  }
  // A window already gone has nothing left to destroy.
  void DestroyModeless() { (void)platform::win::destroy_window(hwnd()); }

  CDynDialogEx& m_owner;
  // The owner's own list, not a copy. CDynDialogEx declares m_running after m_items, so the
  // running dialog is destroyed first and its destructor still finds the list.
  const std::vector<CDynDialogItemEx>& m_items;
  const bool m_modeless;
  std::vector<std::unique_ptr<com::HostedControl>> m_controls;
};

bool IsWindowObjectItem(const CDynDialogItemEx& item) {
  switch (item.kind) {
    case kDynKindEdit:
    case kDynKindStatic:
    case kDynKindScrollBar:
    case kDynKindTrackBar:
    case kDynKindDateTimePicker:
    case kDynKindMonthCalendar:
    case kDynKindActiveX:
      return false;
    case kDynKindButton:
      return !IsAutoRadio(item.style) && !IsAutoCheck(item.style);
    default:
      return true;
  }
}

CDynDialogEx::CDynDialogEx(ui::Hwnd parent) : m_parent(parent) {}

CDynDialogEx::~CDynDialogEx() {
  // The window is destroyed while the members still exist, because WM_DESTROY makes the running
  // dialog walk m_items.
  if (m_running && m_running->hwnd() != ui::kNoWindow)
    (void)platform::win::destroy_window(m_running->hwnd());  // going, whatever the window says
}

ui::Hwnd CDynDialogEx::ModelessWindow() const {
  // m_running outlives its window: after OK or Cancel the object is still there, so the handle
  // itself has to be checked.
  if (!m_running || !m_modeless || !platform::win::is_window(m_running->hwnd()))
    return ui::kNoWindow;
  return m_running->hwnd();
}

int CDynDialogEx::TemplateItemCount() const {
  return static_cast<int>(
      std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i.inTemplate; }));
}

std::string GetClassNameByType(int kind) {
  if (kind < kDynKindButton || kind > kDynKindLast)
    return {};
  return kKindClasses[static_cast<size_t>(kind - kDynKindButton)];
}

// The comparison is case-sensitive, and an unknown spelling is no error here: it becomes kind 0,
// which the running dialog tries as an ActiveX control unless the item was added for subclassing.
int GetTypeByClassName(std::string_view className) {
  for (size_t i = 0; i < kKindClasses.size(); ++i) {
    if (className == kKindClasses[i])
      return kDynKindButton + static_cast<int>(i);
  }
  return kDynKindActiveX;
}

int GetNextDynItemId() {
  return g_nextDynItemId++;
}

int CDynDialogEx::Add(CDynDialogItemEx item, std::optional<CDynRect> rect, int defaultWidth) {
  if (item.id == 0)
    item.id = GetNextDynItemId();
  item.rect =
      rect ? *rect
           : CDynRect{kItemLeft, m_runningY, kItemLeft + defaultWidth, m_runningY + kItemHeight};
  // Every item moves the position by 12, also one with its own rectangle or a greater height.
  m_runningY += kItemHeight;
  m_rect.left = std::min(m_rect.left, item.rect.left);
  m_rect.top = std::min(m_rect.top, item.rect.top);
  // The margin is stored in the edge: a first control ending at 270 sets it to 275, and further
  // controls ending at 270 leave it there.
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
  // The kind is looked up before className is moved into the item, which leaves the string
  // unspecified.
  const int kind = GetTypeByClassName(className);
  CDynDialogItemEx item{std::move(className), kind, id, style, exStyle, {},
                        std::move(caption),   data};
  return Add(std::move(item), rect, kClassWidth);
}

int CDynDialogEx::AddSubclassedControl(std::string className, std::string caption, ui::Uint style,
                                       ui::Uint exStyle, std::optional<CDynRect> rect, int id) {
  const int kind = GetTypeByClassName(className);
  // With inTemplate set, even a class of kind 0 goes into the template and is not tried as an
  // ActiveX control.
  CDynDialogItemEx item{std::move(className), kind, id,  style, exStyle, {},
                        std::move(caption),   {},   true};
  return Add(std::move(item), rect, kClassWidth);
}

int CDynDialogEx::DoModal() {
  if (m_standardButtons) {
    m_runningY += kButtonGap;
    // Kept in a local because adding OK moves m_runningY by 12, which would set the second button
    // lower than the first.
    const int y = m_runningY;
    AddControlByType(kDynKindButton, "OK", kButtonStyle, 0, CDynRect{10, y, 60, y + kButtonHeight},
                     {}, ui::IDOK);
    AddControlByType(kDynKindButton, "Annuleren", kButtonStyle, 0,
                     CDynRect{65, y, 115, y + kButtonHeight}, {}, ui::IDCANCEL);
  }
  ui::DialogTemplate dialog;
  dialog.caption = m_caption;
  dialog.style = kTemplateStyle;
  // A height of 16 pixels becomes 12 points and 11 pixels, at 8.25, becomes 8; the lower bound of
  // 1 covers heights that round to nothing.
  const ui::Font* font = ChooseFont();
  dialog.font_face = font != nullptr ? font->face : kFallbackFace;
  // The font gives its pixel height; at 96 dots per inch 4 pixels are 3 points, rounded
  // to the nearest point so that the dialog's font is that font again.
  dialog.font_points = font != nullptr
                           ? std::max(1, static_cast<int>(std::lround(font->height_px * 0.75)))
                           : kFallbackPoints;
  // Taken after the standard buttons were added, since they can still grow m_rect.
  dialog.rect = {m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
  for (const CDynDialogItemEx& item : m_items) {
    // ActiveX controls are made once the dialog is up; a subclassed one is the caller's.
    if (item.kind == kDynKindActiveX && !item.inTemplate)
      continue;
    dialog.controls.push_back({item.className,
                               item.caption,
                               item.id,
                               item.style,
                               {item.rect.left, item.rect.top, item.rect.right - item.rect.left,
                                item.rect.bottom - item.rect.top}});
  }
  // A modeless dialog still up from an earlier call goes first.
  if (m_running && platform::win::is_window(m_running->hwnd()))
    (void)platform::win::destroy_window(m_running->hwnd());  // replaced, whatever it says
  // The previous running dialog is destroyed by this assignment, and its destructor sets the bound
  // pointers to null. That has to be over before the new window is created and binds them.
  m_running = std::make_unique<CRunningDynDialog>(*this, std::move(dialog), m_items, m_modeless);
  if (m_modeless)
    return m_running->create_modeless().ok() ? 1 : 0;
  const int result = m_running->do_modal();
  // The controls are gone with the dialog's window.
  m_running->ForgetWindowObjects();
  return result;
}

const ui::Font* CDynDialogEx::ChooseFont() const {
  // The pointer is kept as given, so the caller's font must exist until DoModal has read it.
  if (m_font != nullptr)
    return m_font;
  if (m_parent != ui::kNoWindow && platform::win::is_window(m_parent)) {
    if (const ui::Font* font = ui::window_font(m_parent))
      return font;
  }
  // The active window is this thread's: asking another program's window would wait on it.
  const ui::Hwnd active = platform::win::get_foreground_window();
  if (active != ui::kNoWindow &&
      platform::win::get_window_thread_process_id(active) == platform::win::current_thread_id())
    return ui::window_font(active);
  return nullptr;
}

void CDynDialogEx::ShowHelp() {
  // The framework's help: the application's main window is asked for its help (ID_HELP).
  const ui::Hwnd main =
      m_parent != ui::kNoWindow ? platform::win::get_root(m_parent) : ui::kNoWindow;
  // Without a parent nothing is sent, though window_proc still reports the help message as
  // handled.
  if (main != ui::kNoWindow)
    platform::win::send_message(main, platform::win::WM_COMMAND, kIdHelp, 0);
}
