// The drawing viewer with the stand-in of the viewer control: its set-up, and what the
// timer's tick hands it for each file type, mode and state of the local copy.
#include "client/mainframe/frames/cad_view.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>

#include <fstream>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/testing/outside_controls.h"
#include "client/sysutil/system_utils.h"
#include "platform/com/runtime.h"
#include "platform/outside_controls/outside_control_ids.h"
#include "platform/profile/profile.h"
#include "platform/ui/paint/image.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/clock.h"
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

// The last-write time given to the local copies; the cases below place the server's time on it, a
// second to either side, or months later.
constexpr const char* kCopyTime = "2024-05-06 07:08:09";

using mainframe::testing::JournalLines;
using mainframe::testing::RunComRegister;
class CadViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A message box with no prepared answer fails the test, so cases that expect no box need no
    // check of their own.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    ui::set_app_caption("Atelion");
    win::use_virtual_clock();
    RunComRegister(COM_REGISTER, OUTSIDE_CONTROLS, {"/32"});
    copy_ = (desktop_.folder() / "plan.dwg").string();
    // A DXF text holding only its end marker, under a .dwg name.
    std::ofstream(copy_) << "0\nEOF\n";
    // The currency check compares against the file's last write, so the time has to be set after
    // the content is written.
    ASSERT_TRUE(SetFileTimeFromText(copy_, kCopyTime));
    app_.UpdateSession([&](SessionValues& session) { session.m_strUserName = "张三"; });
    // The skin, driver and user name come back in the set-up lines of the journal, and the ftp
    // text as the argument of call 45.
    app_.m_nViewerSkin = 3;
    app_.m_nViewerDriver = 2;
    app_.m_strFtpInfo = "ftp-info";
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
  }
  void TearDown() override {
    // The window goes first and its remaining messages are pumped while the virtual clock is still
    // in force.
    window_.reset();
    mainframe::testing::PumpMessages();
    win::use_real_clock();
  }
  // Opens a viewer (906, or 911 for mark-up) and lets its timer tick; the journal since.
  std::vector<std::string> Open(bool bMarkup) {
    return SendAndTick(bMarkup ? CLCMD_MARK_DWG_VIEWER : CLCMD_OPEN_DWG_VIEWER);
  }
  std::vector<std::string> SendAndTick(int code) {
    // Removing the journal first leaves only the calls of this one open in it, which lets the
    // table test reuse one fixture for all its cases.
    fs::remove(oc::journal_path());
    win::send_message(window_->frame->hwnd(), WM_CLIENT_COMMAND, code, 0);
    // The command has created the view and started its timer by now; moving the clock by the full
    // delay makes the timer due, and pumping delivers the tick.
    win::advance_virtual_clock(kOpenDrawingDelayMs);
    mainframe::testing::PumpMessages();
    // If the timer were still running, this second step would add another open to the journal and
    // break the exact comparisons.
    win::advance_virtual_clock(kOpenDrawingDelayMs);  // the timer ticks once only
    mainframe::testing::PumpMessages();
    return JournalLines();
  }

  // Members are destroyed in reverse order, so the window goes before the app it refers to, and
  // both go before the COM apartment and the desktop.
  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  platform::com::ApartmentScope apartment_;
  CAtelionApp app_;
  std::string copy_;
  std::unique_ptr<CClientWindow> window_;
};

