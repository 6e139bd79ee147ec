// A modal dialog on a thread other than the main one (the browser's renderer shows
// them), driven from the main thread through cross-thread messages.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace platform::ui {
namespace {

// Bounds only the polling for the dialog to appear; the send_message() and join() further down
// have no time limit.
constexpr auto kWaitLimit = std::chrono::seconds(10);

TEST(DialogThreadTest, ModalLoopOnAWorkerThreadServesMessagesSentToIt) {
  win::testing::TestDesktop desktop;
  ScriptedUser user;
  ScopedUser installed(&user);
  // Written by the on_dialog callback while the main thread polls it, hence atomic; kNoWindow
  // means not shown yet.
  std::atomic<Hwnd> shown_hwnd{kNoWindow};
  user.on_dialog("询问", [&](const DialogShown& shown) { shown_hwnd = shown.hwnd; });

  std::atomic<int> result{0};
  // Template, dialog and modal loop all live on the worker, so the click sent from the main thread
  // has to cross threads to reach the button.
  std::thread worker([&] {
    DialogTemplate t;
    t.caption = "询问";
    t.rect = {0, 0, 120, 40};
    t.controls = {{"Button",
                   "确定",
                   IDOK,
                   win::WS_CHILD | win::WS_VISIBLE | BS_DEFPUSHBUTTON,
                   {60, 20, 50, 14}}};
    Dialog dialog(t);
    result = dialog.do_modal();
  });
  auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (shown_hwnd == kNoWindow && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_NE(shown_hwnd.load(), kNoWindow);
  auto children = win::get_children(shown_hwnd);
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(win::get_window_text(children[0]), "确定");
  // Blocks until the worker's modal loop has handled the click.
  win::send_message(children[0], BM_CLICK, 0, 0);
  worker.join();
  // Read after join(), so the worker's store of the do_modal() result has certainly happened.
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(win::is_window(shown_hwnd));
}

TEST(ResourcesTest, StringsAndBitmapsById) {
  register_string(57344, "Atelion");
  register_string(109, "当前登录用户：%s<%s>");
  // The text comes back as registered, with its %s placeholders unfilled.
  EXPECT_EQ(load_string(109), "当前登录用户：%s<%s>");
  // An unknown id gives an empty string, not an error; has_string() is what tells that the id is
  // missing.
  EXPECT_EQ(load_string(110), "");
  EXPECT_FALSE(has_string(110));
  register_bitmap(196, Image(860, 540));
  EXPECT_EQ(load_bitmap(196).width(), 860);
  EXPECT_TRUE(load_bitmap(197).empty());
}

}  // namespace
}  // namespace platform::ui
