// The uploads through the sync dialog onto pyftpdlib and the object store: chosen files
// copied into the local folder and registered, the file-attribute id's leading digits,
// copies uploaded again unless their changes wait with references, the mark-up file put
// beside its drawing and announced, and the arguments that end a call.
#include <gtest/gtest.h>

#include <map>

#include "client/download/progress_dlg.h"
#include "client/fileext/file_functions.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "client/webapi/json_http_client.h"
#include "platform/fs/attributes.h"
#include "testpeers/objstore/objstore_server.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
using nsFTP::testing::ReadFileBytes;
using nsFTP::testing::WriteFileBytes;
using testing::CFileCallTest;
using testpeers::test_platform::RecordedRequest;
using upload::testing::CSyncDialogCloser;

// DisplayPath settles the local folder the copies go into, FTPPath the remote folder the file name
// is joined to, and Id comes back as DirId in a registration.
constexpr const char* kDir = R"({"Id":7,"PMId":4,"DisplayPath":"建筑/平面","FTPPath":"/prj/dir"})";
// The handler stores AllowFiles unchanged as m_strAllowFiles, and the open-file dialog takes its
// filter from there.
constexpr const char* kDrawings = R"({"AllowFiles":"图纸(*.dwg)|*.dwg||"})";

// Each test calls a handler by its page name, lets a CSyncDialogCloser close the sync dialog once
// the expected remote file exists, then compares the store's bytes and the requests the platform
// recorded.
class FileUploadTest : public CFileCallTest {
 public:
  void SetUp() override {
    CFileCallTest::SetUp();
    RegisterSyncResources();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be tested
    // again here before the store is seeded.
    if (IsSkipped() || HasFatalFailure())
      return;
    // The cloud folders exist on the store; the upload makes one level only (12_3).
    for (const char* folder : {"prj", "prj/dir", "prj/dir/Markup", "Markup"})
      m_store.Seed(std::string(folder) + "/.keep", "");
  }
  // Compares the whole path, engine prefix included, and keeps the order of arrival, so a result's
  // index can be matched with the order of the uploaded names.
  std::vector<RecordedRequest> Requests(const std::string& operation) {
    std::vector<RecordedRequest> found;
    const std::vector<RecordedRequest> all = m_platform->requests().value();
    for (const RecordedRequest& request : all)
      if (request.path == std::string(testing::kEngine) + "/" + operation)
        found.push_back(request);
    return found;
  }
  static Json::Value Body(const RecordedRequest& request) {
    // A body may end in a NUL byte, which is no part of the JSON. One such byte is dropped before
    // parsing, and an empty body is left as it is.
    std::string text = request.body;
    if (!text.empty() && text.back() == '\0')
      text.pop_back();
    Json::Value body;
    EXPECT_TRUE(ParseJsonText(text, body)) << text;
    return body;
  }
  // The names the registrations carried, in order.
  std::vector<std::string> Registered() {
    std::vector<std::string> names;
    for (const RecordedRequest& request : Requests("SynFileInfo"))
      names.push_back(Body(request)["FileName"].asString());
    return names;
  }
  // Files outside the work folder, as a person picks them.
  std::vector<std::string> Sources(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      paths.push_back(L(name));
      // The path is pushed first, so three names give 5001, 5002 and 5003 here. The differing
      // numbers let the byte comparisons notice files that were swapped.
      WriteFileBytes(paths.back(), nsFTP::testing::PatternBytes(5000 + paths.size(), 3));
    }
    return paths;
  }
  // The attribute id is passed as a Value and not as text, so that a test can also hand over an
  // integer. It becomes arguments[4] of the handler.
  std::vector<web::Value> UploadArguments(const std::string& serverInfo, web::Value attrId) const {
    std::vector<web::Value> arguments = Texts({ClientParam(), serverInfo, kDir, kDrawings});
    arguments.push_back(std::move(attrId));
    return arguments;
  }
  // The page's description of the object store.
  static std::string ObjectStoreInfo(const testpeers::objstore::ObjstoreServer& store,
                                     const testpeers::objstore::ServerOptions& keys) {
    Json::Value info;
    info["FTPType"] = kTransferObjectStorage;
    // The address, key id and secret are handed over in Base64, the bucket name as plain text.
    info["FileServer"] = download::testing::Base64(store.ip_endpoint());
    info["FileBucket"] = "design-files";
    info["FileBucketCHName"] = testing::kBucketName;
    info["FileUserId"] = download::testing::Base64(keys.key_id);
    info["FileUserPWD"] = download::testing::Base64(keys.secret);
    info["FileServerPort"] = 0;
    info["Id"] = 6;
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
};

