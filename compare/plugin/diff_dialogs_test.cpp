// The compare plug-in's dialogs as a person uses them: the checks of the compare dialog,
// the settings dialog's precision and colours, the synchronised-documents list, and a
// picture of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "compare/plugin/diff_dialogs.h"
#include "compare/plugin/plugin_test_fixture.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/windows/render.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// These texts must equal the dialogs' own messages exactly: they are the keys of the canned
// answers in SetUp and the values the tests expect.
constexpr const char* kEmpty = "比较文件不能为空！";
constexpr const char* kMissing1 = "比较文件1不存在，请重新选择！";
constexpr const char* kMissing2 = "比较文件2不存在，请重新选择！";
constexpr const char* kNotDwg1 = "比较文件1不是DWG文件！";
constexpr const char* kNotDwg2 = "比较文件2不是DWG文件！";
constexpr const char* kPrecision = "坐标精度必须大于0！";

class DiffDialogsTest : public compare::testing::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    // Each refusal gets OK as its canned answer, so a message box raised inside a modal dialog is
    // answered without a person.
    for (const char* text :
         {kEmpty, kMissing1, kMissing2, kNotDwg1, kNotDwg2, kPrecision, ui::kTextNeedNumber})
      user_.answer(text, ui::IDOK);
  }
  // The compare dialog looks only at a path's existence and extension, so the same short text
  // serves for every name, including those ending in .dwg.
  std::string File(const std::string& name) {
    const auto path = work_ / name;
    std::ofstream(path) << "0\nEOF\n";
    return path.string();
  }
  // A picture of the dialog for people to look at.
  void Picture(win::Hwnd dialog, const std::string& name) {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(ui::save_window_png(dialog, work_ / name).ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at; the test's own picture is saved above.
      (void)ui::save_window_png(dialog, std::filesystem::path(keep) / name);
  }
  // The texts of the message boxes shown so far, and forgets them.
  std::vector<std::string> TakeMessages() {
    std::vector<std::string> texts;
    for (const ui::BoxRecord& box : user_.transcript()) {
      if (box.kind == "message")
        texts.push_back(box.text);
    }
    // `seen_` counts message boxes alone, not all transcript records, so it indexes `texts`. With
    // two messages taken earlier and three in the transcript now, the range starts at index 2 and
    // yields just the third.
    std::vector<std::string> fresh(texts.begin() + static_cast<long>(seen_), texts.end());
    seen_ = texts.size();
    return fresh;
  }
  size_t seen_ = 0;
};

}  // namespace

// Every row reaches a different outcome of on_ok. PLAN.DWG shows that the extension's letter case
// does not matter, and "plan" exists, so it gets past the existence check and is refused for its
// extension.
TEST_F(DiffDialogsTest, TheCompareDialogHoldsBothPathsToExistingDwgEntries) {
  const std::string upper = File("PLAN.DWG");
  const std::string other = File("other.dwg");
  const std::string no_dot = File("plan");
  // A folder with a drawing's name: it exists and has the extension, so the dialog accepts it.
  std::filesystem::create_directories(work_ / "x.dwg");
  const std::string folder = (work_ / "x.dwg").string();
  const std::string missing = (work_ / "none.dwg").string();
  const struct {
    std::string file1, file2;
    std::vector<std::string> messages;  // none: the dialog closes with OK
  } cases[] = {
      {"", "", {kEmpty}},
      {upper, "", {kEmpty}},
      {missing, other, {kMissing1}},
      {other, missing, {kMissing2}},
      {no_dot, other, {kNotDwg1}},
      {other, no_dot, {kNotDwg2}},
      {upper, other, {}},
      {folder, other, {}},
  };
  ui::ScopedUser scoped(&user_);
  // The handler below is registered once and captures this pointer by reference; the loop moves it
  // to the next row before each dialog is shown.
  const auto* current = &cases[0];
  bool stayed_open = false;
  user_.on_dialog(IDD_COMPARE_DIALOG, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    ui::fill_edit(dialog->item(200)->hwnd(), current->file1);
    ui::fill_edit(dialog->item(201)->hwnd(), current->file2);
    ui::click_item(shown.hwnd, ui::IDOK);
    // Read before the Cancel below, which would end the dialog as well and hide the difference.
    stayed_open = !dialog->ended();
    // A refused dialog stays up, and do_modal would not return until something ends it.
    if (stayed_open)
      ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file1 + " | " + c.file2);
    current = &c;
    CCompareDlg dialog;
    const int answer = dialog.do_modal();
    EXPECT_EQ(TakeMessages(), c.messages);
    EXPECT_EQ(answer, c.messages.empty() ? ui::IDOK : ui::IDCANCEL);
    EXPECT_EQ(stayed_open, !c.messages.empty());
    if (c.messages.empty()) {
      EXPECT_EQ(dialog.m_strFile1, c.file1);
      EXPECT_EQ(dialog.m_strFile2, c.file2);
    }
  }
}

