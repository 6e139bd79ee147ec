// The manager's small dialogs: CDlgAuthorAsk (template 39000 "图框识别选项"), which way the
// automatic recognition works, and CDlgGetNameCode (template 39130 "输入图幅信息"), the
// name, code, pages, sheet and orientation of a frame added by a window, with name and
// code pickable from the drawing's texts. The caller fills the members, runs do_modal and
// reads them back after IDOK.
// Thread: the host's UI thread.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;

inline constexpr int IDD_AUTHOR_ASK = 39000;
inline constexpr int IDC_MODE_ALL = 39258;
inline constexpr int IDC_MODE_WINDOW = 39264;
inline constexpr int IDC_AUTHOR_WARNING = 40040;

inline constexpr int IDD_GET_NAME_CODE = 39130;
inline constexpr int IDC_NC_NAME = 39243;
inline constexpr int IDC_NC_CODE = 39246;
inline constexpr int IDC_NC_PAGE = 40017;
inline constexpr int IDC_NC_SHEET = 40018;
inline constexpr int IDC_NC_LANDSCAPE = 40019;
inline constexpr int IDC_NC_PORTRAIT = 39999;
inline constexpr int IDC_NC_PAGE_COUNT = 40021;
inline constexpr int IDC_NC_PICK_NAME = 39996;
inline constexpr int IDC_NC_PICK_CODE = 39998;

// Registers templates 39000 and 39130 once.
void RegisterAuxDialogTemplates();

class CDlgAuthorAsk : public platform::ui::Dialog {
 public:
  explicit CDlgAuthorAsk(platform::ui::Hwnd parent = platform::ui::kNoWindow);
  // 0: every frame of every ticked drawing; 1: the frames in a window of the selected one.
  int RecognitionMode = 0;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
};

class CDlgGetNameCode : public platform::ui::Dialog {
 public:
  CDlgGetNameCode(CAcorelModule& module, platform::ui::Hwnd parent = platform::ui::kNoWindow);
  std::string DrawName;
  std::string DrawCode;
  std::string PageNum = "0";
  std::string SheetSize;  // one of A0 to A4 after OK, or empty
  int Orientation = 0;    // 0 landscape, 1 portrait
  std::string PageCount = "0";

 protected:
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void Pick(std::string* member);
  CAcorelModule& m_module;
};