TEST_F(FileUploadTest, ChosenFilesAreCopiedIntoTheLocalFolderAndRegisteredInTheCloudFolder) {
  const std::vector<std::string> names = {"一层平面.dwg", "二层平面.dwg", "总图说明.dwg"};
  const std::vector<std::string> sources = Sources(names);
  // One source is read-only because the handler makes each chosen path writable before importing
  // it; the source itself is changed, as checked below.
  ASSERT_TRUE(platform::fs::set_read_only(sources[1], true).ok());
  m_user.answer_file("", sources);
  // The dialog may close only when all three files are stored; closing after the first could cut
  // off the others. The stored name carries a version mark before the extension: 总图说明.dwg becomes
  // 总图说明-$1$.dwg.
  CSyncDialogCloser closer(m_user, [&](int) {
    for (const std::string& name : names)
      if (!m_store.RemoteExists("prj/dir/" + stdfs::path(name).stem().string() + "-$1$.dwg"))
        return false;
    return true;
  });

  EXPECT_TRUE(Call("UploadFile", UploadArguments(ServerInfo(), web::Value::string("12abc"))));
  EXPECT_EQ(TheApp().m_strAllowFiles, "图纸(*.dwg)|*.dwg||");
  // The file dialog is the first thing the handler shows, so it is the transcript's first entry.
  const auto dialog = m_user.transcript().front();
  EXPECT_EQ(dialog.kind, "open");
  EXPECT_EQ(dialog.text, "图纸(*.dwg)|*.dwg||");
  EXPECT_EQ(dialog.type, ui::OFN_ALLOWMULTISELECT | ui::OFN_HIDEREADONLY);
  EXPECT_FALSE(platform::fs::is_read_only(sources[1]));
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string bytes = ReadFileBytes(sources[i]);
    // Both the local copy and the stored file must equal the source: the import makes the copy,
    // and the upload then sends that copy.
    EXPECT_TRUE(ReadFileBytes(LocalCopy(names[i])) == bytes);
    EXPECT_TRUE(m_store.Remote("prj/dir/" + stdfs::path(names[i]).stem().string() + "-$1$.dwg") ==
                bytes);
  }
  const auto registered = Requests("SynFileInfo");
  ASSERT_EQ(registered.size(), 3u);
  // Registrations arrive in the order the files were chosen, so index i refers to the same file in
  // both lists.
  for (size_t i = 0; i < registered.size(); ++i) {
    const Json::Value body = Body(registered[i]);
    EXPECT_EQ(body["FileName"].asString(), names[i]);
    EXPECT_EQ(body["FTPPath"].asString(),
              "/prj/dir/" + stdfs::path(names[i]).stem().string() + "-$1$.dwg");
    EXPECT_EQ(body["DirId"].asInt(), 7);
    EXPECT_EQ(body["FileAttrId"].asInt(), 12);
  }
  // Uploaded copies are not watched: the page lists them from the server.
  CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
  EXPECT_TRUE(monitored->empty());
}

