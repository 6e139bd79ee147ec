// Page windows with real Chromium: an address another program sends opens one (with the
// session key for the platform's own address), the page's pop-up goes into a new topmost
// page window, and a page's window.close() closes its frame and tells the main page.
// One client and one engine for the whole story: the engine's start is the slow part.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/file_view.h"
#include "client/mainframe/frames/file_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/mainframe/window_picture.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;
using namespace std::chrono_literals;

constexpr int kEventTimeoutMs = mainframe::testing::kClientEventTimeoutMs;

using mainframe::testing::PumpUntil;

void Pump() {
  mainframe::testing::PumpClientMessages();
}

Json::Value Evaluate(const std::shared_ptr<web::Browser>& browser, const std::string& script) {
  return mainframe::testing::EvaluateInBrowser(browser, script);
}

// Builds an HTML reply with the title in both head and body. The tests recognise a loaded page by
// its frame's text becoming this title.
testpeers::test_platform::Reply Page(const std::string& title) {
  testpeers::test_platform::Reply reply;
  reply.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
               "</title></head><body>" + title + "</body></html>";
  return reply;
}

// The secondary frames of this process, topmost first.
std::vector<CFileFrame*> FileFrames(win::Hwnd main) {
  std::vector<CFileFrame*> frames;
  // Walks the top-level windows in z-order, so index 0 is the uppermost frame. Windows with
  // another owner are left out, and so are owned windows that are not a CFileFrame, such as
  // dialogs.
  for (win::Hwnd hwnd : win::enum_windows())
    if (win::get_owner(hwnd) == main)
      if (auto* frame = dynamic_cast<CFileFrame*>(ui::Window::from_handle(hwnd)))
        frames.push_back(frame);
  return frames;
}

// Gives null for a null frame and for an active view of another type.
CFileView* ViewOf(CFileFrame* frame) {
  return frame ? dynamic_cast<CFileView*>(frame->GetActiveView()) : nullptr;
}

// The app is a member here, so its session ends with the fixture and TearDown has nothing to
// restore. The pages are registered with the server before the window exists, so they can be
// served as soon as an address arrives.
class PageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    app_.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server_->url("/"); });
    app_.m_strCacheDir = (desktop_.folder() / "cache").string();
    // This key has to be set before an address is handed over; the test looks for it in the page's
    // URL.
    app_.UpdateSession([&](SessionValues& session) { session.m_strSessionKey = "SK1"; });
    ASSERT_TRUE(server_->set_reply("GET", "/forms/page.html", Page("表单页")).ok());
    ASSERT_TRUE(server_->set_reply("GET", "/forms/popup.html", Page("弹出页")).ok());
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    ASSERT_NE(window_->frame->GetActiveView()->GetEngine(), nullptr);
  }
  void TearDown() override {
    // Closed while the app, the server and the desktop still exist, then the messages it left
    // behind are pumped.
    window_.reset();
    Pump();
  }
  win::Hwnd Main() { return window_->frame->hwnd(); }
  std::shared_ptr<web::Browser> MainBrowser() {
    return window_->frame->GetActiveView()->GetBrowser();
  }

  // Members are destroyed in reverse order: window_ refers to app_ and must stay below it, as
  // installed_ must stay below user_.
  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  std::optional<testpeers::test_platform::PlatformServer> server_;
  CAtelionApp app_;
  std::unique_ptr<CClientWindow> window_;
};

