// The session across threads, as the client runs: the page logs in again and again on its
// own thread (the renderer's) while the main frame's session check reads the session on
// the main thread and a third thread reads it as the pop-up and download handlers do on the
// browser engine's UI thread. The ThreadSanitizer build proves that no read meets a write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/mainframe/browser/popup_policy.h"
#include "client/mainframe/browser/web_client.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/pageext/sys_moudle.h"
#include "platform/fs/folders.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/web/extension.h"
#include "platform/win/clock.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/wait_for.inl"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace win = platform::win;

constexpr int kLogins = 40;
// How long the last session check may take to be answered by the local platform.
constexpr int kCheckAnsweredMs = 10000;
constexpr const char* kSessionPath = "/TLWeb/api/Organ/CheckSessionIsTimeout";

std::string LoginInfo(int n) {
  return R"({"SessionKey":"S-)" + std::to_string(n) +
         R"(","LoginName":"zhang","UserName":"张三","UserId":25,"LoginPass":"secret",)"
         R"("UserCode":"U1","IsSavedPass":0})";
}

// The next test finds the real clock, however this one ends.
struct RealClockAtEnd {
  ~RealClockAtEnd() { win::use_real_clock(); }
};

void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

TEST(SessionThreadsTest, ReLoginOnThePagesThreadWhileTheSessionCheckAndAPopupReadIt) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  ui::ScopedUser installed{&user};
  win::use_virtual_clock();
  const RealClockAtEnd realClockAtEnd;
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  testpeers::test_platform::Reply stillValid;
  stillValid.body = "true";
  ASSERT_TRUE(server.value().set_reply("GET", kSessionPath, stillValid).ok());

  CAtelionApp app;
  app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
  fs::create_directories(app.m_exeFilePath.parent_path());
  std::ofstream(app.m_exeFilePath) << "program";
  app.UpdateSession([&](SessionValues& session) {
    session.m_strHomeUrl = server.value().url("/");
    session.m_strLoginName = "zhang";
    session.m_strSessionKey = "S-0";
  });
  auto window = CreateClientWindow(app);
  ASSERT_TRUE(window.ok()) << window.error().message;
  // Logged in: the session check runs every period from now on.
  win::send_message(app.m_hMainWnd, win::WM_COMMAND, mainframe::ID_LOGIN_DONE, 0);

  const std::string foreign = "http://other.example/";
  const PopupAction foreignAction = DecidePopup(app.Session().m_strHomeUrl, foreign);
  const std::string fallbackDownload = DownloadTargetPath("", "a.pdf");
  std::atomic<bool> loggingIn = true;
  std::thread page([&] {
    pageext::SYSV8Handler handler(app);
    web::CallContext context;
    context.frame_url = server.value().url("/index.html");
    for (int n = 1; n <= kLogins; ++n) {
      web::Value answer;
      std::string exception;
      handler.execute("loginSys", {web::Value::string(LoginInfo(n)), web::Value::string("{}")},
                      &answer, &exception, context);
      EXPECT_EQ(answer.as_string(), "ok") << n;
    }
    loggingIn = false;
  });
  std::vector<std::string> seenKeys;
  std::thread popups([&] {
    while (loggingIn) {
      // What the pop-up and the download handlers read of the session.
      const SessionValues session = app.Session();
      EXPECT_EQ(DecidePopup(session.m_strHomeUrl, foreign), foreignAction);
      EXPECT_EQ(DownloadTargetPath(session.m_strWorkFolder, "a.pdf"), fallbackDownload);
      if (seenKeys.empty() || seenKeys.back() != session.m_strSessionKey)
        seenKeys.push_back(session.m_strSessionKey);
    }
  });
  while (loggingIn) {
    win::advance_virtual_clock(mainframe::kSessionCheckPeriodMs);
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  page.join();
  popups.join();
  Pump();
  // The check started last has had its answer: its request reached the server.
  EXPECT_TRUE(testkit::WaitFor([&] { return !window.value()->frame->SessionCheck().Running(); },
                               kCheckAnsweredMs));

  // Every login became the session; the readers saw whole keys, in the logins' order.
  EXPECT_EQ(app.Session().m_strSessionKey, "S-" + std::to_string(kLogins));
  EXPECT_EQ(app.Session().m_strWorkFolder, "");
  int last = -1;
  for (const std::string& key : seenKeys) {
    ASSERT_EQ(key.rfind("S-", 0), 0u) << key;
    const int n = std::stoi(key.substr(2));
    EXPECT_GT(n, last) << key;
    last = n;
  }
  EXPECT_TRUE(server.value().saw_request(kSessionPath));  // the session check ran meanwhile
  window.value().reset();
  Pump();
}

}  // namespace