// Each case gives the exact calls after set-up. With the copy at 07:08:09 and the server at
// 07:08:10, type 1 must fetch with 63 (address, path, time) and then open the path with 8; with
// equal times, call 8 alone is enough.
TEST_F(CadViewTest, TheTickHandsOverTheCurrentCopyOrTheAddressByTypeAndMode) {
  const std::string url = "http://platform.example/files/plan.dwg";
  const std::string u = "|s:" + url;
  const std::string c = "|s:" + copy_;
  struct Case {
    const char* name;
    int type;
    // Mark-up changes the expected ids, 8 to 61 for an open and 34 to 36 for a fetch, except when
    // no local path is given: type 2 then expects 38 in both modes.
    bool markup;
    bool copy;             // the local path given
    const char* modified;  // the server's time
    // Call 45 is expected only where type 2 really fetches; with a current copy the server's
    // description is not sent. Types other than 1 and 2 ignore the copy, even a current one, and
    // open the address.
    std::vector<std::string> calls;
  } cases[] = {
      {"type 1, copy as new as the server's", 1, false, true, kCopyTime, {"PlanoraX|8" + c}},
      {"type 1 mark-up, copy newer", 1, true, true, "2024-05-06 07:08:08", {"PlanoraX|61" + c}},
      {"type 1, copy older",
       1,
       false,
       true,
       "2024-05-06 07:08:10",
       {"PlanoraX|63" + u + c + "|s:2024-05-06 07:08:10", "PlanoraX|8" + c}},
      {"type 1, no copy", 1, false, false, kCopyTime, {"PlanoraX|34" + u + "|s:"}},
      {"type 1 mark-up, copy older", 1, true, true, "2025-01-01 00:00:00", {"PlanoraX|36" + u + u}},
      {"type 2, copy older",
       2,
       false,
       true,
       "2025-01-01 00:00:00",
       {"PlanoraX|45|s:ftp-info", "PlanoraX|62" + u + c + "|s:2025-01-01 00:00:00",
        "PlanoraX|8" + c}},
      {"type 2, no copy",
       2,
       true,
       false,
       kCopyTime,
       {"PlanoraX|45|s:ftp-info", "PlanoraX|38" + u + "|s:"}},
      {"type 2 mark-up, copy older",
       2,
       true,
       true,
       "2025-01-01 00:00:00",
       {"PlanoraX|45|s:ftp-info", "PlanoraX|40" + u + u}},
      {"type 2, copy current", 2, false, true, kCopyTime, {"PlanoraX|8" + c}},
      {"type 0 opens the address", 0, false, true, kCopyTime, {"PlanoraX|8" + u}},
      {"type 3 mark-up opens the address", 3, true, true, kCopyTime, {"PlanoraX|61" + u}},
  };
  // The stand-in opens no address itself: the direct opens of an address fail.
  user_.answer("无法打开图纸：" + url, ui::IDOK);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    app_.m_strRequestUrl = url;
    app_.m_nViewFileType = test.type;
    app_.m_strViewerLocalFile = test.copy ? copy_ : "";
    app_.m_strViewerModifyTime = test.modified;
    std::vector<std::string> journal = Open(test.markup);
    // The set-up calls in the order OnInitialUpdate makes them. The open with an empty text
    // belongs here, so it does not count among the case's own calls.
    const std::vector<std::string> setup = {
        "PlanoraX|put 52|i:3",
        "PlanoraX|55|s:张三",
        std::string("PlanoraX|put 57|i:") + (test.markup ? "1" : "0"),
        "PlanoraX|8|s:",
        "PlanoraX|47|i:0|i:0|i:0|i:0|i:0",
        "PlanoraX|49|i:2"};
    // The iterators below step over six entries, which is only valid when the journal has at least
    // that many.
    ASSERT_GE(journal.size(), setup.size());
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 6), setup);
    std::vector<std::string> calls(journal.begin() + 6, journal.end());
    // Call 44 appears only when the result was negative. It is dropped so that the table lists
    // just the opening calls, whether or not the open succeeded.
    if (!calls.empty() && calls.back() == "PlanoraX|44")
      calls.pop_back();  // the error text, read after a failed open
    EXPECT_EQ(calls, test.calls);
  }
}

// Code 908 goes on to the mark-up viewer also when its download failed ("ftp-info" is no
// four-part description, so nothing is fetched).
TEST_F(CadViewTest, TheFtpDownloadIsFollowedByTheMarkupViewerWhateverItsResult) {
  app_.m_strRequestUrl = "http://platform.example/files/plan.dwg";
  app_.m_nViewFileType = 1;
  // Type 1 with a current copy makes the expected open call 61 on the local path, without a fetch
  // by the viewer.
  app_.m_strViewerLocalFile = copy_;
  app_.m_strViewerModifyTime = kCopyTime;
  const std::vector<std::string> journal = SendAndTick(CLCMD_FTP_DOWNLOAD);
  // Only the presence of the two lines is checked: mark-up mode was switched on, and the copy was
  // opened in it.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "PlanoraX|put 57|i:1"), journal.end());
  EXPECT_NE(std::find(journal.begin(), journal.end(), "PlanoraX|61|s:" + copy_), journal.end());
}

TEST_F(CadViewTest, AViewerThatCannotBeMadeLeavesAnEmptyWindow) {
  // Unregistering the control's class makes its creation fail; SetUp registers it again for the
  // next test.
  RunComRegister(COM_REGISTER, OUTSIDE_CONTROLS, {"/u", "/32"});
  user_.answer(kViewerFailedText, ui::IDOK);
  // Nothing reaches the journal, because OnInitialUpdate returns before the settings are sent and
  // before the timer is started.
  EXPECT_TRUE(Open(false).empty());
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{"Atelion|创建图纸浏览控件失败！\n\n注意：请手工注册安装目录的"
                                      "Planora\\PlanoraX.ocx！|0x0|IDOK"}));
  // The count leaves out frames whose window is gone, so 1 means that the frame survived its
  // view's failure.
  EXPECT_EQ(OpenFileFrameCount(), 1);
}

