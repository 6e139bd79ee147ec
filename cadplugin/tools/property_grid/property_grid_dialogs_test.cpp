// The item dialogs behind the "..." button, answered by the scripted user as a person would:
// the text and date-and-time dialogs filled in (with pictures of both), the platform's file,
// folder, colour and font dialogs answered and cancelled.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cadplugin/tools/property_grid/property_grid.h"
#include "cadplugin/tools/property_grid/property_grid_test_support.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using property_grid::testing::Notice;
using property_grid::testing::NoticeLog;

// Puts a real grid on a modeless owner page and lets a scripted user answer the dialogs the grid
// opens. A test adds an item, registers the answer, and calls PressDots, which returns after the
// dialog has closed; it then compares the item's value and the notices the owner logged. The
// answer must be registered first, because the dialog opens and ends inside that one call.
class PropertyGridDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A dialog without a matching rule fails the test, so a wrong caption or an extra dialog
    // cannot pass unnoticed.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    ui::DialogTemplate page;
    page.caption = "打印设置";
    page.style = win::WS_POPUP | win::WS_CAPTION;
    page.rect = ui::DluRect{0, 0, 240, 200};
    owner_ = std::make_unique<NoticeLog>(page);
    ASSERT_TRUE(owner_->create_modeless().ok());
    ASSERT_TRUE(grid_.Create(win::WS_VISIBLE, ui::Rect{0, 0, 320, 240}, owner_->hwnd(), 77).ok());
    owner_->grid = &grid_;
    section_ = grid_.AddSection("常规");
  }
  // Selects the item and presses its "..." button.
  void PressDots(int id) {
    // The item's nameRect comes from the last paint, so a newly added item needs a paint before it
    // can be clicked.
    ui::render_window(grid_.hwnd());
    ui::click_at(grid_.hwnd(), ui::Point{30, grid_.FindItem(id)->nameRect.top + 3});
    // The first click selected the item. The button rectangle belongs to the selected item and is
    // set by painting, so a second paint has to come before it is read.
    ui::render_window(grid_.hwnd());
    ui::Rect button = grid_.button_rect();
    ui::click_at(grid_.hwnd(), ui::Point{button.left + 3, button.top + 3});
  }
  // Saves the picture in the test's own folder, where a failure counts, and then copies it to the
  // folder named by the environment variable when that is set.
  void KeepPicture(ui::Hwnd hwnd, const std::string& name) {
    ASSERT_TRUE(ui::save_window_png(hwnd, desktop_.folder() / name).ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // Only a copy for whoever asked for the pictures: no check reads it.
      (void)ui::save_window_png(hwnd, std::filesystem::path(keep) / name);
  }
  // The list expected after one completed edit. Comparing whole lists also catches a notice sent
  // twice or an extra one for another item.
  std::vector<Notice> Changed(int id) { return {Notice{WM_GRID_ITEM_CHANGED, id}}; }

  // Members are destroyed in reverse order: the grid goes before its owner page, and scoped_ ends
  // while the user it points to still exists.
  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::unique_ptr<NoticeLog> owner_;
  CPropertyGrid grid_;
  int section_ = -1;
};

