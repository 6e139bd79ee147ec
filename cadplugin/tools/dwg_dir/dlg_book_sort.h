// CDlgBookSort: dialog 29276 "专业排序", the order of the specialties in a list with only
// the move-up and move-down buttons. On OK the list it was given holds the new order.
// Thread: the host's UI thread, modal.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_BOOK_SORT = 29276;
inline constexpr int IDC_BOOK_SORT_LIST = 40042;
inline constexpr int IDC_BOOK_SORT_UP = 40052;
inline constexpr int IDC_BOOK_SORT_DOWN = 40053;

void RegisterBookSortTemplate();

class CDlgBookSort : public platform::ui::Dialog {
 public:
  explicit CDlgBookSort(std::vector<std::string>& specialties,
                        platform::ui::Hwnd parent = platform::ui::kNoWindow);

 protected:
  bool on_init_dialog() override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void Move(int by);
  void Refill(int selected);

  std::vector<std::string>& specialties_;
  std::vector<std::string> order_;
};
