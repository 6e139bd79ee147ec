/*
 * Shows the browser control in a resizable dialog and opens the platform's start page in it. The
 * address is put together from a host and a session key read from the ini file beside the program;
 * each is checked first, and a malformed one is replaced by its default with a line for the
 * person. RegisterVistrelTestResources has to run before a dialog is constructed, because
 * templates, strings and the icon are looked up by id. The dialog then creates the control over a
 * hidden static as it starts, and handles the About command and the minimised icon itself.
 */
#include "controltest/vistreltest_dlg.h"

#include <cctype>

#include "platform/profile/profile.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/windows/window_icons.h"

namespace controltest {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

constexpr win::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr win::Uint kThickFrame = 0x00040000;  // WS_THICKFRAME: a resizable border
constexpr win::Uint kSysMenu = 0x00080000;
// Larger than either check allows (253 and 36 characters), so a value cut off at this size is
// still too long and is refused, not shortened into a valid one.
constexpr size_t kSettingChars = 256;

// Accepts the characters of names, addresses and ports. "design.example:8080" passes, while
// "evil/x?" stops at the slash, so the setting cannot change the path or query of the start
// address.
bool IsHost(const std::string& host) {
  if (host.empty() || host.size() > 253)
    return false;
  for (char c : host) {
    // The cast is needed because isalnum is undefined for negative values, which bytes of UTF-8
    // text can be where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':')
      return false;
  }
  return true;
}

bool IsSessionKey(const std::string& key) {
  if (key.size() != 36)
    return false;
  for (size_t i = 0; i < key.size(); ++i) {
    // The form is 8-4-4-4-12: 32 digits and 4 hyphens make 36 characters, with hyphens at 8, 13,
    // 18 and 23.
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = key[i];
    // Lower-case a to f is refused, not converted.
    if (hyphen ? c != '-'
               : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')))
      return false;
  }
  return true;
}

}  // namespace

void RegisterVistrelTestResources() {
  ui::DialogTemplate main;
  main.caption = "VistrelTest";
  main.style = win::WS_POPUP | win::WS_CAPTION | kSysMenu | kThickFrame;
  main.font_face = "宋体";
  // Dialog units. The place of the control is 538 wide with a margin of 7 on both sides, 552 in
  // all; below it the button ends at 283 + 14 = 297, again 7 from the edge.
  main.rect = {0, 0, 552, 304};
  // The static lacks WS_VISIBLE: it only marks the rectangle that the control will take.
  main.controls = {
      {"Button", "取消", win::IDCANCEL, kChild | ui::WS_TABSTOP, {495, 283, 50, 14}},
      {"Static", "", IDC_CONTROL_PLACE, win::WS_CHILD, {7, 7, 538, 269}},
  };
  ui::register_dialog(IDD_VISTRELTEST_DIALOG, main);

  ui::DialogTemplate about;
  about.caption = "关于 VistrelTest";
  about.font_face = "宋体";
  about.rect = {0, 0, 170, 62};
  // The static for the icon is hidden as well; CAboutDlg::on_paint draws at its position.
  about.controls = {
      {"Static", "", IDR_MAINFRAME, win::WS_CHILD, {14, 14, 21, 20}},
      {"Static", "VistrelTest，1.0 版", -1, kChild, {42, 14, 114, 8}},
      {"Button",
       "确定",
       win::IDOK,
       kChild | ui::WS_TABSTOP | 0x1 /* BS_DEFPUSHBUTTON */,
       {113, 41, 50, 14}},
  };
  ui::register_dialog(IDD_ABOUTBOX, about);
  ui::register_string(IDS_ABOUTBOX, "关于 VistrelTest(&A)...");
  // The program icon: a blue square with a white bar.
  ui::Image icon(32, 32, ui::rgb(0x1F, 0x5F, 0xBF));
  // The bar covers x 6 to 25 and y 14 to 17, which centres 20 by 4 pixels in the 32 by 32 icon.
  for (int x = 6; x < 26; ++x)
    for (int y = 14; y < 18; ++y)
      icon.set_pixel(x, y, ui::rgb(255, 255, 255));
  ui::register_icon(IDR_MAINFRAME, icon);
}

// The defaults are passed as fallbacks, so a missing file or value comes back as the default and
// adds no line to ignored. The two values are judged separately: a bad key does not discard a good
// host.
StartSettings ReadStartSettings(const std::filesystem::path& ini_file) {
  StartSettings settings;
  const std::string host =
      platform::profile::get_string(ini_file, "Platform", "Host", settings.host, kSettingChars);
  const std::string key = platform::profile::get_string(ini_file, "Platform", "SessionKey",
                                                        settings.session_key, kSettingChars);
  const std::string where = ini_file.filename().string() + ": [Platform] ";
  if (IsHost(host))
    settings.host = host;
  else
    settings.ignored.push_back(where + "Host \"" + host +
                               "\" is no host name or address (with an optional :port); " +
                               settings.host + " is used");
  if (IsSessionKey(key))
    settings.session_key = key;
  else
    settings.ignored.push_back(where + "SessionKey \"" + key +
                               "\" is no upper-case GUID (as 6F9619FF-8B86-D011-B42D-"
                               "00C04FC964FF); " +
                               settings.session_key + " is used");
  return settings;
}

// Inserts both values as they are, without escaping, and so relies on the checks in
// ReadStartSettings.
std::string StartAddress(const StartSettings& settings) {
  return "http://" + settings.host +
         "/TLWeb/Application/Design/ClientUI/TKMain.html?UserId=1&SessionKey=" +
         settings.session_key;
}

std::filesystem::path SettingsFile() {
  std::error_code error;
  // The link names the running program's file whatever the working directory is. If it cannot be
  // read, the path stays empty and the result is the bare file name, relative to the working
  // directory.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return program.parent_path() / "VistrelTest.ini";
}

void CAboutDlg::on_paint(ui::Canvas& canvas) {
  ui::Dialog::on_paint(canvas);
  if (ui::Control* place = item(IDR_MAINFRAME)) {
    // The icon is drawn at 32 by 32 pixels from the static's top left corner; the static's own
    // size is in dialog units and is not used.
    const win::Rect at = place->rect();
    canvas.draw_image(ui::load_icon(IDR_MAINFRAME), {at.left, at.top, at.left + 32, at.top + 32});
  }
}

CVistrelTestDlg::CVistrelTestDlg(StartSettings settings)
    : ui::Dialog(IDD_VISTRELTEST_DIALOG),
      m_settings(std::move(settings)),
      m_hIcon(ui::load_icon(IDR_MAINFRAME)) {
  // The program's window: it stays up until it is closed, also with nobody at a terminal.
  set_main_window();
}

bool CVistrelTestDlg::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  const std::string about = ui::load_string(IDS_ABOUTBOX);
  // With no text registered, the menu gets neither the separator nor the item.
  if (!about.empty()) {
    m_systemMenu.append_separator();
    m_systemMenu.append(IDM_ABOUTBOX, about);
  }
  // Sets the large icon, then the small one that the caption shows.
  set_icon(m_hIcon, true);
  set_icon(m_hIcon, false);
  // The control takes the place of the hidden static; without a registered control the
  // window stays empty and OpenFile does nothing.
  win::Rect place;
  if (ui::Control* placeholder = item(IDC_CONTROL_PLACE))
    place = placeholder->rect();
  m_vistrelX.CreateAt(hwnd(), place, IDC_VISTRELX);
  // Kept in a member so that start_address() can tell what was opened.
  m_strStartAddress = StartAddress(m_settings);
  m_vistrelX.OpenFile(m_strStartAddress);
  return true;
}

