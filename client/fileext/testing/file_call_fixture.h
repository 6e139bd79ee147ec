// What the FileClient handler tests share: a desktop of their own with a scripted user,
// the test platform for the engine service, a pyftpdlib store, the work folder, a main
// window on the test thread that takes each request as the main frame does (the same
// door, page_request.h, and, when told, the same table of document codes, in AutoCAD or
// the PDF reader), and an AutoCAD palette in this process that records the command
// records it gets. Test-only code.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/page_request.h"
#include "client/download/testing/progress_fixture.h"
#include "client/exchange/document_opening.h"
#include "client/fileext/file_v8_handler.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/pump_messages.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "common/json/json_text.h"
#include "platform/fs/file_info.h"
#include "platform/fs/folders.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace fileext::testing {

namespace stdfs = std::filesystem;
namespace web = platform::web;
namespace win = platform::win;

inline constexpr const char* kEngine = "/tlweb/api/DesignEngine";
inline constexpr const char* kBucketName = "项目库";
inline constexpr const char* kUserId = "7";

// The application object's current-document fields, as the main window saw them.
struct CurrentDocument {
  std::string strRequestUrl;
  std::string strRequestTitle;
  int nCurFileId = 0;
  int nCurDirId = 0;
  int nCurPrjId = 0;
  int nCurSpecialId = 0;
  int nCurFileVer = 0;
  int nCurRefParam = 0;
  std::string strCurExtent;
  std::string strCurLayout;
  std::int64_t nScriptFrameId = 0;

  static CurrentDocument Of(const CAtelionApp& app) {
    return {app.m_strRequestUrl, app.m_strRequestTitle, app.m_nCurFileId,    app.m_nCurDirId,
            app.m_nCurPrjId,     app.m_nCurSpecialId,   app.m_nCurFileVer,   app.m_nCurRefParam,
            app.m_strCurExtent,  app.m_strCurLayout,    app.m_nScriptFrameId};
  }
};

// A request the main window took, with the fields it carried.
struct TakenRequest {
  int code = 0;
  bool carried = false;
  CurrentDocument fields;
};

// A command record the palette got.
struct PaletteRecord {
  int code = 0;
  std::string path;
  std::string text;
  int fileId = 0;
};

