// The item dialogs of the property grid: multi-line text and date-and-time dialogs built in
// code, and the platform's file, folder, colour and font dialogs, all through the user.
#include <cmath>
#include <functional>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kTextEditId = 1001;
constexpr int kDatePickerId = 1001;
constexpr int kTimePickerId = 1002;
constexpr int kStaticId = -1;
constexpr int kMarginDlu = 7;
constexpr const char* kDefaultFolderTitle = "Choose a directory";

// {left, top, right, bottom} in dialog units, as the item dialogs are laid out.
ui::DluRect edges(int left, int top, int right, int bottom) {
  return ui::DluRect{left, top, right - left, bottom - top};
}

// A dialog built in code with the grid's font, the item's name as its caption and no
// standard buttons; it is as large as its controls and a margin.
ui::DialogTemplate item_dialog(const std::string& caption, const ui::Font& font, int right,
                               int bottom) {
  ui::DialogTemplate dialog;
  dialog.caption = caption;
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::DS_MODALFRAME | ui::WS_SYSMENU;
  dialog.font_face = font.face;
  dialog.font_points = static_cast<int>(std::lround(font.height_px * 72.0 / 96.0));
  dialog.rect = ui::DluRect{0, 0, right + kMarginDlu, bottom + kMarginDlu};
  return dialog;
}

// A dialog built in code that sets its controls once they are made.
class ItemDialog : public ui::Dialog {
 public:
  using ui::Dialog::Dialog;
  std::function<void()> on_init;

 protected:
  bool on_init_dialog() override {
    if (on_init)
      on_init();
    return ui::Dialog::on_init_dialog();
  }
};

}  // namespace

void CPropertyGrid::EditItemInDialog() {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item || !item->enabled)
    return;
  const int id = item->id;
  const ui::Hwnd owner = win::get_parent(hwnd());
  auto stored = [&] {
    // The dialog ran its own loop: the item may be gone since.
    if (PropertyItem* still = FindItem(id))
      still->undefined = false;
    ReportChanged(id);
    Repaint();
  };
  const ui::Uint button = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  switch (item->kind) {
    case KindText: {
      ItemDialog dialog(item_dialog(item->name, font_, 200, 120), owner);
      dialog.add_control("Edit", item->text, kTextEditId,
                         win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_VSCROLL |
                             ui::WS_HSCROLL | ui::ES_MULTILINE | ui::ES_AUTOVSCROLL |
                             ui::ES_AUTOHSCROLL | ui::ES_WANTRETURN,
                         edges(7, 7, 200, 100));
      dialog.add_control("Button", okText, ui::IDOK, button, edges(56, 106, 106, 120));
      dialog.add_control("Button", cancelText, ui::IDCANCEL, button, edges(110, 106, 160, 120));
      std::string edited;
      dialog.set_command_handler(ui::IDOK, [&](int) {
        edited = dialog.item_text(kTextEditId);
        dialog.end_dialog(ui::IDOK);
      });
      if (dialog.do_modal() != ui::IDOK)
        return;
      if (PropertyItem* still = FindItem(id))
        still->text = edited;
      stored();
      return;
    }
    case KindDateTime: {
      // The time picker covers 1900 onwards: an invalid or earlier date starts from now.
      COleDateTime start = item->date;
      if (!start.valid || start.Year() < 1900)
        start = COleDateTime::Now();
      ui::DateTime parts{start.Year(), start.Month(),  start.Day(),
                         start.Hour(), start.Minute(), start.Second()};
      ItemDialog dialog(item_dialog(item->name, font_, 120, 51), owner);
      dialog.add_control("Static", dateLabel, kStaticId, win::WS_CHILD | win::WS_VISIBLE,
                         edges(7, 3, 60, 12));
      dialog.add_control("Static", timeLabel, kStaticId, win::WS_CHILD | win::WS_VISIBLE,
                         edges(67, 3, 120, 12));
      dialog.add_control("SysDateTimePick32", "", kDatePickerId,
                         win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP | ui::DTS_RIGHTALIGN,
                         edges(7, 13, 60, 26));
      dialog.add_control("SysDateTimePick32", "", kTimePickerId,
                         win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP | ui::DTS_RIGHTALIGN |
                             ui::DTS_TIMEFORMAT,
                         edges(67, 13, 120, 26));
      dialog.add_control("Button", okText, ui::IDOK, button, edges(7, 37, 60, 51));
      dialog.add_control("Button", cancelText, ui::IDCANCEL, button, edges(67, 37, 120, 51));
      COleDateTime chosen;
      dialog.set_command_handler(ui::IDOK, [&](int) {
        auto* date = dialog.item_as<ui::DateTimePicker>(kDatePickerId);
        auto* time = dialog.item_as<ui::DateTimePicker>(kTimePickerId);
        // A part that cannot be read is -1, which leaves the date invalid.
        chosen = COleDateTime::FromParts(
            date ? date->time().year : -1, date ? date->time().month : -1,
            date ? date->time().day : -1, time ? time->time().hour : -1,
            time ? time->time().minute : -1, time ? time->time().second : -1);
        dialog.end_dialog(ui::IDOK);
      });
      dialog.set_command_handler(ui::IDCANCEL, [&](int) { dialog.end_dialog(ui::IDCANCEL); });
      // The pickers exist once the dialog is made; they are set before it is shown.
      dialog.on_init = [&] {
        if (auto* date = dialog.item_as<ui::DateTimePicker>(kDatePickerId))
          date->set_time(ui::DateTime{parts.year, parts.month, parts.day, 0, 0, 0});
        if (auto* time = dialog.item_as<ui::DateTimePicker>(kTimePickerId))
          time->set_time(parts);
      };
      if (dialog.do_modal() != ui::IDOK)
        return;
      if (PropertyItem* still = FindItem(id))
        still->date = chosen;
      stored();
      return;
    }
    case KindFile: {
      ui::FileDialogRequest request;
      request.owner = owner;
      request.open = true;
      request.filter_text = item->options.empty() ? std::string() : item->options.front();
      request.initial_name = item->text;
      request.flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT;
      auto chosen = ui::file_dialog(request);
      if (!chosen || chosen->empty())
        return;
      item->text = chosen->front();
      stored();
      return;
    }
    case KindFolder: {
      std::string title = item->options.empty() ? kDefaultFolderTitle : item->options.front();
      auto chosen = ui::folder_dialog(owner, title, item->text);
      if (!chosen)
        return;
      item->text = *chosen;
      stored();
      return;
    }
    case KindColor: {
      auto chosen = ui::colour_dialog(owner, item->color);
      if (!chosen)
        return;
      item->color = *chosen;
      stored();
      return;
    }
    case KindFont: {
      ui::FontChoice start{item->font.face, -item->font.height, item->font.weight,
                           item->font.italic, 0};
      auto chosen = ui::font_dialog(owner, start);
      if (!chosen)
        return;
      item->font = PropertyFont{chosen->face, -chosen->height_px, chosen->weight, chosen->italic};
      stored();
      return;
    }
    case KindCustom:
      if (item->handler->EditInDialog()) {
        ReportChanged(id);
        Repaint();
      }
      return;
    default:
      return;
  }
}
