// Browsers against real Chromium: pop-ups, JavaScript dialogs, downloads, closing, and
// a host that is killed.
#include <gmock/gmock.h>

#include <fstream>

#include "platform/web/chromium_process.h"
#include "tests/support/child_process.h"
#include "tests/web/web_fixture.h"

namespace web_test {
namespace {

using BrowserTest = WebTest;

TEST_F(BrowserTest, RefusedPopupNeverReachesTheServerAndAnAllowedOneOpens) {
  auto opener = open("/opener.html");
  ASSERT_TRUE(opener);
  ASSERT_TRUE(server_->clear_requests().ok());
  ASSERT_TRUE(opener->evaluate("window.open('/popup.html?refuse', 'r'); 1").ok());
  ASSERT_TRUE(client_.record.wait_for("popup_refused " + server_->url("/popup.html?refuse")));
  ASSERT_TRUE(opener->evaluate("window.open('/popup.html?fine', 'f'); 1").ok());
  auto created = client_.record.wait_for("created popup ");
  ASSERT_TRUE(created) << ::testing::PrintToString(client_.record.events());
  std::string popup_id = created->substr(std::string("created popup ").size());
  ASSERT_TRUE(
      client_.record.wait_for("load_end " + popup_id + " 200 " + server_->url("/popup.html?fine")));
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  int fine = 0;
  for (const auto& r : requests.value()) {
    EXPECT_NE(r.query, "refuse") << r.target;
    fine += r.query == "fine";
  }
  EXPECT_EQ(fine, 1);

  platform::web::Browser* popup = nullptr;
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

TEST_F(BrowserTest, DialogsReachTheHandlerWithTheirAnswers) {
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  struct Case {
    const char* script;
    bool confirm_answer;
    const char* result;
    const char* event;
  };
  const Case cases[] = {
      {"String(alert('\\u63d0\\u9192 a'))", true, "undefined", "alert 提醒 a"},
      {"String(confirm('sure?'))", true, "true", "confirm sure?"},
      {"String(confirm('again?'))", false, "false", "confirm again?"},
      // Left to the engine: its own dialog (here scripted) answers.
      {"String(prompt('name?', 'def'))", true, "typed by the test", "prompt name?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    client_.confirm_answer = c.confirm_answer;
    auto value = browser->evaluate(c.script);
    ASSERT_TRUE(value.ok()) << value.error().message;
    EXPECT_EQ(value.value().asString(), c.result);
    EXPECT_TRUE(client_.record.has(c.event));
  }
  EXPECT_TRUE(engine_dialogs_.record.has("engine_prompt name? def"));
}

TEST_F(BrowserTest, DownloadLandsInTheChosenFolderWithProgress) {
  constexpr size_t kBytes = 3 << 20;
  test_platform::Reply reply;
  reply.body = std::string(kBytes, 'x');
  reply.headers = {{"Content-Type", "application/octet-stream"},
                   {"Content-Disposition", "attachment; filename=\"report 2024.bin\""}};
  reply.chunk_bytes = 256 << 10;
  reply.chunk_delay_ms = 40;
  ASSERT_TRUE(server_->set_reply("GET", "/files/report.bin", reply).ok());
  client_.download_folder = desktop_->folder() / "work";
  auto browser = open("/plain.html");
  ASSERT_TRUE(browser);
  browser->load_url(server_->url("/files/report.bin"));
  auto begun = client_.record.wait_for("download_begin ");
  ASSERT_TRUE(begun) << ::testing::PrintToString(client_.record.events());
  EXPECT_EQ(*begun, "download_begin report 2024.bin");
  auto complete = client_.record.wait_for("download_complete ");
  ASSERT_TRUE(complete) << ::testing::PrintToString(client_.record.events());
  auto target = client_.download_folder / "report 2024.bin";
  EXPECT_EQ(*complete, "download_complete " + std::to_string(kBytes) + " " +
                           std::to_string(kBytes) + " " + target.string());
  ASSERT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(std::filesystem::file_size(target), kBytes);
  int partial = 0;
  for (const auto& e : client_.record.events())
    if (e.rfind("download_progress ", 0) == 0 &&
        e.find(" " + std::to_string(kBytes) + " ") != std::string::npos &&
        e.rfind("download_progress " + std::to_string(kBytes), 0) != 0)
      ++partial;
  EXPECT_GT(partial, 0);
  EXPECT_TRUE(std::filesystem::is_empty(cache_ / "DownloadStaging"));
}

TEST(EngineHostKilledTest, NoChromiumProcessOutlivesAKilledHost) {
  platform::win::testing::TestDesktop desktop;
  auto pid_file = desktop.folder() / "chromium.pid";
  auto host = tests::ChildProcess::Start(
      WEB_HOST_PATH, {(desktop.folder() / "cache").string(), pid_file.string()});
  ASSERT_TRUE(host.ok()) << host.error().message;
  pid_t group = 0;
  ASSERT_TRUE(tests::WaitFor(
      [&] {
        std::ifstream in(pid_file);
        return static_cast<bool>(in >> group) && group > 0;
      },
      30000));
  EXPECT_FALSE(platform::web::live_group_members(group).empty());
  host.value().Kill();
  EXPECT_TRUE(
      tests::WaitFor([&] { return platform::web::live_group_members(group).empty(); }, 10000))
      << platform::web::live_group_members(group).size() << " left";
}

}  // namespace
}  // namespace web_test
