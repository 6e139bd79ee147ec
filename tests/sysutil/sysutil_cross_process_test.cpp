// The Revit search and the clipboard file list against real second processes.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/sysutil/system_utils.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace win = platform::win;

namespace {

// Upper limits for a slow start or exit, not fixed delays: the waits end as soon as their
// condition holds.
constexpr int kPeerStartTimeoutMs = 20000;
constexpr int kPeerExitTimeoutMs = 20000;

// The words of the peer's first line once it has written it ("" on time-out).
std::vector<std::string> WaitForReady(const std::filesystem::path& log) {
  // Stays empty on a time-out, because words are added just in the poll that succeeds. The log is
  // reopened on each poll, so a file that is absent or still empty counts as not ready yet.
  std::vector<std::string> words;
  tests::WaitFor(
      [&] {
        std::ifstream in(log);
        std::string line;
        if (!std::getline(in, line) || line.rfind("READY", 0) != 0)
          return false;
        std::istringstream split(line);
        for (std::string word; split >> word;)
          words.push_back(word);
        return true;
      },
      kPeerStartTimeoutMs);
  return words;
}

TEST(RevitWindowCrossProcessTest, FindsTheAddinOfAnotherProcessAndRaisesItsFrame) {
  win::testing::TestDesktop desktop;
  const auto log = desktop.folder() / "revit.log";
  auto started = tests::ChildProcess::Start(SYSUTIL_PEER, {"revit", log.string()});
  ASSERT_TRUE(started.ok()) << started.error().message;
  // From here the holder ends the peer even when an ASSERT leaves the test early; the peer's
  // message loop would otherwise go on.
  tests::ChildProcess revit = std::move(started).value();
  auto ready = WaitForReady(log);
  // The mark itself is the first word: "READY 7 8" gives three words, with the frame 7 at index 1
  // and the add-in's child 8 at index 2.
  ASSERT_EQ(ready.size(), 3u);
  const auto frame = static_cast<win::Hwnd>(std::stoul(ready[1]));
  const auto addin = static_cast<win::Hwnd>(std::stoul(ready[2]));

  // A window of this process above it, titled without the mark.
  win::CreateParams own;
  own.title = "Nimbrel";
  own.style = win::WS_VISIBLE;
  auto mine = win::create_window(own, nullptr);
  ASSERT_TRUE(mine.ok());
  ASSERT_TRUE(win::set_foreground_window(mine.value()));

  // This search leaves the foreground window alone. The next one returns the same child handle but
  // also brings its parent frame forward and restores it from the minimised state the peer created
  // it in.
  EXPECT_EQ(FindRevitAddinWindow(), addin);
  EXPECT_EQ(win::get_foreground_window(), mine.value());
  EXPECT_EQ(FindRevitMainWindow(), addin);
  EXPECT_EQ(win::get_foreground_window(), frame);
  EXPECT_FALSE(win::is_iconic(frame));

  // Gone with its process: nothing is found any more.
  revit.Kill();
  EXPECT_EQ(FindRevitMainWindow(), win::kNoWindow);
  // The test's own window still exists, yet it is not expected to become the foreground window in
  // the frame's place.
  EXPECT_EQ(win::get_foreground_window(), win::kNoWindow);
}

TEST(ClipboardFilesCrossProcessTest, AnotherProcessPastesTheListAndHoldsItWhileOpen) {
  win::testing::TestDesktop desktop;
  const std::vector<std::string> paths = {"/data/项目/平面图.dwg", "/data/说明 1.pdf"};
  ASSERT_TRUE(SetClipboardFiles(paths));
  const auto pasted = desktop.folder() / "pasted.txt";
  {
    auto started = tests::ChildProcess::Start(SYSUTIL_PEER, {"paste", pasted.string()});
    ASSERT_TRUE(started.ok()) << started.error().message;
    // The peer exits with 0 after closing its output, so the file is complete when read below. Its
    // other codes tell the failed step: 3 for opening the clipboard, 4 for no file list, 5 for an
    // unreadable one.
    ASSERT_EQ(started.value().Wait(kPeerExitTimeoutMs), 0);
  }
  std::ifstream in(pasted);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  EXPECT_EQ(lines, paths);

  // Open in another process: refused; that process killed, the clipboard is free again.
  const auto log = desktop.folder() / "hold.log";
  auto started = tests::ChildProcess::Start(SYSUTIL_PEER, {"hold", log.string()});
  ASSERT_TRUE(started.ok()) << started.error().message;
  tests::ChildProcess holder = std::move(started).value();
  // The peer writes its line after opening the clipboard, so the refusal below cannot run ahead of
  // it.
  ASSERT_FALSE(WaitForReady(log).empty());
  EXPECT_FALSE(SetClipboardFiles({"/other.dwg"}));
  holder.Kill();
  EXPECT_TRUE(SetClipboardFiles({"/other.dwg"}));
}

}  // namespace
