// The check-done worker's results, called directly: nothing to report, an empty engine
// address, a sync dialog closed before its run, and the check reports that stop at the
// first refusal, which is told.
#include "client/exchange/plugin_notices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/download/testing/progress_fixture.h"
#include "client/exchange/drawing_exchange.h"
#include "client/handoff/handoff_ini.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using download::testing::Base64;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::RecordedRequest;
using upload::testing::CSyncDialogCloser;

constexpr const char* kEngine = "/tlweb/api/DesignEngine";

// Fixture that runs both peers the worker talks to: a platform server for the check reports and an
// FTP store for the marked-up PDFs. m_server is optional because a server only exists once its
// start in SetUp has succeeded.
class CheckDoneTest : public download::testing::CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    RegisterSyncResources();
    // start gives a result that may hold an error, so it is checked before the server is moved
    // into the member that keeps it for the test.
    auto server = PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
    std::string why;
    ASSERT_TRUE(m_store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
    // The drawings' folders of mark-ups (the sync dialog makes one level only).
    m_store.Seed("项目/Markup/1_1/keep.pdf", "");
    m_store.Seed("项目/Markup/2_1/keep.pdf", "");
    TheApp().UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "KEY-1";
      session.m_strUserId = "7";
    });
  }
  // Puts the session values changed in SetUp back to no key and user 1, so that KEY-1 and user 7
  // are not left in the application object.
  void TearDown() override {
    TheApp().UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey.clear();
      session.m_strUserId = "1";
    });
  }
  // Two drawings with one plotted frame each, handed over for `engine`.
  void HandOver(const std::string& engine) {
    std::vector<OSSFileInfo> drawings(2);
    for (int i = 0; i < 2; ++i) {
      OSSFileInfo& drawing = drawings[static_cast<size_t>(i)];
      drawing.m_nTransferType = 1;
      drawing.m_strEngineService = engine;
      // The server, user and password are stored as base64 text, the form in which the platform
      // sends them.
      drawing.m_strServer = ServerText::AsSent(platform::text::Base64Text(Base64("127.0.0.1")));
      drawing.m_strUserId =
          ServerText::AsSent(platform::text::Base64Text(Base64(m_store.m_peer->user)));
      drawing.m_strPassword =
          ServerText::AsSent(platform::text::Base64Text(Base64(m_store.m_peer->password)));
      drawing.m_nServerPort = m_store.m_peer->port;
      drawing.m_strRemotePath = "项目/d" + std::to_string(i) + ".dwg";
      drawing.m_nFileId = 1 + i;
      drawing.m_nFileVer = 1;
      const std::string n = std::to_string(i);
      const std::string pdf = L("p" + n + ".pdf");
      // The stream is a temporary, so the file is written out and closed at the end of this
      // statement, before a run can read it.
      std::ofstream(pdf) << "pdf " << n;
      const auto results = GetHandoffFolder() / kTmpResultDataIni;
      // The section number equals m_nFileId set above; the two must change together.
      const std::string section = "FDwg" + std::to_string(1 + i);
      ASSERT_TRUE(platform::profile::write_string(results, section, "FCount", "1").ok());
      ASSERT_TRUE(platform::profile::write_string(results, section, "DWG0", "p" + n).ok());
      ASSERT_TRUE(platform::profile::write_string(results, section, "PDF0", pdf).ok());
    }
    ASSERT_TRUE(WriteCmdDataIni(41, drawings).ok());
  }
  // Picks the recorded requests whose path is exactly the engine path, a slash and the operation,
  // in the order in which the server recorded them.
  std::vector<RecordedRequest> Requests(const std::string& operation) {
    std::vector<RecordedRequest> found;
    const std::vector<RecordedRequest> all = m_server->requests().value();
    for (const RecordedRequest& request : all)
      if (request.path == std::string(kEngine) + "/" + operation)
        found.push_back(request);
    return found;
  }

  std::optional<PlatformServer> m_server;
  nsFTP::testing::CTransferFixture m_store;
};

TEST_F(CheckDoneTest, NothingToReportOrNoEngineAddressGivesZero) {
  // This call has to come before HandOver, which writes the command file.
  EXPECT_EQ(OnPluginCheckDone(), 0) << "no command file";
  HandOver("");
  m_user.answer(kEngineAddressErrorText, ui::IDOK);
  EXPECT_EQ(OnPluginCheckDone(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kEngineAddressErrorText});
  // Without an engine address the run ends at the message box, so the server must not have seen a
  // single request.
  EXPECT_TRUE(m_server->requests().value().empty());
}

TEST_F(CheckDoneTest, TheReportsStopAtTheFirstRefusalAndAnUnfinishedRunGivesOne) {
  testpeers::test_platform::Reply refused;
  refused.status = 500;
  // With this reply each check report is refused, so a second report would show that the worker
  // had gone on after the first.
  ASSERT_TRUE(
      m_server->set_reply("POST", std::string(kEngine) + "/UpdateFileCheckStatus", refused).ok());
  struct Case {
    const char* name;
    bool closedEarly;  // the person closes the dialog before its run
    int result;
    size_t reports;
  } cases[] = {{"closed before the run", true, 1, 0}, {"first report refused", false, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are counted per case, so those of the case before must not remain.
    ASSERT_TRUE(m_server->clear_requests().ok());
    HandOver(m_server->url(kEngine));
    // A PDF left by an earlier run would satisfy the closer's condition below before this run had
    // uploaded anything. Removing a file that is not there is no error.
    stdfs::remove(m_store.Root() / "项目/Markup/1_1/p0.pdf");
    stdfs::remove(m_store.Root() / "项目/Markup/2_1/p1.pdf");
    // The condition tells the closer when to act: at once for the early case, otherwise only when
    // the PDFs of both drawings have reached the store, so that the uploads are complete before
    // the reports begin.
    CSyncDialogCloser closer(m_user, [&](int) {
      return c.closedEarly || (stdfs::exists(m_store.Root() / "项目/Markup/1_1/p0.pdf") &&
                               stdfs::exists(m_store.Root() / "项目/Markup/2_1/p1.pdf"));
    });
    // An answer is prepared only where the refusal box is expected; a run closed early sends no
    // report that could be refused.
    if (!c.closedEarly)
      m_user.answer_containing(kCheckStatusRefusedText, ui::IDOK);
    EXPECT_EQ(OnPluginCheckDone(), c.result);
    EXPECT_EQ(Requests("UpdateFileCheckStatus").size(), c.reports);
    // The refusal is told, with the platform's answer.
    const std::vector<std::string> boxes = BoxTexts();
    EXPECT_EQ(
        std::count(boxes.begin(), boxes.end(),
                   std::string(kCheckStatusRefusedText) + "服务器拒绝了提交的数据（HTTP 500）"),
        c.closedEarly ? 0 : 1);
    // The result ini is gone after either outcome, which is why HandOver writes it anew for each
    // case.
    EXPECT_FALSE(stdfs::exists(GetHandoffFolder() / kTmpResultDataIni));
  }
}

}  // namespace
