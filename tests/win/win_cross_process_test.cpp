// The window stand-in between two real processes: another process's windows and their
// attributes, posts both ways, and what is left when that process is killed.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/window_table.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace win = platform::win;

namespace {

using ::testing::ElementsAre;

constexpr int kPeerStartTimeoutMs = 20000;
constexpr int kPostTimeoutMs = 20000;
// win_peer.cpp repeats these four numbers, and both sides must change together.
constexpr win::Uint WM_PEER_PING = win::WM_USER + 1;
constexpr win::Uint WM_PEER_ECHO = win::WM_USER + 2;
constexpr win::Uint WM_PEER_THREAD_PING = win::WM_USER + 3;
constexpr win::Uint WM_PEER_DOUBLED = win::WM_USER + 4;

TEST(WinCrossProcessTest, AnotherProcesssWindowsPostsAndItsDeath) {
  win::testing::TestDesktop desktop;
  const auto log = desktop.folder() / "peer.log";
  auto started = testkit::ChildProcess::Start(WIN_PEER, {log.string()});
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess peer = std::move(started).value();
  std::string word;
  win::Hwnd frame = win::kNoWindow;
  win::ThreadId peer_thread = 0;
  // The peer writes its READY line after creating its owner, frame and child, so a line that
  // parses means all three exist. A missing or still empty log fails the parse and is read again.
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        std::ifstream in(log);
        return static_cast<bool>(in >> word >> frame >> peer_thread);
      },
      kPeerStartTimeoutMs));

  // Its windows and their attributes, read from this process.
  EXPECT_EQ(win::find_window("peerframe", std::nullopt), frame);
  auto info = win::get_window_info(frame);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->process, peer.pid());
  EXPECT_EQ(info->thread, peer_thread);
  EXPECT_EQ(win::get_window_text(frame), "Peer 窗口");
  EXPECT_EQ(info->rect, (win::Rect{10, 20, 650, 500}));
  EXPECT_TRUE(info->visible());
  // The frame was created with an owner and no parent. For such a window get_parent gives the
  // owner.
  EXPECT_EQ(win::get_class_name(win::get_parent(frame)), "PeerOwner");
  ASSERT_EQ(win::get_children(frame).size(), 1u);
  // The peer's procedure returns wparam + 100 for WM_USER, so 5 comes back as 105.
  EXPECT_EQ(win::send_message(frame, win::WM_USER, 5, 0), 105);

  // Posts both ways, to a window and to a thread.
  std::vector<std::pair<win::Uint, win::WParam>> got;
  win::Hwnd mine = win::create_window(win::CreateParams{},
                                      [&](win::Hwnd, win::Uint message, win::WParam wparam,
                                          win::LParam) -> win::LResult {
                                        // Other messages are left out because the wait below needs
                                        // exactly two entries.
                                        if (message == WM_PEER_ECHO || message == WM_PEER_DOUBLED)
                                          got.emplace_back(message, wparam);
                                        return 0;
                                      })
                       .value();
  // This window's handle travels in lparam as the address for the reply. The peer echoes 1 + 1 =
  // 2.
  ASSERT_TRUE(win::post_message(frame, WM_PEER_PING, 1, mine).ok());
  // A thread message has no window, so the peer's message loop answers it instead of the frame's
  // procedure: 21 * 2 = 42.
  ASSERT_TRUE(win::post_thread_message(peer_thread, WM_PEER_THREAD_PING, 21, mine).ok());
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        win::Msg msg;
        // The replies are posted to this thread's queue and reach the lambda only when dispatched
        // here. Peeking returns when the queue is empty, which lets WaitFor keep to its time
        // limit.
        while (win::peek_message(&msg, win::PM_REMOVE))
          win::dispatch_message(msg);
        return got.size() == 2;
      },
      kPostTimeoutMs));
  // The order counts: the peer takes both pings on one thread, the frame's first.
  EXPECT_THAT(got, ElementsAre(std::pair{WM_PEER_ECHO, win::WParam{2}},
                               std::pair{WM_PEER_DOUBLED, win::WParam{42}}));

  // Killed: nothing of it is found any more, and the next write drops its entries.
  peer.Kill();
  EXPECT_FALSE(win::is_window(frame));
  EXPECT_THAT(win::enum_windows(), ElementsAre(mine));
  // A send to a dead window gives 0 instead of 105, while the posts below report an error.
  EXPECT_EQ(win::send_message(frame, win::WM_USER, 5, 0), 0);
  EXPECT_FALSE(win::post_message(frame, WM_PEER_PING, 1, mine).ok());
  EXPECT_FALSE(win::post_thread_message(peer_thread, WM_PEER_THREAD_PING, 1, mine).ok());
  // The new title matters only as a write to the table, which is what drops the dead process's
  // entries.
  ASSERT_TRUE(win::set_window_text(mine, "touched").ok());
  // Decodes the file itself, since the lookups above already pass over the dead windows and could
  // not show whether their entries are gone.
  auto table = win::decode_window_table(testkit::ReadFileBytes(win::window_table_path()));
  ASSERT_TRUE(table.ok());
  ASSERT_EQ(table.value().windows.size(), 1u);
  EXPECT_EQ(table.value().windows[0].hwnd, mine);
  EXPECT_FALSE(std::filesystem::exists(desktop.folder() / "desktop" / "threads" /
                                       (std::to_string(peer_thread) + ".sock")));
}

}  // namespace
