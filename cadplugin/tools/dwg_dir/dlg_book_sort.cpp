/*
 * Lets the user reorder a list of names by swapping neighbours. The dialog edits a private copy
 * taken when it opens and refills the list box from it after each swap, so an index in the box is
 * also an index into the copy. Only OK writes the copy back, through a reference to the caller's
 * vector, which must therefore outlive the dialog.
 */
#include "cadplugin/tools/dwg_dir/dlg_book_sort.h"

#include <utility>

#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

ui::DialogTemplate BookSortTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate dialog;
  dialog.caption = "专业排序";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 245, 226};
  dialog.controls = {
      {"Button", "上移", IDC_BOOK_SORT_UP, child, ui::DluRect{160, 7, 36, 13}},
      {"Button", "下移", IDC_BOOK_SORT_DOWN, child, ui::DluRect{200, 7, 36, 13}},
      {"ListBox", "", IDC_BOOK_SORT_LIST, child | ui::WS_BORDER | ui::WS_VSCROLL,
       ui::DluRect{7, 22, 231, 175}},
      {"Button", "确定(&O)", ui::IDOK, child | ui::BS_DEFPUSHBUTTON, ui::DluRect{124, 204, 55, 14}},
      {"Button", "取消(&C)", ui::IDCANCEL, child, ui::DluRect{183, 204, 55, 14}},
  };
  return dialog;
}

}  // namespace

void RegisterBookSortTemplate() {
  if (!ui::find_dialog(IDD_BOOK_SORT))
    ui::register_dialog(IDD_BOOK_SORT, BookSortTemplate());
}

// The comma expression registers the template before the base constructor receives its id; the
// lookup in the registration makes repeated calls harmless.
CDlgBookSort::CDlgBookSort(std::vector<std::string>& specialties, ui::Hwnd parent)
    : Dialog((RegisterBookSortTemplate(), IDD_BOOK_SORT), parent), specialties_(specialties) {}

bool CDlgBookSort::on_init_dialog() {
  Dialog::on_init_dialog();
  order_ = specialties_;
  Refill(order_.empty() ? -1 : 0);
  return true;
}

void CDlgBookSort::Refill(int selected) {
  auto* list = item_as<ui::ListBox>(IDC_BOOK_SORT_LIST);
  if (!list)
    return;
  list->reset_content();
  for (const std::string& specialty : order_)
    list->add_string(specialty);
  list->set_cur_sel(selected);
}

void CDlgBookSort::Move(int by) {
  auto* list = item_as<ui::ListBox>(IDC_BOOK_SORT_LIST);
  if (!list)
    return;
  const int from = list->cur_sel();
  const int to = from + by;
  // A negative selection means that nothing is selected. Moving up from the top gives -1 and
  // moving down from the bottom gives the size; both leave the order alone.
  if (from < 0 || to < 0 || to >= static_cast<int>(order_.size()))
    return;
  std::swap(order_[static_cast<std::size_t>(from)], order_[static_cast<std::size_t>(to)]);
  // Selecting the new position lets repeated clicks carry the same entry further.
  Refill(to);
}

bool CDlgBookSort::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  if (id == IDC_BOOK_SORT_UP || id == IDC_BOOK_SORT_DOWN) {
    Move(id == IDC_BOOK_SORT_UP ? -1 : 1);
    return true;
  }
  return false;
}

void CDlgBookSort::on_ok() {
  specialties_ = order_;
  end_dialog(ui::IDOK);
}
