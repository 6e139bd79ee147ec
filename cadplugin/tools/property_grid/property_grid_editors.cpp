#include "cadplugin/tools/property_grid/property_grid_editors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "cadplugin/tools/property_grid/value_format.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/paint/control_codes.h"

namespace ui = platform::ui;
namespace win = platform::win;
using platform::ui::Rect;

namespace {

// Set while an in-place editor hands its text over, so that the focus loss its own closing
// causes does not hand it over a second time. One for all editors of the module.
bool handingOver = false;

// The calendar's smallest size, which shows one month.
constexpr int kCalendarWidthPx = 182;
constexpr int kCalendarHeightPx = 150;

// The decimal integer at the start of the text: blanks, a sign, digits (0 without any);
// held at the ends of the int range.
int leading_integer(const std::string& text) {
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace

// In-place editor

platform::Result<void> CPropertyGridInPlaceEdit::Open(ui::Hwnd parent, const Rect& rect, int id) {
  auto made = create_control("Edit", startText_, ui::ES_AUTOHSCROLL, rect, parent, id);
  if (!made.ok())
    return made;
  if (const ui::Font* font = ui::window_font(parent))
    set_font(*font);
  ui::set_focus(hwnd());
  set_sel(0, -1);
  int length = static_cast<int>(ui::to_u32(startText_).size());
  set_sel(length, length);
  return platform::Success{};
}

void CPropertyGridInPlaceEdit::SetColors(ui::Colour back, ui::Colour text) {
  set_colours(text, back);
}

void CPropertyGridInPlaceEdit::EndEdit() {
  if (handingOver)
    return;
  handingOver = true;
  std::string edited = text();
  ui::Hwnd target = win::get_owner(hwnd());
  if (target == ui::kNoWindow)
    target = win::get_parent(hwnd());
  if (target != ui::kNoWindow)
    // The grid closes this editor while it handles the text: nothing of it is used after.
    win::send_message(target, WM_GRID_TEXT_DONE, reinterpret_cast<ui::WParam>(&edited), 0);
  else if (win::is_window(hwnd()))
    win::send_message(hwnd(), win::WM_CLOSE, 0, 0);
  handingOver = false;
}

void CPropertyGridInPlaceEdit::CancelEdit() {
  set_text(startText_);
  win::send_message(hwnd(), win::WM_CLOSE, 0, 0);
}

void CPropertyGridInPlaceEdit::LeaveToParent() {
  ui::set_focus(win::get_parent(hwnd()));
}

ui::LResult CPropertyGridInPlaceEdit::window_proc(ui::Uint message, ui::WParam wparam,
                                                  ui::LParam lparam) {
  switch (message) {
    case win::WM_KILLFOCUS:
      Edit::window_proc(message, wparam, lparam);
      EndEdit();
      return 0;
    case win::WM_CHAR:
    case win::WM_KEYDOWN: {
      // Enter, Tab and Escape come as characters from a keyboard and as keys from the kit's
      // input; whichever comes first ends the edit.
      int code = static_cast<int>(wparam);
      if (code == ui::VK_RETURN || code == ui::VK_TAB) {
        LeaveToParent();
        return 0;
      }
      if (code == ui::VK_ESCAPE) {
        CancelEdit();
        return 0;
      }
      if (message == win::WM_KEYDOWN && ui::key_down(ui::VK_CONTROL) &&
          (code == ui::VK_PRIOR || code == ui::VK_NEXT || code == ui::VK_LEFT ||
           code == ui::VK_RIGHT || code == ui::VK_UP || code == ui::VK_DOWN)) {
        LeaveToParent();
        return 0;
      }
      return Edit::window_proc(message, wparam, lparam);
    }
    case ui::WM_SYSCHAR:
      return 0;
    case ui::WM_GETDLGCODE:
      return ui::DLGC_WANTALLKEYS;
    case win::WM_CLOSE:
      // Closing takes the focus away, which hands the text over; without the focus it only
      // goes.
      if (ui::get_focus() == hwnd())
        LeaveToParent();
      else
        (void)destroy();  // the window goes whether or not it answers
      return 0;
    default:
      return Edit::window_proc(message, wparam, lparam);
  }
}

// Month calendar

void CPropertyGridMonthCalCtrl::Picked() {
  win::send_message(owner_, WM_GRID_DATE_PICKED, 0, 0);
}

void CPropertyGridMonthCalCtrl::Close() {
  // Only the window goes; the grid deletes this object at its next close of the editor.
  (void)destroy();  // the window goes whether or not it answers
}

ui::LResult CPropertyGridMonthCalCtrl::window_proc(ui::Uint message, ui::WParam wparam,
                                                   ui::LParam lparam) {
  switch (message) {
    case ui::WM_LBUTTONDOWN: {
      MonthCalendar::window_proc(message, wparam, lparam);
      // A click on a day selects it (MCN_SELECT), also when it was selected already.
      ui::Point p = ui::point_from_lparam(lparam);
      const ui::DateTime& shown = selection();
      for (int day = 1; day <= ui::days_in_month(shown.year, shown.month); ++day)
        if (ui::contains(day_rect(day), p)) {
          Picked();
          break;
        }
      return 0;
    }
    case win::WM_KEYDOWN:
      if (wparam == ui::VK_RETURN || wparam == ui::VK_EXECUTE) {
        Picked();
        return 0;
      }
      if (wparam == ui::VK_ESCAPE) {
        Close();
        return 0;
      }
      return MonthCalendar::window_proc(message, wparam, lparam);
    case win::WM_KILLFOCUS: {
      ui::Hwnd to = static_cast<ui::Hwnd>(wparam);
      if (to == ui::kNoWindow || win::get_parent(to) != hwnd())
        Close();
      return 0;
    }
    case ui::WM_GETDLGCODE:
      return ui::DLGC_WANTALLKEYS;
    default:
      return MonthCalendar::window_proc(message, wparam, lparam);
  }
}

// The grid's side

void CPropertyGrid::DestroyEditor() {
  if (!editor_)
    return;
  if (editor_->hwnd() != ui::kNoWindow && win::is_window(editor_->hwnd()))
    (void)editor_->destroy();  // the window goes whether or not it answers
  retiredEditor_ = std::move(editor_);
}

void CPropertyGrid::OpenInPlaceEditor(const Rect& r) {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  std::string start;
  switch (item->kind) {
    case KindString:
      start = item->text;
      break;
    case KindInteger:
      start = item->undefined ? "" : std::to_string(item->index);
      break;
    case KindDouble:
      // Not "%g": leaving the editor, Escape included, stores its text, and six digits would
      // round the number.
      start = item->undefined ? "" : ShortestDoubleText(item->number);
      break;
    case KindCustom:
      start = item->handler->GetEditText();
      break;
    default:
      return;
  }
  DestroyEditor();
  auto editor = std::make_unique<CPropertyGridInPlaceEdit>(start);
  CPropertyGridInPlaceEdit* edit = editor.get();
  editor_ = std::move(editor);
  if (!edit->Open(hwnd(), r, kPropertyGridEditorId).ok()) {
    editor_.reset();
    return;
  }
  edit->SetColors(backColour_, textColour_);
  edit->set_font(font_);
  edit->show(true);
}

void CPropertyGrid::OpenDropDown(const Rect& r) {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  DestroyEditor();
  auto list = std::make_unique<ui::ComboBox>();
  // The kit's combo box is as tall as its closed field; its list opens below it.
  Rect at{gutter_, r.top, r.right, r.top + rowHeight_};
  if (!list->create_control("ComboBox", "", ui::WS_VSCROLL | ui::CBS_DROPDOWNLIST, at, hwnd(),
                            kPropertyGridListId)
           .ok())
    return;
  list->set_font(font_);
  if (item->kind == KindBool) {
    list->add_string(yesText);
    list->add_string(noText);
    if (!item->undefined)
      list->set_cur_sel(item->flag ? 0 : 1);
  } else {
    for (const auto& option : item->options)
      list->add_string(option);
    if (!item->undefined)
      list->set_cur_sel(item->index);
  }
  list->show(true);
  list->show_drop_down(true);
  editor_ = std::move(list);
}

void CPropertyGrid::OpenCalendar(const Rect& r) {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  DestroyEditor();
  Rect wanted = win::client_to_screen(
      hwnd(), Rect{gutter_, r.top + rowHeight_, r.right, r.top + rowHeight_ + 100});
  auto calendar = std::make_unique<CPropertyGridMonthCalCtrl>();
  win::CreateParams params;
  params.class_name = "SysMonthCal32";
  params.style = win::WS_POPUP | ui::WS_BORDER;
  params.owner = hwnd();
  params.rect = wanted;
  if (!calendar->create(params).ok())
    return;
  calendar->set_font(font_);
  const COleDateTime& date = item->date;
  if (date.valid)
    calendar->set_selection(ui::DateTime{date.Year(), date.Month(), date.Day(), 0, 0, 0});
  calendar->SetOwner(hwnd());
  // Its smallest size, with its right edge on the right edge of the wanted place.
  win::move_window(calendar->hwnd(), Rect{wanted.right - kCalendarWidthPx, wanted.top, wanted.right,
                                          wanted.top + kCalendarHeightPx});
  calendar->show(true);
  ui::set_focus(calendar->hwnd());
  editor_ = std::move(calendar);
}

void CPropertyGrid::OnTextDone(const std::string& text) {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  int id = item->id;
  bool stored = true;
  switch (item->kind) {
    case KindString:
      item->text = text;
      break;
    case KindInteger:
      if (text.empty())
        stored = false;
      else
        item->index = leading_integer(text);
      break;
    case KindDouble:
      if (text.empty())
        stored = false;
      else
        item->number = std::strtod(text.c_str(), nullptr);
      break;
    case KindCustom:
      stored = item->handler->SetEditText(text);
      break;
    default:
      return;
  }
  if (stored) {
    item->undefined = false;
    ReportChanged(id);
  }
  DestroyEditor();
  Repaint();
}

void CPropertyGrid::OnListPicked(int selection) {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item)
    return;
  if (item->kind == KindCombo || item->kind == KindList)
    item->index = selection;
  else if (item->kind == KindBool)
    item->flag = selection == 0;
  else
    return;
  item->undefined = false;
  ReportChanged(item->id);
  DestroyEditor();
  Repaint();
}

void CPropertyGrid::OnDatePicked() {
  PropertyItem* item = FindItem(selectedItem_);
  auto* calendar = dynamic_cast<CPropertyGridMonthCalCtrl*>(editor_.get());
  if (!item || item->kind != KindDate || !calendar)
    return;
  const ui::DateTime& day = calendar->selection();
  item->date = COleDateTime::FromParts(day.year, day.month, day.day);
  item->undefined = false;
  ReportChanged(item->id);
  DestroyEditor();
  Repaint();
}
