// The secondary frames without the browser engine (the application has no cache folder,
// so a page window's view stays empty): placement, the session key, the requests that
// open them, their owner, title and Z order, and enabling.
#include "client/mainframe/frames/file_frame.h"

#include <gtest/gtest.h>

#include <thread>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/file_view.h"
#include "client/mainframe/frames/file_frame_placement.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/text/encoding.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

// 1000 by 800 at 92 % gives 920 by 736, so the offsets are 40 and 32 and the frame starts at 140,
// 82. The 1201 by 901 row pins the rounding: (1000 - 1201) / 2 is -100, not -101, so left is 0.
TEST(PageFrameRectTest, ShowTypesPlaceTheFrameOverTheMainWindow) {
  const win::Rect main{100, 50, 1100, 850};  // 1000 by 800
  struct Case {
    int show_type, width, height;
    win::Rect expected;
  } cases[] = {
      {1, 0, 0, {140, 82, 1060, 818}},      // 920 by 736 at 40, 32
      {2, 720, 500, {240, 200, 960, 700}},  // centred
      {2, 1201, 901, {0, 0, 1201, 901}},    // larger: offsets -100 and -50, toward zero
      {0, 720, 500, main},                  // the start's type
      {3, 720, 500, main},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show_type);
    EXPECT_EQ(PageFrameRect(c.show_type, c.width, c.height, main), c.expected);
  }
  // A width whose 92 % is no whole number is cut: 999 gives 919 at offset 40.
  EXPECT_EQ(PageFrameRect(1, 0, 0, {0, 0, 999, 801}), (win::Rect{40, 32, 959, 768}));
  EXPECT_EQ(ToolFrameRect(main), (win::Rect{100, 90, 1100, 850}));
}

// The home address has a capital in its host and a port, so the rows show that the host compares
// without regard to case while the port must match. The row with the backslash stays unchanged
// because a browser reads a backslash there as a slash, which makes other.example the host.
TEST(PageFrameUrlTest, TheSessionKeyGoesOnlyToThePlatformsOwnOriginWithAQuery) {
  const std::string home = "http://Platform.example:8080/";
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://platform.example:8080/a.aspx?x=1",
       "http://platform.example:8080/a.aspx?x=1&SessionKey=K1"},
      {"http://PLATFORM.example:8080/b?y", "http://PLATFORM.example:8080/b?y&SessionKey=K1"},
      // Another port or scheme of the host is another site.
      {"http://platform.example/b?y", "http://platform.example/b?y"},
      {"https://platform.example:8080/b?y", "https://platform.example:8080/b?y"},
      {"http://other.example\\@platform.example:8080/a?x=1",
       "http://other.example\\@platform.example:8080/a?x=1"},
      {"http://platform.example/a.aspx", "http://platform.example/a.aspx"},
      {"http://platform.example/a?SESSIONKEY=old", "http://platform.example/a?SESSIONKEY=old"},
      {"http://platform.example/a?sessionKey=", "http://platform.example/a?sessionKey="},
      {"http://other.example/a?x=1", "http://other.example/a?x=1"},
      {"http://platform.example.other/a?x=1", "http://platform.example.other/a?x=1"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageFrameUrl(c.url, home, "K1"), c.expected) << c.url;
}

// Empties this thread's queue without waiting. WM_QUIT is dropped, not dispatched, so a quit
// request neither ends the loop nor stays for a later pump.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE))
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
}

// Each test gets a test desktop, a scripted user and a main window. Members are destroyed in
// reverse order, so window_ goes before app_, which the frames hold by reference, and installed_
// goes before the user_ it points to.
class FileFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strHomeUrl = "http://platform.example/"; });
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    // The same 1000 by 800 rectangle as in the placement table, so the frames below are expected
    // at the coordinates worked out there.
    ASSERT_TRUE(win::move_window(Main(), {100, 50, 1100, 850}));
  }
  void TearDown() override {
    // Reset before pumping, so messages left by the windows' end are taken while the desktop and
    // the application still exist.
    window_.reset();
    Pump();
  }
  win::Hwnd Main() { return window_->frame->hwnd(); }
  // The top-level windows owned by the main window, topmost first.
  std::vector<win::Hwnd> Owned() {
    // Filtered from the desktop's Z order, so index 0 is the topmost owned frame; the tests below
    // rely on this.
    std::vector<win::Hwnd> owned;
    for (win::Hwnd hwnd : win::enum_windows())
      if (win::get_owner(hwnd) == Main())
        owned.push_back(hwnd);
    return owned;
  }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  CAtelionApp app_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(FileFrameTest, AnAddressFromAnotherProgramOpensAPageWindow) {
  const std::u16string address = u"http://other.example/form?id=7";
  // The terminator is part of the data: 30 characters and the zero make 62 bytes, and the size
  // passed below counts bytes, not characters.
  std::string bytes = platform::text::utf16_to_le_bytes(address + u'\0');
  win::CopyDataStruct data{kCopyDataPageAddress, static_cast<std::uint32_t>(bytes.size()),
                           bytes.data()};
  // Sent from another thread, as another program's would be: the main thread pumps.
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    win::send_message(Main(), win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data));
    sent = true;
  });
  // Joining at once would block for ever: the sender waits for this thread to answer, and this
  // thread answers only while it pumps.
  while (!sent)
    Pump();
  sender.join();

  ASSERT_EQ(Owned().size(), 1u);
  const win::Hwnd page = Owned()[0];
  EXPECT_EQ(win::get_window_text(page), kCopyDataPageTitle);
  EXPECT_EQ(win::get_window_rect(page), (win::Rect{140, 82, 1060, 818}));
  EXPECT_TRUE(win::is_window_visible(page));
  EXPECT_FALSE(win::is_topmost(page));
  EXPECT_EQ(win::enum_windows().front(), page);
  auto* view = dynamic_cast<CFileView*>(
      static_cast<CFileFrame*>(ui::Window::from_handle(page))->GetActiveView());
  ASSERT_NE(view, nullptr);
  // Another host's address, as given: no session key.
  EXPECT_EQ(view->GetUrl(), "http://other.example/form?id=7");
  EXPECT_EQ(app_.m_nWindowShowType, 1);
}

