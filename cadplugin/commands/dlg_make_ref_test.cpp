// The part-drawing dialog: entities selected in the drawing while it is hidden.
#include "cadplugin/commands/dlg_make_ref.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

class MakeRefTest : public acorel::testing::CoreHostFixture {
 protected:
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

// ATELION_UI_PNG_DIR=DIR keeps the dialog's picture there.
TEST_F(MakeRefTest, TheSelectionIsCountedAndACancelledOneChangesNothing) {
  ASSERT_TRUE(host_->documents().new_document().ok());
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  ASSERT_TRUE(AddLine(*host_, {0, 5, 0}, {10, 5, 0}));
  std::string typed = "ALL\n\n";
  CDlgMakeRef dialog(*host_);
  // Where the keys went before the selection asked for its first input.
  std::optional<std::vector<std::string>> focusWhilePicking;
  bool hiddenWhilePicking = false;
  host_->set_input_source([&](std::string& buffer) {
    if (!focusWhilePicking) {
      focusWhilePicking = host_->focus_log();
      hiddenWhilePicking = !win::is_window_visible(dialog.hwnd());
    }
    buffer += typed;
    typed.clear();
    return !buffer.empty();
  });
  std::string shown;
  bool visibleAfterPicking = false;
  user_.on_dialog(IDD_MAKE_REF, [&](const ui::DialogShown& up) {
    ui::click_item(up.hwnd, IDC_MAKE_SELECT);
    shown = ui::Dialog::from_hwnd(up.hwnd)->item_text(IDC_MAKE_COUNT);
    visibleAfterPicking = win::is_window_visible(up.hwnd);
    typed = "\x03";
    ui::click_item(up.hwnd, IDC_MAKE_SELECT);  // cancelled: the two stay
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at, made only when asked for; the test stands without it.
      (void)ui::render_window(up.hwnd).save_png(std::filesystem::path(keep) / "make_ref.png");
    ui::click_item(up.hwnd, ui::IDCANCEL);
  });
  EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(shown, "2");
  EXPECT_TRUE(visibleAfterPicking) << "hidden for the selection, shown again";
  EXPECT_TRUE(hiddenWhilePicking);
  ASSERT_TRUE(focusWhilePicking.has_value());
  ASSERT_FALSE(focusWhilePicking->empty());
  EXPECT_EQ(focusWhilePicking->back(), "view " + host_->documents().current()->name());
  EXPECT_EQ(dialog.m_ids.size(), 2u);
}

TEST_F(MakeRefTest, TheFileDialogStartsAtTheCurrentFile) {
  ASSERT_TRUE(host_->documents().new_document().ok());
  const std::filesystem::path current = work_ / "part.dwg";
  platform::cad::testing::make_drawing(current);
  CDlgMakeRef dialog(*host_);
  dialog.m_strFile = current.string();
  // The person presses OK at once: the dialog gives back the name it started with.
  user_.accept_offered_file("");
  user_.on_dialog(IDD_MAKE_REF, [&](const ui::DialogShown& up) {
    ui::click_item(up.hwnd, IDC_MAKE_BROWSE);
    ui::click_item(up.hwnd, ui::IDCANCEL);
  });
  EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);
  std::vector<ui::BoxRecord> asked = user_.transcript();
  std::erase_if(asked, [](const ui::BoxRecord& r) { return r.kind != "open"; });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "参照文件(*.dwg)|*.dwg||");
  EXPECT_EQ(asked[0].answer, current.string());
  EXPECT_EQ(dialog.m_strFile, current.string());
}

}  // namespace
