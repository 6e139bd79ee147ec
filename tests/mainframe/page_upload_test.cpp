// A page's upload through the real main frame: the platform's page calls FileClient's
// UploadFile in Chromium, the sync dialog runs on the browser's renderer thread while the
// main thread keeps the frame, its drawing tools and the work folder's watch; a monitored
// drawing is saved again and again meanwhile. The drawing reaches pyftpdlib and is
// registered with the drawing tools' thumbnail, and the running dialog hears of every
// save. The ThreadSanitizer build runs it to see the threads meet only where they may.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/testing/outside_controls.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "common/json/json_text.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "platform/text/base64.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"
#include "tests/mainframe/client_platform.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using mainframe::testing::EvaluateInView;
using mainframe::testing::PumpClientMessages;
using mainframe::testing::PumpUntil;
using testpeers::test_platform::RecordedRequest;

// Used twice: the page gets it as its EngineService, and Registered() filters the server's
// requests by it. Both must name the same path, or the registration would not be found.
constexpr const char* kEngine = "/tlweb/api/DesignEngine";
// Eight bytes; the comparison below passes that length explicitly.
constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

// Serialises a value to text. The test nests it: each parameter object becomes a string, and the
// array of those strings becomes a JavaScript literal.
std::string JsonText(const Json::Value& value) {
  std::string text;
  WriteJsonText(value, text);
  return text;
}

// A drawing ezdxf writes: a line across and a circle.
void MakeDrawing(const fs::path& path) {
  // PATH is replaced by the system's default for this one command, so python3 is looked up there
  // and not in the caller's environment. The path goes in single quotes and reaches the script as
  // sys.argv[1], so it must not contain a single quote itself.
  const std::string make =
      "PATH=\"$(getconf PATH)\" python3 -c \"import ezdxf, sys; d = ezdxf.new('R2004'); "
      "m = d.modelspace(); m.add_line((0, 0), (1600, 900)); m.add_circle((800, 450), 300); "
      "d.saveas(sys.argv[1])\" '" +
      path.string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
}

