// The framework's boxes and texts of the control's inner window set: a frame that cannot
// be made, and the open dialog of the frame's open command.
#include "control/frame/dfv_doc_template.h"

#include <gtest/gtest.h>

#include "control/frame/main_frame.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/com/runtime.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace control {
namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

class DfvTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { theApp().InitInstance(); }

  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
};

TEST_F(DfvTemplateTest, AFrameThatCannotBeMadeShowsTheFrameworksBoxesWithTheModulesName) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  user.answer("cannot load create the frame", ui::IDOK);
  user.answer("未能创建空文档。", ui::IDOK);
  // A parent that is gone: no frame can be made in it.
  win::CreateParams params;
  params.class_name = "GoneParent";
  const win::Hwnd gone =
      win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
        return win::LResult{0};
      }).value();
  ASSERT_TRUE(win::destroy_window(gone).ok());

  CDFVDocTemplate doc_template(IDR_DFV_TEMPLATE, gone);
  EXPECT_EQ(doc_template.OpenDocumentFile(std::nullopt, true), nullptr);
  EXPECT_EQ(doc_template.GetFrame(), nullptr);
  const std::vector<ui::BoxRecord> boxes = user.transcript();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "cannot load create the frame");
  EXPECT_EQ(boxes[1].text, "未能创建空文档。");
  for (const ui::BoxRecord& box : boxes) {
    EXPECT_EQ(box.caption, CVistrelApp::kAppName);
    EXPECT_EQ(box.type, ui::MB_OK | ui::MB_ICONWARNING);
  }
}

// A person who sees the open dialog, keeps its request and cancels.
class OpenDialogWatcher final : public ui::DefaultUser {
 public:
  std::optional<std::vector<std::string>> file_dialog(
      const ui::FileDialogRequest& request) override {
    seen = request;
    return std::nullopt;
  }
  std::optional<ui::FileDialogRequest> seen;
};

TEST_F(DfvTemplateTest, TheOpenCommandAsksWithTheFrameworksTitleAndAllFilesFilter) {
  OpenDialogWatcher user;
  ui::ScopedUser scoped(&user);
  win::CreateParams params;
  params.class_name = "FrameParent";
  const win::Hwnd parent =
      win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
        return win::LResult{0};
      }).value();
  {
    CDFVDocTemplate doc_template(IDR_DFV_TEMPLATE, parent);
    ASSERT_NE(doc_template.OpenDocumentFile(std::nullopt, true), nullptr);
    ASSERT_NE(doc_template.GetFrame(), nullptr);
    win::send_message(doc_template.GetFrame()->hwnd(), win::WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_TRUE(user.seen);
    EXPECT_EQ(user.seen->title, "打开");
    ASSERT_EQ(user.seen->filters.size(), 2u);
    EXPECT_EQ(user.seen->filters[0].name, "Dwg Files (*.Dwg)");
    EXPECT_EQ(user.seen->filters[1].name, "所有文件(*.*)");
    EXPECT_EQ(user.seen->filters[1].patterns, std::vector<std::string>{"*.*"});
    EXPECT_EQ(user.seen->default_extension, "Dwg");
  }
  (void)win::destroy_window(parent).ok();  // cleanup: the checks are done
}

}  // namespace
}  // namespace control
