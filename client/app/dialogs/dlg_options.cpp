/*
 * Builds and runs the options dialog: the template is registered on first use, opening it fills
 * the list of AutoCAD installs, and OK checks the input before closing. Fields travel between
 * controls and members through do_data_exchange, and RunOptions reads the members once the dialog
 * has ended. The AutoCAD choice is the exception, as it goes straight into the application's
 * session. Clearing the cache also leaves through Cancel, with a flag that tells it from a plain
 * cancel.
 */
#include "client/app/dialogs/dlg_options.h"

#include <filesystem>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/app/dialogs/server_probe.h"
#include "client/handoff/acad_install_list.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr ui::Uint kOptionsChild = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
// Without WS_VISIBLE the control exists but is not seen, so the data exchange still has a control
// for IDC_AUTO_RUN.
constexpr ui::Uint kOptionsHidden = win::WS_CHILD | ui::WS_TABSTOP;

std::string SchemeOf(int bUseSSL) {
  return bUseSSL ? "https://" : "http://";
}

}  // namespace

// Registers the template once; later calls find it and return, so each dialog constructed may call
// this.
void RegisterOptionsDialog() {
  if (ui::find_dialog(IDD_OPTIONS))
    return;
  ui::DialogTemplate t;
  t.caption = "软件选项";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;
  t.rect = {0, 0, 329, 304};
  t.controls = {
      {"Button", "登录设置", -1, kOptionsChild | ui::BS_GROUPBOX, {7, 7, 315, 58}},
      {"Static", "http://", IDC_SCHEME_LABEL, kOptionsChild, {14, 22, 32, 10}},
      {"Edit", "", IDC_LOGIN_ADDRESS, kOptionsChild | ui::ES_AUTOHSCROLL, {48, 20, 200, 14}},
      {"Button", "启用SSL", IDC_USE_SSL, kOptionsChild | ui::BS_AUTOCHECKBOX, {256, 22, 60, 10}},
      {"Static", "例如：192.168.1.10:8080", -1, kOptionsChild, {48, 40, 200, 18}},
      {"Button", "常规设置", -1, kOptionsChild | ui::BS_GROUPBOX, {7, 70, 315, 70}},
      {"Static", "默认工作目录：", -1, kOptionsChild, {14, 86, 60, 10}},
      {"Edit", "", IDC_WORK_FOLDER, kOptionsChild | ui::ES_READONLY, {76, 84, 210, 14}},
      {"Button", "...", IDC_CHOOSE_WORK_FOLDER, kOptionsChild, {290, 84, 24, 14}},
      {"Button",
       "",
       IDC_WORK_FOLDER_RADIO,
       kOptionsHidden | ui::BS_AUTORADIOBUTTON,
       {14, 102, 10, 10}},
      {"Button",
       "文件修改之后弹出气泡提醒",
       IDC_MODIFY_NOTIFY,
       kOptionsChild | ui::BS_AUTOCHECKBOX,
       {14, 104, 200, 10}},
      {"Button",
       "Windows启动之后自动运行本程序",
       IDC_AUTO_RUN,
       kOptionsHidden | ui::BS_AUTOCHECKBOX,
       {14, 120, 200, 10}},
      {"Button", "", IDC_IM_LOGIN, kOptionsHidden | ui::BS_AUTOCHECKBOX, {220, 120, 90, 10}},
      {"Button", "设计软件", -1, kOptionsChild | ui::BS_GROUPBOX, {7, 145, 315, 72}},
      {"Static", "默认启动AutoCAD：", -1, kOptionsChild, {14, 161, 70, 10}},
      {"ComboBox", "", IDC_CAD_LIST, kOptionsChild | ui::CBS_DROPDOWNLIST, {86, 159, 228, 60}},
      {"Static", "提醒：仅支持AutoCAD 2008或以上版本", -1, kOptionsChild, {86, 176, 228, 10}},
      {"Static", "设置默认的Revit：", -1, kOptionsChild, {14, 194, 70, 10}},
      {"Edit", "", IDC_REVIT_PATH, kOptionsChild | ui::ES_READONLY, {86, 192, 200, 14}},
      {"Button", "...", IDC_CHOOSE_REVIT, kOptionsChild, {290, 192, 24, 14}},
      {"Button", "缓存设置", -1, kOptionsChild | ui::BS_GROUPBOX, {7, 222, 315, 40}},
      {"Static", "默认缓存目录：", -1, kOptionsChild, {14, 238, 60, 10}},
      {"Edit", "", IDC_CACHE_FOLDER, kOptionsChild | ui::ES_READONLY, {76, 236, 200, 14}},
      {"Button", "清除", IDC_CLEAR_CACHE, kOptionsChild, {280, 236, 34, 14}},
      {"Static", "", IDC_VERSION_TEXT, kOptionsChild, {7, 284, 100, 10}},
      {"Button", "确定", ui::IDOK, kOptionsChild | ui::BS_DEFPUSHBUTTON, {210, 282, 50, 14}},
      {"Button", "取消", ui::IDCANCEL, kOptionsChild, {268, 282, 50, 14}},
  };
  ui::register_dialog(IDD_OPTIONS, t);
}

