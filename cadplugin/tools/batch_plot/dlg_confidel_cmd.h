// CConfidelCmd: dialog 39393 "生成设置", the plot manager's output options: which outputs
// a run produces, the line-type scale set before each frame, and whether a continued run
// plots only the frames still missing outputs. The caller fills the members, runs
// do_modal and takes them back after IDOK; OK needs at least one output ticked (a ticked
// box counts even when it is disabled).
// Thread: the host's UI thread, modal.
#pragma once

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_CONFIDEL_CMD = 39393;
inline constexpr int IDC_CC_SET_LTSCALE = 39995;
inline constexpr int IDC_CC_LTSCALE = 39994;
inline constexpr int IDC_CC_SPLIT = 40023;
inline constexpr int IDC_CC_PDF = 40025;
inline constexpr int IDC_CC_PLT = 40024;
inline constexpr int IDC_CC_DWF = 40026;
inline constexpr int IDC_CC_ONLY_MISSING = 40030;
inline constexpr int IDC_CC_SAVE_AFTER_EACH = 40028;
inline constexpr int IDS_CC_NOTHING_CHOSEN = 40009;

// Registers template 39393 and its string once.
void RegisterConfidelCmdResources();

class CConfidelCmd : public platform::ui::Dialog {
 public:
  explicit CConfidelCmd(platform::ui::Hwnd parent = platform::ui::kNoWindow);

  int m_bSetLtScale = 0;
  double m_dLtScale = 1.0;
  int m_bSplit = 0, m_bPdf = 0, m_bPlt = 0, m_bDwf = 0;
  int m_bOnlyMissing = 0;
  // Never shown: it passes through as the setting AfterPrnToSave.
  int m_bSaveAfterEach = 0;
  int m_bSplitEnabled = 1, m_bPdfEnabled = 1, m_bPltEnabled = 1, m_bDwfEnabled = 1;
  int m_bSaveAfterEachEnabled = 1;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void OnLtScaleClicked();
  void EnableItem(int id, bool enabled);
};
