/*
 * Exercises dialogs through real window messages, with a ScriptedUser standing in for the person.
 * In the modal tests do_modal blocks while its loop tells the user that the dialog is up; the
 * registered script then drives the live controls and closes the dialog, and the test goes on to
 * check the members that the data exchange filled. Other tests use create_modeless and inspect
 * controls, pixels or list contents directly, without a message loop. The fixture registers the
 * shared template and installs the user before each test.
 */
#include "platform/ui/dialogs/dialog.h"

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/system_colours.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/mouse_capture.h"
#include "platform/ui/windows/render.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace platform::ui {
namespace {

using ::testing::ElementsAre;

constexpr int kTestDialog = 9001;
// WS_TABSTOP makes each control a candidate for the dialog's Tab order.
constexpr Uint kChild = win::WS_CHILD | win::WS_VISIBLE | WS_TABSTOP;

// A dialog with one control of every kind, as a template by resource id.
void register_every_control_dialog() {
  DialogTemplate t;
  t.caption = "测试对话框";
  t.rect = {0, 0, 300, 220};
  // WS_GROUP on 1011 starts the radio group and the one on 1020 ends it, so 1011 to 1013 exclude
  // each other. The ids are repeated as plain numbers in the scripts and in do_data_exchange, and
  // have to change together.
  t.controls = {
      {"Static", "名称：", 1000, kChild, {7, 7, 40, 10}},
      {"Edit", "", 1001, kChild | ES_AUTOHSCROLL, {50, 5, 120, 14}},
      {"Edit", "", 1002, kChild, {50, 22, 60, 14}},
      {"Edit", "", 1003, kChild, {120, 22, 50, 14}},
      {"Edit", "只读", 1004, kChild | ES_READONLY, {180, 5, 110, 14}},
      {"Button", "启用SSL", 1010, kChild | BS_AUTOCHECKBOX, {7, 40, 80, 10}},
      {"Button", "甲", 1011, kChild | BS_AUTORADIOBUTTON | WS_GROUP, {90, 40, 40, 10}},
      {"Button", "乙", 1012, kChild | BS_AUTORADIOBUTTON, {130, 40, 40, 10}},
      {"Button", "丙", 1013, kChild | BS_AUTORADIOBUTTON, {170, 40, 40, 10}},
      {"ComboBox", "", 1020, kChild | CBS_DROPDOWNLIST | WS_GROUP, {7, 55, 100, 14}},
      {"ListBox", "", 1021, kChild, {110, 55, 80, 40}},
      {"SysListView32", "", 1022, kChild | LVS_REPORT, {195, 55, 100, 40}},
      {"msctls_progress32", "", 1023, kChild, {7, 100, 180, 10}},
      {"SysTabControl32", "", 1024, kChild, {7, 115, 180, 20}},
      {"ScrollBar", "", 1025, kChild, {7, 140, 100, 10}},
      {"msctls_trackbar32", "", 1026, kChild, {110, 140, 100, 12}},
      {"SysDateTimePick32", "", 1027, kChild, {7, 156, 100, 14}},
      {"SysMonthCal32", "", 1028, kChild, {110, 156, 120, 60}},
      {"Button", "确定", IDOK, kChild | BS_DEFPUSHBUTTON, {240, 180, 50, 14}},
      {"Button", "取消", IDCANCEL, kChild, {240, 198, 50, 14}},
  };
  register_dialog(kTestDialog, t);
}

// Gives the data exchange one member for each kind of value it handles, and records the messages
// that arrive from the controls so that a test can look for them after the dialog has closed.
class CEveryControlDlg : public Dialog {
 public:
  CEveryControlDlg() : Dialog(kTestDialog) {}
  std::string m_strName = "初始";
  int m_nCount = 3;
  double m_dScale = 1.5;
  int m_bSsl = 0;
  int m_nRadio = 0;
  int m_nCombo = -1;
  // Holds three encodings side by side: commands as id * 10 plus the last digit of the notice,
  // notifications as the bare id, and scrolls as a position.
  std::vector<int> changes;