TEST_F(PropertyGridDialogsTest, TextDialogStoresLinesWithCrLf) {
  int id = grid_.AddTextItem(section_, "说明", "旧的说明");
  ui::Rect edit_rect;
  // The rule is matched by the dialog's caption, which the grid takes from the item's name. The
  // function runs while the dialog is up, inside PressDots.
  user_.on_dialog("说明", [&](const ui::DialogShown& shown) {
    ui::Dialog* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(shown.template_id, 0);
    EXPECT_EQ(dialog->item_text(ui::IDOK), "确定");
    EXPECT_EQ(dialog->item_text(ui::IDCANCEL), "取消");
    EXPECT_EQ(dialog->font(), grid_.font());
    auto* edit = dialog->item_as<ui::Edit>(1001);
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->style() & ui::ES_MULTILINE);
    edit_rect = edit->rect();
    // The expected rectangle is given as position and size: right edge 200 less 7 is 193, and
    // bottom edge 100 less 7 is 93.
    EXPECT_EQ(edit_rect, dialog->map_dialog_rect(ui::DluRect{7, 7, 193, 93}));
    // The text is entered with a bare line feed, but the item must receive a carriage return and
    // line feed, the line break of a Windows edit control.
    ui::fill_edit(edit->hwnd(), "第一行\n第二行");
    KeepPicture(shown.hwnd, "property_grid_text_dialog.png");
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  PressDots(id);
  EXPECT_EQ(grid_.FindItem(id)->text, "第一行\r\n第二行");
  // The value column is a single line, so the two line-break characters each show as a question
  // mark.
  EXPECT_EQ(grid_.ValueText(*grid_.FindItem(id)), "第一行??第二行");
  EXPECT_EQ(owner_->notices, Changed(id));
}

TEST_F(PropertyGridDialogsTest, DateTimeDialogTakesTheDateOfOneAndTheTimeOfTheOther) {
  // The item starts undefined but still carries a date. The dialog must open on that date, and
  // accepting must clear the mark.
  int id = grid_.AddItem(section_, KindDateTime, "时间",
                         COleDateTime::FromParts(2024, 5, 6, 13, 5, 0), true, true);
  user_.on_dialog("时间", [&](const ui::DialogShown& shown) {
    ui::Dialog* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    auto* date = dialog->item_as<ui::DateTimePicker>(1001);
    auto* time = dialog->item_as<ui::DateTimePicker>(1002);
    ASSERT_TRUE(date && time);
    // The date picker reports midnight although the dialog handed it 13:05, so the time of day has
    // to come from the other picker.
    EXPECT_EQ(date->time(), (ui::DateTime{2024, 5, 6, 0, 0, 0}));
    // The time picker shows the item's time of day.
    EXPECT_EQ(time->time().hour, 13);
    EXPECT_EQ(time->time().minute, 5);
    EXPECT_EQ(time->time().second, 0);
    EXPECT_EQ(dialog->item_text(-1), "Date");
    KeepPicture(shown.hwnd, "property_grid_datetime_dialog.png");
    // The next day in the date picker; the time picker's day is not used.
    ui::press_key(date->hwnd(), ui::VK_UP);
    // Year, month and day here are deliberately far off. With the date picker moved from 6 to 7
    // May 2024, the result must be 7 May 2024, 08:30:15.
    time->set_time(ui::DateTime{1999, 1, 1, 8, 30, 15});
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  PressDots(id);
  const COleDateTime& stored = grid_.FindItem(id)->date;
  EXPECT_EQ(stored, COleDateTime::FromParts(2024, 5, 7, 8, 30, 15));
  EXPECT_FALSE(grid_.FindItem(id)->undefined);
  EXPECT_EQ(owner_->notices, Changed(id));
}

TEST_F(PropertyGridDialogsTest, AnInvalidDateStartsTheDialogAtNow) {
  // The date is marked invalid, which sends the dialog to the current time for its start.
  int id = grid_.AddItem(section_, KindDateTime, "时间", COleDateTime{0, false});
  int year = 0;
  user_.on_dialog("时间", [&](const ui::DialogShown& shown) {
    year = ui::Dialog::from_hwnd(shown.hwnd)->item_as<ui::DateTimePicker>(1001)->time().year;
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  PressDots(id);
  EXPECT_EQ(year, COleDateTime::Now().Year());
  // The current time was just a starting point for the pickers: after a cancel the item still
  // holds its invalid date and the owner has heard nothing.
  EXPECT_FALSE(grid_.FindItem(id)->date.valid);
  EXPECT_TRUE(owner_->notices.empty());
}

TEST_F(PropertyGridDialogsTest, CommonDialogsAnsweredAndCancelled) {
  std::filesystem::create_directories(desktop_.folder() / "out");
  // The folder answer names a directory that exists, created inside the test's own folder.
  const std::string folder = (desktop_.folder() / "out").string();
  // One row per platform dialog. The start value differs from the answer, so the stored check can
  // tell an accepted answer from a cancelled one.
  struct Case {
    const char* name;
    PropertyItemKind kind;
    PropertyValue start;
    std::function<void(ui::ScriptedUser&)> answer;  // nothing answered: cancelled
    std::function<bool(const PropertyItem&)> stored;
  };
  const Case cases[] = {
      {"file", KindFile, std::string("D:\\a.dwg"),
       [](auto& u) { u.answer_file("", std::vector<std::string>{"D:\\b.dwg"}); },
       [](const PropertyItem& i) { return i.text == "D:\\b.dwg"; }},
      {"folder", KindFolder, std::string("D:\\old"),
       [&](auto& u) { u.answer_folder("Choose a directory", folder); },
       [&](const PropertyItem& i) { return i.text == folder; }},
      {"colour", KindColor, ui::rgb(1, 2, 3), [](auto& u) { u.answer_colour(ui::rgb(255, 0, 0)); },
       [](const PropertyItem& i) { return i.color == ui::rgb(255, 0, 0); }},
      {"font", KindFont, PropertyFont{"宋体", -16, 400, false},
       [](auto& u) {
         // The dialog answers with a height of 20 and the item must hold -20, which checks the
         // change of sign on the way back.
         u.answer_font(ui::FontChoice{"黑体", 20, 700, true, 0});
       },
       [](const PropertyItem& i) {
         return i.font == PropertyFont{"黑体", -20, 700, true};
       }},
  };
  // Four kinds, each answered and then cancelled, make eight runs.
  for (bool answered : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (answered ? " answered" : " cancelled"));
      // A new user for each run keeps its transcript to the one dialog under test. It takes the
      // place of the fixture's user while scoped lives.
      ui::ScriptedUser user;
      // In the cancelled runs no rule is set, so this callback is expected to fire and stays
      // silent; the dialog then returns no answer.
      user.on_unexpected([&](const std::string&) {
        if (answered)
          ADD_FAILURE() << "no rule for the dialog";
      });
      ui::ScopedUser scoped(&user);
      if (answered)
        c.answer(user);
      owner_->notices.clear();
      // The suffix keeps names apart, since a section refuses a name it already holds: the file
      // item is "file1" when answered and "file0" when cancelled. Each item starts undefined so
      // that the clearing of the mark can be checked.
      int id = grid_.AddItem(section_, c.kind, std::string(c.name) + (answered ? "1" : "0"),
                             c.start, true, true);
      PressDots(id);
      ASSERT_EQ(user.transcript().size(), 1u);
      // The platform dialogs must belong to the grid's parent and not to the grid itself.
      EXPECT_EQ(user.transcript()[0].owner, owner_->hwnd());
      const PropertyItem& item = *grid_.FindItem(id);
      EXPECT_EQ(c.stored(item), answered);
      EXPECT_EQ(item.undefined, !answered);
      EXPECT_EQ(owner_->notices, answered ? Changed(id) : std::vector<Notice>{});
    }
  }
}

// A person whose common dialogs let the grid change under them, as the editor's own
// messages may while such a dialog runs its loop.
class GridChangingUser : public ui::ScriptedUser {
 public:
  // Runs at the start of each dialog below, before the scripted answer is given. It must be set
  // before a dialog opens, because calling an empty std::function throws.
  std::function<void()> during;

  std::optional<std::vector<std::string>> file_dialog(const ui::FileDialogRequest& r) override {
    during();
    return ScriptedUser::file_dialog(r);
  }
  std::optional<std::string> folder_dialog(const ui::FolderDialogRequest& r) override {
    during();
    return ScriptedUser::folder_dialog(r);
  }
  std::optional<ui::Colour> colour_dialog(const ui::ColourDialogRequest& r) override {
    during();
    return ScriptedUser::colour_dialog(r);
  }
  std::optional<ui::FontChoice> font_dialog(const ui::FontDialogRequest& r) override {
    during();
    return ScriptedUser::font_dialog(r);
  }
};

// Items added to its section while the dialog is up move the item: the answer reaches it
// where it is now.
TEST_F(PropertyGridDialogsTest, AnItemMovedWhileItsDialogIsUpGetsTheAnswer) {
  const std::string folder = desktop_.folder().string();
  struct Case {
    const char* name;
    PropertyItemKind kind;
    PropertyValue start;
    std::function<void(ui::ScriptedUser&)> answer;
    std::function<bool(const PropertyItem&)> stored;
  };
  const Case cases[] = {
      {"file", KindFile, std::string("D:\\a.dwg"),
       [](auto& u) { u.answer_file("", std::vector<std::string>{"D:\\b.dwg"}); },
       [](const PropertyItem& i) { return i.text == "D:\\b.dwg"; }},
      {"folder", KindFolder, std::string("D:\\old"),
       [&](auto& u) { u.answer_folder("Choose a directory", folder); },
       [&](const PropertyItem& i) { return i.text == folder; }},
      {"colour", KindColor, ui::rgb(1, 2, 3), [](auto& u) { u.answer_colour(ui::rgb(255, 0, 0)); },
       [](const PropertyItem& i) { return i.color == ui::rgb(255, 0, 0); }},
      {"font", KindFont, PropertyFont{"宋体", -16, 400, false},
       [](auto& u) {
         u.answer_font(ui::FontChoice{"黑体", 20, 700, true, 0});
       },
       [](const PropertyItem& i) {
         return i.font == PropertyFont{"黑体", -20, 700, true};
       }},
  };
  // Follows the section of the current round, starting with the fixture's. The callback below
  // captures it by reference and so adds to the section in use.
  int section = section_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridChangingUser user;
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    ui::ScopedUser scoped(&user);
    c.answer(user);
    // A section of its own, the only one shown: the item is in sight to be clicked.
    ASSERT_TRUE(grid_.RemoveSection(section));
    section = grid_.AddSection(c.name);
    // Sixty-four additions to a section that held one item make its storage grow while the dialog
    // is up, so a pointer taken before the dialog would no longer lead to the item. The number in
    // each name keeps the additions from being refused as duplicates.
    user.during = [&] {
      for (int i = 0; i < 64; ++i)
        grid_.AddItem(section, KindString, "更多" + std::to_string(i), std::string());
    };
    const int id = grid_.AddItem(section, c.kind, c.name, c.start, true, true);
    PressDots(id);
    ASSERT_NE(grid_.FindItem(id), nullptr);
    // Passes if the answer was written through a fresh lookup by id after the dialog closed.
    EXPECT_TRUE(c.stored(*grid_.FindItem(id)));
  }
}

TEST_F(PropertyGridDialogsTest, TheFileDialogOffersTheTextAndTheFilter) {
  int id = grid_.AddItem(section_, KindFile, "文件", std::string("D:\\a.dwg"));
  // The filter is the item's first option, set directly on the item because AddItem has no
  // parameter for options.
  grid_.FindItem(id)->options = {"图纸(*.dwg)|*.dwg||"};
  // An answer without a value is a scripted cancel. It gives the dialog a rule, so the fixture's
  // check for unexpected dialogs stays quiet.
  user_.answer_file("", std::nullopt);
  PressDots(id);
  auto transcript = user_.transcript();
  ASSERT_EQ(transcript.size(), 1u);
  // The transcript must show an open dialog, not a save dialog, with the filter passed on
  // unchanged.
  EXPECT_EQ(transcript[0].kind, "open");
  EXPECT_EQ(transcript[0].text, "图纸(*.dwg)|*.dwg||");
}

}  // namespace