TEST_F(FileFrameTest, APopUpsFrameIsTopmostAndAnswersItsViewOnce) {
  // The request travels in the application's fields, which have to be filled before the message is
  // sent, since both message parameters are 0.
  app_.m_nWindowShowType = 2;
  app_.m_nWindowWidth = kPopupFrameWidthPx;
  app_.m_nWindowHeight = kPopupFrameHeightPx;
  app_.m_bPopupWindow = 1;
  app_.m_strRequestUrl = "";
  app_.m_strRequestTitle = kPopupFrameTitle;
  const win::LResult answer = win::send_message(Main(), WM_OPEN_POPUP_FRAME, 0, 0);
  ASSERT_EQ(Owned().size(), 1u);
  const win::Hwnd popup = Owned()[0];
  auto* frame = static_cast<CFileFrame*>(ui::Window::from_handle(popup));
  // The answer is the view's pointer carried in the LResult, compared as the common base
  // ui::Window.
  EXPECT_EQ(reinterpret_cast<ui::Window*>(answer), frame->GetActiveView());
  EXPECT_TRUE(win::is_topmost(popup));
  EXPECT_EQ(win::get_window_text(popup), "请选择");
  // 720 by 500 in 1000 by 800 leaves 140 and 150 on each side, hence 100 + 140 and 50 + 150.
  EXPECT_EQ(win::get_window_rect(popup), (win::Rect{240, 200, 960, 700}));
  // The flag lives only until the pop-up's view has taken it.
  EXPECT_EQ(app_.m_bPopupWindow, 0);

  // The next page window, from the page's openIE, is no pop-up.
  app_.m_nWindowShowType = 0;
  app_.m_strRequestUrl = "http://platform.example/page?x=1";
  app_.m_strRequestTitle = "表单一";
  app_.UpdateSession([&](SessionValues& session) { session.m_strSessionKey = "K9"; });
  EXPECT_EQ(win::send_message(Main(), WM_CLIENT_COMMAND, CLCMD_OPEN_IE, 0), 0);
  ASSERT_EQ(Owned().size(), 2u);
  const win::Hwnd page = Owned()[1];  // a topmost window stays above it
  EXPECT_FALSE(win::is_topmost(page));
  EXPECT_EQ(win::get_window_text(page), "表单一");
  // Show type 0 falls to the default case, the main window's own rectangle; the requested 720 by
  // 500 plays no part.
  EXPECT_EQ(win::get_window_rect(page), win::get_window_rect(Main()));
}

TEST_F(FileFrameTest, EnablingAFrameEnablesTheKitFramesBelowIt) {
  app_.m_strRequestTitle = "A";
  ASSERT_TRUE(app_.OpenIEWindow());
  app_.m_strRequestTitle = "B";
  ASSERT_TRUE(app_.OpenIEWindow());
  const win::Hwnd b = Owned()[0];
  const win::Hwnd a = Owned()[1];
  ASSERT_EQ(win::get_window_text(b), "B");
  // A window of no kit frame, at the bottom: left alone.
  auto other = win::create_window(
      {"Plain", "plain", win::WS_POPUP, 0, win::kNoWindow, win::kNoWindow, {0, 0, 10, 10}},
      [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  ASSERT_TRUE(other.ok());
  std::vector<win::Hwnd> order = win::enum_windows();
  // The checks below need B directly above A, because a frame passes its state only to frames
  // after it in the Z order.
  ASSERT_EQ(std::find(order.begin(), order.end(), b) + 1, std::find(order.begin(), order.end(), a));

  // Sent straight to the frame, so its own WM_ENABLE handling runs. A is the lower frame: it
  // reaches the main window but not B above it.
  win::send_message(a, win::WM_ENABLE, 0, 0);
  EXPECT_TRUE(win::is_window_enabled(b));
  EXPECT_FALSE(win::is_window_enabled(Main()));
  win::send_message(b, win::WM_ENABLE, 0, 0);
  EXPECT_FALSE(win::is_window_enabled(a));
  win::send_message(b, win::WM_ENABLE, 1, 0);
  EXPECT_TRUE(win::is_window_enabled(a));
  EXPECT_TRUE(win::is_window_enabled(Main()));
  EXPECT_TRUE(win::is_window_enabled(other.value()));
  (void)win::destroy_window(other.value());  // clean-up only: the checks are above
}

TEST_F(FileFrameTest, FramesCloseByThemselvesAndWithTheMainWindow) {
  ASSERT_TRUE(app_.OpenIEWindow());
  ASSERT_TRUE(app_.OpenIEWindow());
  EXPECT_EQ(OpenFileFrameCount(), 2);
  // The count falls within the send itself, without a pump, and the main window is not touched by
  // a frame's closing.
  win::send_message(Owned()[0], win::WM_CLOSE, 0, 0);
  EXPECT_EQ(OpenFileFrameCount(), 1);
  EXPECT_TRUE(win::is_window(Main()));
  // Kept now because Owned() asks window_ for the main window, and that is gone after the reset.
  const win::Hwnd last = Owned()[0];
  window_.reset();
  EXPECT_FALSE(win::is_window(last));
  EXPECT_EQ(OpenFileFrameCount(), 0);
}

}  // namespace
