// The frame's command records, with the control's code linked into the test: the file
// extension's posts (102, 103, 104) become records for the control's host window.
#include "control/frame/main_frame.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "control/ctrl/vistrel_ctrl.h"
#include "control/frame/dfv_doc_template.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/com/runtime.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace control {
namespace {

namespace win = platform::win;
namespace com = platform::com;

// One received record with its texts decoded, kept so that tests can compare plain strings.
struct Record {
  int code;
  std::string path;
  std::string text;
};

// Plays the host's side: host_ is a window that collects the WM_COPYDATA records the frame sends,
// and control_ is the control under test. Commands reach the frame through its message queue, so a
// test posts, calls pump and then looks at records_.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theApp().InitInstance();
    win::CreateParams params;
    params.class_name = "PaletteHost";
    host_ =
        win::create_window(
            params,
            [this](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) -> win::LResult {
              if (message != win::WM_COPYDATA)
                return 0;
              const auto* data = reinterpret_cast<const win::CopyDataStruct*>(lparam);
              WorkOperateData record;
              // Copied out because the data behind a WM_COPYDATA message is valid only while the
              // message is being handled.
              std::memcpy(&record, data->lpData, sizeof record);
              // A text that cannot be decoded shows up as "?", which makes the comparison fail
              // instead of stopping the test inside the window procedure.
              records_.push_back({record.nCmd, GetRecordText(record.szPath).value_or("?"),
                                  GetRecordText(record.szText).value_or("?")});
              return 1;
            })
            .value();
  }
  void TearDown() override {
    // Null when a test ends before it made a control. The control goes before the host, whose
    // child its window may be.
    if (control_) {
      (void)control_->close(com::SaveOption::kNoSave).ok();  // cleanup: released all the same
      control_->release();
    }
    (void)win::destroy_window(host_).ok();  // cleanup: the checks are done
  }
  // A control whose window is a child of `parent` (none: a top-level window).
  CMainFrame* make_control(win::Hwnd parent) {
    // Reference counted, so it is released in TearDown and not deleted. Call this once per test,
    // since TearDown releases only the last control made.
    control_ = new CVistrelCtrl();
    com::InPlacePlacement placement;
    placement.parent = parent;
    placement.rect = {0, 0, 300, 200};
    placement.style = parent ? 0x50000000 : win::WS_POPUP;
    // Activation is what makes the inner window and its frame. EXPECT is used because a gtest
    // ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(control_->do_verb(com::kVerbInPlaceActivate, placement).ok());
    return control_->InnerWindow().GetTemplate()->GetFrame();
  }
  // Dispatches what is waiting in the thread's queue and returns when it is empty, so it does not
  // wait for later messages.
  static void pump() {
    win::Msg msg;
    while (win::peek_message(&msg, win::PM_REMOVE))
      win::dispatch_message(msg);
  }

  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
  win::Hwnd host_ = win::kNoWindow;
  CVistrelCtrl* control_ = nullptr;
  // Filled by the host's window procedure in order of arrival.
  std::vector<Record> records_;
};

// All four posts are queued before the first is dispatched, so texts kept in one shared place
// would be overwritten by the last post. The ticket of each post has to lead to its own pair.
TEST_F(MainFrameTest, EachPostBecomesItsRecordForTheHost) {
  CMainFrame* frame = make_control(host_);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_INSERT_DWG, "D:\\图库\\门.dwg", ""));
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_STD_ATLAS, "05J1", "工程做法"));
  ASSERT_TRUE(
      theApp().PostClientCommand(frame->hwnd(), VCMD_OPEN_HTTPDWG, "C:\\下载\\平面.dwg", ""));
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), 105, "C:\\ignored.dwg", ""));
  pump();
  ASSERT_EQ(records_.size(), 3u) << "105 sends nothing";
  EXPECT_EQ(records_[0].code, WORK_CMD_INSERT_LIBBLOCK);
  EXPECT_EQ(records_[0].path, "D:\\图库\\门.dwg") << "each post keeps its own texts";
  EXPECT_EQ(records_[1].code, WORK_CMD_STD_ATLAS);
  // The atlas record carries its two texts crosswise: the post's path "05J1" arrives as the text,
  // and its name as the path.
  EXPECT_EQ(records_[1].text, "05J1");
  EXPECT_EQ(records_[1].path, "工程做法");
  EXPECT_EQ(records_[2].code, WORK_CMD_OPEN_DWG);
  EXPECT_EQ(records_[2].path, "C:\\下载\\平面.dwg");
}

