// What a page hears, and what the person sees, when its call cannot be done: in real
// Chromium through the main window, on a machine where the real xdg-open finds no program
// for the document (runCAD's sample drawing, OpenLocalFile's file), and after a login whose
// name cannot name the work folder. One client window serves every case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "client/app/atelion_app.h"
#include "client/app/shell_open.h"
#include "client/mainframe/client_window.h"
#include "platform/text/format.h"
#include "platform/text/percent.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/web/browser.h"
#include "platform/win/clock.h"
#include "platform/win/test_desktop.h"
#include "testkit/no_opener.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using mainframe::testing::EvaluateInBrowser;
using mainframe::testing::PumpUntil;

constexpr platform::text::PercentEncoding kQueryEncoding{platform::text::kUrlUnreserved};
constexpr const char* kApp = R"({"AtelionAppVer":"1.0.0.1","SynStandardDocumentFileVerNum":0})";
constexpr const char* kServerInfo = R"({"FileBucketCHName":"项目库"})";
constexpr const char* kDirInfo = R"({"DisplayPath":"建筑"})";

struct Client {
  win::testing::TestDesktop desktop;
  // Before the engine starts: its threads must find the environment as it stays.
  testkit::ScopedNoOpener noOpener{desktop.folder().string()};
  ui::ScriptedUser user;
  ui::ScopedUser installed{&user};
  std::optional<testpeers::test_platform::PlatformServer> server;
  std::unique_ptr<CClientWindow> window;
};

class PageFailuresTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    win::use_virtual_clock();
    client_ = new Client;
    client_->user.on_unexpected(
        [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    client_->server.emplace(std::move(server).value());
    CAtelionApp& app = TheApp();
    mainframe::testing::UseClientPlatform(app, *client_->server, client_->desktop.folder());
    app.UpdateSession(
        [](SessionValues& session) { session.m_strWorkFolder = session.m_strWorkPath; });
    // The program folder of the client, where the build put the sample drawings.
    app.m_exeFilePath = NIMBREL_PATH;
    fs::create_directories(app.Session().m_strWorkPath);
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    client_->window = std::move(window).value();
  }
  static void TearDownTestSuite() {
    TheApp().m_MonitoredFiles.StopFolderWatch();
    delete client_;
    client_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(client_ && client_->window);
    ASSERT_TRUE(PumpUntil([] { return Browser() != nullptr; }));
  }

  static std::shared_ptr<platform::web::Browser> Browser() {
    return client_->window->frame->GetActiveView()->GetBrowser();
  }
  static Json::Value Evaluate(const std::string& script) {
    return EvaluateInBrowser(Browser(), script);
  }
  // Loads a page of the platform and waits until its script has run.
  static bool Load(const std::string& path) {
    return mainframe::testing::LoadPage(Browser(), *client_->server, path);
  }
  // The page's answer to `call` ([object, function, arguments]) as {type, value}.
  static Json::Value Call(const std::string& call) {
    const Json::Value answers = Evaluate("callTable([" + call + "])");
    return answers.isArray() && answers.size() == 1 ? answers[0] : Json::Value();
  }
  // The texts of the message boxes shown, from the `from`th on.
  static std::vector<std::string> Boxes(size_t from = 0) {
    std::vector<std::string> texts;
    for (const auto& box : client_->user.transcript())
      if (box.kind == "message")
        texts.push_back(box.text);
    texts.erase(texts.begin(),
                texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())));
    return texts;
  }
  static std::string Quoted(const std::string& text) {
    Json::Value value(text);
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    return Json::writeString(compact, value);
  }

  static Client* client_;
};

Client* PageFailuresTest::client_ = nullptr;

// The page hears no "ok" from runCAD and no success from OpenLocalFile; the box that
// names the file is up while the call runs, before the page has its answer.
TEST_F(PageFailuresTest, AnOpenNoProgramTakesFailsTheCallAndShowsWhy) {
  ASSERT_TRUE(Load("/extensions.html"));
  std::string samples;
  TheApp().GetExeFolder(samples);
  const std::string drawing = samples + "sample/tmp.dwg";
  ASSERT_TRUE(fs::exists(drawing)) << drawing;
  const std::string notes =
      (fs::path(TheApp().Session().m_strWorkFolder) / "项目库" / "建筑" / "说明.xyz").string();
  fs::create_directories(fs::path(notes).parent_path());
  std::ofstream(notes) << "notes";
  client_->user.answer_containing("无法打开[", ui::IDOK);

  const size_t before = Boxes().size();
  EXPECT_EQ(Call(R"(["cadMoudle", "runCAD", [""]])")["type"].asString(), "undefined");
  ASSERT_EQ(Boxes().size(), before + 1);
  EXPECT_EQ(Boxes().back(), platform::text::format(kShellOpenFailedFormat, drawing.c_str(),
                                                   platform::shell::kNoAssociationText));

  EXPECT_EQ(Call(R"(["FileClient", "OpenLocalFile", [)" + Quoted(kServerInfo) + "," +
                 Quoted(kDirInfo) + R"(, "说明.xyz"]])")["type"]
                .asString(),
            "undefined");
  ASSERT_EQ(Boxes().size(), before + 2) << "the box comes before the page's answer";
  EXPECT_EQ(Boxes().back(), platform::text::format(kShellOpenFailedFormat, notes.c_str(),
                                                   platform::shell::kNoAssociationText));
}

// A login name no folder can carry: the login tells it, and so does every call that
// needs the work folder, instead of asking for a folder that is set.
TEST_F(PageFailuresTest, ALoginNameThatCannotNameTheWorkFolderIsTold) {
  const std::string login = R"({"SessionKey":"S-9","LoginName":"corp\\zhang","UserId":9})";
  const std::string told = platform::text::format(kLoginNameNoFolderFormat, "corp\\zhang");
  client_->user.answer(told, ui::IDOK);
  const size_t before = Boxes().size();
  ASSERT_TRUE(Load("/login.html?login=" + platform::text::percent_encode(login, kQueryEncoding) +
                   "&app=" + platform::text::percent_encode(kApp, kQueryEncoding)));
  ASSERT_TRUE(PumpUntil([] { return client_->server->saw_request("/__login_answer"); }));
  EXPECT_EQ(Boxes(before), std::vector<std::string>{told});

  ASSERT_TRUE(Load("/extensions.html"));
  EXPECT_EQ(Call(R"(["FileClient", "LocationFolder", [)" + Quoted(kServerInfo) + "," +
                 Quoted(kDirInfo) + "]]")["type"]
                .asString(),
            "undefined");
  EXPECT_EQ(Call(R"(["sysMoudle", "openApp", ["syndesign"]])")["type"].asString(), "undefined");
  EXPECT_EQ(Boxes(before), (std::vector<std::string>{told, told, told}));
  CAtelionApp& app = TheApp();
  app.UpdateSession([](SessionValues& session) {
    session.m_strLoginName.clear();
    session.m_strSessionKey.clear();
  });
  app.UpdateSession(
      [](SessionValues& session) { session.m_strWorkFolder = session.m_strWorkPath; });
}

}  // namespace