// The comma expression registers the template before the base class receives its id.
CDlgOptions::CDlgOptions(CAtelionApp& app, win::Hwnd owner)
    : ui::Dialog((RegisterOptionsDialog(), IDD_OPTIONS), owner), m_app(app) {}

// The list and its selection are prepared before the base class initialises the dialog. The scheme
// label comes last because it is worked out from the check box, not from m_bUseSSL.
bool CDlgOptions::on_init_dialog() {
  AcadInstallList list;
  list.Enumerate();
  if (list.m_nStatus != kAcadStatusOk)
    ui::app_message_box(std::to_string(list.m_nStatus));
  for (int i = 0; i < list.m_nCount; ++i) {
    std::string name, release, product, location;
    // Skipped entries make `i` differ from the position in the combo box, so later code must index
    // the two arrays and not the install list.
    if (!list.GetAt(i, name, release, product, location))
      continue;
    if (AcadReleaseToYear(release) >= kOptionsFirstCadYear) {
      m_arrCadNames.push_back(name);
      m_arrCadFolders.push_back(location);
    }
  }
  auto* combo = item_as<ui::ComboBox>(IDC_CAD_LIST);
  for (const auto& name : m_arrCadNames)
    combo->add_string(name);
  if (!m_arrCadNames.empty()) {
    const int count = static_cast<int>(m_arrCadNames.size());
    // An index left from a longer list falls back to the first entry: 3 with two installs becomes
    // 0. This correction stays in the session even if the dialog is cancelled. With no suitable
    // install the stored index is left alone.
    m_app.UpdateSession([count](SessionValues& session) {
      if (session.m_nCurCADIndex >= count)
        session.m_nCurCADIndex = 0;
    });
    const int index = m_app.Session().m_nCurCADIndex;
    // A negative index means that nothing is selected, and on_ok then leaves the session's AutoCAD
    // choice as it was.
    m_nCadSel = index < 0 ? -1 : index;
  }
  bool focus = ui::Dialog::on_init_dialog();
  UpdateSchemeLabel();
  return focus;
}

// The one table that ties controls to members, for both directions. m_bClearCache is missing here
// because OnClearCache sets it directly.
void CDlgOptions::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_text(dx, IDC_LOGIN_ADDRESS, m_strLoginUrl);
  ui::ddx_check(dx, IDC_USE_SSL, m_bUseSSL);
  ui::ddx_text(dx, IDC_WORK_FOLDER, m_strWorkFolder);
  ui::ddx_check(dx, IDC_MODIFY_NOTIFY, m_bModifyNotify);
  ui::ddx_cb_index(dx, IDC_CAD_LIST, m_nCadSel);
  ui::ddx_text(dx, IDC_REVIT_PATH, m_strRevitPath);
  ui::ddx_text(dx, IDC_CACHE_FOLDER, m_strCacheDir);
  ui::ddx_text(dx, IDC_VERSION_TEXT, m_strVersion);
  ui::ddx_check(dx, IDC_AUTO_RUN, m_bAutoRun);
}

// Follows the box as it is on screen, since m_bUseSSL is only brought up to date by the exchange
// in on_ok.
void CDlgOptions::UpdateSchemeLabel() {
  auto* ssl = item_as<ui::Button>(IDC_USE_SSL);
  set_item_text(IDC_SCHEME_LABEL, SchemeOf(ssl && ssl->check() == ui::BST_CHECKED));
}