TEST_F(FileUploadTest, TheAttributeIdIsTheTextsLeadingNumberAndTheObjectStoreTakesTheFile) {
  testpeers::objstore::ServerOptions keys;
  testpeers::objstore::ObjstoreServer store(keys);
  ASSERT_TRUE(store.started()) << store.error();
  // Only digits at the start of a text count: "12abc" gives 12, while "x9" gives 0 although it
  // contains a digit. An empty text skips the parsing and gives 0.
  const struct {
    web::Value attrId;
    int expected;
  } cases[] = {{web::Value::string("12abc"), 12},
               {web::Value::string(""), 0},
               {web::Value::string("x9"), 0},
               {web::Value::integer(5), 0}};  // a number is no text
  const std::string source = Sources({"立面图.dwg"}).front();
  // Given once, this answer serves the file dialog of all four rounds.
  m_user.answer_file("", std::vector<std::string>{source});
  const stdfs::path stored = store.object_path("design-files", "prj/dir/立面图-$1$.dwg");
  // One closer for the test's dialogs: each is closed once its copy is stored.
  CSyncDialogCloser closer(m_user, [&](int) { return stdfs::exists(stored); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_TRUE(m_platform->clear_requests().ok());
    std::error_code ec;
    // The stored object must go before the next round, or the closer's condition would hold at
    // once and the dialog could be closed before the new upload. The local copy goes too, so each
    // round imports afresh.
    stdfs::remove(stored, ec);
    stdfs::remove(LocalCopy("立面图.dwg"), ec);
    EXPECT_TRUE(Call("UploadFile", UploadArguments(ObjectStoreInfo(store, keys), c.attrId)));
    EXPECT_TRUE(ReadFileBytes(stored) == ReadFileBytes(source));
    const auto registered = Requests("SynFileInfo");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(Body(registered[0])["FileAttrId"].asInt(), c.expected);
  }
}

TEST_F(FileUploadTest, ANewVersionRunStopsAtAModifiedCopyWithReferences) {
  // Only a.dwg and c.dwg are created. The b.dwg named in each call does not exist, which exercises
  // the skipping of missing files.
  const std::string a = LocalCopy("a.dwg"), c = LocalCopy("c.dwg");
  MakeCopy(a, "a bytes", "2024-05-01 10:00:00");
  MakeCopy(c, "c bytes", "2024-05-01 10:00:00");
  // A run stops only if the entry is modified and also has a reference text; either one alone lets
  // both files go up. As a.dwg is named first, the stop comes before c.dwg is reached, and since
  // uploading starts after the loop, nothing is sent.
  const struct {
    const char* name;
    int modified;      // a.dwg's monitored entry: -1 none
    const char* xref;  // its reference text
    std::vector<std::string> uploaded;
    const char* box;
  } cases[] = {
      {"missing names are skipped", -1, "", {"a.dwg", "c.dwg"}, nullptr},
      {"changes waiting with references",
       1,
       "ref.dwg",
       {},
       "文件[a.dwg]已经在待同步列表中，请首先完成同步再执行本操作!"},
      {"changes without references", 1, "", {"a.dwg", "c.dwg"}, nullptr},
      {"references of a synchronised copy", 0, "ref.dwg", {"a.dwg", "c.dwg"}, nullptr},
  };
  // Waits for c.dwg because it is the last name in the list; by then a.dwg has been uploaded as
  // well.
  CSyncDialogCloser closer(m_user, [&](int) { return m_store.RemoteExists("prj/dir/c-$1$.dwg"); });
  // The closer counts dialogs over the whole test, so the expected number is accumulated too. A
  // stopped run adds none: the totals are 1, 1, 2 and 3.
  int dialogs = 0;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TheApp().m_MonitoredFiles.ClearMonitoredFiles();
    if (k.modified >= 0) {
      auto entry = std::make_unique<OSSFileInfo>();
      entry->m_strLocalPath = a;
      // The handler looks an entry up by its path relative to the work folder, so the watch path
      // has to be formed by the same function to be found.
      entry->m_strWatchPath = RelativePathOf(TheApp(), a);
      entry->m_bModified = k.modified;
      entry->m_strXrefInfo = k.xref;
      TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
    }
    ASSERT_TRUE(m_platform->clear_requests().ok());
    const size_t boxes = BoxTexts().size();
    if (k.box != nullptr)
      m_user.answer(k.box, ui::IDOK);
    // The call succeeds in the stopped case too: the handler shows its box and returns true, so
    // only the requests and boxes tell the cases apart.
    EXPECT_TRUE(
        Call("UploadFileNewVer", Texts({ClientParam(), ServerInfo(), kDir, "a.dwg|b.dwg|c.dwg"})));
    EXPECT_EQ(Registered(), k.uploaded);
    dialogs += k.uploaded.empty() ? 0 : 1;
    EXPECT_EQ(closer.Shown(), dialogs);
    EXPECT_EQ(BoxTexts().size(), boxes + (k.box != nullptr ? 1 : 0));
    std::error_code ec;
    // Without this the next round's closer would see the old c.dwg and close too early. The stored
    // a.dwg stays and is compared after the loop.
    stdfs::remove(m_store.Root() / "prj/dir/c-$1$.dwg", ec);
  }
  EXPECT_TRUE(ReadFileBytes(m_store.Root() / "prj/dir/a-$1$.dwg") == "a bytes");

  // Nothing named, nothing uploaded; a name that leaves the folder ends the call.
  EXPECT_TRUE(Call("UploadFileNewVer", Texts({ClientParam(), ServerInfo(), kDir, ""})));
  // All names are checked before the first file is looked at, so the valid a.dwg is not uploaded
  // either.
  const auto bad = Texts({ClientParam(), ServerInfo(), kDir, "a.dwg|../a.dwg"});
  m_user.answer("获取[UploadFileNewVer]参数错误，参数信息如下:\r\r\r【" + ClientParam() +
                    "】\r\r【" + ServerInfo() + "】\r\r【" + kDir + "】\r\r【a.dwg|../a.dwg】",
                ui::IDOK);
  EXPECT_FALSE(Call("UploadFileNewVer", bad));
}

