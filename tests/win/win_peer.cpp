// A second process for the window stand-in's cross-process tests: a frame with an owner
// and a child, which answers posts with posts.
//   win_peer LOG_FILE
#include <cstdio>
#include <string>

#include "platform/win/messages.h"
#include "platform/win/process_identity.h"
#include "platform/win/windows.h"

namespace win = platform::win;

// Posted to the frame: post WM_PEER_ECHO (wparam + 1) back to the window in lparam.
constexpr win::Uint WM_PEER_PING = win::WM_USER + 1;
constexpr win::Uint WM_PEER_ECHO = win::WM_USER + 2;
// Posted to the thread: post WM_PEER_DOUBLED (wparam * 2) back to the window in lparam.
constexpr win::Uint WM_PEER_THREAD_PING = win::WM_USER + 3;
constexpr win::Uint WM_PEER_DOUBLED = win::WM_USER + 4;

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  win::CreateParams owner_params;
  owner_params.class_name = "PeerOwner";
  owner_params.title = "owner";
  win::Hwnd owner = win::create_window(owner_params, nullptr).value();
  win::CreateParams frame_params;
  frame_params.class_name = "PeerFrame";
  frame_params.title = "Peer 窗口";
  frame_params.owner = owner;
  frame_params.style = win::WS_VISIBLE | win::WS_OVERLAPPEDWINDOW;
  frame_params.rect = win::Rect{10, 20, 650, 500};
  win::Hwnd frame =
      win::create_window(
          frame_params,
          [](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) -> win::LResult {
            if (message == WM_PEER_PING)
              // A test that went away has no use for the answer; the test counts what arrives.
              (void)win::post_message(static_cast<win::Hwnd>(lparam), WM_PEER_ECHO, wparam + 1, 0);
            if (message == win::WM_USER)
              return static_cast<win::LResult>(wparam) + 100;
            if (message == win::WM_CLOSE)
              win::post_quit_message(0);
            return 0;
          })
          .value();
  win::CreateParams child_params;
  child_params.class_name = "PeerChild";
  child_params.title = "child";
  child_params.style = win::WS_CHILD;
  child_params.parent = frame;
  win::create_window(child_params, nullptr).value();

  FILE* log = std::fopen(argv[1], "w");
  if (!log)
    return 2;
  std::fprintf(log, "READY %u %d\n", frame, win::current_thread_id());
  std::fclose(log);

  win::Msg msg;
  while (win::get_message(&msg)) {
    if (msg.hwnd == win::kNoWindow && msg.message == WM_PEER_THREAD_PING)
      // A test that went away has no use for the answer; the test counts what arrives.
      (void)win::post_message(static_cast<win::Hwnd>(msg.lparam), WM_PEER_DOUBLED, msg.wparam * 2,
                              0);
    win::dispatch_message(msg);
  }
  return 0;
}
