// The client's page extensions in real Chromium, through the main window against the test
// platform: the login page, the calls of both extensions with right and wrong arguments,
// frames and pop-ups of another host, and a process message. One client window (one
// browser) serves every case; the application object is the process's own, as in the
// program.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/mainframe/browser/web_client_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/transfer/stored_password.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/text/percent.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/web/browser.h"
#include "platform/win/clock.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;
using mainframe::testing::EvaluateInBrowser;
using mainframe::testing::PumpUntil;

constexpr platform::text::PercentEncoding kQueryEncoding{platform::text::kUrlUnreserved};
// A session check's limit short enough for a test; the platform holds the reply far longer.
constexpr std::chrono::milliseconds kShortCheckLimit{300};

constexpr const char* kLoginInfo =
    R"({"SessionKey":"S-7","LoginName":"zhang","UserName":"张三","UserId":25,)"
    R"("LoginPass":"secret","UserCode":"U1","IsSavedPass":1})";

std::string AppInfo(int std_version) {
  return R"({"AtelionAppVer":"1.0.0.1","SynStandardDocumentFileVerNum":)" +
         std::to_string(std_version) + R"(,"AcorelUrl":"http://lib.example/a?b=1"})";
}

// What every case shares: the desktop, the person, the shell, the platform, the window.
struct Client {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed{&user};
  platform::shell::ShellRecorder shell;
  std::optional<testpeers::test_platform::PlatformServer> server;
  std::unique_ptr<CClientWindow> window;
};

class PageExtensionTest : public ::testing::Test {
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
    app.m_strAppVersion = "1.0.0.1";
    app.UpdateSession([&](SessionValues& session) { session.m_nStdDocVersion = 3; });
    // The program folder of the client, where the build put the sample drawings.
    app.m_exeFilePath = NIMBREL_PATH;
    fs::create_directories(app.Session().m_strWorkPath + "/zhang");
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
    ASSERT_TRUE(PumpUntil([] { return View().GetBrowser() != nullptr; }));
  }

  static CAtelionView& View() { return *client_->window->frame->GetActiveView(); }
  static std::shared_ptr<web::Browser> Browser() { return View().GetBrowser(); }
  static Json::Value Evaluate(const std::string& script) {
    return EvaluateInBrowser(Browser(), script);
  }
  // Loads a page of the platform and waits until its script has run.
  static bool Load(const std::string& path) {
    return mainframe::testing::LoadPage(Browser(), *client_->server, path);
  }
  // Whether the platform saw a request whose path ends in `tail` (the client joins the
  // home address and the engine's paths with a doubled "/").
  static bool SawRequestEndingIn(const std::string& tail) {
    const auto requests = client_->server->requests();
    if (!requests.ok())
      return false;
    for (const auto& request : requests.value())
      if (request.path.size() >= tail.size() &&
          request.path.compare(request.path.size() - tail.size(), tail.size(), tail) == 0)
        return true;
    return false;
  }
  static std::string UserIni(const char* section, const char* key) {
    return platform::profile::get_string(TheApp().UserIniPath(), section, key, "<none>", 1024);
  }
  static std::string LoginPage(const std::string& login, const std::string& app) {
    return "/login.html?login=" + platform::text::percent_encode(login, kQueryEncoding) +
           "&app=" + platform::text::percent_encode(app, kQueryEncoding);
  }

  static Client* client_;
};

Client* PageExtensionTest::client_ = nullptr;

