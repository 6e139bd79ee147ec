// The specialty question and the notices, against a client frame in this process.
#include "cadplugin/core/palette/client_notices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "common/handoff/codes.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

// Plays the client with a window of the client's class in the test's own process, so the code
// under test finds it as it would find the real one. The window's procedure records what it
// receives, and the tests compare those records afterwards.
class ClientNoticesTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    file_ = platform::fs::atelion_folder() / "TmpDwgGetMsgData.ini";
    std::filesystem::create_directories(file_.parent_path());
  }
  void TearDown() override {
    // The window's procedure captures this object, so the window goes before the fixture does. A
    // test that never called MakeClient has nothing to destroy.
    if (frame_ != win::kNoWindow)
      (void)win::destroy_window(frame_);  // clean-up: the test is over
    CoreHostFixture::TearDown();
  }
  // The client's frame: answers 54506 as the client does, from the file it was handed.
  void MakeClient() {
    win::CreateParams params;
    params.class_name = kClientMainFrameClass;
    frame_ =
        win::create_window(
            params,
            [this](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam) -> win::LResult {
              if (message != WM_PLUGIN_NOTIFY)
                return 0;
              // Other codes are only recorded and answered with 0; the hand-off file is left
              // alone.
              if (wparam != PLUGIN_NOTIFY_GET_SPECIALTY) {
                notices_.push_back(static_cast<int>(wparam));
                return 0;
              }
              // Read while the message is handled, because RequestDwgSpecialty deletes the file
              // before it returns and the test could not read it later.
              asked_ = platform::profile::get_string(file_, "CmdData", "CurrDwgFile", "", 2048);
              EXPECT_TRUE(
                  platform::profile::write_string(file_, "CmdData", "CurrSpealName", "建筑").ok());
              // The specialty id, which RequestDwgSpecialty has to hand back unchanged.
              return 3;
            })
            .value();
  }

  std::filesystem::path file_;
  win::Hwnd frame_ = win::kNoWindow;
  // The path found in the file at the last question; empty until one arrives.
  std::string asked_;
  // Notice codes in the order they arrived, without the specialty question.
  std::vector<int> notices_;
};

TEST_F(ClientNoticesTest, TheSpecialtyQuestionGoesThroughTheHandOffFile) {
  const auto drawing = work_ / "a.dwg";
  cad::testing::make_drawing(drawing);
  // The question is about the active drawing, so one has to be open first.
  ASSERT_TRUE(host_->documents().open(drawing).ok());
  std::string name = "untouched";
  // Without a client: -1, the file written and taken away again.
  EXPECT_EQ(RequestDwgSpecialty(*module_, &name), -1);
  EXPECT_FALSE(std::filesystem::exists(file_));

  MakeClient();
  // The drawing is "a.dwg" directly in work_, so the work folder's text is found in its path and
  // the question is asked.
  module_->client.WorkPath = work_.string();
  EXPECT_EQ(RequestDwgSpecialty(*module_, &name), 3);
  EXPECT_EQ(name, "建筑");
  EXPECT_EQ(asked_, drawing.string());
  EXPECT_FALSE(std::filesystem::exists(file_));

  // A drawing outside the work folder is not asked about.
  module_->client.WorkPath = (work_ / "elsewhere").string();
  // The answer above replaced the first marker. Set again, it shows that the early return leaves
  // the name as it was.
  name = "untouched";
  EXPECT_EQ(RequestDwgSpecialty(*module_, &name), -1);
  EXPECT_EQ(name, "untouched");
}

TEST_F(ClientNoticesTest, WorkFoldersAreFoundAnywhereInThePathWithCase) {
  // The second path fails only by its small "p". The third passes because the search finds the
  // folder at position 2, and the position does not matter, only that there is one.
  struct Case {
    const char* path;
    const char* work;
    bool expected;
  } cases[] = {
      {"/srv/Projects/a.dwg", "/srv/Projects", true},
      {"/srv/projects/a.dwg", "/srv/Projects", false},
      {"/x/srv/Projects/a.dwg", "/srv/Projects", true},
      {"/srv/a.dwg", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsPlatformPath(c.path, c.work), c.expected);
  }
  // No frame exists yet, so the send finds no window.
  EXPECT_EQ(SendClientMessage(PLUGIN_NOTIFY_XREF_SAVED, 0), -1);
  MakeClient();
  PostClientMessage(PLUGIN_NOTIFY_TQ_UPDATED, 0, true);
  win::Msg msg;
  // A posted notice waits in the queue, and the frame's procedure sees it only when this loop
  // dispatches it.
  while (win::peek_message(&msg, win::PM_REMOVE))
    win::dispatch_message(msg);
  EXPECT_EQ(notices_, std::vector<int>{PLUGIN_NOTIFY_TQ_UPDATED});
  // The notice was posted with toFront set.
  EXPECT_EQ(win::get_foreground_window(), frame_);
}

}  // namespace
