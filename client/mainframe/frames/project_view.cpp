/*
 * Hosts two outside controls in the design window's view and opens the files that command records
 * name. Creating the view makes both controls, pushes the settings and only then starts the
 * project centre; a failure to make or start them answers WM_CREATE with -1, so no view results.
 * Afterwards WM_SIZE fits the visible control to the view, and a WM_COPYDATA record is checked for
 * size, code and path before its file is opened. Refused settings are passed over in silence,
 * since the start call decides whether the control works.
 */
#include "client/mainframe/frames/project_view.h"

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/exchange/document_opening.h"
#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/profile/profile.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace com = platform::com;
namespace profile = platform::profile;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr const char* kVelloxIniName = "Vellox.ini";
// The longest text value read from the settings.
constexpr size_t kSettingChars = 2048;
// The project-centre control reaches this far below the view's client area.
constexpr int kControlExtraHeightPx = 2;
// The project centre's records that open their path (a drawing, a model, a document);
// its other codes (20 and 40 among them) are no business of the client.
constexpr int32_t kCentreOpenFileCode = 14;
constexpr int32_t kCentreOpenVersionCode = 18;

}  // namespace

// Repeats the step of WM_DESTROY, so the controls are also released when that message never came;
// DestroyWindow must accept a control already gone.
CProjectView::~CProjectView() {
  m_wndPrjCenter.DestroyWindow();
  m_wndPrjCenterUtil.DestroyWindow();
}

int CProjectView::OnCreate() {
  ui::WaitCursor wait;
  if (!m_wndPrjCenter.Create("HCPrjCenterClient", hwnd(), {}, IDC_PROJECT_CENTRE, true).ok()) {
    ui::app_message_box(kProjectCentreFailedText, ui::MB_OK, hwnd());
    return -1;
  }
  if (!m_wndPrjCenterUtil.Create("HCPrjCenterClientUtil", hwnd(), {}, IDC_PROJECT_UTILITY, false)
           .ok()) {
    ui::app_message_box(kProjectUtilityFailedText, ui::MB_OK, hwnd());
    return -1;
  }
  PushSettings();
  // As a setting of PushSettings: the start call just below tells.
  (void)m_wndPrjCenter.Call(78, {TextArg("ISSHOWDLGBUTTONS"), TextArg("0")});
  // Only -1 counts as a refusal, and a call that fails outright is turned into -1 too. Any other
  // value goes on as the answer to WM_CREATE.
  platform::Result<int> started = m_wndPrjCenter.Call(1, {IntArg(0), IntArg(0)});
  const int result = started.ok() ? started.value() : -1;
  if (result == -1) {
    // The control itself supplies the text through call 35, so it has to be asked while it still
    // exists, before the -1 takes the view down.
    ui::app_message_box(m_wndPrjCenter.CallText(35), ui::MB_OK, hwnd());
    return -1;
  }
  return result;
}

void CProjectView::OnControlRecord(const win::CopyDataStruct& data) {
  // A record shorter than the command record would be read past its end, and a path
  // without its terminator would run into the fields after it: neither opens anything.
  if (data.lpData == nullptr || data.cbData < kWorkOperateDataSize)
    return;
  // Reads the fixed record size, not cbData: a longer record passes the test above and its extra
  // bytes are ignored.
  platform::Result<WorkOperateData> record = ReadWorkOperateData(data.lpData, kWorkOperateDataSize);
  if (!record.ok())
    return;
  const int32_t code = record.value().nCmd;
  if (code != WORK_CMD_OPEN_DWG && code != kCentreOpenFileCode && code != kCentreOpenVersionCode)
    return;
  platform::Result<std::string> path = GetRecordText(record.value().szPath);
  if (path.ok())
    // False only after the question for the program's path.
    (void)OpenProjectCenterFile(path.value());
}

