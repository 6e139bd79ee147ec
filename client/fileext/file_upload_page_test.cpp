// The uploads in Chromium, as the platform's page calls them: three chosen files with
// Chinese names go into the cloud folder on pyftpdlib and on the object store, each
// registered with the text's leading number as attribute id, and the page's list
// reloads; a new-version run stops at a copy whose changes wait with references; a PDF
// goes into its drawing version's mark-up folder and is announced. One browser for all.
#include <gtest/gtest.h>

#include "client/download/progress_dlg.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_page_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "testpeers/objstore/objstore_server.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using nsFTP::testing::ReadFileBytes;
using testpeers::test_platform::RecordedRequest;
using upload::testing::CSyncDialogCloser;

constexpr const char* kDir = R"({"Id":7,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/dir"})";
// Another local folder of the same cloud folder: the second upload copies anew.
constexpr const char* kOtherDir =
    R"({"Id":7,"PMId":4,"DisplayPath":"建筑/立面","FTPPath":"/prj/dir"})";
constexpr const char* kDrawings = R"({"AllowFiles":"图纸(*.dwg)|*.dwg||"})";

class FileUploadPageTest : public testing::CFilePageTest {
 public:
  void SetUp() override {
    testing::CFilePageTest::SetUp();
    RegisterSyncResources();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The cloud folders exist on the store; the upload makes one level only (12_3).
    for (const char* folder : {"prj", "prj/dir", "prj/dir/Markup", "Markup"})
      m_store.Seed(std::string(folder) + "/.keep", "");
  }
  std::vector<Json::Value> Bodies(const std::string& operation) {
    std::vector<Json::Value> bodies;
    const std::vector<RecordedRequest> all = m_platform->requests().value();
    for (const RecordedRequest& request : all) {
      if (request.path != std::string(testing::kEngine) + "/" + operation)
        continue;
      std::string text = request.body;
      if (!text.empty() && text.back() == '\0')
        text.pop_back();
      Json::Value body;
      EXPECT_TRUE(ParseJsonText(text, body)) << text;
      bodies.push_back(body);
    }
    return bodies;
  }
  static Json::Value List(std::initializer_list<std::string> texts) {
    Json::Value list(Json::arrayValue);
    for (const std::string& text : texts)
      list.append(text);
    return list;
  }
};

