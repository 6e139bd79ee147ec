// VistrelTest's window: dialog 102 with the browser control at the place of its hidden
// static 1000, opened on the platform's start page; the system menu's About item opens
// CAboutDlg. The host and the session key of the start address come from
// "VistrelTest.ini" beside the program.
// Thread: the program's one UI thread, inside an apartment.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/vistrelx/vistrel_x.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/frames/menu.h"

namespace controltest {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_VISTRELTEST_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDC_CONTROL_PLACE = 1000;
inline constexpr int IDC_VISTRELX = 193;
inline constexpr int IDM_ABOUTBOX = 0x0010;
inline constexpr platform::win::Uint WM_SYSCOMMAND = 0x0112;

// The program's resources (dialogs 100 and 102, string 101, icon 128).
void RegisterVistrelTestResources();

// Where the program keeps its host and session key, and what they make.
struct StartSettings {
  std::string host = "127.0.0.1";
  std::string session_key = "00000000-0000-0000-0000-000000000000";
  // A line for the person for each malformed value of the file, which kept its default.
  std::vector<std::string> ignored;
};
// [Platform] Host and SessionKey of the file; a missing or malformed value keeps its
// default (a host is a name or address with an optional port; a key is a GUID's
// 36-character upper-case form).
StartSettings ReadStartSettings(const std::filesystem::path& ini_file);
std::string StartAddress(const StartSettings& settings);
// "VistrelTest.ini" beside the running program.
std::filesystem::path SettingsFile();

class CAboutDlg : public platform::ui::Dialog {
 public:
  explicit CAboutDlg(platform::win::Hwnd owner) : platform::ui::Dialog(IDD_ABOUTBOX, owner) {}
  // The dialog with the program icon in the place of its icon static.
  void on_paint(platform::ui::Canvas& canvas) override;
};

class CVistrelTestDlg : public platform::ui::Dialog {
 public:
  explicit CVistrelTestDlg(StartSettings settings);

  const platform::ui::Menu& system_menu() const { return m_systemMenu; }
  CVistrelX& control() { return m_vistrelX; }
  const std::string& start_address() const { return m_strStartAddress; }
  const platform::ui::Image& icon() const { return m_hIcon; }

 protected:
  bool on_init_dialog() override;
  // While minimised the window shows its icon centred in its client area.
  void on_paint(platform::ui::Canvas& canvas) override;
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  StartSettings m_settings;
  std::string m_strStartAddress;
  platform::ui::Menu m_systemMenu;
  platform::ui::Image m_hIcon;
  CVistrelX m_vistrelX;
};

}  // namespace controltest
