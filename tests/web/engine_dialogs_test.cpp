// The engine's own dialogs through the UI kit's User, against real Chromium: what a
// client leaves to the engine (JavaScript dialogs, the save dialog of downloads) is
// answered by a scripted user.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <pty.h>
#include <unistd.h>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/users/terminal_user.h"
#include "platform/web/user_dialogs.h"
#include "testkit/child_process.h"
#include "tests/web/web_fixture.h"

namespace platform::web::testing {
namespace {

namespace ui = platform::ui;
namespace web = platform::web;

// Leaves every JavaScript dialog to the engine.
class PlainClient : public RecordingClient {
 public:
  JsDialogHandler* js_dialog_handler() override { return nullptr; }
};

// The scripted user is installed before WebTest::SetUp runs and stays until WebTest::TearDown has
// returned, so it also answers a dialog raised while the fixture starts or stops.
class EngineDialogsTest : public WebTest {
 protected:
  void configure(web::EngineSettings& settings) override {
    settings.dialogs = nullptr;  // the engine's own: through the User
  }
  void SetUp() override {
    previous_ = ui::set_user(&user_);
    WebTest::SetUp();
  }
  void TearDown() override {
    // The order mirrors SetUp. user_ is a member, so the pointer to it must be replaced before the
    // fixture is destroyed.
    WebTest::TearDown();
    ui::set_user(previous_);
  }
  // Reports to plain_ rather than the fixture's own client. A failed creation gives null, which
  // callers must check; a load that never ends only records a failure and the browser is still
  // returned.
  std::shared_ptr<web::Browser> open_plain() {
    web::BrowserSettings settings;
    settings.url = server_->url("/plain.html");
    settings.client = &plain_;
    auto browser = engine_->create_browser(settings);
    EXPECT_TRUE(browser.ok());
    EXPECT_TRUE(plain_.record.wait_for("load_end "));
    return browser.ok() ? browser.value() : nullptr;
  }