// Checks the folder, stores the AutoCAD choice, then checks the address and asks the server. A
// failed check shows a box and keeps the dialog open; only a server answer ends it with IDOK.
void CDlgOptions::on_ok() {
  if (!update_data(true))
    return;
  // The work folder must be there or be made (one level).
  std::error_code ec;
  std::filesystem::path folder(m_strWorkFolder);
  // The error_code overloads report a failure as false instead of throwing. A missing parent
  // folder or a file of the same name therefore ends in the message box.
  if (!std::filesystem::is_directory(folder, ec) &&
      (m_strWorkFolder.empty() || !std::filesystem::create_directory(folder, ec))) {
    ui::app_message_box(platform::text::format(kOptionsWorkFolderFormat, m_strWorkFolder.c_str()));
    return;
  }
  // The AutoCAD choice is the application's at once, before the address is tested.
  if (!m_arrCadNames.empty() && m_nCadSel >= 0 &&
      m_nCadSel < static_cast<int>(m_arrCadFolders.size())) {
    // The session gets the full program path: "/cad/2010" becomes "/cad/2010/acad.exe", and a
    // slash already there is not doubled. The choice remains when a later check fails and the user
    // then cancels.
    std::string cadFolder = m_arrCadFolders[static_cast<size_t>(m_nCadSel)];
    if (cadFolder.empty() || cadFolder.back() != '/')
      cadFolder.push_back('/');
    m_app.UpdateSession([this, &cadFolder](SessionValues& session) {
      session.m_nCurCADIndex = m_nCadSel;
      session.m_strCurCADPath = cadFolder + "acad.exe";
    });
  }
  if (m_strLoginUrl.empty() || m_strLoginUrl.find("http:") != std::string::npos ||
      m_strLoginUrl.find("https:") != std::string::npos) {
    ui::app_message_box(kOptionsBadAddressText);
    return;
  }
  std::string reply;
  {
    // The inner block ends the wait cursor before a message box can appear.
    ui::WaitCursor wait;
    reply = QueryServerVersion(SchemeOf(m_bUseSSL) + m_strLoginUrl);
  }
  // A probe cut short by the end of the session closes the dialog as cancelled, without a box that
  // would wait for the user. This has to come before the general failure below, which would show
  // one.
  if (!IsServerAnswer(reply) && ProbeStoppedBySessionEnd()) {
    end_dialog(ui::IDCANCEL);
    return;
  }
  if (!IsServerAnswer(reply)) {
    ui::app_message_box(platform::text::format(kOptionsUnreachableFormat, m_strLoginUrl.c_str()));
    return;
  }
  end_dialog(ui::IDOK);
}

bool CDlgOptions::on_command(int id, int notice) {
  // Only clicks are handled here; false marks a notice or control as not dealt with.
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_USE_SSL:
      UpdateSchemeLabel();
      return true;
    case IDC_CHOOSE_WORK_FOLDER:
      OnChooseWorkFolder();
      return true;
    case IDC_CHOOSE_REVIT:
      OnChooseRevit();
      return true;
    case IDC_CLEAR_CACHE:
      OnClearCache();
      return true;
    default:
      return false;
  }
}

// The chosen folder goes into the edit control alone and reaches m_strWorkFolder when OK runs the
// exchange. Cancelling the picker changes nothing.
void CDlgOptions::OnChooseWorkFolder() {
  auto chosen = ui::folder_dialog(hwnd(), kOptionsWorkFolderTitle, item_text(IDC_WORK_FOLDER));
  if (chosen)
    set_item_text(IDC_WORK_FOLDER, *chosen);
}

void CDlgOptions::OnChooseRevit() {
  auto chosen = ui::open_file_dialog(hwnd(), "", kOptionsRevitFilter,
                                     ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY);
  if (chosen)
    set_item_text(IDC_REVIT_PATH, *chosen);
}

// Asks for the cache to be cleared but deletes nothing itself. It refuses while a file change is
// reported, and does nothing when no cache folder is shown.
void CDlgOptions::OnClearCache() {
  if (m_app.m_MonitoredFiles.m_bChangeReported) {
    ui::app_message_box(kOptionsPendingSyncText);
    return;
  }
  if (item_text(IDC_CACHE_FOLDER).empty())
    return;
  // Set before the dialog ends, because RunOptions reads it in its branch for results other than
  // IDOK. Other edits in the dialog are dropped on this path.
  m_bClearCache = true;
  end_dialog(ui::IDCANCEL);
}