TEST_F(PageExtensionTest, TheLoginPageLogsInAndLogoutEndsTheSession) {
  CAtelionApp& app = TheApp();
  ASSERT_TRUE(client_->server->clear_requests().ok());
  ASSERT_TRUE(Load(LoginPage(kLoginInfo, AppInfo(3))));
  ASSERT_TRUE(PumpUntil([] { return SawRequestEndingIn("/__login_answer"); }));
  std::string report;
  const auto requests = client_->server->requests();
  ASSERT_TRUE(requests.ok());
  for (const auto& request : requests.value())
    if (request.path == "/__login_answer")
      report = request.query;
  EXPECT_EQ(report, "answer=ok&name=zhang&passGiven=true&saved=true&chrome=true");
  EXPECT_EQ(app.Session().m_strSessionKey, "S-7");
  EXPECT_EQ(app.Session().m_strUserId, "25");
  EXPECT_EQ(app.Session().m_strUserCode, "U1");
  EXPECT_EQ(app.Session().m_strWorkFolder, app.Session().m_strWorkPath + "/zhang");
  EXPECT_EQ(app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  // An equal standard-document version asks the server for nothing.
  EXPECT_FALSE(SawRequestEndingIn("/DesignEngine/GetPMAllFile"));
  EXPECT_EQ(UserIni("UserInfo", "SessionKey"), "S-7");
  EXPECT_EQ(UserIni("UserInfo", "LoginName"), "zhang");
  EXPECT_EQ(UserIni("UserInfo", "LoginSaved"), "1");
  EXPECT_EQ(UserIni("UserInfo", "UserName"), "张三");
  EXPECT_EQ(UserIni("UserInfo", "UserId"), "25");
  const std::string stored = UserIni("UserInfo", "LoginPWD");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("secret"), std::string::npos);
  EXPECT_EQ(UserIni("UrlInfo", "DwgLib"), "http://lib.example/a?b=1&UserId=25&SessionKey=S-7");

  // 32879 completes the login in the main window, whose session check then asks the
  // platform every 30 seconds.
  ASSERT_TRUE(PumpUntil([&] { return app.m_bLoggedIn == 1; }));
  win::advance_virtual_clock(30000);
  EXPECT_TRUE(PumpUntil([] { return SawRequestEndingIn("/Organ/CheckSessionIsTimeout"); }));

  // A newer standard-document version asks for the list and, with a document to fetch,
  // the user; No leaves the local version as it was.
  testpeers::test_platform::Reply list;
  list.body = R"({"Result":1,"FTPInfo":{"FTPType":3,"FileServerPort":80},"FileCol":[)"
              R"({"Id":11,"FileName":"标准.dwg","DisplayPath":"规范","FTPPath":")" +
              client_->server->url("/files/std.dwg") +
              R"(","LastEditTime":"2024-05-01T10:00:00.000"}]})";
  ASSERT_TRUE(client_->server->set_reply("GET", "/tlweb/api/DesignEngine/GetPMAllFile", list).ok());
  client_->user.answer("有[1]个标准文件未下载或已经被改变，是否立即下载更新？", ui::IDNO);
  ASSERT_TRUE(Load(LoginPage(kLoginInfo, AppInfo(9))));
  EXPECT_TRUE(PumpUntil([] { return SawRequestEndingIn("/DesignEngine/GetPMAllFile"); }));
  EXPECT_TRUE(PumpUntil([] { return Evaluate("answer").asString() == "ok"; }));
  EXPECT_EQ(app.Session().m_nStdDocVersion, 3);
  EXPECT_EQ(UserIni("UserInfo", "SSDVer"), "3");

  // A list whose server descriptor is no object names no transport: the download the user
  // asks for ends at once and says why, and the login goes on without the documents.
  list.body = R"({"Result":1,"FTPInfo":[{"FTPType":3,"FileServerPort":80}],"FileCol":[)"
              R"({"Id":11,"FileName":"标准.dwg","DisplayPath":"规范","FTPPath":")" +
              client_->server->url("/files/std.dwg") +
              R"(","LastEditTime":"2024-05-01T10:00:00.000"},)"
              R"({"Id":12,"FileName":"图框.dwg","DisplayPath":"规范","FTPPath":")" +
              client_->server->url("/files/frame.dwg") +
              R"(","LastEditTime":"2024-05-01T10:00:00.000"}]})";
  ASSERT_TRUE(client_->server->set_reply("GET", "/tlweb/api/DesignEngine/GetPMAllFile", list).ok());
  client_->user.answer("有[2]个标准文件未下载或已经被改变，是否立即下载更新？", ui::IDYES);
  const std::string unknown = platform::text::format(kUnknownTransferFormat, 0);
  client_->user.answer(unknown, ui::IDOK);
  ASSERT_TRUE(client_->server->clear_requests().ok());
  // The login runs as the page loads, and the dialog's first step comes on its timer, which
  // runs on the test's clock; the page waits for its call meanwhile.
  Browser()->load_url(client_->server->url(LoginPage(kLoginInfo, AppInfo(10))));
  EXPECT_TRUE(PumpUntil([&] {
    win::advance_virtual_clock(kStepDelayMs);
    const auto lines = client_->user.message_lines();
    return !lines.empty() && lines.back().find("|" + unknown + "|") != std::string::npos;
  }));
  EXPECT_TRUE(PumpUntil([] { return Evaluate("answer").asString() == "ok"; }));
  EXPECT_FALSE(SawRequestEndingIn("/files/std.dwg"));
  EXPECT_FALSE(fs::exists(app.Session().m_strWorkFolder + "/规范/标准.dwg"));
  EXPECT_EQ(app.Session().m_nStdDocVersion, 3);

  // A long password to be saved is kept whole.
  const std::string long_password(300, 'p');
  const std::string long_login = R"({"SessionKey":"S-7","LoginName":"zhang","UserId":25,)"
                                 R"("LoginPass":")" +
                                 long_password + R"(","IsSavedPass":1})";
  ASSERT_TRUE(Load(LoginPage(long_login, AppInfo(3))));
  EXPECT_TRUE(PumpUntil([] { return Evaluate("answer").asString() == "ok"; }));
  EXPECT_EQ(UnprotectStoredPassword(UserIni("UserInfo", "LoginPWD")), long_password);

  // Logging out saves the list, stops the watch, and the main window empties the key.
  EXPECT_TRUE(Evaluate("sysMoudle.logoutSys() === undefined").asBool());
  EXPECT_EQ(app.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  EXPECT_TRUE(PumpUntil([] { return UserIni("UserInfo", "SessionKey").empty(); }));
}

