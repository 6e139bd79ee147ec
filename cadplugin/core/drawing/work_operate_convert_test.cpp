// The conversion question for a drawing of a newer release, answered by a scripted user.
#include <gtest/gtest.h>

#include <fstream>

#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/file_conv_dlg.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"

namespace ui = platform::ui;

namespace {

class ConvertTest : public acorel::testing::CoreHostFixture {
 protected:
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

// The answer is kept for the process (as for the loaded plug-in), so the cases run in
// this order in one test. ATELION_UI_PNG_DIR=DIR keeps the dialog's picture there.
TEST_F(ConvertTest, TheAnswerIsGivenBackAndForAllIsNotAskedAgain) {
  const auto newer = work_ / "new.dwg";
  std::ofstream(newer, std::ios::binary) << "AC1032binary";
  const auto openable = work_ / "old.dwg";
  std::ofstream(openable, std::ios::binary) << "AC1024binary";
  CCADWorkOperate operate(*module_);
  EXPECT_EQ(operate.ConvertFiles(openable.string()), 1);
  int click = ui::IDCANCEL;
  int asked = 0;
  user_.on_dialog(IDD_FILE_CONV, [&](const ui::DialogShown& shown) {
    ++asked;
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)ui::render_window(shown.hwnd).save_png(std::filesystem::path(keep) / "file_conv.png");
    ui::click_item(shown.hwnd, click);
  });
  struct Case {
    int click;
    int answer;
    int asked;
  } cases[] = {
      {ui::IDCANCEL, -1, 1}, {ui::IDOK, 1, 2}, {IDC_CONV_ALL_NO, -2, 3}, {ui::IDOK, -2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    click = c.click;
    EXPECT_EQ(operate.ConvertFiles(newer.string()), c.answer);
    EXPECT_EQ(asked, c.asked);
  }
  EXPECT_EQ(host_->transcript().find("正在转换文件"), std::string::npos) << "nothing announced";
}

}  // namespace
