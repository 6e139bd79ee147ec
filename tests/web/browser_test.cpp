// Browsers against real Chromium: pop-ups, JavaScript dialogs, downloads, closing, and
// a host that is killed.
#include <gmock/gmock.h>

#include <fstream>
#include <future>

#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/web/chromium_process.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

using BrowserTest = WebTest;

TEST_F(BrowserTest, RefusedPopupNeverReachesTheServerAndAnAllowedOneOpens) {
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  // Forgets the opener's own requests, so that the log read below starts with the pop-ups.
  ASSERT_TRUE(server_->clear_requests().ok());
  ASSERT_TRUE(opener->evaluate("window.open('/popup.html?refuse', 'r'); 1").ok());
  ASSERT_TRUE(client_.record.wait_for("popup_refused " + server_->url("/popup.html?refuse")));
  ASSERT_TRUE(opener->evaluate("window.open('/popup.html?fine', 'f'); 1").ok());
  // The event found by its prefix carries the new browser's id as the rest of its text; the id is
  // cut out below and ties the later load and close events to this pop-up.
  auto created = client_.record.wait_for("created popup ");
  ASSERT_TRUE(created) << ::testing::PrintToString(client_.record.events());
  std::string popup_id = created->substr(std::string("created popup ").size());
  ASSERT_TRUE(
      client_.record.wait_for("load_end " + popup_id + " 200 " + server_->url("/popup.html?fine")));
  // Read only after the second pop-up has loaded, so a request from the refused one, which was
  // opened earlier, has had time to show up.
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  int fine = 0;
  for (const auto& r : requests.value()) {
    EXPECT_NE(r.query, "refuse") << r.target;
    // The comparison adds 1 or 0, so the total counts the allowed pop-up's requests; exactly one
    // also rules out a page fetched twice.
    fine += r.query == "fine";
  }
  EXPECT_EQ(fine, 1);

  platform::web::Browser* popup = nullptr;
  // The record holds ids as text, hence the conversion before comparing.
  for (auto* b : client_.created_browsers())
    if (std::to_string(b->identifier()) == popup_id)
      popup = b;
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->is_popup());
  EXPECT_TRUE(popup->has_document());
  popup->close();
  EXPECT_TRUE(client_.record.wait_for("closed " + popup_id));
  EXPECT_FALSE(opener->closed());
}

