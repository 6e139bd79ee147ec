/*
 * Shows a newer client's release notes in a modal dialog whose template is built in code. The
 * constructor registers the template; the caller then sets m_strRemark, already converted by
 * UpdateRemarkText, and data exchange moves it into the read-only edit.
 */
#include "client/app/dialogs/dlg_update.h"

#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

void RegisterUpdateDialog() {
  // Every construction comes through here, and only the first one registers the template.
  if (ui::find_dialog(IDD_UPDATE))
    return;
  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  ui::DialogTemplate t;
  t.caption = "软件升级";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;
  t.rect = {0, 0, 300, 200};
  t.controls = {
      {"Static", "", IDB_UPDATE, kChild | ui::SS_BITMAP, {7, 7, 40, 40}},
      {"Static", "软件有新的版本，请点击[开始升级]进行软件更新升级", -1, kChild, {52, 12, 240, 20}},
      {"Edit",
       "",
       IDC_UPDATE_NOTES,
       kChild | ui::ES_MULTILINE | ui::ES_READONLY | ui::WS_VSCROLL,
       {7, 50, 286, 118}},
      {"Button", "开始升级(&U)", ui::IDOK, kChild | ui::BS_DEFPUSHBUTTON, {170, 178, 60, 14}},
      {"Button", "取消(&C)", ui::IDCANCEL, kChild, {236, 178, 57, 14}},
  };
  ui::register_dialog(IDD_UPDATE, t);
}

// The comma operator registers the template before the base class receives its id.
CDlgUpdate::CDlgUpdate(win::Hwnd owner) : ui::Dialog((RegisterUpdateDialog(), IDD_UPDATE), owner) {}

void CDlgUpdate::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, IDC_UPDATE_NOTES, m_strRemark);
}

std::string UpdateRemarkText(const std::string& strServerRemark) {
  std::string text;
  for (size_t i = 0; i < strServerRemark.size(); ++i) {
    // Only a backslash followed by "r" is replaced; a final backslash stays.
    if (strServerRemark[i] == '\\' && i + 1 < strServerRemark.size() &&
        strServerRemark[i + 1] == 'r') {
      text += "\r\n";
      ++i;
    } else {
      text.push_back(strServerRemark[i]);
    }
  }
  return text;
}
