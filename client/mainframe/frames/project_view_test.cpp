// The design window with the stand-ins of the outside controls, registered as the
// registration program registers them: what the controls are told, in order, from the
// user's settings; a start the control refuses; a control missing from the client's view.
#include "client/mainframe/frames/project_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/frames/file_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/testing/outside_controls.h"
#include "common/handoff/work_operate_data.h"
#include "platform/com/runtime.h"
#include "platform/outside_controls/outside_control_ids.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
namespace oc = platform::outside_controls;
using namespace mainframe;

using mainframe::testing::JournalLines;
using mainframe::testing::RunComRegister;
// Runs the design window against test controls that write the calls they get to a journal and take
// scripted answers from a file. apartment_ is declared before app_ and window_, so COM is still up
// when these are destroyed.
class ProjectViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    // This caption is the first field of the message lines compared in the refusal test.
    ui::set_app_caption("Atelion");
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strWorkFolder = "/work folder/张三/"; });
    app_.GetAppDataFolder(folder_);
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    ASSERT_TRUE(win::move_window(Main(), {0, 0, 1000, 800}));
  }
  void TearDown() override {
    window_.reset();
    mainframe::testing::PumpMessages();
  }
  // The registration program, in the 32-bit view (the client's) unless told otherwise.
  void Register(bool b32BitView = true) {
    RunComRegister(COM_REGISTER, OUTSIDE_CONTROLS,
                   b32BitView ? std::vector<std::string>{"/32"} : std::vector<std::string>{});
  }
  void Set(const char* section, const char* key, const char* value,
           const char* file = kClientUserIniName) {
    ASSERT_TRUE(platform::profile::write_string(folder_ + file, section, key, value).ok());
  }
  // Scripts what the test controls answer, under the control's section. The folder is created
  // first since it need not exist yet.
  void Answer(const char* section, const char* key, const char* value) {
    fs::create_directories(oc::answers_path().parent_path());
    ASSERT_TRUE(platform::profile::write_string(oc::answers_path(), section, key, value).ok());
  }
  win::Hwnd Main() { return window_->frame->hwnd(); }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  platform::com::ApartmentScope apartment_;
  CAtelionApp app_;
  std::string folder_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(ProjectViewTest, TheControlsHearTheSettingsInOrderAndTheDesignWindowOpens) {
  Register();
  // Keys missing here show the fallbacks: PrjID goes out as -1, ShowColumnHour as 0,
  // ShowColumnCheckTime as 1. The settings have to be written before the window opens, because the
  // view reads them once, at creation.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } settings[] = {
      {"LoginState", "SysID", "7"},
      {"LoginState", "SessionKey", "SK"},
      {"LoginState", "UserName", "张三"},
      {"LoginState", "UserPass", "pw"},
      {"LoginState", "TrueName", "张三丰"},
      {"LoginState", "UserCode", "U1"},
      {"LoginState", "AuthServices", "a"},
      {"LoginState", "FileServices", "f"},
      {"LoginState", "DataServices", "d"},
      {"LoginState", "MISAppServices", "m"},
      {"Setting", "WorkPathType", "abc"},
      {"Setting", "ShowDownLocationDlg", "1"},
      {"Setting", "FilePort", "2121"},
      {"Setting", "UploadNewVer", "1"},
      {"Setting", "UpLoad_CreateRemotePath", "1"},
      {"Setting", "AppLook", "32841"},
      {"PrjCenter", "ShowColumnProg", "1"},
      {"LastArcCate", "CateID", "C9"},
      {"PrjCenter", "ShowColumnChecker", "0"},
      {"ArcCenter", "ArcTreeColTitles", "名称,版本"},
      {"ArcCenter", "ShowColumnDesignTime", "5"},
      {"PrjCenter", "DClickMode", "2"},
      {"PrjCenter", "IsCheckCreateDWG", "0"},
  };
  for (const auto& s : settings)
    Set(s.section, s.key, s.value);
  Set("Setting", "PrjMember", "李四", "Vellox.ini");

  ASSERT_EQ(win::send_message(Main(), WM_CLIENT_COMMAND, CLCMD_OPEN_DESIGN, 0), 0);
  ASSERT_EQ(OpenFileFrameCount(), 1);
  // A line holds the control, the call number and the arguments, i: for a number and s: for a
  // text. "PrjCenter|66|i:4|i:0" is call 66 with 4 and 0, the 0 coming from ShowColumnChecker.
  // Call 66 with 1 and with 2 stands twice because PushSettings sends both twice.
  const std::vector<std::string> expected = {
      "PrjCenter|44|s:" + folder_ + "/ClientUser.ini",
      "PrjCenter|29|i:2",
      "PrjCenter|78|s:PRJFILTER|s:0",
      "PrjCenter|23|i:7",
      "PrjCenterUtil|1|i:7",
      "PrjCenter|36|s:SK",
      "PrjCenterUtil|11|s:SK",
      "PrjCenter|24|s:张三",
      "PrjCenterUtil|3|s:张三",
      "PrjCenter|25|s:pw",
      "PrjCenterUtil|4|s:pw",
      "PrjCenter|37|s:张三丰",
      "PrjCenter|38|s:U1",
      "PrjCenterUtil|10|s:U1",
      "PrjCenter|26|s:a",
      "PrjCenter|39|s:f",
      "PrjCenterUtil|6|s:f",
      "PrjCenter|40|s:d",
      "PrjCenter|41|s:m",
      "PrjCenter|30|i:0",  // "abc" reads as 0
      "PrjCenter|42|s:/work folder/张三/",
      "PrjCenter|43|i:1",
      "PrjCenter|27|i:2121",
      "PrjCenterUtil|12|i:2121",
      "PrjCenter|78|s:UPLOADCRNEWVER|s:1",
      "PrjCenter|32|i:1",
      "PrjCenter|33|i:0",
      "PrjCenter|20|i:-1",  // no "LastPrj"
      "PrjCenter|28|i:32841",
      "PrjCenter|66|i:1|i:1",
      "PrjCenter|66|i:2|i:0",
      "PrjCenter|55|s:C9",
      "PrjCenter|66|i:1|i:1",
      "PrjCenter|66|i:2|i:0",
      "PrjCenter|66|i:4|i:0",
      "PrjCenter|66|i:10|i:1",
      "PrjCenter|53|s:名称,版本",
      "PrjCenter|72|i:1",
      "PrjCenter|78|s:ShowArcColumnDTIME|s:1",  // 5 is "1"
      "PrjCenter|78|s:DBCLICK|s:2",
      "PrjCenter|78|s:UPLOADOPTIONTITLE|s:产生新版本",
      "PrjCenter|78|s:ISCHECKCREATEDWG|s:0",
      "PrjCenter|78|s:PRJMEMBER|s:李四",
      "PrjCenter|78|s:ISSHOWDLGBUTTONS|s:0",
      "PrjCenter|1|i:0|i:0",
  };
  // Compared whole, so a call added, dropped or moved in PushSettings or OnCreate fails here.
  EXPECT_EQ(JournalLines(), expected);

  // The design window: below the main window's top 40 pixels, the control 2 pixels taller
  // than the view.
  win::Hwnd design = win::enum_windows().front();
  EXPECT_EQ(win::get_window_text(design), "设计文件");
  EXPECT_EQ(win::get_window_rect(design), (win::Rect{0, 40, 1000, 800}));
  auto* frame = static_cast<CFileFrame*>(ui::Window::from_handle(design));
  auto* view = dynamic_cast<CProjectView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  const win::Hwnd control = view->ProjectCentre().GetSafeHwnd();
  EXPECT_EQ(win::get_window_text(control), "HCPrjCenterClient");
  // A picture of the window is saved only with this variable set; without it the step is skipped
  // and the other checks are the same.
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR")) {
    EXPECT_TRUE(ui::render_window(design).save_png(fs::path(keep) / "design_window.png").ok());
  }
  // Compared with the view's own client area, so the check holds whatever the frame's borders
  // take.
  EXPECT_EQ(win::get_window_rect(control).height(), view->client_rect().height() + 2);
  EXPECT_EQ(win::get_window_rect(control).width(), view->client_rect().width());
  ASSERT_TRUE(win::move_window(design, {0, 40, 800, 640}));
  // WM_SIZE is sent by hand to run the chain from frame to view to control; the control must then
  // have the view's new height plus 2.
  frame->send(win::WM_SIZE, 0, ui::make_point_lparam(800, 600));
  EXPECT_EQ(win::get_window_rect(control).height(), view->client_rect().height() + 2);

  // A zero shows as "0".
  std::filesystem::remove(oc::journal_path());
  // The journal was deleted just above, so JournalLines gives only the calls of the second
  // opening.
  Set("ArcCenter", "ShowColumnDesignTime", "0");
  ASSERT_TRUE(app_.OpenDesignWindow("设计文件"));
  const std::vector<std::string> again = JournalLines();
  EXPECT_NE(std::find(again.begin(), again.end(), "PrjCenter|78|s:ShowArcColumnDTIME|s:0"),
            again.end());
}

