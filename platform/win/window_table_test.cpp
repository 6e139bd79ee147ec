/*
 * Checks that the table's byte form survives a round trip, that cut, extended or altered bytes are
 * refused, and that a read leaves out the windows of dead processes. The first test works on
 * strings alone; the second goes through the table file of a TestDesktop.
 */
#include "platform/win/window_table.h"

#include <gtest/gtest.h>

#include "platform/win/test_desktop.h"

namespace platform::win {
namespace {

WindowRecord record(Hwnd hwnd, ProcessIdentity process, Hwnd parent = kNoWindow) {
  WindowRecord window;
  window.hwnd = hwnd;
  window.process = process;
  window.thread = 7;
  window.class_name = "Class";
  window.title = "标题 title";
  window.parent = parent;
  // The negative edge shows that the sign survives storage as an unsigned number.
  window.rect = Rect{-1, 2, 300, 400};
  return window;
}

TEST(WindowTableTest, BytesRoundTripAndDamageIsRefused) {
  WindowTable table;
  table.next_handle = 0x10020;
  table.foreground = 0x10010;
  table.windows.push_back(record(0x10010, current_process()));
  table.windows.push_back(record(0x10012, current_process(), 0x10010));
  const std::string bytes = encode_window_table(table);
  auto back = decode_window_table(bytes);
  ASSERT_TRUE(back.ok());
  ASSERT_EQ(back.value().windows.size(), 2u);
  EXPECT_EQ(back.value().windows[1].title, "标题 title");
  EXPECT_EQ(back.value().windows[1].parent, 0x10010u);
  EXPECT_EQ(back.value().windows[0].rect, (Rect{-1, 2, 300, 400}));

  // The cuts fall inside the magic, in the middle, and one byte before the end of the last record.
  for (std::size_t cut : {std::size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(decode_window_table(bytes.substr(0, cut)).ok());
  }
  EXPECT_FALSE(decode_window_table(bytes + "x").ok());
  std::string huge_text = bytes;
  // The class name's length of the first window announces 4 GiB.
  const std::size_t class_length_at = (8 + 4 + 4 + 8 + 4) + (4 + 4 + 8 + 4);
  // The offset is 28 header bytes plus 20 for handle, pid, start time and thread, so 48. Four 0xFF
  // bytes read as 0xFFFFFFFF, above the text limit.
  for (int i = 0; i < 4; ++i)
    huge_text[class_length_at + i] = '\xff';
  EXPECT_FALSE(decode_window_table(huge_text).ok());
}

TEST(WindowTableTest, DeadProcessesWindowsAndTheirChildrenAreReaped) {
  testing::TestDesktop desktop;
  ProcessIdentity dead = current_process();
  dead.start_time += 1;  // the same pid, started at another time: a reused pid
  // Dead rows are dropped before the callback runs, so the ones added here reach the file and the
  // read below has to drop them.
  ASSERT_TRUE(update_window_table([&](WindowTable& table) {
                table.windows.push_back(record(0x10010, dead));
                table.windows.push_back(record(0x10012, current_process(), 0x10010));
                table.windows.push_back(record(0x10014, current_process()));
                table.foreground = 0x10010;
                return true;
              }).ok());
  auto table = read_window_table();
  ASSERT_TRUE(table.ok());
  // 0x10012 belongs to a live process but goes with its dead parent.
  ASSERT_EQ(table.value().windows.size(), 1u);
  EXPECT_EQ(table.value().windows[0].hwnd, 0x10014u);
  EXPECT_EQ(table.value().foreground, kNoWindow);
}

}  // namespace
}  // namespace platform::win
