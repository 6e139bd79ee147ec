/*
 * Checks the refusals and one success of CWorkOperate against a window that counts the WM_COPYDATA
 * messages it gets. The refused calls run first and share one counter, so a single check for zero
 * covers them together.
 */
#include "control/frame/work_operate.h"

#include <vector>

#include <gtest/gtest.h>

#include "common/handoff/work_operate_data.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

using control::CWorkOperate;

TEST(ControlWorkOperateTest, NoSenderOrATextThatDoesNotFitSendsNothing) {
  win::testing::TestDesktop desktop;
  int received = 0;
  win::Hwnd host = win::create_window(
                       win::CreateParams{},
                       [&](win::Hwnd, win::Uint message, win::WParam, win::LParam) -> win::LResult {
                         if (message == win::WM_COPYDATA)
                           ++received;
                         return 0;
                       })
                       .value();
  win::Hwnd frame = win::create_window(win::CreateParams{}, nullptr).value();
  EXPECT_FALSE(CWorkOperate(host, win::kNoWindow).OpenDwgPath("a.dwg"));
  EXPECT_FALSE(CWorkOperate(host, win::kNoWindow).SendStdAtlas("A1", "n"));
  // 2,048 bytes are more than szPath takes. In the SendStdAtlas call below, "A1" fits, so the
  // refusal comes from the second text.
  EXPECT_FALSE(CWorkOperate(host, frame).InsertLibBlock(std::string(2048, 'p')));
  EXPECT_FALSE(CWorkOperate(host, frame).SendStdAtlas("A1", std::string(2048, 'n')));
  EXPECT_EQ(received, 0);
  // An empty path is not refused: it fits the field and is sent. The count can be checked at once
  // because the send returns only after the host's handler has run.
  EXPECT_TRUE(CWorkOperate(host, frame).InsertLibBlock(""));
  EXPECT_EQ(received, 1);
}

}  // namespace
