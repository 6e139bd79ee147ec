#include "platform/win/clipboard_viewers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/clipboard.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace platform::win {
namespace {

// A viewer as a program writes one: it keeps its next viewer and passes messages on.
struct Viewer {
  Hwnd window = kNoWindow;
  Hwnd next = kNoWindow;
  std::vector<std::string> files_seen;  // the first file at each WM_DRAWCLIPBOARD

  void join() {
    window = create_window(CreateParams{},
                           [this](Hwnd, Uint message, WParam wparam, LParam lparam) -> LResult {
                             if (message == WM_DRAWCLIPBOARD) {
                               files_seen.push_back(first_file());
                               if (next != kNoWindow)
                                 send_message(next, message, wparam, lparam);
                             } else if (message == WM_CHANGECBCHAIN) {
                               if (static_cast<Hwnd>(wparam) == next)
                                 next = static_cast<Hwnd>(lparam);
                               else if (next != kNoWindow)
                                 send_message(next, message, wparam, lparam);
                             }
                             return 0;
                           })
                 .value();
    next = set_clipboard_viewer(window);
  }
  static std::string first_file() {
    Result<Clipboard> clipboard = Clipboard::open(kNoWindow);
    if (!clipboard.ok())
      return "<busy>";
    std::optional<std::string> block = clipboard.value().get_data(CF_HDROP);
    if (!block)
      return "<none>";
    Result<std::vector<std::string>> files = drag_query_files(*block);
    return files.ok() && !files.value().empty() ? files.value().front() : "<empty>";
  }
};

TEST(ClipboardViewersTest, TheChainHearsEachChangeAndHealsAroundGoneViewers) {
  testing::TestDesktop desktop;
  EXPECT_EQ(get_clipboard_sequence_number(), 0u);
  Viewer a, b, c;
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(a.next, kNoWindow);
  EXPECT_EQ(b.next, a.window);
  EXPECT_EQ(c.next, b.window);
  EXPECT_EQ(get_clipboard_viewer(), c.window);

  ASSERT_TRUE(put_files_on_clipboard(kNoWindow, {"/out/一.pdf"}).ok());
  EXPECT_EQ(get_clipboard_sequence_number(), 1u);
  for (Viewer* v : {&a, &b, &c})
    EXPECT_EQ(v->files_seen, (std::vector<std::string>{"/out/一.pdf"}));

  // b goes without leaving the chain: c is told to link to a, and a still hears.
  ASSERT_TRUE(destroy_window(b.window).ok());
  ASSERT_TRUE(put_files_on_clipboard(kNoWindow, {"/out/two.pdf"}).ok());
  EXPECT_EQ(c.next, a.window);
  EXPECT_EQ(a.files_seen.size(), 2u);
  EXPECT_EQ(c.files_seen.back(), "/out/two.pdf");

  // c leaves properly as the first viewer; then a gone first viewer is passed over.
  ASSERT_TRUE(change_clipboard_chain(c.window, c.next));
  EXPECT_EQ(get_clipboard_viewer(), a.window);
  Viewer d;
  d.join();
  EXPECT_EQ(d.next, a.window);
  ASSERT_TRUE(destroy_window(d.window).ok());
  {
    // Reading changes nothing; emptying does.
    Result<Clipboard> reader = Clipboard::open(kNoWindow);
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE(reader.value().close().ok());
  }
  EXPECT_EQ(get_clipboard_sequence_number(), 2u);
  {
    Result<Clipboard> emptier = Clipboard::open(kNoWindow);
    ASSERT_TRUE(emptier.ok());
    emptier.value().empty();
    ASSERT_TRUE(emptier.value().close().ok());
  }
  EXPECT_EQ(get_clipboard_sequence_number(), 3u);
  EXPECT_EQ(a.files_seen.back(), "<none>");
  EXPECT_EQ(c.files_seen.size(), 2u);
  EXPECT_EQ(get_clipboard_viewer(), a.window);

  // A viewer in the middle leaving tells the first one, which passes it down.
  Viewer e, f;
  e.join();
  f.join();
  ASSERT_TRUE(change_clipboard_chain(e.window, e.next));
  EXPECT_EQ(f.next, a.window);
}

}  // namespace
}  // namespace platform::win