TEST_F(FileUploadPageTest, ThePageUploadsChosenFilesNewVersionsAndAMarkupFile) {
  const std::vector<std::string> names = {"一层平面.dwg", "二层平面.dwg", "总图说明.dwg"};
  std::vector<std::string> sources;
  for (const std::string& name : names) {
    sources.push_back(L(name));
    nsFTP::testing::WriteFileBytes(sources.back(),
                                   nsFTP::testing::PatternBytes(9000 + sources.size() * 7, 5));
  }
  m_user.answer_file("", sources);
  auto versioned = [](const std::string& name) {
    return "prj/dir/" + stdfs::path(name).stem().string() + "-$1$.dwg";
  };

  // Onto pyftpdlib with the attribute id's leading digits, then onto the object store.
  testpeers::objstore::ServerOptions keys;
  testpeers::objstore::ObjstoreServer objects(keys);
  ASSERT_TRUE(objects.started()) << objects.error();
  CSyncDialogCloser closer(m_user, [&](int n) {
    for (const std::string& name : names)
      if (n == 0 ? !m_store.RemoteExists(versioned(name))
                 : !stdfs::exists(objects.object_path("design-files", versioned(name))))
        return false;
    return true;
  });
  EXPECT_EQ(
      CallFile("UploadFile", List({ClientParam(), ServerInfo(), kDir, kDrawings, "12abc"}), false),
      "undefined");
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_TRUE(m_store.Remote(versioned(names[i])) == ReadFileBytes(sources[i])) << names[i];
  std::vector<Json::Value> registered = Bodies("SynFileInfo");
  ASSERT_EQ(registered.size(), 3u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(registered[i]["FileName"].asString(), names[i]);
    EXPECT_EQ(registered[i]["FTPPath"].asString(), "/" + versioned(names[i]));
    EXPECT_EQ(registered[i]["FileAttrId"].asInt(), 12);
    EXPECT_EQ(registered[i]["DirId"].asInt(), 7);
  }

  // From the page's frame.
  Json::Value store;
  ASSERT_TRUE(ParseJsonText(ServerInfo(), store));
  store["FTPType"] = kTransferObjectStorage;
  store["FileServer"] = download::testing::Base64(objects.ip_endpoint());
  store["FileBucket"] = "design-files";
  store["FileUserId"] = download::testing::Base64(keys.key_id);
  store["FileUserPWD"] = download::testing::Base64(keys.secret);
  store["FileServerPort"] = 0;
  std::string storeText;
  WriteJsonText(store, storeText);
  ASSERT_TRUE(m_platform->clear_requests().ok());
  EXPECT_EQ(
      CallFile("UploadFile", List({ClientParam(), storeText, kOtherDir, kDrawings, "7"}), true),
      "undefined");
  EXPECT_EQ(closer.Shown(), 2);
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_TRUE(ReadFileBytes(objects.object_path("design-files", versioned(names[i]))) ==
                ReadFileBytes(sources[i]))
        << names[i];
  EXPECT_EQ(Bodies("SynFileInfo").size(), 3u);
  EXPECT_FALSE(Evaluate("window.__log.length === 2 ? 1 : null", true).isNull());
  EXPECT_EQ(Log(), (std::vector<std::string>{"callback page", "callback frame"}));

  // A copy whose changes wait with references stops the whole run.
  {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = LocalCopy(names[0]);
    entry->m_strWatchPath = RelativePathOf(TheApp(), entry->m_strLocalPath);
    entry->m_bModified = 1;
    entry->m_strXrefInfo = "底图.dwg";
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  ASSERT_TRUE(m_platform->clear_requests().ok());
  const std::string queued =
      "文件[" + names[0] + "]已经在待同步列表中，请首先完成同步再执行本操作!";
  m_user.answer(queued, ui::IDOK);
  EXPECT_EQ(CallFile("UploadFileNewVer",
                     List({ClientParam(), ServerInfo(), kDir, names[1] + "|" + names[0]}), false),
            "undefined");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{queued});
  EXPECT_TRUE(m_platform->requests().value().empty());

  // The mark-up PDF beside its drawing version, announced with the six texts.
  const std::string pdf = L("A.pdf");
  nsFTP::testing::WriteFileBytes(pdf, "%PDF-1.4 mark-up");
  ui::ScriptedUser markupUser;
  markupUser.on_unexpected(
      [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  markupUser.answer_file("", std::vector<std::string>{pdf});
  markupUser.answer(kUploadDoneText, ui::IDOK);
  {
    ui::ScopedUser installed(&markupUser);
    CSyncDialogCloser markupCloser(
        markupUser, [&](int) { return m_store.RemoteExists("prj/dir/Markup/12_3/A.pdf"); });
    EXPECT_EQ(CallFile("UploadFileForDWG",
                       List({ClientParam(), ServerInfo(), kDir, kDrawings,
                             R"({"FTPPath":"/prj/dir/A.dwg","FileId":12,"NewVer":3})", "2", "88"}),
                       false),
              "undefined");
  }
  EXPECT_EQ(m_store.Remote("prj/dir/Markup/12_3/A.pdf"), "%PDF-1.4 mark-up");
  const std::vector<Json::Value> announced = Bodies("SaveDwgFileInfo");
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]["FTPPath"].asString(), "/prj/dir/Markup/12_3/A.pdf");
  EXPECT_EQ(announced[0]["FileName"].asString(), "A.pdf");
  EXPECT_EQ(announced[0]["DwgPrintRelateId"].asString(), "88");
  EXPECT_EQ(announced[0]["FileType"].asString(), "2");
  EXPECT_EQ(announced[0]["SessionKey"].asString(), "KEY-1");
  EXPECT_EQ(announced[0]["CurUserId"].asString(), testing::kUserId);
  EXPECT_TRUE(Bodies("SynFileInfo").empty());
  EXPECT_FALSE(Evaluate("window.__log.length === 3 ? 1 : null", true).isNull());
}

}  // namespace
}  // namespace fileext