 protected:
  // The lists are filled before the base method runs, because that one calls update_data(false)
  // and a combo index can only select an entry that already exists.
  bool on_init_dialog() override {
    auto* combo = item_as<ComboBox>(1020);
    combo->add_string("AutoCAD 2008");
    combo->add_string("AutoCAD 2014");
    auto* list = item_as<ListBox>(1021);
    list->add_string("一");
    list->add_string("二");
    auto* view = item_as<ListView>(1022);
    view->set_extended_style(LVS_EX_CHECKBOXES);
    view->insert_column(0, "文件名", 100);
    view->insert_item(0, "a.dwg");
    view->insert_item(1, "b.dwg");
    // A range above 65535 lets the test set positions that do not fit in 16 bits.
    item_as<ProgressBar>(1023)->set_range32(0, 100000);
    auto* tabs = item_as<TabControl>(1024);
    tabs->insert_item(0, "常规设置");
    tabs->insert_item(1, "缓存设置");
    // The last day of a year and a day near the end of February are chosen so that single key
    // presses cross a year and a month.
    item_as<DateTimePicker>(1027)->set_time(DateTime{2026, 12, 31, 23, 59, 0});
    item_as<MonthCalendar>(1028)->set_selection(DateTime{2026, 2, 27});
    return Dialog::on_init_dialog();
  }
  // Runs in both directions, so the order counts: each ddv check directly follows the ddx call
  // that brought its value in, and a failure then concerns the control just exchanged.
  void do_data_exchange(DataExchange& dx) override {
    ddx_text(dx, 1001, m_strName);
    // The limit counts characters, not bytes: the five Chinese characters entered by the test take
    // 15 bytes in UTF-8 and still have to pass.
    ddv_max_chars(dx, m_strName, 8);
    ddx_text(dx, 1002, m_nCount);
    ddv_min_max(dx, m_nCount, 1, 99);
    ddx_text(dx, 1003, m_dScale);
    ddx_check(dx, 1010, m_bSsl);
    ddx_radio(dx, 1011, m_nRadio);
    ddx_cb_index(dx, 1020, m_nCombo);
  }
  bool on_command(int id, int notice) override {
    if (id != IDOK && id != IDCANCEL)
      changes.push_back(id * 10 + notice % 10);
    return false;
  }
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override {
    if (message == WM_NOTIFY)
      changes.push_back(reinterpret_cast<NotifyHeader*>(lparam)->id);
    if (message == WM_HSCROLL)
      changes.push_back(static_cast<int>(wparam >> 16));
    return Dialog::window_proc(message, wparam, lparam);
  }
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_every_control_dialog();
    // A dialog or message that no script expects fails the test instead of passing unnoticed.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  }
  win::testing::TestDesktop desktop_;
  ScriptedUser user_;
  // Declared after user_, so it is destroyed first and the user is uninstalled while it still
  // exists.
  ScopedUser installed_{&user_};
};

// Run only by the test below, in a program of its own: a failed check stops the script while
// its dialog is up.
TEST_F(DialogTest, DISABLED_AScriptStoppedByAFailedCheck) {
  CEveryControlDlg dialog;
  // ASSERT_TRUE returns from the lambda only, so nothing in the script closes the dialog and
  // do_modal depends on the user to end it.
  user_.on_dialog(kTestDialog, [](const DialogShown&) { ASSERT_TRUE(false) << "stopped here"; });
  dialog.do_modal();
}

TEST(DialogScriptTest, AFailedCheckInADialogsScriptEndsTheDialogAndFailsTheTest) {
  // The failure is intended, so it happens in a child process where it cannot fail this one. On
  // Linux /proc/self/exe is the running test program itself; the filter picks the single disabled
  // test.
  auto child = testkit::ChildProcess::Start(
      "/proc/self/exe", {"--gtest_also_run_disabled_tests",
                         "--gtest_filter=DialogTest.DISABLED_AScriptStoppedByAFailedCheck"});
  ASSERT_TRUE(child.ok()) << child.error().message;
  // A googletest program exits with 1 when a test failed, which shows that the child both ended
  // the dialog and reported the failure.
  EXPECT_EQ(child.value().Wait(60000), 1);  // -1: it waited for a click that never came
}

TEST_F(DialogTest, ScriptFillsClicksAndClosesEveryControlKind) {
  CEveryControlDlg dialog;
  // Runs from inside do_modal's loop. The controls exist only during that time, so everything
  // about them is checked here and the members afterwards.
  user_.on_dialog(kTestDialog, [&](const DialogShown& shown) {
    auto* dlg = Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->item_text(1001), "初始");  // the exchange filled the edit
    fill_edit(dlg->item(1001)->hwnd(), "工作文件夹");
    Edit* edit = dlg->item_as<Edit>(1001);
    // Home and two shifted steps right select the first two characters, and the typed text
    // replaces just those; the other three stay.
    press_key(edit->hwnd(), VK_HOME);
    press_key(edit->hwnd(), VK_RIGHT, Modifier::kShift);
    press_key(edit->hwnd(), VK_RIGHT, Modifier::kShift);
    type_text(edit->hwnd(), "本地");
    EXPECT_EQ(dlg->item_text(1001), "本地文件夹");
    fill_edit(dlg->item(1002)->hwnd(), "42");
    // The spaces around the number must not make the exchange refuse it.
    fill_edit(dlg->item(1003)->hwnd(), " 2.25 ");
    type_text(dlg->item(1004)->hwnd(), "x");  // read-only: refused
    EXPECT_EQ(dlg->item_text(1004), "只读");
    click_item(shown.hwnd, 1010);
    click_item(shown.hwnd, 1012);
    click_item(shown.hwnd, 1013);
    // Choosing 1013 has to clear 1012, as both are in one radio group.
    EXPECT_EQ(dlg->item_as<Button>(1012)->check(), BST_UNCHECKED);
    Hwnd combo = dlg->item(1020)->hwnd();
    click(combo);  // opens the list
    EXPECT_TRUE(dlg->item_as<ComboBox>(1020)->dropped());
    Rect combo_rect = win::get_window_rect(combo);
    // The height of a list row, used below to aim clicks at rows. With a 12 pixel font it is 16.
    int row = dlg->font().height_px + 4;
    // The open list lies below the combo box but takes its clicks in the combo's coordinates. One
    // and a half rows under the box is the middle of the second entry: 24 pixels for rows of 16.
    click_at(combo, Point{10, combo_rect.height() + row + row / 2});  // the second item
    EXPECT_EQ(dlg->item_text(1020), "AutoCAD 2014");
    double_click_at(dlg->item(1021)->hwnd(), Point{5, row + 2});
    EXPECT_EQ(dlg->item_as<ListBox>(1021)->cur_sel(), 1);
    Hwnd view = dlg->item(1022)->hwnd();
    // The offset passes the column header and the first row, and x = 5 falls on the check box
    // instead of the text.
    click_at(view, Point{5, row + 2 + row + 3});  // check box of the second row
    EXPECT_TRUE(dlg->item_as<ListView>(1022)->check(1));
    // Up moves from the clicked second row to the first, where Space ticks the box.
    press_key(view, VK_UP);
    press_key(view, VK_SPACE);
    EXPECT_TRUE(dlg->item_as<ListView>(1022)->check(0));
    ProgressBar* bar = dlg->item_as<ProgressBar>(1023);
    bar->set_pos(70000);  // beyond 16 bits
    // A bar set after every block repaints only when its position moves.
    const int repaints = bar->invalidations();
    EXPECT_EQ(bar->set_pos(70000), 70000);
    EXPECT_EQ(bar->invalidations(), repaints);
    bar->set_pos(70001);
    EXPECT_EQ(bar->invalidations(), repaints + 1);
    Hwnd tabs = dlg->item(1024)->hwnd();
    click_at(tabs, Point{dlg->item_as<TabControl>(1024)->item_rect(1).left + 3, 3});
    EXPECT_EQ(dlg->item_as<TabControl>(1024)->cur_sel(), 1);
    // One page down moves the bar from 0 to 10.
    press_key(dlg->item(1025)->hwnd(), VK_NEXT);
    EXPECT_EQ(dlg->item_as<ScrollBar>(1025)->pos(), 10);
    Hwnd track = dlg->item(1026)->hwnd();
    Rect track_rect = win::get_window_rect(track);
    // The drag ends at the control's right edge, which has to give the end of the range, 100.
    drag(track, Point{0, 5}, Point{track_rect.width(), 5});
    EXPECT_EQ(dlg->item_as<Trackbar>(1026)->pos(), 100);
    Hwnd picker = dlg->item(1027)->hwnd();
    press_key(picker, VK_UP);  // the day field: over the year's end
    // Adding a day to 31 December carries into month and year, and the time of day is kept.
    EXPECT_EQ(dlg->item_as<DateTimePicker>(1027)->time(), (DateTime{2027, 1, 1, 23, 59, 0}));
    Hwnd calendar = dlg->item(1028)->hwnd();
    press_key(calendar, VK_RIGHT);
    press_key(calendar, VK_RIGHT);
    // 2026 is not a leap year, so two days after 27 February is 1 March.
    EXPECT_EQ(dlg->item_as<MonthCalendar>(1028)->selection(), (DateTime{2026, 3, 1}));
    // Asked for only now, since the calendar has moved on to March and the rectangle of day 15
    // depends on the month shown.
    Rect day = dlg->item_as<MonthCalendar>(1028)->day_rect(15);
    click_at(calendar, Point{day.left + 2, day.top + 2});
    EXPECT_EQ(dlg->item_as<MonthCalendar>(1028)->selection().day, 15);
    ASSERT_TRUE(save_window_png(shown.hwnd, desktop_.folder() / "dialog.png").ok());
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at; the test's own picture is checked above.
      (void)save_window_png(shown.hwnd, std::filesystem::path(keep) / "dialog.png");
    // Sent to an edit, not to the button: Enter has to reach the dialog, which clicks its default
    // button, and on_ok then reads the controls into the members.
    press_key(dlg->item(1001)->hwnd(), VK_RETURN);  // the default button
  });

