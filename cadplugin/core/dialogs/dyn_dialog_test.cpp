// Dialogs built in code: their layout, ids, exchanged values, and the text editor's look.
#include "cadplugin/core/dialogs/dyn_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/com/runtime.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;

namespace {

constexpr ui::Uint kChild = 0x50000000;  // WS_CHILD | WS_VISIBLE

// Runs each test on a test desktop with a scripted user in place of a real one: dialogs and boxes
// are met by handlers or answers the test registers, and one nobody prepared for fails the test.
// scoped_ holds a pointer to user_, so it is declared after it and goes first.
class DynDialogTest : public ::testing::Test {
 protected:
  DynDialogTest() {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  }
  platform::win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
};

TEST_F(DynDialogTest, ControlsWithoutRectanglesStackAndTheDialogGrowsAroundThem) {
  // The right edges are left 10 plus the default width plus the margin of 5: 10 + 260 + 5 by class
  // and 10 + 110 + 5 by kind.
  struct Case {
    bool byClass;
    int right;
  } cases[] = {{true, 275}, {false, 125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byClass ? "by class" : "by kind");
    CDynDialogEx dialog(ui::kNoWindow);
    for (int i = 0; i < 3; ++i) {
      if (c.byClass)
        dialog.AddControlByClass("STATIC", "t", kChild, 0);
      else
        dialog.AddControlByType(kDynKindStatic, "t", kChild, 0);
    }
    std::vector<int> tops;
    for (const CDynDialogItemEx& item : dialog.items()) {
      tops.push_back(item.rect.top);
      EXPECT_EQ(item.rect.bottom - item.rect.top, 12);
      EXPECT_EQ(item.kind, kDynKindStatic);
    }
    EXPECT_EQ(tops, (std::vector<int>{10, 22, 34}));
    EXPECT_EQ(dialog.rect().right, c.right);
    // Bottoms of 22, 34 and 46 take the edge to 27, 39 and 51, as each lies beyond the edge the
    // one before it set.
    EXPECT_EQ(dialog.rect().bottom, 51);
  }
  // The counter is shared by the whole process and other tests draw from it, so only the step and
  // the lower bound are checked.
  const int first = GetNextDynItemId();
  EXPECT_EQ(GetNextDynItemId(), first + 1);
  EXPECT_GE(first, 1024);
  EXPECT_EQ(GetTypeByClassName("SysMonthCal32"), 144);
  EXPECT_EQ(GetTypeByClassName("static"), kDynKindActiveX) << "names compare exactly";
  // One past kDynKindLast, the first kind above the table.
  EXPECT_EQ(GetClassNameByType(147), "");
}

TEST_F(DynDialogTest, ValuesComeBackAfterOkAndStayAfterCancel) {
  // Both answers run against fresh variables and a fresh dialog; the same edits are made each
  // time, so only the closing button decides what comes back.
  for (int answer : {ui::IDOK, ui::IDCANCEL}) {
    SCOPED_TRACE(answer);
    std::string text = "旧";
    int checked = 1;
    CDynDialogEx dialog(ui::kNoWindow);
    dialog.SetCaption("编辑");
    const int edit = dialog.AddControlByClass("EDIT", "", kChild | 0x80, 0, std::nullopt, &text);
    const int check =
        dialog.AddControlByType(kDynKindButton, "选中", kChild | 0x3, 0, std::nullopt, &checked);
    // Set by the handler alone, so the check after DoModal also fails when the handler did not run
    // or stopped at its ASSERT, which leaves only the lambda.
    bool shownChecked = false;
    user_.on_dialog("编辑", [&](const ui::DialogShown& shown) {
      ui::Dialog* up = ui::Dialog::from_hwnd(shown.hwnd);
      ASSERT_NE(up, nullptr);
      EXPECT_EQ(up->item_text(edit), "旧");
      shownChecked = platform::win::send_message(up->item(check)->hwnd(), ui::BM_GETCHECK, 0, 0) ==
                     ui::BST_CHECKED;
      ui::fill_edit(up->item(edit)->hwnd(), "新");
      // The box starts checked from the caller's 1, so one click clears it: OK brings back 0 and
      // Cancel leaves the 1.
      ui::click_item(shown.hwnd, check);
      ui::click_item(shown.hwnd, answer);
    });
    EXPECT_EQ(dialog.DoModal(), answer);
    EXPECT_TRUE(shownChecked);
    // The standard buttons came after the two controls.
    EXPECT_EQ(dialog.items().back().rect.top, 40);
    // Two controls move the position from 10 to 34, the gap of 6 makes it 40, and the button's 14
    // units end at 54.
    EXPECT_EQ(dialog.items().back().rect.bottom, 54);
    EXPECT_EQ(text, answer == ui::IDOK ? "新" : "旧");
    EXPECT_EQ(checked, answer == ui::IDOK ? 0 : 1);
  }
}

TEST_F(DynDialogTest, TheDateAndTimeEditorExchangesTheDayAndTheTimeSeparately) {
  // Every field differs from what the handler sets later, so a field copied by mistake would show
  // in the final comparison.
  ui::DateTime date{2024, 3, 5, 1, 2, 3};
  ui::DateTime time{2000, 1, 1, 8, 30, 0};
  int slider = 4;
  CDynDialogEx dialog(ui::kNoWindow);
  dialog.SetCaption("日期");
  const int datePicker =
      dialog.AddControlByType(143, "", kChild, 0, CDynRect{7, 13, 60, 26}, &date);
  // Both pickers are kind 143; the 0x9 in the style alone makes this one exchange the time.
  const int timePicker =
      dialog.AddControlByType(143, "", kChild | 0x9, 0, CDynRect{67, 13, 120, 26}, &time);
  // The two placed pickers still advanced the running position by 12 each, so the slider starts at
  // 34, below their bottom at 26.
  const int track = dialog.AddControlByType(136, "", kChild, 0, std::nullopt, &slider);
  user_.on_dialog("日期", [&](const ui::DialogShown& shown) {
    ui::Dialog* up = ui::Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(up, nullptr);
    auto* dates = up->item_as<ui::DateTimePicker>(datePicker);
    auto* times = up->item_as<ui::DateTimePicker>(timePicker);
    auto* range = up->item_as<ui::RangeControl>(track);
    ASSERT_TRUE(dates != nullptr && times != nullptr && range != nullptr);
    EXPECT_EQ(dates->time().day, 5);
    EXPECT_EQ(times->time().hour, 8);
    EXPECT_EQ(range->pos(), 4);
    dates->set_time({2025, 12, 31, 23, 59, 59});
    times->set_time({1999, 9, 9, 17, 45, 10});
    range->set_pos(7);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  ASSERT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(date, (ui::DateTime{2025, 12, 31, 1, 2, 3})) << "the day only";
  EXPECT_EQ(time, (ui::DateTime{2000, 1, 1, 17, 45, 10})) << "the time only";
  EXPECT_EQ(slider, 7);
}

// An ActiveX control by its program id is made in the dialog; an unregistered one is told
// and left out.
TEST_F(DynDialogTest, ActiveXControlsAreMadeByProgramIdAndAMissingOneIsTold) {
  // Declared before the dialog so that the apartment is still there when the dialog and its
  // controls go.
  platform::com::ApartmentScope apartment;
  ASSERT_TRUE(platform::com::register_server(COM_TEST_SERVER).ok());
  // Prepared before DoModal, because the box comes up inside it and an unanswered one would fail
  // the test.
  user_.answer("Failed SetWindowPos for control Some.Control.", ui::IDOK);
  CDynDialogEx dialog(ui::kNoWindow);
  dialog.SetCaption("ActiveX");
  // Neither name is in the table of window classes, so both become kind 0 and are looked up as
  // program ids.
  dialog.AddControlByClass("ATELION.TestControl.1", "控件", kChild, 0);
  dialog.AddControlByClass("Some.Control", "", kChild, 0);
  int controls = 0;
  user_.on_dialog("ActiveX", [&](const ui::DialogShown& shown) {
    for (platform::win::Hwnd child : platform::win::get_children(shown.hwnd))
      controls += platform::win::get_window_text(child) == "控件" ? 1 : 0;
    ui::click_item(shown.hwnd, 2);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
  EXPECT_EQ(controls, 1);
  // The single box belongs to the missing control; the one that was made causes none.
  EXPECT_EQ(user_.message_lines().size(), 1u);
}

// Lists and plain buttons bind the caller's window object while the dialog is up; a check
// box exchanges its state and binds nothing; a subclassed control goes into the template.
TEST_F(DynDialogTest, WindowObjectsAreBoundWhileTheDialogIsUpAndSubclassedControlsAreKept) {
  // Declared before the dialog because its destructor sets the bound pointers to null once more,
  // so they have to live longer.
  ui::Control* list = nullptr;
  ui::Control* button = nullptr;
  ui::Control* check = nullptr;
  CDynDialogEx dialog(ui::kNoWindow);
  dialog.SetCaption("绑定");
  const int listId = dialog.AddControlByType(131, "", kChild, 0, CDynRect{10, 10, 100, 60}, &list);
  const int buttonId =
      dialog.AddControlByType(kDynKindButton, "按钮", kChild, 0, std::nullopt, &button);
  // The 3 in the low bits makes it an auto check box, so the Control** given here is never bound
  // to anything.
  dialog.AddControlByType(kDynKindButton, "勾选", kChild | 3, 0, std::nullopt, &check);
  const int subclassed = dialog.AddSubclassedControl("LISTBOX", "", kChild, 0);
  EXPECT_EQ(dialog.items().back().rect.right - dialog.items().back().rect.left, 260);
  EXPECT_EQ(dialog.TemplateItemCount(), 1);
  bool seen = false;
  user_.on_dialog("绑定", [&](const ui::DialogShown& shown) {
    ui::Dialog* up = ui::Dialog::from_hwnd(shown.hwnd);
    EXPECT_EQ(list, up->item(listId));
    EXPECT_EQ(button, up->item(buttonId));
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(check, nullptr);
    EXPECT_NE(up->item(subclassed), nullptr);
    seen = true;
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_TRUE(seen);
  EXPECT_EQ(list, nullptr) << "the control went with the dialog";
  EXPECT_EQ(button, nullptr);
}

TEST_F(DynDialogTest, EveryPredefinedKindIsMade) {
  CDynDialogEx dialog(ui::kNoWindow);
  dialog.SetCaption("种类");
  std::vector<std::pair<int, int>> made;  // kind, id
  // Runs through 128 to 146, all 19 entries of the class table, so a kind whose window cannot be
  // made shows up as a null item.
  for (int kind = kDynKindButton; kind <= kDynKindLast; ++kind)
    made.emplace_back(kind, dialog.AddControlByType(kind, "", kChild, 0));
  user_.on_dialog("种类", [&](const ui::DialogShown& shown) {
    ui::Dialog* up = ui::Dialog::from_hwnd(shown.hwnd);
    for (const auto& [kind, id] : made) {
      SCOPED_TRACE(GetClassNameByType(kind));
      ASSERT_NE(up->item(id), nullptr);
      EXPECT_TRUE(platform::win::is_window(up->item(id)->hwnd()));
    }
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_TRUE(user_.message_lines().empty()) << "no \"Failed to create DlgItem.\"";
}

// Without a font of its own the dialog takes its parent's; F1 (WM_HELP) asks the
// application's main window for its help and is handled.
TEST_F(DynDialogTest, TheParentsFontAndTheFrameworksHelp) {
  // Captured by reference and handed out as a raw pointer by the parent's WM_GETFONT answer, so it
  // must outlive the parent window.
  ui::Font parentFont;
  parentFont.face = "SimSun";
  parentFont.height_px = 16;
  std::vector<int> commands;
  platform::win::CreateParams params;
  params.class_name = "DynFontParent";
  auto parent = platform::win::create_window(
      params,
      [&](platform::win::Hwnd, ui::Uint message, platform::win::WParam wparam,
          platform::win::LParam) -> platform::win::LResult {
        if (message == ui::WM_GETFONT)
          return reinterpret_cast<platform::win::LResult>(&parentFont);
        if (message == platform::win::WM_COMMAND)
          commands.push_back(static_cast<int>(wparam & 0xFFFF));
        return 0;
      });
  ASSERT_TRUE(parent.ok());
  CDynDialogEx dialog(parent.value());
  dialog.SetCaption("字体");
  dialog.AddControlByType(kDynKindStatic, "文字", kChild, 0);
  std::string face;
  platform::win::LResult helped = 0;
  user_.on_dialog("字体", [&](const ui::DialogShown& shown) {
    face = ui::window_font(shown.hwnd)->face;
    // Sent straight to the window in place of a key press; window_proc answers 1 after ShowHelp
    // has asked the parent.
    helped = platform::win::send_message(shown.hwnd, 0x0053, 0, 0);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(face, "SimSun");
  EXPECT_EQ(helped, 1);
  // The OK click is missing from the list because on_command keeps it to the dialog. The parent
  // has no parent of its own, so it is its own top-level window.
  EXPECT_EQ(commands, std::vector<int>{0xE146}) << "ID_HELP";
  (void)platform::win::destroy_window(parent.value());  // clean-up: the checks are done
}

// Commands of the dialog's own controls go on to the parent too; OK and Cancel do not, so
// an owner (a property grid's dialog, say) is not closed by its item dialog's OK.
TEST_F(DynDialogTest, OnlyCommandsOtherThanOkAndCancelGoOnToTheParent) {
  std::vector<int> forwarded;
  platform::win::CreateParams params;
  params.class_name = "DynParent";
  auto parent = platform::win::create_window(
      params,
      [&](platform::win::Hwnd, ui::Uint message, platform::win::WParam wparam,
          platform::win::LParam) -> platform::win::LResult {
        if (message == platform::win::WM_COMMAND)
          forwarded.push_back(static_cast<int>(wparam & 0xFFFF));
        return 0;
      });
  ASSERT_TRUE(parent.ok());
  CDynDialogEx dialog(parent.value());
  dialog.SetCaption("转发");
  const int button = dialog.AddControlByType(kDynKindButton, "应用", kChild, 0);
  user_.on_dialog("转发", [&](const ui::DialogShown& shown) {
    ui::click_item(shown.hwnd, button);
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(forwarded, std::vector<int>{button});
  (void)platform::win::destroy_window(parent.value());  // clean-up: the checks are done
}

// A modeless dialog is made and stays up; OK destroys it without taking values back.
TEST_F(DynDialogTest, AModelessDialogStaysUpAndOkDestroysItWithoutTakingValues) {
  std::string text = "旧";
  CDynDialogEx dialog(ui::kNoWindow);
  dialog.SetModeless(true);
  dialog.SetCaption("非模态");
  const int edit = dialog.AddControlByType(kDynKindEdit, "", kChild, 0, std::nullopt, &text);
  // Returns at once with the window up, so no dialog handler is registered and the test works the
  // window itself.
  ASSERT_EQ(dialog.DoModal(), 1);
  const ui::Hwnd window = dialog.ModelessWindow();
  ASSERT_NE(window, ui::kNoWindow);
  ui::Dialog* up = ui::Dialog::from_hwnd(window);
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->item_text(edit), "旧");
  // Changes only the control; the variable would follow if OK ran the exchange, which a modeless
  // dialog leaves out.
  up->set_item_text(edit, "新");
  ui::click_item(window, ui::IDOK);
  // The running dialog object still exists here; the handle is refused because its window is gone.
  EXPECT_EQ(dialog.ModelessWindow(), ui::kNoWindow);
  EXPECT_FALSE(platform::win::is_window(window));
  EXPECT_EQ(text, "旧");
}

// The property grid's text editor; ATELION_UI_PNG_DIR=DIR keeps its picture there.
TEST_F(DynDialogTest, TheTextEditorOfThePropertyGrid) {
  std::string text = "第一行\r\n第二行";
  // A height of 12 pixels gives 9 points. The dialog keeps only the font's address, so the font
  // has to exist while DoModal reads it.
  const ui::Font font{"Microsoft Sans Serif", 12, 400, false};
  CDynDialogEx dialog(ui::kNoWindow);
  // The test brings its own two buttons with the ids IDOK and IDCANCEL, which the standard ones
  // would duplicate.
  dialog.SetStandardButtons(false);
  dialog.SetCaption("备注");
  dialog.SetDialogFont(&font);
  // ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP | WS_BORDER
  dialog.AddControlByClass("EDIT", "",
                           kChild | 0x4 | 0x40 | 0x1000 | 0x00200000 | 0x00010000 | 0x00800000,
                           0x200, CDynRect{7, 7, 200, 100}, &text);
  dialog.AddControlByClass("BUTTON", "确定", kChild | 0x00010000, 0, CDynRect{56, 106, 106, 120},
                           {}, ui::IDOK);
  dialog.AddControlByClass("BUTTON", "取消", kChild | 0x00010000, 0, CDynRect{110, 106, 160, 120},
                           {}, ui::IDCANCEL);
  platform::fs::ScratchFolder out("dyn");
  user_.on_dialog("备注", [&](const ui::DialogShown& shown) {
    // Drawn while the dialog is up, since its window is gone after DoModal.
    const ui::Image picture = ui::render_window(shown.hwnd);
    EXPECT_GT(picture.width(), 0);
    EXPECT_TRUE(picture.save_png(out.path() / "text_editor.png").ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at; the test's own picture is checked above.
      (void)picture.save_png(std::filesystem::path(keep) / "text_editor.png");
    // OK saves the edit's text back, so the last comparison shows that the two lines and their
    // line break survive the round trip.
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(text, "第一行\r\n第二行");
  EXPECT_TRUE(std::filesystem::exists(out.path() / "text_editor.png"));
}

}  // namespace