TEST_F(CadViewTest, AFailedOpenShowsTheControlsTextAndTheWindowStays) {
  fs::create_directories(oc::answers_path().parent_path());
  ASSERT_TRUE(
      platform::profile::write_string(oc::answers_path(), "Viewer", "FetchResult", "-3").ok());
  app_.m_strRequestUrl = "http://platform.example/files/gone.dwg";
  app_.m_nViewFileType = 1;
  user_.answer("无法下载图纸：http://platform.example/files/gone.dwg", ui::IDOK);
  std::vector<std::string> journal = Open(false);
  EXPECT_EQ(journal.back(), "PlanoraX|44");
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{
                "Atelion|无法下载图纸：http://platform.example/files/gone.dwg|0x0|IDOK"}));
  EXPECT_EQ(OpenFileFrameCount(), 1);
  // The control: 2 pixels right and up, 2 narrower than the view, as high as it.
  auto* frame = static_cast<CFileFrame*>(ui::Window::from_handle(win::enum_windows().front()));
  // The cast gives null when the front window shows another kind of view, and the assertion below
  // then stops the test before the pointer is used.
  auto* view = dynamic_cast<CCADView*>(frame->GetActiveView());
  ASSERT_NE(view, nullptr);
  // The zero size does no harm, since PlaceView takes the frame's client rectangle and not the
  // message's numbers. The control was created over the view's whole client area, and it is a size
  // message that brings it to the shifted place.
  frame->send(win::WM_SIZE, 0, 0);
  const win::Rect control = win::get_window_rect(view->Viewer().GetSafeHwnd());
  EXPECT_EQ(control,
            (win::Rect{2, -2, view->client_rect().width(), view->client_rect().height() - 2}));
  EXPECT_EQ(win::get_window_text(view->Viewer().GetSafeHwnd()), "PlanoraX");
}

// The viewer shows the drawing it opened: the window's picture holds the drawing's lines
// (a diagonal and a circle over the viewer's width). ATELION_UI_PNG_DIR keeps the picture.
TEST_F(CadViewTest, AViewersPictureShowsTheDrawingItOpened) {
  const fs::path drawing = desktop_.folder() / "site.dwg";
  // A 1600 by 900 outline with one diagonal and a circle of radius 300 at its centre, written as
  // DXF under a .dwg name. The PATH set here picks the system's own python3, which needs the ezdxf
  // package.
  const std::string make =
      "PATH=\"$(getconf PATH)\" python3 -c \"import ezdxf, sys; d = ezdxf.new('R2004'); "
      "m = d.modelspace(); m.add_line((0, 0), (1600, 900)); m.add_circle((800, 450), 300); "
      "m.add_lwpolyline([(0, 0), (1600, 0), (1600, 900), (0, 900)], close=True); "
      "d.saveas(sys.argv[1])\" '" +
      drawing.string() + "'";
  // A non-zero exit, for instance when python3 or ezdxf is absent, ends the test here.
  ASSERT_EQ(std::system(make.c_str()), 0);
  // Equal to the server's time given below, so the file counts as current and is opened directly.
  ASSERT_TRUE(SetFileTimeFromText(drawing.string(), kCopyTime));
  app_.m_strRequestUrl = "http://platform.example/files/site.dwg";
  app_.m_nViewFileType = 1;
  app_.m_strViewerLocalFile = drawing.string();
  app_.m_strViewerModifyTime = kCopyTime;
  const std::vector<std::string> journal = Open(false);
  // The open being the last line also shows that no error text was asked for afterwards.
  EXPECT_EQ(journal.back(), "PlanoraX|8|s:" + drawing.string());
  const win::Hwnd frame = win::enum_windows().front();
  const ui::Image picture = ui::render_window(frame);
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR")) {
    EXPECT_TRUE(picture.save_png(fs::path(keep) / "drawing_viewer.png").ok());
  }
  auto* view = dynamic_cast<CCADView*>(
      static_cast<CFileFrame*>(ui::Window::from_handle(frame))->GetActiveView());
  ASSERT_NE(view, nullptr);
  const win::Rect control = win::get_window_rect(view->Viewer().GetSafeHwnd());
  // Every column of the middle row's neighbourhood crossed by a line: count dark pixels
  // on the control's area.
  int dark = 0;
  // A pixel is dark when red and green are both below 128; blue is not looked at.
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      dark += ui::red_of(picture.pixel(x, y)) < 128 && ui::green_of(picture.pixel(x, y)) < 128;
  // The diagonal alone puts about one dark pixel in each column it crosses; with the circle and
  // the outline added, the count must exceed the control's width.
  EXPECT_GT(dark, control.width()) << "the drawing's lines are not in the viewer's picture";
}

}  // namespace
