#include "platform/ui/dialogs/terminal_dialog.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/terminal_user.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

constexpr Uint kChild = win::WS_CHILD | win::WS_VISIBLE | WS_TABSTOP;
constexpr int kPathEdit = 200;
constexpr int kShownEdit = 201;  // read-only
constexpr int kSameSource = 214;
constexpr int kHiddenCheck = 215;
constexpr int kUnitList = 216;
constexpr int kMoreButton = 300;
constexpr int kInnerEdit = 400;

// A terminal as a person has it: the program reads and writes the pseudo-terminal's own
// side, the test types on the other and keeps what the screen showed.
class Terminal {
 public:
  Terminal() {
    if (::openpty(&screen_, &program_side_, nullptr, nullptr, nullptr) != 0)
      return;
    reader_ = std::thread([this] {
      while (!stop_) {
        pollfd ready{screen_, POLLIN, 0};
        if (::poll(&ready, 1, 20) <= 0)
          continue;
        char chunk[4096];
        const ssize_t n = ::read(screen_, chunk, sizeof chunk);
        if (n <= 0)
          return;
        std::lock_guard<std::mutex> lock(mutex_);
        shown_.append(chunk, static_cast<size_t>(n));
      }
    });
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    stop_ = true;
    if (reader_.joinable())
      reader_.join();
    ::close(program_side_);
    ::close(screen_);
  }

