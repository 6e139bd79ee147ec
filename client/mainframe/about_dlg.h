// CAboutDlg: the client's About box (command 57664): the program's name and version, and
// a link button with the maker's web address, which the shell opens. The address is the
// program copy's [Setting] MakerUrl, else the maker's own.
// Thread: the main (UI) thread.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"

class CAtelionApp;

inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_ABOUT_NAME = 1001;
inline constexpr int IDC_ABOUT_VERSION = 1002;
inline constexpr int IDC_ABOUT_LINK = 1003;
inline constexpr const char* kMakerWebAddress = "http://www.halcyra.com.cn/";

void RegisterAboutDialog();

class CAboutDlg : public platform::ui::Dialog {
 public:
  // `app` must outlive the dialog.
  CAboutDlg(CAtelionApp& app, platform::win::Hwnd owner);

  // The address the link opens.
  std::string GetMakerUrl() const;

 protected:
  bool on_init_dialog() override;
  bool on_command(int id, int notice) override;

 private:
  CAtelionApp& m_app;
};