// Sets up the process-wide app object with a platform server, a file store and a real client
// window. The app outlives the fixture, so what SetUp writes into its session has to be undone in
// TearDown.
class PageUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSyncResources();
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    mainframe::testing::RunComRegister(COM_REGISTER, OUTSIDE_CONTROLS, {"/32"});
    auto server = mainframe::testing::StartClientPlatform();
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    std::string why;
    if (!store_.Start(nsFTP::testing::EServer::kPyftpdlib, why)) {
      // Without a usable store the test fails on CI but is skipped elsewhere. TearDown still runs
      // after either, with window_ still null.
      if (nsFTP::testing::OnCi())
        FAIL() << why;
      GTEST_SKIP() << why;
    }
    // Puts a file into the remote folder that the page later names as FTPPath "/prj/dir".
    store_.Seed("prj/dir/.keep", "");
    CAtelionApp& app = TheApp();
    app.UpdateSession([&](SessionValues& session) { session.m_strHomeUrl = server_->url("/"); });
    app.m_strCacheDir = (desktop_.folder() / "cache").string();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (desktop_.folder() / "work").string();
    });
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "KEY-1";
      session.m_strUserId = "7";
      session.m_strUserName = "设计师";
    });
    fs::create_directories(app.Session().m_strWorkFolder);
    fs::create_directories(platform::fs::temp_folder());
    app.m_pageThread.detach();
    auto window = CreateClientWindow(app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    // The browser is not there as soon as the window is; messages must be pumped until the view
    // has one.
    ASSERT_TRUE(PumpUntil([&] { return View().GetBrowser() != nullptr; }));
    // The script yields false while the page loads, then the type's name: "undefined" without
    // FileClient, "object" once it is there. Only the last ends the wait, so the test can call
    // FileClient straight away.
    ASSERT_TRUE(PumpUntil([&] {
      return EvaluateInView(View(), "document.readyState === 'complete' && typeof FileClient") ==
             Json::Value("object");
    }));
  }
  // The window goes first and its remaining messages are pumped while the session is still filled
  // in. The watch is stopped before the list it reports on is cleared.
  void TearDown() override {
    window_.reset();
    PumpClientMessages();
    CAtelionApp& app = TheApp();
    app.m_MonitoredFiles.StopFolderWatch();
    app.m_MonitoredFiles.ClearMonitoredFiles();
    app.UpdateSession([](SessionValues& session) { session.m_strHomeUrl.clear(); });
    app.m_strCacheDir.clear();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder.clear();
      session.m_strSessionKey.clear();
      session.m_strUserId = "1";
      session.m_strUserName.clear();
    });
    app.m_pageThread.detach();
    app.m_strAllowFiles = "";
    app.m_pageThread.detach();
  }
  CAtelionView& View() { return *window_->frame->GetActiveView(); }
  // Returns the parsed bodies of the SynFileInfo requests the server has recorded so far, in the
  // recorded order; requests to other paths are passed over.
  std::vector<Json::Value> Registered() {
    std::vector<Json::Value> bodies;
    const std::vector<RecordedRequest> all = server_->requests().value();
    for (const RecordedRequest& request : all) {
      if (request.path != std::string(kEngine) + "/SynFileInfo")
        continue;
      // Trailing NULs and newlines are cut off before parsing: a body of "{}" followed by a NUL
      // and a newline becomes "{}".
      std::string text = request.body;
      while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
      Json::Value body;
      // EXPECT, since ASSERT cannot be used in a function that returns a value. A body that fails
      // to parse is still added, so the caller's count includes it.
      EXPECT_TRUE(ParseJsonText(text, body)) << text;
      bodies.push_back(body);
    }
    return bodies;
  }

  // Order matters, as members are destroyed in reverse: the window goes before the servers, the
  // scripted user and the apartment, and the desktop with its folders goes last. installed_ holds
  // user_'s address, so it must follow it.
  platform::win::testing::TestDesktop desktop_;
  platform::com::ApartmentScope apartment_;
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  std::optional<testpeers::test_platform::PlatformServer> server_;
  nsFTP::testing::CTransferFixture store_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(PageUploadTest, ADrawingGoesUpWithItsThumbnailWhileAMonitoredDrawingIsSaved) {
  CAtelionApp& app = TheApp();
  // A monitored drawing in the work folder, saved while the page's upload runs.
  const fs::path watched =
      fs::path(app.Session().m_strWorkFolder) / "项目库" / "建筑" / "立面图.dwg";
  fs::create_directories(watched.parent_path());
  // Written before the record is listed and the watch started, so the watch begins with a file
  // that already exists.
  std::ofstream(watched) << "drawing";
  auto entry = std::make_unique<OSSFileInfo>();
  entry->m_strLocalPath = watched.string();
  // The key is relative to the work folder, here "项目库/建筑/立面图.dwg", while m_strLocalPath keeps the
  // full path.
  entry->m_strWatchPath = fs::relative(watched, app.Session().m_strWorkFolder).string();
  app.m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  app.m_MonitoredFiles.StartFolderWatch();
  ASSERT_EQ(app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);

  // Lies beside the work folder, not in it, so the uploaded file and the one being saved are never
  // the same.
  const fs::path drawing = desktop_.folder() / "chosen" / "平面图.dwg";
  fs::create_directories(drawing.parent_path());
  MakeDrawing(drawing);
  // The answer must be in place before the script runs, because the file is asked for inside the
  // UploadFile call.
  user_.answer_file("", std::vector<std::string>{drawing.string()});
  // The condition holds once the drawing is in the store. Its remote name carries "-$1$" before
  // the extension, unlike the local "平面图.dwg".
  upload::testing::CSyncDialogCloser closer(
      user_, [&](int) { return store_.RemoteExists("prj/dir/平面图-$1$.dwg"); });
  // Saves from before the dialog comes until after it has gone, its close included.
  std::atomic<bool> uploading{true};
  std::atomic<int> saves{0};
  // Each pass opens, appends one line such as "saved 1" and closes the file again, so it is a
  // complete save. The thread uses locals by reference and must be joined before they go. Until
  // the join below, use EXPECT and not ASSERT: an early return would destroy a joinable thread and
  // end the process.
  std::thread saver([&] {
    while (uploading) {
      std::ofstream(watched, std::ios::app) << "saved " << ++saves << "\n";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  Json::Value clientParam;
  clientParam["EngineService"] = server_->url(kEngine);
  Json::Value serverInfo;
  serverInfo["FTPType"] = 1;
  // Server, user and password are passed in base64; bucket name, port and Id go in plain.
  serverInfo["FileServer"] = platform::text::base64_encode("127.0.0.1");
  serverInfo["FileBucket"] = "";
  serverInfo["FileBucketCHName"] = "项目库";
  serverInfo["FileUserId"] = platform::text::base64_encode(store_.m_peer->user);
  serverInfo["FileUserPWD"] = platform::text::base64_encode(store_.m_peer->password);
  serverInfo["FileServerPort"] = store_.m_peer->port;
  serverInfo["Id"] = 5;
  Json::Value arguments(Json::arrayValue);
  // Objects are appended as JSON text, so UploadFile receives five strings and no objects.
  arguments.append(JsonText(clientParam));
  arguments.append(JsonText(serverInfo));
  arguments.append(R"({"Id":7,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/dir"})");
  arguments.append(R"({"AllowFiles":"图纸(*.dwg)|*.dwg||"})");
  arguments.append("12");
  // apply spreads the array into separate arguments. String() turns the missing return value into
  // the text "undefined", which can be compared as JSON.
  EXPECT_EQ(EvaluateInView(View(), "String(FileClient.UploadFile.apply(FileClient, " +
                                       JsonText(arguments) + "))"),
            Json::Value("undefined"));
  // Cleared after the script call has returned, so saves go on for the whole of the call.
  uploading = false;
  saver.join();
  EXPECT_EQ(closer.Shown(), 1);

  EXPECT_EQ(store_.Remote("prj/dir/平面图-$1$.dwg"), nsFTP::testing::ReadFileBytes(drawing));
  const std::vector<Json::Value> registered = Registered();
  // ASSERT, because the lines below index the first element. Exactly one also rules out a repeated
  // registration.
  ASSERT_EQ(registered.size(), 1u);
  // Registered under the local name, without the "-$1$" of the stored file.
  EXPECT_EQ(registered[0]["FileName"].asString(), "平面图.dwg");
  const std::string thumbnail =
      platform::text::base64_decode(registered[0]["ThumbData"].asString());
  EXPECT_EQ(thumbnail.substr(0, 8), std::string(kPngSignature, 8)) << "no drawing-tools picture";
  // The saves reached the running dialog and the list.
  EXPECT_GT(saves, 0);
  EXPECT_EQ(app.m_MonitoredFiles.GetChangedFile(), watched.string());
  // The count is polled with messages pumped, so a change still on its way to the list has time to
  // arrive.
  EXPECT_TRUE(PumpUntil([&] { return app.m_MonitoredFiles.GetModifiedFileCount(); }));
}

}  // namespace