// A pop-up's first page keeps the window of its initial blank document when it is of the
// opener's origin, so it never gets a fresh script context: it must still get the
// extensions when (and only when) it is of the platform's host, and report its title and
// address like any page.
TEST_F(BrowserTest, PopupPagesGetTheExtensionsOfTheirHostAndReportTitleAndAddress) {
  // The same server under another host name: to the browser this is a different origin, so one set
  // of pages can play both the platform's and a foreign site.
  const std::string foreign = "http://localhost:" + std::to_string(server_->port());
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  platform::web::BrowserSettings settings;
  settings.url = foreign + "/opener.html";
  settings.client = &client_;
  auto made = engine_->create_browser(settings);
  ASSERT_TRUE(made.ok());
  std::shared_ptr<platform::web::Browser> foreign_opener = made.value();
  ASSERT_TRUE(client_.record.wait_for("load_end " + std::to_string(foreign_opener->identifier()) +
                                      " 200 " + settings.url));
  struct Case {
    const char* name;
    platform::web::Browser* opener;
    std::string url;
    const char* features;
    // Follows the host of the pop-up's own address, not the opener's: a platform page opened by a
    // foreign one expects true, and a foreign page opened by a platform one expects false.
    bool extension;
  };
  // Each address has its own query, because the pop-up is looked up by its full address below.
  const Case cases[] = {
      {"same origin", opener.get(), server_->url("/popup_calls.html?same"), "", true},
      {"same origin, no opener", opener.get(), server_->url("/popup_calls.html?noopener"),
       "noopener", true},
      {"foreign site", opener.get(), foreign + "/popup_calls.html?foreign", "", false},
      {"foreign opener, its own origin", foreign_opener.get(),
       foreign + "/popup_calls.html?foreign-own", "", false},
      {"foreign opener, platform page", foreign_opener.get(),
       server_->url("/popup_calls.html?from-foreign"), "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // to_json turns the address into a quoted JavaScript string literal. The closing "1" makes the
    // script's value a plain number instead of the window that window.open returns.
    ASSERT_TRUE(c.opener
                    ->evaluate("window.open(" + platform::web::to_json(Json::Value(c.url)) +
                               ", '', '" + c.features + "'); 1")
                    .ok());
    ASSERT_TRUE(client_.record.wait_for("popup_allowed " + c.url))
        << ::testing::PrintToString(client_.record.events());
    std::shared_ptr<platform::web::Browser> popup;
    // The result of the wait is not checked here, since the assertion on popup that follows covers
    // a timeout and prints the events.
    testkit::WaitFor(
        [&] {
          for (const auto& b : engine_->browsers())
            if (b->is_popup() && b->url() == c.url)
              popup = b;
          return popup != nullptr;
        },
        kEventTimeoutMs);
    ASSERT_TRUE(popup) << ::testing::PrintToString(client_.record.events());
    const std::string id = std::to_string(popup->identifier());
    const std::string said = c.extension ? "from popup" : "no extension";
    EXPECT_TRUE(client_.record.wait_for("title " + id + " popup said " + said))
        << ::testing::PrintToString(client_.record.events());
    // Checked without waiting: the title comes from the page's script, and the address is expected
    // to be on record by then.
    EXPECT_TRUE(client_.record.has("address " + id + " " + c.url));
    // Compares in both directions: with the extension the echo must have reached the host's native
    // function, and without it no such call may be there.
    EXPECT_EQ(natives_->calls.has("echo from popup " + c.url), c.extension)
        << ::testing::PrintToString(natives_->calls.events());
    // The pop-up is closed and its end awaited before the next case, so that cases do not run with
    // each other's pop-ups open.
    popup->close(true);
    ASSERT_TRUE(client_.record.wait_for("closed " + id));
  }
}

TEST_F(BrowserTest, DialogsGoToScriptedBoxesWithTheirCaptions) {
  platform::ui::ScriptedUser user;
  // The answers go by the text of the box and not by the order given here: the alert comes first
  // in the cases, though its answer is set last.
  user.answer("sure?", platform::ui::IDOK);
  user.answer("again?", platform::ui::IDCANCEL);
  user.answer("提醒 a", platform::ui::IDOK);
  platform::ui::User* previous = platform::ui::set_user(&user);
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  struct Case {
    const char* script;
    const char* result;
  };
  const Case cases[] = {
      {"String(alert('\\u63d0\\u9192 a'))", "undefined"},
      {"String(confirm('sure?'))", "true"},
      {"String(confirm('again?'))", "false"},
      // Left to the engine: its own dialog (here scripted) answers.
      {"String(prompt('name?', 'def'))", "typed by the test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto value = browser->evaluate(c.script);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value.value().asString(), c.result);
  }
  platform::ui::set_user(previous);
  auto boxes = user.transcript();
  // Four scripts but three boxes: the prompt is not shown through the scripted user.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].caption, "提醒");
  EXPECT_EQ(boxes[0].text, "提醒 a");
  EXPECT_EQ(boxes[1].caption, "询问");
  EXPECT_EQ(boxes[1].type, platform::ui::MB_OKCANCEL | platform::ui::MB_ICONQUESTION);
  EXPECT_EQ(boxes[2].answer, "IDCANCEL");
  for (const auto& box : boxes)
    EXPECT_FALSE(box.unexpected) << box.text;
  // The prompt leaves a trace in two places: the client's handler heard of it, and the engine's
  // own dialog then answered it, with the default text passed along.
  EXPECT_TRUE(client_.record.has("prompt name?"));
  EXPECT_TRUE(engine_dialogs_.record.has("engine_prompt name? def"));
}

TEST_F(BrowserTest, DownloadLandsInTheChosenFolderWithProgress) {
  constexpr size_t kBytes = 3 << 20;
  testpeers::test_platform::Reply reply;
  reply.body = std::string(kBytes, 'x');
  reply.headers = {{"Content-Type", "application/octet-stream"},
                   {"Content-Disposition", "attachment; filename=\"report 2024.bin\""}};
  // 3 MiB in pieces of 256 KiB makes 12 pieces. The delay between them stretches the transfer, so
  // that progress is reported before the end.
  reply.chunk_bytes = 256 << 10;
  reply.chunk_delay_ms = 40;
  ASSERT_TRUE(server_->set_reply("GET", "/files/report.bin", reply).ok());
  client_.download_folder = desktop_->folder() / "work";
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  browser->load_url(server_->url("/files/report.bin"));
  auto begun = client_.record.wait_for("download_begin ");
  ASSERT_TRUE(begun) << ::testing::PrintToString(client_.record.events());
  // The suggested name comes from the Content-Disposition header, space included, and not from the
  // address, which ends in report.bin.
  EXPECT_EQ(*begun, "download_begin report 2024.bin");
  auto complete = client_.record.wait_for("download_complete ");
  ASSERT_TRUE(complete) << ::testing::PrintToString(client_.record.events());
  auto target = client_.download_folder / "report 2024.bin";
  // The event holds the received bytes, the total and the full path, in that order; on completion
  // the two numbers are equal.
  EXPECT_EQ(*complete, "download_complete " + std::to_string(kBytes) + " " +
                           std::to_string(kBytes) + " " + target.string());
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::filesystem::file_size(target), kBytes);
  // Counts progress events that know the total but have not reached it. "download_progress 262144
  // 3145728 ..." counts; one whose first number is already 3145728 is left out by the last
  // condition.
  int partial = 0;
  for (const auto& e : client_.record.events())
    if (e.rfind("download_progress ", 0) == 0 &&
        e.find(" " + std::to_string(kBytes) + " ") != std::string::npos &&
        e.rfind("download_progress " + std::to_string(kBytes), 0) != 0)
      ++partial;
  EXPECT_GT(partial, 0);
  // Nothing may stay behind in the staging folder once the file is in the chosen one.
  EXPECT_TRUE(std::filesystem::is_empty(cache_ / "DownloadStaging"));
}

TEST_F(BrowserTest, DownloadCancelledByTheHandlerLeavesNoFile) {
  constexpr size_t kBytes = 4 << 20;
  testpeers::test_platform::Reply reply;
  reply.body = std::string(kBytes, 'z');
  reply.headers = {{"Content-Type", "application/octet-stream"},
                   {"Content-Disposition", "attachment; filename=\"big.bin\""}};
  // 4 MiB in pieces of 128 KiB makes 32 pieces, so much of the body is still to come when the
  // first progress triggers the cancel.
  reply.chunk_bytes = 128 << 10;
  reply.chunk_delay_ms = 60;
  ASSERT_TRUE(server_->set_reply("GET", "/files/big.bin", reply).ok());
  client_.download_folder = desktop_->folder() / "work";
  client_.cancel_download_at_bytes = 1;  // at the first progress with data
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  browser->load_url(server_->url("/files/big.bin"));
  auto canceled = client_.record.wait_for("download_canceled ");
  ASSERT_TRUE(canceled) << ::testing::PrintToString(client_.record.events());
  EXPECT_FALSE(client_.record.has("download_complete "));
  EXPECT_FALSE(std::filesystem::exists(client_.download_folder / "big.bin"));
  // Polled, unlike after a completed download, because the staged file may go a little later than
  // the cancel event.
  EXPECT_TRUE(testkit::WaitFor(
      [&] { return std::filesystem::is_empty(cache_ / "DownloadStaging"); }, kEventTimeoutMs));
}

TEST_F(BrowserTest, AuthenticationRequestIsCancelledAtOnce) {
  testpeers::test_platform::Reply reply;
  // A 401 with a Basic challenge is what normally makes a browser ask for a user name and
  // password; the body is there so that the load has a page to end with.
  reply.status = 401;
  reply.body = "<html><head><title>denied</title></head><body>denied</body></html>";
  reply.headers = {{"Content-Type", "text/html"},
                   {"WWW-Authenticate", "Basic realm=\"platform files\""}};
  ASSERT_TRUE(server_->set_reply("GET", "/secret.html", reply).ok());
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  const std::string id = std::to_string(browser->identifier());
  browser->load_url(server_->url("/secret.html"));
  // The handler hears of it, and the load ends with the server's answer instead of
  // waiting for credentials.
  auto ended = client_.record.wait_for("load_end " + id + " 401 ");
  ASSERT_TRUE(ended) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(*ended, "load_end " + id + " 401 " + server_->url("/secret.html"));
  // Awaited separately, after the load's end, so the test does not depend on which of the two
  // events is recorded first.
  auto auth = client_.record.wait_for("auth " + id);
  ASSERT_TRUE(auth);
  EXPECT_THAT(*auth, ::testing::HasSubstr("platform files"));
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  // Covers the whole log, the first page included: no request may have carried credentials.
  for (const auto& r : requests.value())
    for (const auto& [name, value] : r.headers)
      EXPECT_NE(name, "Authorization") << value;
}

// A close asked for while the UI thread is busy runs later: by then the browser may be
// closed, and the caller may have let go of the last reference to it.
TEST_F(BrowserTest, CloseOfABrowserClosedOrGoneMeanwhileDoesNothing) {
  // Two browsers for the two situations: the reference to the first is kept to the end, and the
  // one to the second is dropped while its close is still queued.
  auto first = open("/plain.html");
  auto second = open("/titled.html");
  ASSERT_TRUE(first && second);
  const std::string first_id = std::to_string(first->identifier());
  const std::string second_id = std::to_string(second->identifier());
  // A forced close leaves no do_close event, which is why the checks below can demand that none
  // exists for these ids at all.
  first->close(true);
  second->close(true);
  ASSERT_TRUE(client_.record.wait_for("closed " + first_id));
  ASSERT_TRUE(client_.record.wait_for("closed " + second_id));
  // The engine lets go of it once the close's last task has run.
  ASSERT_TRUE(testkit::WaitFor([&] { return second.use_count() == 1; }, kEventTimeoutMs));

  std::promise<void> release;
  std::promise<void> drained;
  // Holds the UI thread until release is set, so that what is posted next has to queue behind it.
  // The future is shared because a plain std::future would make the lambda impossible to copy.
  engine_->post_ui_task([done = release.get_future().share()] { done.wait(); });
  first->close(false);
  second->close(false);
  second.reset();  // gone before its close runs
  // Posted after both closes, so when it runs they have had their turn, and the missing events
  // below mean something.
  engine_->post_ui_task([&drained] { drained.set_value(); });
  // Comes only after everything is queued; released earlier, a close could run before second is
  // reset.
  release.set_value();
  ASSERT_EQ(drained.get_future().wait_for(kEventTimeout), std::future_status::ready);
  EXPECT_FALSE(client_.record.has("do_close " + first_id));
  EXPECT_FALSE(client_.record.has("do_close " + second_id));
  EXPECT_TRUE(first->closed());

  // A live browser still asks the handler and closes.
  auto third = open("/plain.html");
  ASSERT_TRUE(third);
  // The unforced close is the one that asks the handler first, so here do_close has to appear,
  // followed by closed.
  third->close(false);
  EXPECT_TRUE(client_.record.wait_for("do_close " + std::to_string(third->identifier())));
  EXPECT_TRUE(client_.record.wait_for("closed " + std::to_string(third->identifier())));
}

// Uses no WebTest fixture: the engine runs in a separate host program, since the process that is
// killed cannot be the one that runs the test.
TEST(EngineHostKilledTest, NoChromiumProcessOutlivesAKilledHost) {
  platform::win::testing::TestDesktop desktop;
  auto pid_file = desktop.folder() / "chromium.pid";
  auto host = testkit::ChildProcess::Start(
      WEB_HOST_PATH, {(desktop.folder() / "cache").string(), pid_file.string()});
  ASSERT_TRUE(host.ok()) << host.error().message;
  pid_t group = 0;
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        std::ifstream in(pid_file);
        // A file that is missing or still empty fails the read and the poll goes on; the check for
        // a positive number keeps 0 from being taken for a process group.
        return static_cast<bool>(in >> group) && group > 0;
      },
      30000));
  // Shows that Chromium processes were there before the kill; without this an empty group
  // afterwards would prove nothing.
  EXPECT_FALSE(platform::web::live_group_members(group).empty());
  host.value().Kill();
  // Polled, since the processes may take a moment to end after their host is gone.
  EXPECT_TRUE(testkit::WaitFor([&] { return platform::web::live_group_members(group).empty(); },
                               kEventTimeoutMs))
      << platform::web::live_group_members(group).size() << " left";
}

}  // namespace
}  // namespace platform::web::testing

