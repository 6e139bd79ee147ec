// The clipboard's viewer chain between two processes: a viewer in another process hears
// of a file list put on the clipboard here and passes it on to this one's viewer.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/clipboard.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace win = platform::win;

namespace {

constexpr int kPeerStartTimeoutMs = 20000;

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(ClipboardViewerCrossProcessTest, AViewerInAnotherProcessSeesTheListAndPassesItOn) {
  win::testing::TestDesktop desktop;
  int drawn_here = 0;
  const win::Hwnd mine = win::create_window(win::CreateParams{}, [&](win::Hwnd, win::Uint message,
                                                                     win::WParam, win::LParam) {
                           if (message == win::WM_DRAWCLIPBOARD)
                             ++drawn_here;
                           return win::LResult{0};
                         }).value();
  ASSERT_EQ(win::set_clipboard_viewer(mine), win::kNoWindow);

  const auto log = desktop.folder() / "viewer.log";
  auto started = testkit::ChildProcess::Start(CLIPBOARD_VIEWER, {log.string()});
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess peer = std::move(started).value();
  win::Hwnd theirs = win::kNoWindow;
  win::Hwnd their_next = win::kNoWindow;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        std::vector<std::string> lines = Lines(log);
        if (lines.empty())
          return false;
        std::istringstream ready(lines.front());
        std::string word;
        return static_cast<bool>(ready >> word >> theirs >> their_next);
      },
      kPeerStartTimeoutMs));
  EXPECT_EQ(their_next, mine);
  EXPECT_EQ(win::get_clipboard_viewer(), theirs);

  // The message is sent: when the put returns, both viewers have handled it.
  const std::uint32_t before = win::get_clipboard_sequence_number();
  ASSERT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {"/plots/图框 A3.pdf"}).ok());
  const std::vector<std::string> lines = Lines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "DRAW " + std::to_string(before + 1) + " /plots/图框 A3.pdf");
  EXPECT_EQ(drawn_here, 1);

  // Its process gone, the next change reaches this viewer directly.
  peer.Kill();
  ASSERT_TRUE(testkit::WaitFor([&] { return !win::is_window(theirs); }, kPeerStartTimeoutMs));
  ASSERT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {"/plots/b.pdf"}).ok());
  EXPECT_EQ(drawn_here, 2);
  EXPECT_EQ(win::get_clipboard_viewer(), mine);
}

}  // namespace
