// The item dialogs of the property grid: multi-line text and date-and-time dialogs built in
// code (the core's CDynDialogEx), and the platform's file, folder, colour and font dialogs,
// all through the user.
#include <functional>

#include "cadplugin/core/dialogs/dyn_dialog.h"
#include "cadplugin/tools/property_grid/property_grid.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/users/message_box.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The text field and the date picker share the number 1001 because each dialog box is built
// separately and a control id has to be unique just within its own dialog. The tests look the
// controls up by these numbers.
constexpr int kTextEditId = 1001;
constexpr int kDatePickerId = 1001;
constexpr int kTimePickerId = 1002;
constexpr int kStaticId = -1;
constexpr const char* kDefaultFolderTitle = "Choose a directory";

}  // namespace

// Shows the dialog for the selected item and returns once it has closed. Each built-in kind works
// on copies taken before the dialog opens, so a cancel leaves the item as it was. After an
// accepted answer the item is looked up again by id, its new value is written, and stored()
// finishes the job. Nothing compares old and new values, so accepting an unchanged value still
// counts as an edit.
void CPropertyGrid::EditItemInDialog() {
  PropertyItem* item = FindItem(selectedItem_);
  if (!item || !item->enabled)
    return;
  const int id = item->id;
  const ui::Hwnd owner = win::get_parent(hwnd());
  // Call this after the new value is in the item. The notice is sent, so the owner's handler runs
  // inside ReportChanged and may read the item at once, and the getters refuse an item still
  // marked undefined. If the item has been removed meanwhile, the notice still goes out with the
  // old id.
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
      CDynDialogEx dialog(owner);
      dialog.SetStandardButtons(false);
      dialog.SetCaption(item->name);
      dialog.SetDialogFont(&font_);
      // The edit control is bound to this local copy and not to the item's own string, whose
      // address may no longer hold once the dialog's loop has let the grid change.
      std::string edited = item->text;
      // CDynRect takes the left, top, right and bottom edges in dialog units, not a size: 7, 7,
      // 200, 100 is a field 193 wide and 93 high. ES_WANTRETURN makes Enter start a new line here
      // instead of pressing the default button.
      dialog.AddControlByType(kDynKindEdit, "",
                              win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_VSCROLL |
                                  ui::WS_HSCROLL | ui::ES_MULTILINE | ui::ES_AUTOVSCROLL |
                                  ui::ES_AUTOHSCROLL | ui::ES_WANTRETURN,
                              ui::WS_EX_CLIENTEDGE, CDynRect{7, 7, 200, 100}, &edited, kTextEditId);
      dialog.AddControlByType(kDynKindButton, okText, button, 0, CDynRect{56, 106, 106, 120}, {},
                              ui::IDOK);
      dialog.AddControlByType(kDynKindButton, cancelText, button, 0, CDynRect{110, 106, 160, 120},
                              {}, ui::IDCANCEL);
      if (dialog.DoModal() != ui::IDOK)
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
      // Both pickers start from the same moment, each with its own copy, so what the user does in
      // one cannot disturb the other.
      ui::DateTime date{start.Year(), start.Month(),  start.Day(),
                        start.Hour(), start.Minute(), start.Second()};
      ui::DateTime time = date;
      CDynDialogEx dialog(owner);
      dialog.SetStandardButtons(false);
      dialog.SetCaption(item->name);
      dialog.SetDialogFont(&font_);
      const ui::Uint label = win::WS_CHILD | win::WS_VISIBLE;
      dialog.AddControlByType(kDynKindStatic, dateLabel, label, 0, CDynRect{7, 3, 60, 12}, {},
                              kStaticId);
      dialog.AddControlByType(kDynKindStatic, timeLabel, label, 0, CDynRect{67, 3, 120, 12}, {},
                              kStaticId);
      dialog.AddControlByType(kDynKindDateTimePicker, "",
                              win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP | ui::DTS_RIGHTALIGN,
                              0, CDynRect{7, 13, 60, 26}, &date, kDatePickerId);
      dialog.AddControlByType(kDynKindDateTimePicker, "",
                              win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP |
                                  ui::DTS_RIGHTALIGN | ui::DTS_TIMEFORMAT,
                              0, CDynRect{67, 13, 120, 26}, &time, kTimePickerId);
      dialog.AddControlByType(kDynKindButton, okText, button, 0, CDynRect{7, 37, 60, 51}, {},
                              ui::IDOK);
      dialog.AddControlByType(kDynKindButton, cancelText, button, 0, CDynRect{67, 37, 120, 51}, {},
                              ui::IDCANCEL);
      if (dialog.DoModal() != ui::IDOK)
        return;
      // The day of the date picker, the time of the time picker.
      const COleDateTime chosen = COleDateTime::FromParts(date.year, date.month, date.day,
                                                          time.hour, time.minute, time.second);
      if (PropertyItem* still = FindItem(id))
        still->date = chosen;
      stored();
      return;
    }
    case KindFile: {
      ui::FileDialogRequest request;
      request.owner = owner;
      request.open = true;
      // For a file item the first option is the dialog's filter text; with no options the filter
      // is empty.
      request.filter_text = item->options.empty() ? std::string() : item->options.front();
      request.initial_name = item->text;
      request.flags = ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT;
      auto chosen = ui::file_dialog(request);
      // An accepted answer can hold several names and the first is kept. The empty check has to
      // come before front(), which is undefined on an empty vector.
      if (!chosen || chosen->empty())
        return;
      if (PropertyItem* still = FindItem(id))
        still->text = chosen->front();
      stored();
      return;
    }
    case KindFolder: {
      // For a folder item the first option is the dialog's title, where a file item keeps its
      // filter.
      std::string title = item->options.empty() ? kDefaultFolderTitle : item->options.front();
      auto chosen = ui::folder_dialog(owner, title, item->text);
      if (!chosen)
        return;
      if (PropertyItem* still = FindItem(id))
        still->text = *chosen;
      stored();
      return;
    }
    case KindColor: {
      auto chosen = ui::colour_dialog(owner, item->color);
      if (!chosen)
        return;
      if (PropertyItem* still = FindItem(id))
        still->color = *chosen;
      stored();
      return;
    }
    case KindFont: {
      // The item keeps the font height as a negative number, the Windows way of giving character
      // height, while the dialog works with positive pixels. The sign is turned here and turned
      // back on storing: -16 opens as 16, and a chosen 20 is stored as -20.
      ui::FontChoice start{item->font.face, -item->font.height, item->font.weight,
                           item->font.italic, 0};
      auto chosen = ui::font_dialog(owner, start);
      if (!chosen)
        return;
      if (PropertyItem* still = FindItem(id))
        still->font =
            PropertyFont{chosen->face, -chosen->height_px, chosen->weight, chosen->italic};
      stored();
      return;
    }
    case KindCustom:
      // The handler runs its own dialog and returns whether anything changed. This path does not
      // go through stored(), so the undefined flag stays as the handler leaves it.
      if (item->handler->EditInDialog()) {
        ReportChanged(id);
        Repaint();
      }
      return;
    default:
      return;
  }
}