class CFileCallTest : public download::testing::CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    ::setenv("TZ", "CST-8", 1);
    ::tzset();
    auto server = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_platform.emplace(std::move(server).value());
    std::string why;
    if (!m_store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) {
      if (nsFTP::testing::OnCi())
        FAIL() << why;
      GTEST_SKIP() << why;
    }
    CAtelionApp& app = TheApp();
    // The page's calls run on the test thread here, on the engine's in a page test.
    app.m_pageThread.detach();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey = "KEY-1";
      session.m_strUserId = kUserId;
      session.m_strHomeUrl = m_platform->origin();
    });
    app.UpdateSession([&](SessionValues& session) {
      session.m_strWorkFolder = (m_desktop.folder() / "work").string();
    });
    stdfs::create_directories(app.Session().m_strWorkFolder);
    stdfs::create_directories(platform::fs::temp_folder());
    // References: none unless a test says otherwise.
    Answer("GetFileReference", R"({"Result":1,"ReferenceFileCol":[]})");
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    auto frame = win::create_window(
        params, [this](win::Hwnd, win::Uint message, win::WParam wparam, win::LParam lparam) {
          // The main frame's door: what it takes, this window takes.
          const win::LParam param =
              CarriesPageRequest(message) ? TakePageRequest(TheApp(), lparam) : lparam;
          if (message == WM_CLIENT_COMMAND) {
            TakenRequest taken;
            taken.code = static_cast<int>(wparam);
            taken.carried = param != lparam;
            taken.fields = CurrentDocument::Of(TheApp());
            m_taken.push_back(taken);
            win::LResult answer = 0;
            if (m_bCarryOut)
              // The tests look at what the request did, not at whether its code was one.
              (void)RunDocumentRequest(taken.code, &answer);
            return answer;
          }
          return win::LResult{0};
        });
    ASSERT_TRUE(frame.ok());
    app.m_hMainWnd = frame.value();
  }
  void TearDown() override {
    CAtelionApp& app = TheApp();
    if (app.m_hMainWnd != win::kNoWindow)
      (void)win::destroy_window(app.m_hMainWnd);  // a test may have closed it
    for (win::Hwnd window : m_paletteWindows)
      (void)win::destroy_window(window);  // a test may have closed it
    app.m_hMainWnd = win::kNoWindow;
    app.m_MonitoredFiles.ClearMonitoredFiles();
    app.UpdateSession([&](SessionValues& session) {
      session.m_strSessionKey.clear();
      session.m_strUserId = "1";
      session.m_strHomeUrl.clear();
      session.m_strWorkFolder.clear();
    });
    // The page's members, from the test thread whichever thread the calls ran on.
    app.m_pageThread.detach();
    app.m_bNeedRefreshList = 1;
    app.m_strAllowFiles = "";
    app.m_pageThread.detach();
    ClearCurrentDocument(app);
    ::unsetenv("TZ");
    ::tzset();
  }

  static void ClearCurrentDocument(CAtelionApp& app) {
    app.m_strRequestUrl = "";
    app.m_strRequestTitle = "";
    for (auto field :
         {&CAtelionApp::m_nCurFileId, &CAtelionApp::m_nCurDirId, &CAtelionApp::m_nCurPrjId,
          &CAtelionApp::m_nCurSpecialId, &CAtelionApp::m_nCurFileVer, &CAtelionApp::m_nCurRefParam})
      app.*field = 0;
    app.m_strCurExtent = "";
    app.m_strCurLayout = "";
    app.m_nScriptFrameId = 0;
  }

  void Answer(const std::string& operation, const std::string& body) {
    testpeers::test_platform::Reply reply;
    reply.body = body;
    reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    ASSERT_TRUE(m_platform->set_reply("GET", std::string(kEngine) + "/" + operation, reply).ok());
  }
  std::vector<std::string> Queries(const std::string& operation) {
    std::vector<std::string> found;
    const auto all = m_platform->requests().value();
    for (const auto& request : all)
      if (request.path == std::string(kEngine) + "/" + operation)
        found.push_back(request.query);
    return found;
  }

  // The platform's JSON texts of a call.
  std::string ClientParam() const {
    return R"({"EngineService":")" + m_platform->url(kEngine) + R"("})";
  }
  std::string ServerInfo() const {
    Json::Value info;
    info["FTPType"] = 1;
    info["FileServer"] = download::testing::Base64("127.0.0.1");
    info["FileBucket"] = "";
    info["FileBucketCHName"] = kBucketName;
    info["FileUserId"] = download::testing::Base64(m_store.m_peer->user);
    info["FileUserPWD"] = download::testing::Base64(m_store.m_peer->password);
    info["FileServerPort"] = m_store.m_peer->port;
    info["Id"] = 5;
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  static std::string FileInfo(const std::string& name, const std::string& owner,
                              const std::string& time, const std::string& folder = "建筑/平面") {
    Json::Value info;
    info["DisplayPath"] = folder;
    info["Id"] = 12;
    info["DirId"] = 3;
    info["PMId"] = 4;
    info["SpecialId"] = 2;
    info["NewVer"] = 3;
    info["SpecialName"] = "建筑";
    info["FTPPath"] = "/store/" + name;
    info["OwnerUserId"] = std::stoi(owner);
    info["FileName"] = name;
    info["LastEditTime"] = time;
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  // Where the work-folder copy of a file of FileInfo lies.
  std::string LocalCopy(const std::string& name, const std::string& folder = "建筑/平面") const {
    return (stdfs::path(TheApp().Session().m_strWorkFolder) / kBucketName / folder / name).string();
  }
  void MakeCopy(const std::string& path, const std::string& bytes, const std::string& time) {
    stdfs::create_directories(stdfs::path(path).parent_path());
    nsFTP::testing::WriteFileBytes(path, bytes);
    ASSERT_TRUE(platform::fs::set_last_write_time_text(path, time).ok());
  }

  // Runs the call, then delivers what it posted.
  bool Call(const std::string& name, const std::vector<web::Value>& arguments) {
    std::string exception;
    m_retval = web::Value();
    const bool handled = m_handler.execute(name, arguments, &m_retval, &exception, {});
    (void)PumpMessages();  // always 0
    return handled;
  }
  static std::vector<web::Value> Texts(std::initializer_list<std::string> texts) {
    std::vector<web::Value> values;
    for (const std::string& text : texts)
      values.push_back(web::Value::string(text));
    return values;
  }

  // An AutoCAD with the plug-in's palette in this process.
  void StartPalette() {
    win::CreateParams set;
    set.title = "ATELION-STANDARD 2013";
    auto frame = win::create_window(
        set, [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
    ASSERT_TRUE(frame.ok());
    win::CreateParams palette;
    palette.title = kCadCommandWindowTitle;
    palette.style = win::WS_CHILD;
    palette.parent = frame.value();
    auto window = win::create_window(
        palette, [this](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
          if (message != win::WM_COPYDATA || lparam == 0)
            return win::LResult{0};
          const auto& data = *reinterpret_cast<const win::CopyDataStruct*>(lparam);
          auto record = ReadWorkOperateData(data.lpData, data.cbData);
          if (!record.ok())
            return win::LResult{0};
          PaletteRecord got;
          got.code = record.value().nCmd;
          got.path = GetRecordText(record.value().szPath).value_or("?");
          got.text = GetRecordText(record.value().szText).value_or("?");
          got.fileId = record.value().nFileId;
          m_palette.push_back(got);
          if (m_onRecord)
            m_onRecord(got);
          return got.code == 54506 ? m_nPaletteAnswer : win::LResult{1};
        });
    ASSERT_TRUE(window.ok());
    m_paletteWindows = {window.value(), frame.value()};
  }

  std::optional<testpeers::test_platform::PlatformServer> m_platform;
  nsFTP::testing::CTransferFixture m_store;
  FileV8Handler m_handler{TheApp()};
  web::Value m_retval;
  std::vector<TakenRequest> m_taken;
  bool m_bCarryOut = false;
  std::vector<win::Hwnd> m_paletteWindows;
  std::vector<PaletteRecord> m_palette;
  // What the palette does with a record besides keeping it, inside the sender's call.
  std::function<void(const PaletteRecord&)> m_onRecord;
  win::LResult m_nPaletteAnswer = -1;
};

}  // namespace fileext::testing