TEST_F(FileUploadTest, AMarkupFileGoesBesideItsDrawingVersionAndIsAnnounced) {
  const std::string pdf = Sources({"A.pdf"}).front();
  m_user.answer_file("", std::vector<std::string>{pdf});
  m_user.answer("上传完成！", ui::IDOK);
  // The mark-up folder lies beside the drawing and is named from FileId and NewVer: 12 and 3 give
  // 12_3. A drawing path without a folder puts Markup directly under the root.
  const struct {
    const char* ftpPath;
    const char* markup;
  } cases[] = {{"/prj/dir/A.dwg", "/prj/dir/Markup/12_3/A.pdf"}, {"A.dwg", "/Markup/12_3/A.pdf"}};
  // The closer passes the dialog's index, counted from 0, which selects the case being run. Adding
  // 1 skips the leading slash, since the store is asked for paths without it.
  CSyncDialogCloser closer(m_user,
                           [&](int n) { return m_store.RemoteExists(cases[n].markup + 1); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    ASSERT_TRUE(m_platform->clear_requests().ok());
    const std::string fileVer =
        std::string(R"({"FTPPath":")") + c.ftpPath + R"(","FileId":12,"NewVer":3})";
    EXPECT_TRUE(Call("UploadFileForDWG",
                     Texts({ClientParam(), ServerInfo(), kDir, kDrawings, fileVer, "2", "88"})));
    EXPECT_TRUE(m_store.Remote(c.markup + 1) == ReadFileBytes(pdf));
    // The handler passes 0 as the last argument of Add and UploadWith where the other uploads pass
    // 1. No status is asked for and no file registered; the announcement is the only request
    // checked for.
    EXPECT_TRUE(Requests("GetFileStatus").empty());
    EXPECT_TRUE(Requests("SynFileInfo").empty());
    const auto posted = Requests("SaveDwgFileInfo");
    ASSERT_EQ(posted.size(), 1u);
    Json::Value expected;
    expected["SessionKey"] = "KEY-1";
    expected["CurUserId"] = testing::kUserId;
    expected["FTPPath"] = c.markup;
    expected["FileName"] = "A.pdf";
    expected["DwgPrintRelateId"] = "88";
    expected["FileType"] = "2";
    // The whole object is compared, so an additional field would fail as well. The id and type
    // stay texts, "88" and "2", as the page passed them.
    EXPECT_EQ(Body(posted[0]), expected);
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"上传完成！", "上传完成！"}));
  // Only one file is taken here, so the multiple-selection flag must be absent.
  EXPECT_EQ(m_user.transcript().front().type, ui::OFN_HIDEREADONLY);
}

TEST_F(FileUploadTest, AnnouncingTheMarkupFileFailsWithoutAnAddressOrWithTheServersRefusal) {
  const std::string pdf = Sources({"A.pdf"}).front();
  m_user.answer_file("", std::vector<std::string>{pdf});
  const std::string fileVer = R"({"FTPPath":"/prj/dir/A.dwg","FileId":12,"NewVer":3})";
  auto arguments = [&](const std::string& clientParam) {
    return Texts({clientParam, ServerInfo(), kDir, kDrawings, fileVer, "2", "88"});
  };
  const std::string markup = "prj/dir/Markup/12_3/A.pdf";
  CSyncDialogCloser closer(m_user, [&](int) { return m_store.RemoteExists(markup); });
  {
    // The file is up, but there is no engine to tell: nothing is posted anywhere.
    m_user.answer(kEngineAddressErrorText, ui::IDOK);
    // An empty EngineService is noticed only after the upload, so the call returns false although
    // the file is already on the store.
    EXPECT_FALSE(Call("UploadFileForDWG", arguments(R"({"EngineService":""})")));
    EXPECT_TRUE(m_store.RemoteExists(markup));
    EXPECT_TRUE(m_platform->requests().value().empty());
    std::error_code ec;
    // Clears the way for the second part, whose closer waits for the same path.
    stdfs::remove(m_store.Root() / markup, ec);
  }
  {
    testpeers::test_platform::Reply refused;
    refused.status = 400;
    ASSERT_TRUE(
        m_platform->set_reply("POST", std::string(testing::kEngine) + "/SaveDwgFileInfo", refused)
            .ok());
    m_user.answer(kPostBadDataText, ui::IDOK);
    // A refused post still returns true, unlike the missing address; the user learns of it from
    // the message PostJson filled in.
    EXPECT_TRUE(Call("UploadFileForDWG", arguments(ClientParam())));
    EXPECT_EQ(Requests("SaveDwgFileInfo").size(), 1u);
  }
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kEngineAddressErrorText, kPostBadDataText}));
}

