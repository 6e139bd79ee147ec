#include "platform/win/window_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <set>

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

  for (std::size_t cut : {std::size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(decode_window_table(bytes.substr(0, cut)).ok());
  }
  EXPECT_FALSE(decode_window_table(bytes + "x").ok());
  std::string huge_text = bytes;
  // The class name's length of the first window announces 4 GiB.
  const std::size_t class_length_at = (8 + 4 + 4 + 8 + 4) + (4 + 4 + 8 + 4);
  for (int i = 0; i < 4; ++i)
    huge_text[class_length_at + i] = '\xff';
  EXPECT_FALSE(decode_window_table(huge_text).ok());
}

TEST(WindowTableTest, DeadProcessesWindowsAndTheirChildrenAreReaped) {
  testing::TestDesktop desktop;
  ProcessIdentity dead = current_process();
  dead.start_time += 1;  // the same pid, started at another time: a reused pid
  ASSERT_TRUE(update_window_table([&](WindowTable& table) {
                table.windows.push_back(record(0x10010, dead));
                table.windows.push_back(record(0x10012, current_process(), 0x10010));
                table.windows.push_back(record(0x10014, current_process()));
                table.foreground = 0x10010;
                return true;
              }).ok());
  auto table = read_window_table();
  ASSERT_TRUE(table.ok());
  ASSERT_EQ(table.value().windows.size(), 1u);
  EXPECT_EQ(table.value().windows[0].hwnd, 0x10014u);
  EXPECT_EQ(table.value().foreground, kNoWindow);
}

TEST(WindowTableTest, ConcurrentWritersFromManyProcessesLoseNothing) {
  testing::TestDesktop desktop;
  constexpr int kProcesses = 6;
  constexpr int kWindowsEach = 25;
  const ProcessIdentity parent = current_process();
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int w = 0; w < kWindowsEach; ++w) {
        auto written = update_window_table([&](WindowTable& table) {
          WindowRecord window = record(table.next_handle, parent);
          table.next_handle += 2;
          table.windows.push_back(window);
          return true;
        });
        if (!written.ok())
          ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto table = read_window_table();
  ASSERT_TRUE(table.ok());
  std::set<Hwnd> handles;
  for (const auto& window : table.value().windows)
    handles.insert(window.hwnd);
  EXPECT_EQ(handles.size(), std::size_t{kProcesses * kWindowsEach});
}

}  // namespace
}  // namespace platform::win