// One continuous story: each step relies on the frames the step before left open, so the steps
// cannot be reordered. The number of frames goes from one to two and back to one.
TEST_F(PageWindowTest, AddressesPopUpsAndClosingOfPageWindows) {
  // The script gives false until the main page has loaded, then its title.
  ASSERT_TRUE(PumpUntil([&] {
    return Evaluate(MainBrowser(), "document.readyState === 'complete' && document.title") ==
           Json::Value("Atelion 设计协同平台");
  }));

  // Another program hands over the platform's form: a page window with the session key.
  auto sender = testkit::ChildProcess::Start(PAGE_ADDRESS_SENDER_PATH,
                                             {server_->url("/forms/page.html?id=1")});
  ASSERT_TRUE(sender.ok()) << sender.error().message;
  // The frame is awaited before the sender's exit code, so this thread keeps handling messages
  // while the address is handed over.
  ASSERT_TRUE(PumpUntil([&] { return FileFrames(Main()).size() == 1; }));
  EXPECT_EQ(sender.value().Wait(kEventTimeoutMs), 0);
  CFileFrame* page = FileFrames(Main())[0];
  // Integer arithmetic, multiplied first: a main window 1280 wide gives 117760 / 100 = 1177.
  EXPECT_EQ(win::get_window_rect(page->hwnd()).width(),
            win::get_window_rect(Main()).width() * 92 / 100);
  ASSERT_TRUE(PumpUntil([&] { return page->text() == "表单页"; }));
  std::shared_ptr<web::Browser> page_browser = ViewOf(page)->GetBrowser();
  ASSERT_TRUE(page_browser);
  // The address already has a query, so the key is joined with "&": "?id=1" becomes
  // "?id=1&SessionKey=SK1".
  EXPECT_EQ(page_browser->url(), server_->url("/forms/page.html?id=1&SessionKey=SK1"));

  // The page's pop-up: a new topmost frame of 720 by 500, "请选择" until its page names it.
  std::string first_title;
  // Evaluated on another thread so that this one can go on pumping while the pop-up's frame is
  // made. The window is kept in window.w for the check further down, and the closing 1 gives the
  // script a plain result instead of a window object.
  auto opened = std::async(std::launch::async, [&] {
    return page_browser->evaluate("window.w = window.open('/forms/popup.html', 'pick'); 1");
  });
  // Ends when the frame's first text has been caught and the script has returned; waiting 0 ms
  // only asks whether it has.
  ASSERT_TRUE(PumpUntil([&] {
    // The text is taken at the first sight of two frames and not again, because a later poll could
    // already find the page's own title there.
    if (FileFrames(Main()).size() == 2 && first_title.empty())
      first_title = FileFrames(Main())[0]->text();
    return !first_title.empty() && opened.wait_for(0ms) == std::future_status::ready;
  }));
  ASSERT_TRUE(opened.get().ok());
  EXPECT_EQ(first_title, "请选择");
  // Index 0 is the pop-up, as the topmost frame comes first.
  CFileFrame* popup = FileFrames(Main())[0];
  EXPECT_TRUE(win::is_topmost(popup->hwnd()));
  EXPECT_EQ(win::get_window_rect(popup->hwnd()).width(), 720);
  EXPECT_EQ(win::get_window_rect(popup->hwnd()).height(), 500);
  ASSERT_TRUE(PumpUntil([&] { return popup->text() == "弹出页"; }));
  std::shared_ptr<web::Browser> popup_browser = ViewOf(popup)->GetBrowser();
  ASSERT_TRUE(popup_browser);
  EXPECT_TRUE(popup_browser->is_popup());
  // Unlike the page opened by address, the pop-up's URL carries no SessionKey.
  EXPECT_EQ(popup_browser->url(), server_->url("/forms/popup.html"));
  // Asks the opener, not the pop-up: window.open must have returned a live handle to the very page
  // shown in the new frame.
  EXPECT_EQ(Evaluate(page_browser, "w.closed ? 'closed' : w.document.title"),
            Json::Value("弹出页"));
  // A picture is saved only when the variable names a folder; otherwise this step is passed over.
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR")) {
    auto picture = RenderFileFrame(*popup);
    ASSERT_TRUE(picture.ok());
    ASSERT_TRUE(picture.value().save_png(fs::path(keep) / "page_window.png").ok());
  }

  // The pop-up's own window.close(): its frame closes and the main page hears of it.
  (void)Evaluate(popup_browser, "window.close(); 1");  // the frames below tell
  // Waits for the frame to go, then checks that the one left is the opener and not the pop-up.
  ASSERT_TRUE(PumpUntil([&] { return FileFrames(Main()).size() == 1; }));
  EXPECT_EQ(FileFrames(Main())[0], page);
  // The main page's list is compared whole, so a second notice, giving
  // "page-window-closed,page-window-closed", would not match.
  EXPECT_TRUE(PumpUntil([&] {
    return Evaluate(MainBrowser(), "window.calls.join(',')") == Json::Value("page-window-closed");
  }));
  // None of the steps may have put a message box before the user.
  EXPECT_TRUE(user_.message_lines().empty());
}

}  // namespace