// The session check waits for the platform on a thread of its own: a page's call that
// needs the main thread is served while the platform holds the check, and a check that
// passes its limit is told, once until a check is answered again.
TEST_F(PageExtensionTest, ASlowPlatformHoldsNoPageCallAndACheckPastItsLimitIsTold) {
  constexpr const char* kCheckPath = "/TLWeb/api/Organ/CheckSessionIsTimeout";
  CAtelionApp& app = TheApp();
  CSessionCheck& check = client_->window->frame->SessionCheck();
  ASSERT_TRUE(Load(LoginPage(kLoginInfo, AppInfo(3))));
  ASSERT_TRUE(PumpUntil([&] { return app.m_bLoggedIn == 1; }));
  const auto startCheck = [&] {
    ASSERT_TRUE(client_->server->clear_requests().ok());
    win::advance_virtual_clock(mainframe::kSessionCheckPeriodMs);
    ASSERT_TRUE(PumpUntil([] { return SawRequestEndingIn("/Organ/CheckSessionIsTimeout"); }));
  };

  // The platform holds the check, which would end the session: the page logs in again
  // meanwhile, and the login's work on the main thread is done.
  testpeers::test_platform::Reply refused;
  refused.body = "false";
  refused.hold = "refusal";
  ASSERT_TRUE(client_->server->set_reply("GET", kCheckPath, refused).ok());
  startCheck();
  ASSERT_TRUE(Load(LoginPage(kLoginInfo, AppInfo(3))));
  EXPECT_TRUE(PumpUntil([] { return Evaluate("answer").asString() == "ok"; }));
  EXPECT_TRUE(check.Running());
  // Logging out ends the check that waits: its refusal would come to nobody.
  EXPECT_TRUE(Evaluate("sysMoudle.logoutSys() === undefined").asBool());
  EXPECT_TRUE(PumpUntil([&] { return !check.Running(); }));

  // Checks the platform does not answer within their limit.
  testpeers::test_platform::Reply slow;
  slow.body = "true";
  slow.hold = "slow";
  ASSERT_TRUE(client_->server->set_reply("GET", kCheckPath, slow).ok());
  ASSERT_TRUE(client_->server->release("refusal").ok());
  check.SetLimit(kShortCheckLimit);
  ASSERT_TRUE(Load(LoginPage(kLoginInfo, AppInfo(3))));
  ASSERT_TRUE(PumpUntil([&] { return app.m_bLoggedIn == 1; }));
  client_->user.answer(mainframe::kSessionCheckTimedOutText, ui::IDOK);
  const auto toldAfterACheck = [&] {
    startCheck();
    EXPECT_TRUE(PumpUntil([&] { return !check.Running(); }));
    mainframe::testing::PumpClientMessages();  // the answer, posted before the check ended
    int told = 0;
    for (const std::string& line : client_->user.message_lines())
      told += line.find(std::string("|") + mainframe::kSessionCheckTimedOutText + "|") !=
              std::string::npos;
    return told;
  };
  EXPECT_EQ(toldAfterACheck(), 1);
  EXPECT_EQ(toldAfterACheck(), 1);
  testpeers::test_platform::Reply answered;
  answered.body = "true";
  ASSERT_TRUE(client_->server->set_reply("GET", kCheckPath, answered).ok());
  EXPECT_EQ(toldAfterACheck(), 1);
  ASSERT_TRUE(client_->server->set_reply("GET", kCheckPath, slow).ok());
  EXPECT_EQ(toldAfterACheck(), 2);

  check.SetLimit(kSessionCheckTimeoutMs);
  ASSERT_TRUE(client_->server->set_reply("GET", kCheckPath, answered).ok());
  ASSERT_TRUE(client_->server->release("slow").ok());
  EXPECT_TRUE(Evaluate("sysMoudle.logoutSys() === undefined").asBool());
  EXPECT_TRUE(PumpUntil([] { return UserIni("UserInfo", "SessionKey").empty(); }));
}