win::LResult CVistrelTestDlg::window_proc(win::Uint message, win::WParam wparam,
                                          win::LParam lparam) {
  // The system uses the low four bits of a WM_SYSCOMMAND parameter, so they are masked off: 0x0013
  // still matches 0x0010. An id with any of those bits set would never match.
  if (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(hwnd());
    about.do_modal();
    return 0;
  }
  // The icon shown while the window is dragged minimised; in this process only.
  if (message == ui::WM_QUERYDRAGICON)
    return reinterpret_cast<win::LResult>(&m_hIcon);
  return ui::Dialog::window_proc(message, wparam, lparam);
}

void CVistrelTestDlg::on_paint(ui::Canvas& canvas) {
  ui::Dialog::on_paint(canvas);
  if (!win::is_iconic(hwnd()) || m_hIcon.empty())
    return;
  // Minimised: the icon centred in the client area.
  const ui::Rect client = client_rect();
  // Adding 1 rounds an odd remainder up: a width of 161 gives (161 - 32 + 1) / 2 = 65, where 160
  // gives 64.
  const int x = (client.width() - m_hIcon.width() + 1) / 2;
  // The canvas includes the caption, so the client area's top is added.
  const int y = client_top() + (client.height() - m_hIcon.height() + 1) / 2;
  canvas.draw_image(m_hIcon, {x, y, x + m_hIcon.width(), y + m_hIcon.height()});
}

}  // namespace controltest
