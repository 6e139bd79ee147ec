// Adds windows to the desktop's window table, one update each, as one of several
// processes at once. The windows belong to the process that started the writers, so
// that they outlive the writer.
//
//   window_table_writer <start-file> <owner-pid> <owner-start-time> <count>
// It waits for <start-file> to appear so that all writers begin together.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/window_table.h"
#include "testkit/start_file.h"

namespace win = platform::win;

namespace {

constexpr auto kStartPollInterval = std::chrono::milliseconds(1);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr,
                 "usage: window_table_writer <start-file> <owner-pid> <owner-start-time> "
                 "<count>\n");
    return 2;
  }
  const std::filesystem::path start_file = argv[1];
  win::ProcessIdentity owner;
  owner.pid = static_cast<win::ProcessId>(std::strtoul(argv[2], nullptr, 10));
  owner.start_time = std::strtoull(argv[3], nullptr, 10);
  const int count = std::atoi(argv[4]);
  if (!tests::WaitForStartFile(start_file, kStartPollInterval))
    return 3;
  for (int i = 0; i < count; ++i) {
    auto written = win::update_window_table([&](win::WindowTable& table) {
      win::WindowRecord window;
      window.hwnd = table.next_handle;
      window.process = owner;
      window.thread = 7;
      window.class_name = "Class";
      window.title = "标题 title";
      window.rect = win::Rect{-1, 2, 300, 400};
      table.next_handle += 2;
      table.windows.push_back(window);
      return true;
    });
    if (!written.ok()) {
      std::fprintf(stderr, "window %d: %s\n", i, written.error().message.c_str());
      return 1;
    }
  }
  return 0;
}
