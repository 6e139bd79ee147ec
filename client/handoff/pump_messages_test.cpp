/*
 * Runs the pump on a desktop of its own through three states of the queue: two waiting messages, a
 * quit with one more message behind it, and nothing at all.
 */
#include "client/handoff/pump_messages.h"

#include <gtest/gtest.h>

#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

TEST(PumpMessagesTest, HandlesWhatWaitsAndPutsAQuitBack) {
  platform::win::testing::TestDesktop desktop;
  int handled = 0;
  win::Hwnd hwnd = win::create_window(
                       win::CreateParams{},
                       [&](win::Hwnd, win::Uint message, win::WParam, win::LParam) -> win::LResult {
                         if (message == win::WM_USER)
                           ++handled;
                         return 0;
                       })
                       .value();
  ASSERT_TRUE(win::post_message(hwnd, win::WM_USER, 0, 0).ok());
  ASSERT_TRUE(win::post_message(hwnd, win::WM_USER, 0, 0).ok());
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(handled, 2);

  // The quit is posted first, yet the message behind it is still dispatched (2 + 1 = 3), since a
  // quit comes out only once no posted message is left.
  win::post_quit_message(3);
  ASSERT_TRUE(win::post_message(hwnd, win::WM_USER, 0, 0).ok());
  EXPECT_EQ(PumpMessages(), 0);
  EXPECT_EQ(handled, 3);
  // The thread's own loop still ends.
  win::Msg msg;
  EXPECT_FALSE(win::get_message(&msg));
  // The exit code 3 survives because the pump posts the quit again with the wparam it took.
  EXPECT_EQ(msg.wparam, 3u);
  EXPECT_EQ(PumpMessages(), 0);  // empty: returns at once
}

}  // namespace