// The stored path 2 is last2.dwg while its box holds other text. Button 202 puts chosen.dwg into
// m_strFile1, then update_data(false) writes both members out, so box 201 goes back to last2.dwg.
TEST_F(DiffDialogsTest, BrowsingPutsTheChosenFileAndTheStoredOtherIntoTheBoxes) {
  ui::ScopedUser scoped(&user_);
  user_.answer_file("", std::vector<std::string>{"/drawings/chosen.dwg"});
  std::string box1, box2;
  user_.on_dialog(IDD_COMPARE_DIALOG, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    // Changes the box alone; m_strFile2 takes the text only through update_data(true), which
    // browsing does not call.
    ui::fill_edit(dialog->item(201)->hwnd(), "typed, not taken");
    ui::click_item(shown.hwnd, 202);
    box1 = dialog->item_text(200);
    box2 = dialog->item_text(201);
    Picture(shown.hwnd, "compare_dialog.png");
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  CCompareDlg dialog;
  dialog.m_strFile2 = "/drawings/last2.dwg";
  EXPECT_EQ(dialog.do_modal(), ui::IDCANCEL);
  EXPECT_EQ(box1, "/drawings/chosen.dwg");
  EXPECT_EQ(box2, "/drawings/last2.dwg");
  // The record of an open dialog carries its filter text. One entry shows both the right filter
  // and that a single click opened a single dialog.
  std::vector<std::string> filters;
  for (const ui::BoxRecord& box : user_.transcript()) {
    if (box.kind == "open")
      filters.push_back(box.text);
  }
  EXPECT_EQ(filters, std::vector<std::string>{"DWG文件 (*.dwg)|*.dwg||"});
}

// All five values are typed into one dialog that stays up. The first four are refused with a
// message each, and 0.01 closes it, which gives true four times and then false in `open_after`.
TEST_F(DiffDialogsTest, APrecisionThatIsNoPositiveNumberIsRefusedAndTheDialogStays) {
  ui::ScopedUser scoped(&user_);
  user_.answer_colour(ui::rgb(255, 0, 255));
  const struct {
    const char* typed;
    const char* message;  // nullptr: taken
  } steps[] = {{"abc", ui::kTextNeedNumber},
               {"0", kPrecision},
               {"-1", kPrecision},
               {"inf", ui::kTextNeedNumber},  // a number edit takes no infinity
               {"0.01", nullptr}};
  std::vector<bool> open_after;
  bool hidden = false;
  user_.on_dialog(IDD_SETTINGS_DIALOG, [&](const ui::DialogShown& shown) {
    auto* dialog = static_cast<CBTCSSZDlg*>(ui::Dialog::from_hwnd(shown.hwnd));
    hidden = !win::is_window_visible(dialog->item(214)->hwnd());
    // The click takes the canned magenta, and the swatch shows it at once, before OK hands it to
    // the member.
    ui::click(dialog->Swatch(209)->hwnd());
    EXPECT_EQ(dialog->Swatch(209)->color(), ui::rgb(255, 0, 255));
    Picture(shown.hwnd, "settings_dialog.png");
    for (const auto& step : steps) {
      ui::fill_edit(dialog->item(213)->hwnd(), step.typed);
      ui::click_item(shown.hwnd, ui::IDOK);
      open_after.push_back(!dialog->ended());
    }
  });
  CBTCSSZDlg dialog;
  dialog.m_clrUnique = ui::rgb(255, 0, 0);
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(open_after, (std::vector<bool>{true, true, true, true, false}));
  std::vector<std::string> expected;
  for (const auto& step : steps) {
    if (step.message != nullptr)
      expected.push_back(step.message);
  }
  EXPECT_EQ(TakeMessages(), expected);
  EXPECT_DOUBLE_EQ(dialog.m_dPrecision, 0.01);
  // The member began as red, so magenta here proves that OK copied the swatch's colour back.
  EXPECT_EQ(dialog.m_clrUnique, ui::rgb(255, 0, 255));
}

TEST_F(DiffDialogsTest, TheSyncDialogChecksRowsOfTheSameLetterCaseOnly) {
  ui::ScopedUser scoped(&user_);
  std::vector<bool> checked;
  user_.on_dialog(IDD_SYNC_DIALOG, [&](const ui::DialogShown& shown) {
    auto* list = ui::Dialog::from_hwnd(shown.hwnd)->item_as<ui::ListView>(215);
    for (int row = 0; row < list->item_count(); ++row)
      checked.push_back(list->check(row));
    Picture(shown.hwnd, "sync_dialog.png");
    // Ticking row 0 by hand makes the result hold the list's spelling, /d/Plan.dwg, in place of
    // the /d/plan.dwg passed in.
    list->set_check(0, true);
    // m_bSync starts at 1, so one click clears the box.
    ui::click_item(shown.hwnd, 216);  // off
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  CTBSZDlg dialog({"/d/Plan.dwg", "/d/b.dwg", "/d/c.dwg"});
  dialog.m_syncDocs = {"/d/plan.dwg", "/d/b.dwg"};
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
  EXPECT_EQ(checked, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(dialog.m_syncDocs, (std::vector<std::string>{"/d/Plan.dwg", "/d/b.dwg"}));
  EXPECT_EQ(dialog.m_bSync, ui::BST_UNCHECKED);
}

TEST_F(DiffDialogsTest, TheAboutBoxShowsAndItsAddressButtonDoesNothing) {
  ui::ScopedUser scoped(&user_);
  user_.on_dialog(IDD_ABOUT_DIALOG, [&](const ui::DialogShown& shown) {
    ui::click_item(shown.hwnd, 1041);
    // Checked before OK is clicked, since OK ends the dialog itself.
    EXPECT_FALSE(ui::Dialog::from_hwnd(shown.hwnd)->ended());
    Picture(shown.hwnd, "about_dialog.png");
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  CDlgAbout dialog;
  EXPECT_EQ(dialog.do_modal(), ui::IDOK);
}

// Through the host: the unique colour chosen in TLDIFFBTSZ before the first comparison
// colours the entities only in drawing 1 and only in drawing 2 alike; TLDIFFBT then offers
// the last two paths.
TEST_F(DiffDialogsTest, TheUniqueColourGoesToBothOnlyInListsAndTheLastPathsAreOffered) {
  StartHost();
  const std::string a = Pair("a.dwg");
  const std::string b = Pair("b.dwg");
  ui::ScopedUser scoped(&user_);
  user_.answer_colour(ui::rgb(255, 0, 255));
  // Without this Yes, StartComparison returns right after Compare: no drawing is opened and no
  // mark command is sent, so nothing would be coloured.
  user_.answer_containing("是否立即打开对比文件进行浏览", ui::IDYES);
  user_.on_dialog(IDD_SETTINGS_DIALOG, [&](const ui::DialogShown& shown) {
    auto* dialog = static_cast<CBTCSSZDlg*>(ui::Dialog::from_hwnd(shown.hwnd));
    ui::click(dialog->Swatch(209)->hwnd());
    ui::click_item(shown.hwnd, ui::IDOK);
  });
  std::string offered1, offered2;
  user_.on_dialog(IDD_COMPARE_DIALOG, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    offered1 = dialog->item_text(200);
    offered2 = dialog->item_text(201);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  // The order matters. TLDIFFBTSZ stores the colour in the engine, where it must outlast the Reset
  // at the start of the comparison; TLDIFFBTT compares, with the blank between the paths ending
  // its first prompt; TLDIFFBT then reads the engine's stored paths.
  host_->type("TLDIFFBTSZ\nTLDIFFBTT " + a + " " + b + "\nTLDIFFBT\n");
  const cad::Color magenta = cad::Color::from_rgb(255, 0, 255);
  int coloured = 0;
  for (const compare::testing::FixtureCase& c : compare::testing::ReadCases("cases.txt")) {
    if (c.expected != "only1" && c.expected != "only2")
      continue;
    // An only1 handle belongs to drawing 1 and an only2 handle to drawing 2, so the expected word
    // picks the database to look in.
    const cad::Database& db = Open(c.expected == "only1" ? a : b)->database();
    EXPECT_EQ(db.object_as<cad::Entity>(db.get_object_id(c.handle).value())->color(), magenta);
    ++coloured;
  }
  // ReadLines returns an empty list for a file it cannot open, and the loop would then check
  // nothing; needing at least three entities rules that out.
  EXPECT_GT(coloured, 2);
  // The engine was given the paths after FullPath, so they match only because a and b were already
  // absolute and normalised.
  EXPECT_EQ(offered1, a);
  EXPECT_EQ(offered2, b);
}