// Two failures at different depths: first OnCreate cannot make the project-centre control at all,
// later both controls exist and the start call answers -1. Each shows one box, and no frame
// remains in the list.
TEST_F(ProjectViewTest, ARefusedStartOrAMissingControlOpensNoWindow) {
  // Registered only in the 64-bit view: the 32-bit client finds no project centre.
  Register(false);
  // The answer has to be scripted before the window is opened, since the box appears inside that
  // call.
  user_.answer(kProjectCentreFailedText, ui::IDOK);
  EXPECT_FALSE(app_.OpenDesignWindow("设计文件"));
  EXPECT_EQ(OpenFileFrameCount(), 0);

  // Registering again, now in the 32-bit view, lets both controls be made, so the next refusal
  // comes from the start.
  Register();
  Answer("ProjectCentre", "StartResult", "-1");
  Answer("ProjectCentre", "ErrorText", "项目中心未能连接服务器");
  user_.answer("项目中心未能连接服务器", ui::IDOK);
  EXPECT_FALSE(app_.OpenDesignWindow("设计文件"));
  EXPECT_EQ(OpenFileFrameCount(), 0);
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{"Atelion|创建数据中心控件失败！|0x0|IDOK",
                                      "Atelion|项目中心未能连接服务器|0x0|IDOK"}));
  // OnCreate asks for the error text last, so nothing, not even another start, follows call 35.
  EXPECT_EQ(JournalLines().back(), "PrjCenter|35");
}