TEST_F(PageExtensionTest, CallsThroughThePageAnswerAsTheirArgumentsSay) {
  ASSERT_TRUE(Load("/extensions.html"));
  CAtelionApp& app = TheApp();
  const std::string samples = fs::path(NIMBREL_PATH).parent_path().string() + "/sample/";
  ASSERT_TRUE(fs::exists(samples + "tmp.dwg"));
  ASSERT_TRUE(fs::exists(samples + "tztest.dwg"));
  for (const char* box : {"openIE参数信息:\r\rhttp://p/x\r标题\r\r", "setOnlineUsers参数信息:\r",
                          "LoginSys参数信息:\r\rnull\r{}", "FTPDownFile参数信息:\r\r/tmp",
                          "FTPDownFile参数信息:\r\r/tmp\r/a/..\\x"})
    client_->user.answer(box, ui::IDOK);
  client_->user.answer_folder("选择文件夹", app.Session().m_strWorkPath);
  const size_t boxes = client_->user.message_lines().size();
  app.m_clrTitle = 7;
  struct Case {
    const char* call;  // [object, function, arguments]
    const char* answer;
  };
  const Case cases[] = {
      {R"(["sysMoudle", "IsTLChromeApp", [1, 2]])", R"({"type":"boolean","value":true})"},
      {R"(["", "IsTLChromeApp", []])", R"({"type":"boolean","value":true})"},
      {R"(["sysMoudle", "GetSysVersion", []])", R"({"type":"string","value":"x64"})"},
      {R"(["sysMoudle", "openIE", ["http://p/x", "标题", 1, 2]])",
       R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "setOnlineUsers", []])", R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "loginSys", ["null", "{}"]])", R"({"type":"undefined","value":null})"},
      {R"(["", "FTPDownFile", ["/tmp"]])", R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "setThemeColor", ["112233", "445566", "77889"]])",
       R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "setThemeColor", [112233, {}, null]])",
       R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "openBrowser", ["file:///usr/bin/xterm"]])",
       R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "FTPDownFile", ["/tmp", "/a/..\\x"]])",
       R"({"type":"undefined","value":null})"},
      {R"(["sysMoudle", "SelLocalPath", []])", ""},
      {R"(["cadMoudle", "runCAD", [""]])", R"({"type":"string","value":"ok"})"},
      {R"(["", "runCAD", ["x"]])", R"({"type":"string","value":"ok"})"},
      {R"(["cadMoudle", "runCAD", []])", R"({"type":"undefined","value":null})"},
      {R"(["cadMoudle", "openCADFile", [5]])", R"({"type":"string","value":"true"})"},
      {R"(["", "openCADFile", ["a.dwg"]])", R"({"type":"string","value":"ok"})"},
      {R"(["cadMoudle", "runCADMark", [5]])", R"({"type":"undefined","value":null})"},
      {R"(["cadMoudle", "runCADMark", ["m"]])", R"({"type":"string","value":"ok"})"},
  };
  std::string table = "[";
  for (const Case& c : cases)
    table += std::string(table.size() > 1 ? "," : "") + c.call;
  table += "]";
  const Json::Value answers = Evaluate("callTable(" + table + ")");
  ASSERT_EQ(answers.size(), std::size(cases)) << answers.toStyledString();
  Json::StreamWriterBuilder compact;
  compact["indentation"] = "";
  for (Json::ArrayIndex i = 0; i < answers.size(); ++i) {
    if (*cases[i].answer == '\0')
      continue;
    EXPECT_EQ(Json::writeString(compact, answers[i]), cases[i].answer) << cases[i].call;
  }
  EXPECT_EQ(answers[11]["value"].asString(), app.Session().m_strWorkPath);
  // Five boxes (a wrong count, or a name no local file could take), each with the
  // argument texts verbatim; the CAD extension showed none.
  EXPECT_EQ(client_->user.message_lines().size(), boxes + 5);
  EXPECT_EQ(app.m_clrTitle, 7u);
  EXPECT_EQ(app.m_strFtpRemoteFile, "");
  std::vector<std::string> opened;
  for (const auto& open : client_->shell.opens())
    opened.push_back(open.file);
  EXPECT_EQ(opened, (std::vector<std::string>{samples + "tmp.dwg", samples + "tztest.dwg"}));
}

