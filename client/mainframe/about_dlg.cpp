/*
 * Describes the About box in code, fills in its texts as it opens and passes a click on the link
 * to the shell. The template has to be registered before the dialog's base is built, which the
 * constructor sees to. The address is read from the settings at each use, so a click opens what
 * the file says at that moment.
 */
#include "client/mainframe/about_dlg.h"

#include "client/app/atelion_app.h"
#include "client/app/shell_open.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The longest address read from the settings.
constexpr size_t kMakerUrlChars = 1024;

}  // namespace

void RegisterAboutDialog() {
  // Every construction of the dialog comes through here; after the first, the template is found
  // and kept.
  if (ui::find_dialog(IDD_ABOUTBOX))
    return;
  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate t;
  t.caption = "关于";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;
  t.rect = {0, 0, 230, 90};
  t.controls = {
      {"Static", "", IDC_ABOUT_NAME, kChild, {14, 12, 200, 10}},
      {"Static", "", IDC_ABOUT_VERSION, kChild, {14, 28, 200, 10}},
      {"Button", "", IDC_ABOUT_LINK, kChild | ui::WS_TABSTOP, {14, 46, 140, 12}},
      {"Button",
       "确定",
       ui::IDOK,
       kChild | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       {172, 68, 50, 14}},
  };
  ui::register_dialog(IDD_ABOUTBOX, t);
}

// The comma expression registers the template first and then yields its id for the base class,
// which is built before any member.
CAboutDlg::CAboutDlg(CAtelionApp& app, win::Hwnd owner)
    : ui::Dialog((RegisterAboutDialog(), IDD_ABOUTBOX), owner), m_app(app) {}

std::string CAboutDlg::GetMakerUrl() const {
  return platform::profile::get_string(m_app.ProgramIniPath(), "Setting", "MakerUrl",
                                       kMakerWebAddress, kMakerUrlChars);
}

bool CAboutDlg::on_init_dialog() {
  set_item_text(IDC_ABOUT_NAME, m_app.m_strAppTitle + " " + m_app.m_strAppName);
  set_item_text(IDC_ABOUT_VERSION, "版本 " + m_app.m_strAppVersion);
  set_item_text(IDC_ABOUT_LINK, GetMakerUrl());
  return ui::Dialog::on_init_dialog();
}

bool CAboutDlg::on_command(int id, int notice) {
  // Only a click on the link is handled here; OK and everything else go to the base class.
  if (id == IDC_ABOUT_LINK && notice == ui::BN_CLICKED) {
    // An address nothing could open is told in a box.
    (void)ShellOpenOrTell({"open", GetMakerUrl(), "", "", platform::shell::kShowNormal}, hwnd());
    return true;
  }
  return ui::Dialog::on_command(id, notice);
}