// The project centre's records: 1, 14 and 18 open their path as a platform document does
// (a drawing in AutoCAD, here started with it as no palette runs; another file with the
// shell), every other code is ignored, and a record cut short or with a path that has no
// terminator opens nothing. The answer is 0 whatever came.
TEST_F(ProjectViewTest, TheProjectCentresRecordsOpenTheirFiles) {
  Register();
  ASSERT_TRUE(app_.OpenDesignWindow("设计文件"));
  auto* frame = static_cast<CFileFrame*>(ui::Window::from_handle(win::enum_windows().front()));
  auto* view = dynamic_cast<CProjectView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  const fs::path cad = desktop_.folder() / "acad.exe";
  std::ofstream(cad) << "program";
  // The path is set through TheApp(), not app_, and the drawings below are expected to open with
  // it.
  TheApp().UpdateSession([&](SessionValues& session) { session.m_strCurCADPath = cad.string(); });
  const std::string drawing = (desktop_.folder() / "总图.dwg").string();
  const std::string document = (desktop_.folder() / "说明.docx").string();
  std::ofstream(document) << "text";

  // Each refused row breaks one rule alone: code 20 comes in a full, terminated record, the cut
  // record is one byte short of the minimum, and the last one is full size with a path that never
  // ends. An empty list of opens means nothing was started.
  const struct {
    const char* name;
    int32_t code;
    std::string path;
    uint32_t bytes;
    bool terminated;
    std::vector<platform::shell::ShellOpen> opens;
  } cases[] = {
      {"open drawing",
       1,
       drawing,
       kWorkOperateDataSize,
       true,
       {{"open", cad.string(), "\"" + drawing + "\"", "", win::SW_SHOW}}},
      {"open from the centre",
       14,
       document,
       kWorkOperateDataSize,
       true,
       {{"open", document, "", "", win::SW_SHOW}}},
      {"open a version",
       18,
       drawing,
       kWorkOperateDataSize,
       true,
       {{"open", cad.string(), "\"" + drawing + "\"", "", win::SW_SHOW}}},
      {"the centre's own code", 20, drawing, kWorkOperateDataSize, true, {}},
      {"cut short", 14, drawing, kWorkOperateDataSize - 1, true, {}},
      {"no terminator", 14, drawing, kWorkOperateDataSize, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each row, so opens of an earlier row cannot count for this one.
    platform::shell::ShellRecorder shell;
    WorkOperateData record;
    record.nCmd = c.code;
    ASSERT_TRUE(SetRecordText(record.szPath, c.path).ok());
    // Overwrites the whole field, terminator included, with x, so no end is left inside it.
    if (!c.terminated)
      std::fill(std::begin(record.szPath), std::end(record.szPath), 'x');
    win::CopyDataStruct data;
    data.dwData = 0;  // not looked at: the record's own code counts
    data.cbData = c.bytes;
    // The record is a local, which is enough because send_message returns only after the view has
    // read it.
    data.lpData = &record;
    EXPECT_EQ(
        win::send_message(view->hwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data)),
        0);
    // A drawing opens through the CAD program with its path quoted as the argument; the document
    // is itself the file opened, with empty arguments.
    EXPECT_EQ(shell.opens(), c.opens);
  }
  TheApp().UpdateSession([](SessionValues& session) { session.m_strCurCADPath.clear(); });
}

}  // namespace