  EXPECT_EQ(dialog.do_modal(), IDOK);
  EXPECT_EQ(dialog.m_strName, "本地文件夹");
  EXPECT_EQ(dialog.m_nCount, 42);
  EXPECT_DOUBLE_EQ(dialog.m_dScale, 2.25);
  EXPECT_EQ(dialog.m_bSsl, BST_CHECKED);
  // The value is the position within the group counted from 0, so 1013, the third button, gives 2.
  EXPECT_EQ(dialog.m_nRadio, 2);
  EXPECT_EQ(dialog.m_nCombo, 1);
  // Notices in order: edits changed, clicks, selection changes, notify codes, scrolls.
  EXPECT_THAT(dialog.changes, ::testing::Contains(10100 + 0));  // 1010 BN_CLICKED
  EXPECT_THAT(dialog.changes, ::testing::Contains(10201));      // 1020 CBN_SELCHANGE
  EXPECT_THAT(dialog.changes, ::testing::Contains(1024));       // TCN_SELCHANGE
  EXPECT_THAT(dialog.changes, ::testing::Contains(100));        // trackbar at its end
  EXPECT_TRUE(std::filesystem::exists(desktop_.folder() / "dialog.png"));
}

TEST_F(DialogTest, DataExchangeFailuresShowTheirMessageAndKeepTheDialogOpen) {
  struct Case {
    const char* count;
    const char* scale;
    const char* message;
  };
  // Each row is wrong in one field only. The last two are texts that C's number parsing accepts
  // but the exchange must refuse, and a decimal comma is refused as well.
  const Case cases[] = {
      {"abc", "1", "请输入一个整数。"},
      {"4x", "1", "请输入一个整数。"},
      {"100", "1", "请输入一个介于 1 和 99 之间的整数。"},
      {"5", "1,5", "请输入一个数字。"},
      {"5", "inf", "请输入一个数字。"},
      {"5", "-nan", "请输入一个数字。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // A fresh user for each case, installed over the fixture's, so the message count checked at
    // the end starts from zero.
    ScriptedUser user;
    ScopedUser installed(&user);
    set_app_caption("Atelion");
    // The failed check opens a message box inside the click on OK; this prepared answer closes it,
    // so click_item can return.
    user.answer(c.message, IDOK);
    CEveryControlDlg dialog;
    int ok_clicks = 0;
    user.on_dialog(kTestDialog, [&](const DialogShown& shown) {
      auto* dlg = Dialog::from_hwnd(shown.hwnd);
      fill_edit(dlg->item(1002)->hwnd(), c.count);
      fill_edit(dlg->item(1003)->hwnd(), c.scale);
      click_item(shown.hwnd, IDOK);
      ++ok_clicks;
      EXPECT_FALSE(dlg->ended());  // still open
      // The message tells which edit was wrong: the one about a number belongs to the scale in
      // 1003, those about an integer to the count in 1002.
      Hwnd failed = dlg->item(std::string(c.message) == "请输入一个数字。" ? 1003 : 1002)->hwnd();
      EXPECT_EQ(get_focus(), failed);
      fill_edit(dlg->item(1002)->hwnd(), "7");
      fill_edit(dlg->item(1003)->hwnd(), "0.5");
      click_item(shown.hwnd, IDOK);
    });
    EXPECT_EQ(dialog.do_modal(), IDOK);
    // Counts the refused click alone, proving that the script went past it exactly once.
    EXPECT_EQ(ok_clicks, 1);
    EXPECT_EQ(dialog.m_nCount, 7);
    ASSERT_EQ(user.message_lines().size(), 1u);
    EXPECT_EQ(user.message_lines()[0], "Atelion|" + std::string(c.message) + "|0x30|IDOK");
    EXPECT_TRUE(user.unexpected().empty());
  }
}

// A dialog whose timer ends it, as the transfer dialogs work on timers.
class TimedDialog : public Dialog {
 public:
  using Dialog::Dialog;
  int ticks = 0;

 protected:
  void on_timer(Uint id) override {
    // Other timers are not counted. Testing for exactly 2 sends Escape once, even if the timer
    // fires again.
    if (id == 7 && ++ticks == 2) {
      // Posted, not sent, so the modal loop handles the key after this call has returned.
      EXPECT_TRUE(win::post_message(hwnd(), win::WM_KEYDOWN, VK_ESCAPE, 0).ok());
    }
  }
};

TEST_F(DialogTest, BuiltInCodeEscapeCancelsAndTimersRunInTheModalLoop) {
  DialogTemplate t;
  t.caption = "正在处理文件";
  t.font_points = 9;
  t.rect = {0, 0, 224, 74};
  TimedDialog dialog(t);
  // No window exists yet, so the control is queued and the returned pointer is null; the script
  // finds it by id later.
  dialog.add_control("msctls_progress32", "", 1004, kChild, {7, 33, 170, 13});
  dialog.add_control("Button", "停止(&S)", 1009, kChild, {180, 32, 37, 14});
  int stops = 0;
  dialog.set_command_handler(1009, [&](int) { ++stops; });
  // Matched by caption, because a dialog built in code has no template id.
  user_.on_dialog("正在处理文件", [&](const DialogShown& shown) {
    auto* dlg = Dialog::from_hwnd(shown.hwnd);
    // These edges follow from base units of 7 by 14: 7 * 7 / 4 = 12.25, 33 * 14 / 8 = 57.75, 177 *
    // 7 / 4 = 309.75 and 46 * 14 / 8 = 80.5, each rounded to the nearest pixel with the half going
    // up.
    EXPECT_EQ(win::get_window_rect(dlg->item(1004)->hwnd()), (Rect{12, 58, 310, 81}));
    click_item(shown.hwnd, 1009);
    EXPECT_NE(win::set_timer(shown.hwnd, 7, 10), 0u);
  });
  EXPECT_EQ(dialog.do_modal(), IDCANCEL);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(dialog.ticks, 2);
  EXPECT_THAT(user_.transcript().back().kind, "dialog");
}

TEST_F(DialogTest, DialogUnitsFollowTheTemplatesFont) {
  // 4 dialog units are the font's average character width and 8 its height, so a label
  // of 52 letters laid out at 4 units a letter holds its text at every size (to the
  // rounding of the average, half a pixel a letter).
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (int points : {8, 9, 10, 12, 14}) {
    SCOPED_TRACE(points);
    DialogTemplate t;
    t.caption = "字体 " + std::to_string(points);
    t.font_points = points;
    t.rect = {0, 0, 222, 40};
    // The width of 208 is 52 letters at 4 units each, and the height of 8 units is one line of the
    // font.
    t.controls = {{"Static", letters, 1000, kChild, {7, 7, 208, 8}},
                  {"Button", "确定", IDOK, kChild | BS_DEFPUSHBUTTON, {165, 20, 50, 14}}};
    Dialog dialog(t);
    ASSERT_TRUE(dialog.create_modeless().ok());
    const Size text = measure_text(dialog.font(), letters);
    const Rect label = win::get_window_rect(dialog.item(1000)->hwnd());
    // The tolerance is 26 pixels. If the letters measure 330, the average becomes 6 and the label
    // 312 pixels wide, 18 short of the text.
    EXPECT_NEAR(label.width(), text.cx, static_cast<int>(letters.size()) / 2);
    // Exact, unlike the width: 8 vertical units are one whole font height, so top and bottom edge
    // round the same way.
    EXPECT_EQ(label.height(), text.cy);
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      // A copy for people to look at; the sizes above are what the test checks.
      (void)save_window_png(dialog.hwnd(), std::filesystem::path(keep) /
                                               ("dialog_" + std::to_string(points) + "pt.png"));
  }
}

TEST_F(DialogTest, AKitButtonShowsItsImageFlatWithTheHandAndItsHotTextColour) {
  DialogTemplate t;
  t.caption = "按钮";
  t.rect = {0, 0, 120, 40};
  t.controls = {{"Button", "确定", IDOK, kChild, {7, 7, 60, 20}},
                {"Button", "取消", IDCANCEL, kChild, {70, 7, 40, 20}}};
  Dialog dialog(t);
  ASSERT_TRUE(dialog.create_modeless().ok());
  auto* button = dialog.item_as<Button>(IDOK);
  ASSERT_NE(button, nullptr);
  const Colour mark = rgb(200, 30, 40);
  const Colour hot = rgb(0, 0, 255);
  button->set_image(Image(12, 12, mark));
  button->set_flat(true);
  button->set_hand_cursor(true);
  button->set_hot_text_colour(hot);
  EXPECT_EQ(window_cursor(button->hwnd()), IDC_HAND);
  EXPECT_EQ(window_cursor(dialog.item(IDCANCEL)->hwnd()), IDC_ARROW);

  // Pixels of a colour, or (for text, which is smoothed) of its hue: blue far over the rest.
  auto count = [](const Image& image, Colour colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const Colour p = image.pixel(x, y);
        // Smoothed letters blend with the face and seldom have the pure colour, so for blue a
        // pixel counts when it clearly leans that way: (100, 100, 200) does, a grey (200, 200,
        // 200) does not.
        const bool bluish = colour == rgb(0, 0, 255) && blue_of(p) > 120 &&
                            red_of(p) + 80 < blue_of(p) && green_of(p) + 80 < blue_of(p);
        n += p == colour || bluish ? 1 : 0;
      }
    return n;
  };
  const Image cold = render_window(button->hwnd());
  // All 144 pixels of the image must show, so it is neither scaled down nor covered by the text.
  EXPECT_GE(count(cold, mark), 12 * 12);
  // Flat: no border, the face all round the edge.
  const Colour face = visual_manager().colours().face;
  EXPECT_EQ(cold.pixel(0, 0), face);
  EXPECT_EQ(cold.pixel(cold.width() - 1, cold.height() / 2), face);
  EXPECT_EQ(count(cold, hot), 0);

  const Rect r = button->client_rect();
  // The move is sent straight to the button, so the test does not depend on where a real pointer
  // is.
  win::send_message(button->hwnd(), WM_MOUSEMOVE, 0, make_point_lparam(r.width() / 2, 3));
  EXPECT_TRUE(button->hot());
  EXPECT_GT(count(render_window(button->hwnd()), hot), 0);
  win::send_message(button->hwnd(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(button->hot());
  EXPECT_EQ(count(render_window(button->hwnd()), hot), 0);
  // A move outside (while the mouse is held elsewhere) ends it too.
  win::send_message(button->hwnd(), WM_MOUSEMOVE, 0, make_point_lparam(r.width() / 2, 3));
  win::send_message(button->hwnd(), WM_MOUSEMOVE, 0, make_point_lparam(-5, -5));
  EXPECT_FALSE(button->hot());
}

TEST_F(DialogTest, ASortedListBoxKeepsTextOrderAndEachEntryItsData) {
  DialogTemplate t;
  t.caption = "列表";
  t.rect = {0, 0, 120, 100};
  t.controls = {{"ListBox", "", 1021, kChild | LBS_SORT | LBS_NOTIFY, {7, 7, 100, 80}},
                {"ListBox", "", 1022, kChild, {7, 7, 100, 80}}};
  Dialog dialog(t);
  ASSERT_TRUE(dialog.create_modeless().ok());
  auto* sorted = dialog.item_as<ListBox>(1021);
  auto* plain = dialog.item_as<ListBox>(1022);
  const char* added[] = {"b", "打印设置2", "a", "b"};
  for (std::uintptr_t i = 0; i < 4; ++i) {
    // The data is set at the index that add_string returns, since sorting decides where the entry
    // lands. Starting at 1 keeps real data apart from the 0 of an entry that was given none.
    EXPECT_TRUE(sorted->set_item_data(sorted->add_string(added[i]), i + 1));
    plain->add_string(added[i]);
  }
  std::vector<std::string> texts;
  for (int i = 0; i < sorted->count(); ++i)
    texts.push_back(sorted->item_text(i));
  EXPECT_THAT(texts, ElementsAre("a", "b", "b", "打印设置2"));
  EXPECT_EQ(plain->item_text(0), "b");
  // The entries now carry 3, 1, 4, 2: "a" came third, and the second "b" went in behind the first.
  EXPECT_EQ(sorted->item_data(0), 3u);
  EXPECT_EQ(sorted->item_data(2), 4u);

  // The selection follows its entry; an entry inserted by position stays there.
  sorted->set_cur_sel(2);
  EXPECT_EQ(sorted->insert_string(0, "z"), 0);
  // The new entry at the front pushes the selected "b" from 2 to 3; deleting in front of it moves
  // it back.
  EXPECT_EQ(sorted->cur_sel(), 3);
  EXPECT_EQ(sorted->item_data(0), 0u);
  // delete_string answers how many entries are left.
  EXPECT_EQ(sorted->delete_string(1), 4);
  EXPECT_EQ(sorted->cur_sel(), 2);
  EXPECT_EQ(sorted->item_data(2), 4u);
  EXPECT_EQ(sorted->delete_string(2), 3);
  // Deleting the selected entry leaves nothing selected; the selection does not pass to a
  // neighbour.
  EXPECT_EQ(sorted->cur_sel(), LB_ERR);
  EXPECT_EQ(sorted->item_data(2), 2u);
  EXPECT_EQ(sorted->delete_string(7), LB_ERR);
  EXPECT_EQ(sorted->insert_string(9, "x"), LB_ERR);
  EXPECT_FALSE(sorted->set_item_data(9, 1));
}

TEST_F(DialogTest, AnEtchedStaticIsAShadowLineOverALightOneWithoutItsText) {
  DialogTemplate t;
  t.caption = "横线";
  t.rect = {0, 0, 120, 40};
  t.controls = {{"Static", "不画", 1000, kChild | SS_ETCHEDHORZ, {7, 7, 100, 8}}};
  Dialog dialog(t);
  ASSERT_TRUE(dialog.create_modeless().ok());
  const Image line = render_window(dialog.item(1000)->hwnd());
  // Two rows belong to the line itself, so at least a third is needed to check what lies below it.
  ASSERT_GE(line.height(), 3);
  int off_line = 0, below_not_plain = 0;
  for (int x = 0; x < line.width(); ++x) {
    off_line += line.pixel(x, 0) != get_sys_color(COLOR_BTNSHADOW);
    off_line += line.pixel(x, 1) != get_sys_color(COLOR_BTNHIGHLIGHT);
    for (int y = 2; y < line.height(); ++y)
      below_not_plain += line.pixel(x, y) != line.pixel(0, line.height() - 1);
  }
  EXPECT_EQ(off_line, 0);
  EXPECT_EQ(below_not_plain, 0) << "no text";
}

TEST_F(DialogTest, MissingTemplateFails) {
  // Nothing is registered under this id, so make() fails before a window is created and no script
  // is needed.
  Dialog dialog(424242);
  EXPECT_EQ(dialog.do_modal(), -1);
}

}  // namespace
}  // namespace platform::ui