namespace platform::web::testing {
namespace {

// Rebuilds the menu as the client does and picks "刷新" (reload ignoring the cache),
// which it leaves to the engine.
class MenuClient : public RecordingClient, public platform::web::ContextMenuHandler {
 public:
  ContextMenuHandler* context_menu_handler() override { return this; }
  void on_before_context_menu(Browser&, const FrameInfo& frame,
                              const platform::web::ContextMenuParams& params,
                              platform::web::MenuModel& model) override {
    // Recorded before the model is changed, with flags, position and frame in one line, so the
    // test can compare the whole event.
    record.add("menu " + std::to_string(params.type_flags) + " " + std::to_string(params.x) + "," +
               std::to_string(params.y) + (frame.is_main ? " main" : " sub"));
    // A menu with neither the page nor the frame flag keeps the items the engine put in.
    if (params.type_flags & (platform::web::kContextMenuPage | platform::web::kContextMenuFrame)) {
      model.clear();
      model.add_item(platform::web::kMenuIdBack, "后退");
      model.add_item(platform::web::kMenuIdReloadNoCache, "刷新");
      model.add_separator();
      model.add_item(platform::web::kMenuIdStopLoad, "停止");
    }
  }
  int run_context_menu(Browser&, const platform::web::ContextMenuParams&,
                       const platform::web::MenuModel& model) override {
    std::string labels;
    for (const auto& item : model.items())
      labels += std::to_string(item.command_id) + ":" + item.label + " ";
    // The labels are taken from the model handed to this call, so the record shows what the engine
    // kept of the rebuilt menu and in which order.
    record.add("shown " + labels);
    // The returned id stands for the person's choice, so no real menu has to be shown or clicked.
    return platform::web::kMenuIdReloadNoCache;
  }
};

class ContextMenuTest : public WebTest {
 protected:
  MenuClient menu_client;  // outlives the engine, which TearDown ends
};

TEST_F(ContextMenuTest, RightClickReachesTheHandlerAndTheEngineRunsTheStandardCommand) {
  platform::web::BrowserSettings settings;
  settings.url = server_->url("/plain.html");
  // This browser reports to menu_client, not to the fixture's client_, so the events are awaited
  // in menu_client.record.
  settings.client = &menu_client;
  auto browser = engine_->create_browser(settings);
  ASSERT_TRUE(browser.ok());
  ASSERT_TRUE(menu_client.record.wait_for("load_end "));
  // Removes the first load of /plain.html from the log; a later request for that path can then
  // only come from the reload.
  ASSERT_TRUE(server_->clear_requests().ok());
  // The event is dispatched by script at 5,6, the position that the handler's record has to
  // repeat.
  ASSERT_TRUE(browser.value()
                  ->evaluate("document.body.dispatchEvent(new MouseEvent('contextmenu', "
                             "{bubbles: true, cancelable: true, clientX: 5, clientY: 6})); 1")
                  .ok());
  auto menu = menu_client.record.wait_for("menu ");
  ASSERT_TRUE(menu) << ::testing::PrintToString(menu_client.record.events());
  EXPECT_EQ(*menu, "menu 1 5,6 main");
  // The menu is shown after the handler saw it: wait for it rather than race it.
  auto shown = menu_client.record.wait_for("shown ");
  ASSERT_TRUE(shown) << ::testing::PrintToString(menu_client.record.events());
  // Each item reads as id, colon, label and a space; the separator has id 0 and no label, which
  // leaves "0: " between the reload and stop items.
  EXPECT_EQ(*shown, "shown 100:后退 103:刷新 0: 104:停止 ");
  // The reload reaches the server again.
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        auto requests = server_->requests();
        // A log that cannot be read counts as "not yet", and the poll tries again until the
        // timeout.
        if (!requests.ok())
          return false;
        for (const auto& r : requests.value())
          if (r.path == "/plain.html")
            return true;
        return false;
      },
      kEventTimeoutMs));
}

}  // namespace
}  // namespace platform::web::testing
