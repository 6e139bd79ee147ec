// CFileConvDlg (template 39412): whether a drawing of a newer release is to be converted
// before it is opened, for this drawing or for all that follow. m_nAnswer: 1 yes, -1 no
// (also Esc and the close box), 2 yes for all, -2 no for all.
// Thread: the UI thread that runs it.
#pragma once

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_FILE_CONV = 39412;
inline constexpr int IDC_CONV_ALL_YES = 19203;
inline constexpr int IDC_CONV_ALL_NO = 19201;

class CFileConvDlg : public platform::ui::Dialog {
 public:
  CFileConvDlg();
  int m_nAnswer = 1;

 protected:
  void on_ok() override;
  void on_cancel() override;
  bool on_command(int id, int notice) override;
};