TEST_F(PageExtensionTest, AProcessMessageOpenCadFileIsTakenByTheCadModule) {
  CWebClientApp& modules = *View().GetWebApp();
  const int taken = modules.MessagesTakenBy(CWebClientApp::Taker::kCad);
  const int untaken = modules.MessagesTakenBy(CWebClientApp::Taker::kNone);
  const int uploads = modules.MessagesTakenBy(CWebClientApp::Taker::kFile);
  // Sent to the browser side: the client forwards it to the renderer side.
  ASSERT_TRUE(Browser()->send_process_message(web::ProcessId::kBrowser, {"openCADFile", {}}));
  // The file module's message, with its four arguments and without them.
  const web::Value text = web::Value::string("a");
  ASSERT_TRUE(Browser()->send_process_message(web::ProcessId::kRenderer,
                                              {"UploadFile", {text, text, text, text}}));
  ASSERT_TRUE(Browser()->send_process_message(web::ProcessId::kRenderer, {"UploadFile", {}}));
  EXPECT_TRUE(PumpUntil([&] {
    return modules.MessagesTakenBy(CWebClientApp::Taker::kCad) == taken + 1 &&
           modules.MessagesTakenBy(CWebClientApp::Taker::kFile) == uploads + 1 &&
           modules.MessagesTakenBy(CWebClientApp::Taker::kNone) == untaken + 1;
  }));
}

TEST_F(PageExtensionTest, FramesAndPopupsOfAnotherHostSeeNoExtension) {
  ASSERT_TRUE(Load("/ext_frames.html"));
  Evaluate("openForeignPopup(); 1");
  const Json::Value reports = [] {
    Json::Value value;
    PumpUntil([&] {
      value = Evaluate("window.reports.frame && window.reports.popup && window.reports");
      return value.isObject();
    });
    return value;
  }();
  if (!reports.isObject()) {
    std::string seen;
    if (const auto requests = client_->server->requests(); requests.ok())
      for (const auto& request : requests.value())
        seen += " " + request.target;
    FAIL() << "the reports that came: " << Evaluate("JSON.stringify(window.reports)").asString()
           << "\nthe platform's requests:" << seen;
  }
  for (const char* kind : {"frame", "popup"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(reports[kind]["sys"].asString(), "undefined");
    EXPECT_EQ(reports[kind]["cad"].asString(), "undefined");
    EXPECT_EQ(reports[kind]["login"].asString(), "undefined");
    EXPECT_EQ(reports[kind]["run"].asString(), "undefined");
    EXPECT_EQ(reports[kind]["forged"].asString(), "refused");
  }
  // The platform's own page still has both.
  EXPECT_EQ(Evaluate("typeof sysMoudle.loginSys + typeof cadMoudle.runCAD").asString(),
            "functionfunction");
}

}  // namespace