TEST_F(FileUploadTest, MissingArgumentsPathsOutOfTheFolderAndNoWorkFolderEndTheCall) {
  const std::string ok = ClientParam(), server = ServerInfo();
  const struct {
    const char* function;
    std::vector<std::string> arguments;
    const char* box;  // the argument box's name; nullptr: none, the call goes on
  } cases[] = {
      {"UploadFile", {ok, server, "{}", kDrawings, ""}, "UploadFiles"},
      {"UploadFile", {ok, "null", kDir, kDrawings, ""}, "UploadFiles"},
      {"UploadFile", {ok, server, kDir, "\"\"", ""}, "UploadFiles"},
      {"UploadFileNewVer", {"", server, kDir, "a.dwg"}, "UploadFileNewVer"},
      {"UploadFileNewVer", {ok, server, "{}", "a.dwg"}, "UploadFileNewVer"},
      // A display path that would lead out of the work folder.
      {"UploadFile", {ok, server, R"({"DisplayPath":"../.."})", kDrawings, ""}, "UploadFiles"},
      {"UploadFileNewVer",
       {ok, server, R"({"DisplayPath":"建筑/../.."})", "a.dwg"},
       "UploadFileNewVer"},
      // Tested before "null" is replaced: a ClientParam of null goes on, naming nothing.
      {"UploadFileNewVer", {"null", server, kDir, "missing.dwg"}, nullptr},
      {"UploadFileForDWG", {ok, server, "{}", kDrawings, "{}", "2", "1"}, "UploadFileForDWG"},
      {"UploadFileForDWG", {ok, server, kDir, "", "{}", "2", "1"}, "UploadFileForDWG"},
  };
  // The files are chosen before the folder is looked at.
  m_user.answer_file("", Sources({"x.dwg"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + (c.box ? c.box : "-"));
    std::vector<web::Value> arguments;
    for (const std::string& text : c.arguments)
      arguments.push_back(web::Value::string(text));
    std::string box;
    if (c.box != nullptr) {
      box = std::string("获取[") + c.box + "]参数错误，参数信息如下:\r";
      // The box repeats every argument as it arrived, each in its own brackets, so the expected
      // text is built from the case's own list.
      for (const std::string& text : c.arguments)
        box += "\r\r【" + text + "】";
      m_user.answer(box, ui::IDOK);
    }
    // A call returns false exactly where an argument box is expected. The "null" case returns true
    // because missing.dwg is skipped and the empty list ends the run before any upload.
    EXPECT_EQ(Call(c.function, arguments), c.box == nullptr);
    if (c.box != nullptr)
      EXPECT_EQ(BoxTexts().back(), box);
  }
  // Without a work folder the user is asked to set one and nothing is uploaded.
  TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  // One refusal answers both calls below. UploadFile still opens its file dialog first, then finds
  // no folder.
  m_user.answer("尚未设定工作文件夹，是否现在设定？", ui::IDNO);
  EXPECT_FALSE(Call("UploadFile", UploadArguments(ServerInfo(), web::Value::string(""))));
  EXPECT_FALSE(Call("UploadFileNewVer", Texts({ok, server, kDir, "x.dwg"})));
  // The requests are not cleared anywhere in this test, so this also covers the calls in the loop
  // above.
  EXPECT_TRUE(m_platform->requests().value().empty());
}

}  // namespace
}  // namespace fileext