  ui::ScriptedUser user_;
  ui::User* previous_ = nullptr;
  PlainClient plain_;
};

TEST_F(EngineDialogsTest, JavaScriptDialogsLeftToTheEngineGoToTheUser) {
  const std::string caption = "127.0.0.1:" + std::to_string(server_->port()) + " 显示";
  user_.answer("ok?", ui::IDOK);
  // Both prompts carry the same caption, so this one handler serves them and tells them apart by
  // their controls.
  user_.on_dialog(caption, [](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    // Checking the message and the preset text together shows that both arguments of the page's
    // prompt() reached the dialog.
    if (dialog->item_text(web::kPromptTextId) == "name?" &&
        dialog->item_text(web::kPromptEditId) == "def") {
      ui::fill_edit(dialog->item(web::kPromptEditId)->hwnd(), "张三");
      ui::click_item(shown.hwnd, ui::IDOK);
    } else {
      // prompt('other?', '') ends here: Cancel gives the page null, which String() turns into
      // "null".
      ui::click_item(shown.hwnd, ui::IDCANCEL);
    }
  });
  user_.on_unexpected([](const std::string&) {});  // the unanswered confirm, on purpose
  auto browser = open_plain();
  ASSERT_TRUE(browser);
  struct Case {
    const char* script;
    const char* result;
  };
  // String() makes undefined, booleans and null comparable as text. The order matters, because the
  // transcript is indexed by it below.
  const Case cases[] = {
      {"String(alert('hello'))", "undefined"},
      {"String(confirm('ok?'))", "true"},
      // Nobody answers: the default button is Cancel.
      {"String(confirm('nobody?'))", "false"},
      {"String(prompt('name?', 'def'))", "张三"},
      {"String(prompt('other?', ''))", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto value = browser->evaluate(c.script);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value.value().asString(), c.result);
  }
  auto boxes = user_.transcript();
  // One entry for each case, in order; the indexing below relies on this count.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[0].kind, "message");
  EXPECT_EQ(boxes[0].caption, caption);
  EXPECT_EQ(boxes[0].text, "hello");
  // The second button of an OK/Cancel box is Cancel, so making it the default is what turns the
  // unanswered confirm into false.
  EXPECT_EQ(boxes[1].type, ui::MB_OKCANCEL | ui::MB_DEFBUTTON2);
  EXPECT_EQ(boxes[2].answer, "IDCANCEL");
  EXPECT_TRUE(boxes[2].unexpected);
  EXPECT_EQ(boxes[3].kind, "dialog");
  EXPECT_EQ(boxes[3].caption, caption);
}

// At a terminal the page's prompt is asked there: the person types over the edit and
// Enter gives the page the text; "cancel" gives it null.
TEST_F(EngineDialogsTest, APromptIsAskedAtTheTerminal) {
  int screen = -1;
  int program_side = -1;
  ASSERT_EQ(::openpty(&screen, &program_side, nullptr, nullptr, nullptr), 0);
  ui::TerminalUser person(program_side, program_side);
  // Replaces the fixture's user_ for this test. Declared after person, it is destroyed first, so
  // the installed user never dangles.
  ui::ScopedUser at_terminal(&person);
  auto browser = open_plain();
  ASSERT_TRUE(browser);
  // The first line names the edit by its id and gives its new text, the empty line is the Enter
  // that accepts, and "cancel" is left for the second prompt.
  const std::string typed = std::to_string(web::kPromptEditId) + " 李四\n\ncancel\n";
  // Typed ahead of the prompts, since evaluate holds this thread until its dialog is answered; the
  // terminal keeps the input until it is read.
  ASSERT_EQ(::write(screen, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  auto named = browser->evaluate("String(prompt('name?', 'def'))");
  auto cancelled = browser->evaluate("String(prompt('again?', 'def'))");
  std::string shown;
  ::fcntl(screen, F_SETFL, O_NONBLOCK);
  char chunk[4096];
  // The descriptor no longer blocks, so read fails once the output is drained and the loop ends.
  // Otherwise it would wait forever, program_side still being open.
  for (ssize_t n; (n = ::read(screen, chunk, sizeof chunk)) > 0;)
    shown.append(chunk, static_cast<size_t>(n));
  ::close(program_side);
  ::close(screen);
  // Checked only after both descriptors are closed, so a failed assertion does not leak them.
  ASSERT_TRUE(named.ok()) << named.error().message;
  EXPECT_EQ(named.value().asString(), "李四");
  ASSERT_TRUE(cancelled.ok()) << cancelled.error().message;
  EXPECT_EQ(cancelled.value().asString(), "null");
  const std::string caption = "127.0.0.1:" + std::to_string(server_->port()) + " 显示";
  for (const std::string& line : {"[" + caption + "] dialog", std::string("name?"),
                                  std::string("again?"), std::string("edit: def")})
    EXPECT_THAT(shown, ::testing::HasSubstr(line)) << shown;
}

TEST_F(EngineDialogsTest, SaveDialogChoosesWhereADownloadGoesAndCancelStopsIt) {
  testpeers::test_platform::Reply reply;
  reply.body = std::string(64 << 10, 'y');
  // The attachment header makes Chromium download the reply instead of showing it, and proposes
  // the name plan.dwg.
  reply.headers = {{"Content-Type", "application/octet-stream"},
                   {"Content-Disposition", "attachment; filename=\"plan.dwg\""}};
  ASSERT_TRUE(server_->set_reply("GET", "/files/plan.dwg", reply).ok());
  const auto work = desktop_->folder() / "work";
  // Differs from the proposal in folder and in name, so a file saved at the default place cannot
  // pass for the user's choice.
  const auto chosen = desktop_->folder() / "chosen" / "my plan.dwg";
  std::filesystem::create_directories(chosen.parent_path());
  plain_.download_folder = work;
  plain_.show_save_dialog = true;
  user_.answer_file(web::kSaveDialogTitle, std::vector<std::string>{chosen.string()});
  auto browser = open_plain();
  ASSERT_TRUE(browser);
  browser->load_url(server_->url("/files/plan.dwg"));
  auto complete = plain_.record.wait_for("download_complete ");
  ASSERT_TRUE(complete) << ::testing::PrintToString(plain_.record.events());
  // The event ends with the path, as in "download_complete 65536 65536 " followed by the chosen
  // file, 64 << 10 being 65536.
  EXPECT_THAT(*complete, ::testing::EndsWith(" " + chosen.string()));
  EXPECT_EQ(std::filesystem::file_size(chosen), reply.body.size());
  EXPECT_FALSE(std::filesystem::exists(work / "plan.dwg"));
  auto boxes = user_.transcript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "save");
  EXPECT_EQ(boxes[0].caption, web::kSaveDialogTitle);
  // Masked, so that other flags of the dialog do not matter.
  EXPECT_EQ(boxes[0].type & ui::OFN_OVERWRITEPROMPT, ui::OFN_OVERWRITEPROMPT);

  // A cancelled dialog cancels the download: nothing lands anywhere, and what Chromium
  // fetched meanwhile leaves the staging folder.
  ui::ScriptedUser cancelling;
  cancelling.on_unexpected([](const std::string&) {});
  // A fresh user has an empty transcript, so the count awaited below covers this dialog alone.
  ui::ScopedUser scope(&cancelling);
  ASSERT_TRUE(server_->set_reply("GET", "/files/plan2.dwg", reply).ok());
  browser->load_url(server_->url("/files/plan2.dwg"));
  // A cancelled download has no completion to wait for, so the transcript is polled instead.
  ASSERT_TRUE(
      testkit::WaitFor([&] { return cancelling.transcript().size() == 1; }, kEventTimeoutMs));
  EXPECT_EQ(cancelling.transcript()[0].kind, "save");
  EXPECT_EQ(cancelling.transcript()[0].answer, "");
  // Polled because the staged file may go only some time after the dialog's answer.
  EXPECT_TRUE(testkit::WaitFor(
      [&] { return std::filesystem::is_empty(cache_ / "DownloadStaging"); }, kEventTimeoutMs));
  EXPECT_FALSE(std::filesystem::exists(work / "plan2.dwg"));
  // Looked for after the staging folder has emptied, which gives a wrong completion time to be
  // recorded. The first download's event names the chosen path and so cannot match.
  EXPECT_FALSE(plain_.record.has("download_complete " + std::to_string(reply.body.size()) + " " +
                                 std::to_string(reply.body.size()) + " " +
                                 (work / "plan2.dwg").string()));
}

}  // namespace
}  // namespace platform::web::testing