TEST_F(MainFrameTest, APostWithoutCarriedTextsUsesThePendingOnes) {
  CMainFrame* frame = make_control(host_);
  theApp().m_strPendingPath = "D:\\lib\\窗.dwg";
  // Posted directly and not through PostClientCommand, so the ticket is 0 and the texts have to
  // come from the pending members.
  ASSERT_TRUE(win::post_message(frame->hwnd(), WM_CLIENT_COMMAND, VCMD_INSERT_DWG, 0).ok());
  pump();
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].path, "D:\\lib\\窗.dwg");
}

// Two records that cannot be built stand before one that can, which shows that a failure costs a
// box but does not hold up the commands behind it.
TEST_F(MainFrameTest, ARecordThatCannotBeBuiltIsToldToTheUser) {
  platform::ui::ScriptedUser user;
  platform::ui::ScopedUser scoped(&user);
  CMainFrame* frame = make_control(host_);
  ASSERT_NE(frame, nullptr);
  // Code page 936 holds no emoji; the third record fits.
  const std::string downloaded = "C:\\Temp\\平面😀.dwg";
  const std::string atlas = "图集🏠";
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_OPEN_HTTPDWG, downloaded, ""));
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_STD_ATLAS, "05J1", atlas));
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_INSERT_DWG, "C:\\Temp\\门.dwg", ""));
  pump();
  // The host hears nothing of the two failures; only the last post arrives.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].path, "C:\\Temp\\门.dwg");
  const std::vector<platform::ui::BoxRecord> boxes = user.transcript();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, UnsentRecordText(downloaded));
  // The box names the atlas by its name and not by "05J1", because OnClientCommand prefers a name
  // that is not empty.
  EXPECT_EQ(boxes[1].text, UnsentRecordText(atlas));
  for (const platform::ui::BoxRecord& box : boxes) {
    EXPECT_EQ(box.caption, CVistrelApp::kAppName);
    // MB_OK is 0, so the icon flag alone is the whole type of a box with just OK.
    EXPECT_EQ(box.type, platform::ui::MB_ICONERROR);
  }
}

// The control is activated without a parent, so there is no host window to address and
// OnClientCommand returns before it builds a sender. That ending shows no box either.
TEST_F(MainFrameTest, AControlWithoutParentOrOwnerSendsNothing) {
  CMainFrame* frame = make_control(win::kNoWindow);
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(theApp().PostClientCommand(frame->hwnd(), VCMD_STD_ATLAS, "05J1", "做法"));
  pump();
  EXPECT_TRUE(records_.empty());
}

}  // namespace
}  // namespace control

namespace control {
namespace {

namespace ui = platform::ui;

// Constructing a CVistrelCtrl is the step under test. Without a workspace from the host the
// control makes its own workspace and managers; with one, the host's key stays and no managers are
// made. The fonts are expected to be the same in both cases.
TEST(SetupUiKitTest, TheHostsWorkspaceAndManagersStayTheKitsFontsAreSetAtEachConstruction) {
  platform::win::testing::TestDesktop desktop;
  com::ApartmentScope apartment;
  theApp().InitInstance();
  struct Case {
    const char* name;
    bool host_has_workspace;
    const char* expected_key;
    bool managers_made;
  };
  const Case cases[] = {
      {"a host without a workspace", false, "Halcyra\\VistrelX", true},
      {"a host with its own", true, "Autodesk\\AutoCAD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed in each round, or the workspace made in the first case would still be there and pass
    // for the host's.
    ui::reset_kit_managers();
    if (c.host_has_workspace) {
      // Has to exist before the control is constructed, since that is when the control looks for
      // one.
      ASSERT_TRUE(ui::create_workspace({"Autodesk\\AutoCAD", "Profiles"}));
    }
    CVistrelCtrl* control = new CVistrelCtrl();
    // Stops the test here when there is no workspace, because the next line reaches into it.
    ASSERT_TRUE(ui::workspace());
    EXPECT_EQ(ui::workspace()->registry_key, c.expected_key);
    EXPECT_EQ(ui::context_menu_manager() != nullptr, c.managers_made);
    EXPECT_EQ(ui::tooltip_manager() != nullptr, c.managers_made);
    if (c.managers_made) {
      EXPECT_TRUE(ui::tooltip_manager()->params().visual_manager_theme);
    }
    EXPECT_EQ(ui::shared_fonts().thin, (ui::Font{"Tahoma", 14, 100, false}));
    EXPECT_EQ(ui::shared_fonts().bold, (ui::Font{"Tahoma", 14, 700, false}));
    // Ends this round's control before the managers are reset for the next one.
    control->release();
  }
  // The managers are shared state, so they are cleared for whichever test runs next.
  ui::reset_kit_managers();
}

}  // namespace
}  // namespace control
