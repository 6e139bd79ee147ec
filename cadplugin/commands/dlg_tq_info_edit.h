// CDlgTQInfoEdit (template 39413, "图签统一更新"): which project fields the title-block
// update writes, and with which values. A cleared box makes its edit read-only and keeps
// its text. OK needs one box set and a text for every set box (blanks count as text).
// Thread: the UI thread that runs it.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_TQ_INFO_EDIT = 39413;
inline constexpr int IDC_TQ_UPDATE_NAME = 41055;
inline constexpr int IDC_TQ_NAME = 29370;
inline constexpr int IDC_TQ_UPDATE_CODE = 41056;
inline constexpr int IDC_TQ_CODE = 29415;
inline constexpr int IDC_TQ_UPDATE_UNIT = 41057;
inline constexpr int IDC_TQ_UNIT = 29371;

class CDlgTQInfoEdit : public platform::ui::Dialog {
 public:
  explicit CDlgTQInfoEdit(platform::ui::Hwnd parent = platform::ui::kNoWindow);

  int m_bUpdateName = 1;
  std::string m_strName;
  int m_bUpdateCode = 1;
  std::string m_strCode;
  int m_bUpdateUnit = 1;
  std::string m_strUnit;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void UpdateReadOnly();
};