// Sends the values by call number, before OnCreate makes the start call. The project view's test
// compares the whole sequence, so a line moved, added or dropped here has to be changed there as
// well.
void CProjectView::PushSettings() {
  std::string folder;
  m_app.GetAppDataFolder(folder);
  const std::filesystem::path ini = folder + kClientUserIniName;
  const std::filesystem::path vellox = folder + kVelloxIniName;
  // A missing key gives the fallback, so the fallbacks below are what the project centre hears
  // from an empty file: 10 for SysID, 21 for FilePort.
  auto Int = [&](const char* section, const char* key, int fallback) {
    return profile::get_int(ini, section, key, fallback);
  };
  auto Text = [&](const char* section, const char* key, const char* fallback = "") {
    return profile::get_string(ini, section, key, fallback, kSettingChars);
  };
  CControlProxy& util = m_wndPrjCenterUtil;
  auto Prj = [&](com::DispId id, std::vector<com::Variant> args) {
    // A setting the control refuses keeps its default; the start call after the settings
    // tells whether the project centre works at all.
    (void)m_wndPrjCenter.Call(id, std::move(args));
  };
  // The two controls number the same value differently. SysID 7 goes out as call 23 to the project
  // centre, then as call 1 to the utility.
  auto Both = [&](com::DispId prjId, com::DispId utilId, const com::Variant& value) {
    Prj(prjId, {value});
    (void)util.Call(utilId, {value});  // a refused setting keeps its default here too
  };
  Prj(44, {TextArg(folder + "/" + kClientUserIniName)});
  Prj(29, {IntArg(2)});
  Prj(78, {TextArg("PRJFILTER"), TextArg("0")});
  Both(23, 1, IntArg(Int("LoginState", "SysID", 10)));
  Both(36, 11, TextArg(Text("LoginState", "SessionKey")));
  Both(24, 3, TextArg(Text("LoginState", "UserName")));
  Both(25, 4, TextArg(Text("LoginState", "UserPass")));
  Prj(37, {TextArg(Text("LoginState", "TrueName"))});
  Both(38, 10, TextArg(Text("LoginState", "UserCode")));
  Prj(26, {TextArg(Text("LoginState", "AuthServices"))});
  Both(39, 6, TextArg(Text("LoginState", "FileServices")));
  Prj(40, {TextArg(Text("LoginState", "DataServices"))});
  Prj(41, {TextArg(Text("LoginState", "MISAppServices"))});
  Prj(30, {IntArg(Int("Setting", "WorkPathType", 0))});
  // The work folder comes from the live session, not from a settings file.
  Prj(42, {TextArg(m_app.Session().m_strWorkFolder)});
  Prj(43, {IntArg(Int("Setting", "ShowDownLocationDlg", 0))});
  Both(27, 12, IntArg(Int("Setting", "FilePort", 21)));
  Prj(78, {TextArg("UPLOADCRNEWVER"), TextArg(Text("Setting", "UploadNewVer", "0"))});
  Prj(32, {IntArg(Int("Setting", "UpLoad_CreateRemotePath", 0))});
  Prj(33, {IntArg(Int("Setting", "Open_DownFromFTP", 0))});
  Prj(20, {IntArg(Int("LastPrj", "PrjID", -1))});
  Prj(28, {IntArg(Int("Setting", "AppLook", 32840))});
  // Read once and sent twice, just below and again after call 55, so both sends carry the same
  // values.
  const int showProg = Int("PrjCenter", "ShowColumnProg", 0);
  const int showHour = Int("PrjCenter", "ShowColumnHour", 0);
  Prj(66, {IntArg(1), IntArg(showProg)});
  Prj(66, {IntArg(2), IntArg(showHour)});
  Prj(55, {TextArg(Text("LastArcCate", "CateID"))});
  Prj(66, {IntArg(1), IntArg(showProg)});
  Prj(66, {IntArg(2), IntArg(showHour)});
  Prj(66, {IntArg(4), IntArg(Int("PrjCenter", "ShowColumnChecker", 1))});
  Prj(66, {IntArg(10), IntArg(Int("PrjCenter", "ShowColumnCheckTime", 1))});
  Prj(53, {TextArg(Text("ArcCenter", "ArcTreeColTitles"))});
  Prj(72, {IntArg(Int("PrjCenter", "ShowPrjMemeber", 1))});
  // Read as a number and reduced to "1" or "0": 5 goes out as "1".
  Prj(78, {TextArg("ShowArcColumnDTIME"),
           TextArg(Int("ArcCenter", "ShowColumnDesignTime", 1) != 0 ? "1" : "0")});
  Prj(78, {TextArg("DBCLICK"), TextArg(Text("PrjCenter", "DClickMode", "1"))});
  Prj(78, {TextArg("UPLOADOPTIONTITLE"),
           TextArg(Text("PrjCenter", "UpLoadOptionTitle", "产生新版本"))});
  Prj(78, {TextArg("ISCHECKCREATEDWG"), TextArg(Text("PrjCenter", "IsCheckCreateDWG", "1"))});
  Prj(78, {TextArg("PRJMEMBER"),
           TextArg(profile::get_string(vellox, "Setting", "PrjMember", "", kSettingChars))});
}

void CProjectView::PlaceControl() {
  if (!m_wndPrjCenter.Exists())
    return;
  win::Rect area = client_rect();
  area.bottom += kControlExtraHeightPx;
  win::set_window_pos(m_wndPrjCenter.GetSafeHwnd(), win::HWND_TOP, area, win::SWP_NOZORDER);
  // set_window_pos brings no WM_SIZE when the size is unchanged, so this one makes sure the
  // control hears its size each time.
  win::send_message(m_wndPrjCenter.GetSafeHwnd(), win::WM_SIZE, 0,
                    ui::make_point_lparam(area.width(), area.height()));
}

win::LResult CProjectView::window_proc(win::Uint message, win::WParam wparam, win::LParam lparam) {
  switch (message) {
    case win::WM_CREATE: {
      const int result = OnCreate();
      // A -1 must both be returned, which ends the window, and be flagged, which is how CFrameView
      // learns that the view was refused.
      if (result == -1)
        FailCreate();
      return result;
    }
    case win::WM_SIZE: {
      // The default handling comes first, so PlaceControl measures the view after it.
      win::LResult result = CFrameView::window_proc(message, wparam, lparam);
      PlaceControl();
      return result;
    }
    case win::WM_COPYDATA: {
      // The answer is the default handling's whatever the record asks for.
      const win::LResult result = CFrameView::window_proc(message, wparam, lparam);
      if (lparam != 0)
        OnControlRecord(*reinterpret_cast<const win::CopyDataStruct*>(lparam));
      return result;
    }
    case win::WM_DESTROY:
      // The controls go while their parent window still exists, before the default handling sees
      // the message.
      m_wndPrjCenter.DestroyWindow();
      m_wndPrjCenterUtil.DestroyWindow();
      return CFrameView::window_proc(message, wparam, lparam);
    default:
      return CFrameView::window_proc(message, wparam, lparam);
  }
}