  int program_side() const { return program_side_; }
  void Type(const std::string& text) {
    ASSERT_EQ(::write(screen_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  std::string Shown() {
    std::lock_guard<std::mutex> lock(mutex_);
    return shown_;
  }

 private:
  int screen_ = -1;
  int program_side_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::string shown_;
};

DialogTemplate SettingsTemplate() {
  DialogTemplate t;
  t.caption = "测试设置";
  t.rect = {0, 0, 240, 140};
  t.controls = {
      {"Button", "文件", -1, kChild | BS_GROUPBOX, {4, 4, 232, 60}},
      {"Static", "路径：", -1, kChild, {10, 16, 30, 10}},
      {"Edit", "", kPathEdit, kChild | ES_AUTOHSCROLL, {44, 14, 180, 14}},
      {"Edit", "只读", kShownEdit, kChild | ES_READONLY, {44, 32, 180, 14}},
      {"Button", "是否同源文件", kSameSource, kChild | BS_AUTOCHECKBOX, {10, 50, 90, 10}},
      {"Button", "隐藏", kHiddenCheck, win::WS_CHILD | BS_AUTOCHECKBOX, {110, 50, 60, 10}},
      {"ComboBox", "", kUnitList, kChild | CBS_DROPDOWNLIST, {10, 70, 100, 60}},
      {"Button", "更多...", kMoreButton, kChild, {120, 70, 50, 14}},
      {"Button", "确定(&O)", IDOK, kChild | BS_DEFPUSHBUTTON, {130, 120, 50, 14}},
      {"Button", "取消(&C)", IDCANCEL, kChild, {184, 120, 50, 14}},
  };
  return t;
}

// The settings as OK leaves them; an empty path is refused with a box, as dialogs do.
class SettingsDialog : public Dialog {
 public:
  SettingsDialog() : Dialog(SettingsTemplate()) {}
  std::function<void()> on_more;
  std::string path;
  std::string shown;
  bool same_source = false;
  int unit = -1;

 protected:
  bool on_init_dialog() override {
    auto* list = item_as<ComboBox>(kUnitList);
    for (const char* unit_name : {"毫米", "米", "英寸"})
      list->add_string(unit_name);
    list->set_cur_sel(0);
    return Dialog::on_init_dialog();
  }
  void on_ok() override {
    if (item_text(kPathEdit).empty()) {
      message_box(hwnd(), "请输入路径", "测试设置");
      return;
    }
    path = item_text(kPathEdit);
    shown = item_text(kShownEdit);
    same_source = item_as<Button>(kSameSource)->check() == BST_CHECKED;
    unit = item_as<ComboBox>(kUnitList)->cur_sel();
    end_dialog(IDOK);
  }
  bool on_command(int id, int notice) override {
    if (id != kMoreButton || notice != BN_CLICKED || !on_more)
      return false;
    on_more();
    return true;
  }
};

// How long a dialog may wait for the lines typed before it ends.
constexpr Uint kAnswerTimeoutMs = 20000;

class TerminalDialogTest : public ::testing::Test {
 protected:
  // A dialog the typed lines leave up is closed, and the test fails, instead of waiting.
  void SetUp() override {
    win::CreateParams params;
    params.class_name = "TerminalDialogTestWatchdog";
    Result<Hwnd> made = win::create_window(params, [](Hwnd, Uint message, WParam, LParam) {
      if (message == win::WM_TIMER)
        for (Hwnd window : win::enum_windows()) {
          auto info = win::get_window_info(window);
          if (info && info->process == static_cast<win::ProcessId>(::getpid()) &&
              win::get_class_name(window) == "#32770") {
            ADD_FAILURE() << "the dialog " << info->title << " was left waiting";
            win::send_message(window, win::WM_CLOSE, 0, 0);
          }
        }
      return LResult{0};
    });
    ASSERT_TRUE(made.ok());
    watchdog_ = made.value();
    win::set_timer(watchdog_, 1, kAnswerTimeoutMs);
  }
  void TearDown() override {
    // The test's own window, alive until here.
    (void)win::destroy_window(watchdog_);
  }

  win::testing::TestDesktop desktop_;
  Hwnd watchdog_ = kNoWindow;
  Terminal terminal_;
  TerminalUser person_{terminal_.program_side(), terminal_.program_side()};
  ScopedUser installed_{&person_};
};

// The person reads the dialog on the terminal and fills it there: an edit, a check box and a
// list, then Enter clicks the default button.
TEST_F(TerminalDialogTest, APersonFillsTheDialogAndEnterClicksItsDefaultButton) {
  terminal_.Type("200 /tmp/a b.dwg\n");
  terminal_.Type("214 1\n");
  terminal_.Type("216 英寸\n");
  terminal_.Type("216 2\n");
  terminal_.Type("\n");
  SettingsDialog dialog;
  EXPECT_EQ(dialog.do_modal(), IDOK);
  EXPECT_EQ(dialog.path, "/tmp/a b.dwg");
  EXPECT_TRUE(dialog.same_source);
  EXPECT_EQ(dialog.unit, 1);
  const std::string shown = terminal_.Shown();
  for (const char* line :
       {"[测试设置] dialog", "  文件\r\n", "  路径：\r\n", "  200 edit: \r\n",
        "  201 edit: 只读 (read-only)", "  214 [ ] 是否同源文件", "  216 list: 毫米",
        "1 毫米 / 2 米 / 3 英寸", "  300 button 更多...", "  1 button 确定(O) (default)",
        "  2 button 取消(C)", "[测试设置] (Enter: 确定(O)) > "})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
  EXPECT_EQ(shown.find("隐藏"), std::string::npos) << "a hidden control was listed";
}

// Every way a person ends it without OK, also the rules' own verbs.
TEST_F(TerminalDialogTest, CancelTheEndOfInputAndTheRulesVerbsAnswerIt) {
  struct Case {
    const char* typed;
    int result;
  };
  const Case cases[] = {
      {"cancel\n", IDCANCEL},
      {"\x04", IDCANCEL},  // Ctrl+D
      {"click 2\n", IDCANCEL},
      {"text 200 b.dwg\ncheck 214 1\nclick 1\n", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    terminal_.Type(c.typed);
    SettingsDialog dialog;
    EXPECT_EQ(dialog.do_modal(), c.result);
    if (c.result == IDOK) {
      EXPECT_EQ(dialog.path, "b.dwg");
      EXPECT_TRUE(dialog.same_source);
    }
  }
}

// What a person cannot do to the dialog is said, and leaves the dialog as it was.
TEST_F(TerminalDialogTest, WhatCannotBeDoneIsSaidAndChangesNothing) {
  terminal_.Type("201 改了\n");
  terminal_.Type("215 1\n");
  terminal_.Type("1 x\n");
  terminal_.Type("216 公里\n");
  terminal_.Type("hello\n");
  terminal_.Type("200 a\n");
  terminal_.Type("\n");
  SettingsDialog dialog;
  EXPECT_EQ(dialog.do_modal(), IDOK);
  EXPECT_EQ(dialog.shown, "只读");
  EXPECT_EQ(dialog.unit, 0);
  const std::string shown = terminal_.Shown();
  for (const char* said :
       {"201 is read-only", "the dialog shows no control 215", "1 is a button: type 1",
        "216 has no item 公里", "no such answer: hello"})
    EXPECT_NE(shown.find(said), std::string::npos) << said << "\n" << shown;
}

// A box or a dialog shown from inside the dialog takes the lines typed while it is up; the
// outer dialog is asked again once it is gone.
TEST_F(TerminalDialogTest, ABoxOrDialogFromInsideIsAnsweredFirst) {
  terminal_.Type("\n");  // OK with an empty path: the box
  terminal_.Type("\n");  // the box's OK
  terminal_.Type("300\n");
  terminal_.Type("400 内层\n");
  terminal_.Type("\n");  // the inner dialog's OK
  terminal_.Type("200 外层\n");
  terminal_.Type("\n");
  SettingsDialog dialog;
  std::string inner_text;
  dialog.on_more = [&] {
    DialogTemplate t;
    t.caption = "更多";
    t.rect = {0, 0, 120, 60};
    t.controls = {
        {"Edit", "", kInnerEdit, kChild, {4, 4, 100, 14}},
        {"Button", "确定", IDOK, kChild | BS_DEFPUSHBUTTON, {4, 30, 50, 14}},
    };
    Dialog inner(t, dialog.hwnd());
    inner.set_command_handler(IDOK, [&](int) {
      inner_text = inner.item_text(kInnerEdit);
      inner.end_dialog(IDOK);
    });
    EXPECT_EQ(inner.do_modal(), IDOK);
  };
  EXPECT_EQ(dialog.do_modal(), IDOK);
  EXPECT_EQ(inner_text, "内层");
  EXPECT_EQ(dialog.path, "外层");
  const std::string shown = terminal_.Shown();
  const size_t box = shown.find("[测试设置] 请输入路径");
  const size_t inner = shown.find("[更多] dialog");
  const size_t asked_again = shown.find("[测试设置] (Enter: 确定(O)) > ", inner);
  EXPECT_NE(box, std::string::npos) << shown;
  EXPECT_NE(inner, std::string::npos) << shown;
  EXPECT_LT(box, inner) << shown;
  EXPECT_NE(asked_again, std::string::npos) << shown;
}

// Ctrl+C, which a program that takes it hands to the TerminalUser (from its signal's own
// thread), answers the question that waits as Esc does: a dialog's Cancel, a box's Cancel
// or its one OK, while a Yes/No box waits on for its answer. With no question waiting the
// program keeps it.
TEST_F(TerminalDialogTest, CtrlCAnswersTheWaitingQuestionAsEscDoes) {
  EXPECT_FALSE(person_.interrupt());
  // Presses Ctrl+C once a question waits, then types `after`.
  auto press_ctrl_c = [&](std::string after) {
    return std::thread([this, after] {
      for (int tries = 0; tries < 500 && !person_.interrupt(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!after.empty())
        terminal_.Type(after);
    });
  };
  {
    std::thread ctrl_c = press_ctrl_c("");
    SettingsDialog dialog;
    EXPECT_EQ(dialog.do_modal(), IDCANCEL);
    ctrl_c.join();
  }
  struct Case {
    Uint type;
    const char* typed_after;
    int result;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL, "", IDCANCEL},
      {MB_OK, "", IDOK},
      {MB_YESNO, "n\n", IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::thread ctrl_c = press_ctrl_c(c.typed_after);
    EXPECT_EQ(message_box(kNoWindow, "继续?", "测试", c.type), c.result);
    ctrl_c.join();
  }
  EXPECT_FALSE(person_.interrupt());
}

// With nobody to answer, a modal dialog ends at once with its unattended answer and says so;
// one that ends by itself, or a dialog program's own window, is left to run.
TEST(DialogWithNobodyTest, EndsAtOnceWithItsUnattendedAnswerAndSaysSo) {
  win::testing::TestDesktop desktop;
  DefaultUser nobody;
  ScopedUser installed(&nobody);
  struct Case {
    const char* name;
    std::function<void(Dialog&)> setup;
    int result;
    const char* said;  // on standard error; nullptr: nothing
  };
  const Case cases[] = {
      {"plain", [](Dialog&) {}, IDCANCEL, "[测试设置] dialog, nobody to answer it => IDCANCEL\n"},
      {"unattended OK", [](Dialog& d) { d.set_unattended_answer(IDOK); }, IDOK,
       "[测试设置] dialog, nobody to answer it => IDOK\n"},
      {"ends by itself",
       [](Dialog& d) {
         d.set_ends_by_itself();
         d.set_command_handler(kMoreButton, [&d](int) { d.end_dialog(7); });
       },
       7, nullptr},
      {"a dialog program's window",
       [](Dialog& d) {
         d.set_main_window();
         d.set_command_handler(kMoreButton, [&d](int) { d.end_dialog(8); });
       },
       8, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialog dialog(SettingsTemplate());
    c.setup(dialog);
    // Its own work, a moment after it is up.
    win::CreateParams params;
    params.class_name = "WorkOfTheDialog";
    Result<Hwnd> work = win::create_window(params, [&](Hwnd self, Uint message, WParam, LParam) {
      if (message == win::WM_TIMER && dialog.hwnd() != kNoWindow) {
        win::kill_timer(self, 1);
        win::send_message(dialog.hwnd(), win::WM_COMMAND, make_command_wparam(kMoreButton, 0), 0);
      }
      return LResult{0};
    });
    ASSERT_TRUE(work.ok());
    win::set_timer(work.value(), 1, 200);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dialog.do_modal(), c.result);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.said ? c.said : "");
    (void)win::destroy_window(work.value());  // the case's own window, alive until here
  }
}

}  // namespace
}  // namespace platform::ui
