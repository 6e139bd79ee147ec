// Several processes write the window table at the same time; every window must survive.
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/process_identity.h"
#include "platform/win/test_desktop.h"
#include "platform/win/window_table.h"
#include "testkit/child_process.h"

namespace win = platform::win;

namespace {

// How long a writer may take; it is killed after that and the test fails.
constexpr int kWriterTimeLimitMs = 120000;

TEST(WindowTableCrossProcessTest, ConcurrentWritersFromManyProcessesLoseNothing) {
  win::testing::TestDesktop desktop;
  constexpr int kProcesses = 6;
  constexpr int kWindowsEach = 25;
  const win::ProcessIdentity parent = win::current_process();
  const std::filesystem::path start_file = desktop.folder() / "start";
  std::vector<tests::ChildProcess> writers;
  for (int p = 0; p < kProcesses; ++p) {
    auto started = tests::ChildProcess::Start(
        WINDOW_TABLE_WRITER, {start_file.string(), std::to_string(parent.pid),
                              std::to_string(parent.start_time), std::to_string(kWindowsEach)});
    ASSERT_TRUE(started.ok()) << started.error().message;
    writers.push_back(std::move(started).value());
  }
  std::ofstream(start_file).put('1');
  for (auto& writer : writers)
    EXPECT_EQ(writer.Wait(kWriterTimeLimitMs), 0);
  auto table = win::read_window_table();
  ASSERT_TRUE(table.ok());
  std::set<win::Hwnd> handles;
  for (const auto& window : table.value().windows)
    handles.insert(window.hwnd);
  EXPECT_EQ(handles.size(), std::size_t{kProcesses * kWindowsEach});
}

}  // namespace
