/*
 * Checks SetClipboardFiles on a TestDesktop, reading the result back through platform::win as a
 * pasting program would. One test follows what a successful call leaves on the clipboard, the
 * other what a refused call must not touch. Both turn on the clipboard having one opener at a
 * time: a test gives it up before the call, or holds it on purpose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/sysutil/system_utils.h"
#include "platform/win/clipboard.h"
#include "platform/win/test_desktop.h"

namespace {

namespace win = platform::win;

// DROPFILES {pFiles 20, pt 0,0, fNC FALSE, fWide TRUE}.
const std::string kWideDropHeader(
    "\x14\0\0\0"
    "\0\0\0\0"
    "\0\0\0\0"
    "\0\0\0\0"
    "\x01\0\0\0",
    20);

TEST(SetClipboardFilesTest, PutsAWideFileListAndTheCopyEffect) {
  const std::vector<std::vector<std::string>> lists = {
      {"/data/项目/平面图.dwg"},
      {"/a b/c.pdf", "/d/e", "/f/图纸 - 副本.dwg"},
      {},
  };
  for (const auto& paths : lists) {
    SCOPED_TRACE(paths.size());
    win::testing::TestDesktop desktop;
    {
      // Something else on the clipboard before: it goes.
      auto before = win::Clipboard::open(win::kNoWindow);
      ASSERT_TRUE(before.ok());
      // Leaving this block gives the clipboard up; if it were still held, the call below would
      // return false.
      before.value().set_data(win::CF_UNICODETEXT, "x");
    }
    ASSERT_TRUE(SetClipboardFiles(paths));

    auto effectFormat = win::register_clipboard_format("Preferred DropEffect");
    ASSERT_TRUE(effectFormat.ok());
    auto clipboard = win::Clipboard::open(win::kNoWindow);
    ASSERT_TRUE(clipboard.ok());
    auto block = clipboard.value().get_data(win::CF_HDROP);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->substr(0, 20), kWideDropHeader);
    auto listed = win::drag_query_files(*block);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value(), paths);
    // The value 1 as four bytes, lowest first; the explicit length keeps the three zeros.
    EXPECT_EQ(clipboard.value().get_data(effectFormat.value()), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(clipboard.value().get_data(win::CF_UNICODETEXT), std::nullopt);
  }
}

TEST(SetClipboardFilesTest, ClipboardHeldElsewhereGivesFalseAndChangesNothing) {
  win::testing::TestDesktop desktop;
  auto held = win::Clipboard::open(win::kNoWindow);
  ASSERT_TRUE(held.ok());
  held.value().set_data(win::CF_UNICODETEXT, "kept");
  ASSERT_TRUE(held.value().close().ok());
  // Closed and opened again, so the text is already stored while the clipboard is held.
  held = win::Clipboard::open(win::kNoWindow);
  ASSERT_TRUE(held.ok());
  EXPECT_FALSE(SetClipboardFiles({"/a.dwg"}));
  EXPECT_EQ(held.value().get_data(win::CF_HDROP), std::nullopt);
  EXPECT_EQ(held.value().get_data(win::CF_UNICODETEXT), "kept");
}

}  // namespace
