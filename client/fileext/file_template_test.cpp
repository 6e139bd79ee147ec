// NewFile over a pyftpdlib template store: the new name's extension, a name already
// taken, the local template refreshed only when the server's time is later, the view
// request to the main window and the palette's record, the watched record of a file the
// platform does not know yet, and the arguments that end a call.
#include <gtest/gtest.h>

#include "client/exchange/drawing_exchange.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/sysutil/system_utils.h"
#include "client/upload/sync_resources.h"
#include "client/upload/testing/sync_closer.h"
#include "platform/fs/folders.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
using nsFTP::testing::ReadFileBytes;
using testing::CFileCallTest;

// The "T" and the fraction are gone by the time this reaches the file: the cached template reads
// back as "2024-05-01 10:00:00". NewFile compares the two times as text, so both sides need that
// one layout.
constexpr const char* kEarly = "2024-05-01T10:00:00.123";
constexpr const char* kLater = "2024-06-01T08:30:00";

// Builds the nine arguments of a valid NewFile call, so that each test varies only the ones it is
// about. The new file's folder and the template's folder both lie below the session's work folder,
// under different buckets.
class FileTemplateTest : public CFileCallTest {
 public:
  // The project's own server under another bucket name: templates come from the same store, but
  // their local copies get a folder tree apart from the new files.
  std::string TemplateStore() const {
    Json::Value info;
    EXPECT_TRUE(ParseJsonText(ServerInfo(), info));
    info["FileBucketCHName"] = "模板库";
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  // The display path is spliced in unescaped, so it must hold no quote or backslash. "FTPPath" has
  // no closing slash, which makes the handler add one before the file name, and it stays the same
  // whatever the display path is.
  static std::string Dir(const std::string& display = "建筑/平面") {
    return R"({"Id":3,"PMId":4,"DisplayPath":")" + display + R"(","FTPPath":"/prj/建筑"})";
  }
  // The remote path follows from the template's name, so an unseeded name is enough to make the
  // download fail. An empty `tmplFolder` sends the local copy to the temporary folder.
  static std::string NewFileInfo(const std::string& name, const std::string& tmplName,
                                 const std::string& time, const std::string& tmplFolder) {
    Json::Value info;
    info["FileName"] = name;
    info["FileTemplate"]["FileName"] = tmplName;
    info["FileTemplate"]["FTPPath"] = "/templates/" + tmplName;
    info["FileTemplate"]["LastEditTime"] = time;
    info["FileTemplate"]["DisplayPath"] = tmplFolder;
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  // In the handler's order: index 4 is the specialty, 5 the folder, 8 the new file's description.
  // Index 6 is only tested for being missing, and index 7 is not read by the handler.
  std::vector<web::Value> Arguments(
      const std::string& newFileInfo,
      const std::string& zyInfo = R"({"DirName":"建筑","SpecialId":2})",
      const std::string& dir = Dir()) const {
    return Texts({ClientParam(), ServerInfo(), TemplateStore(), R"({"Id":4})", zyInfo, dir,
                  R"([{"FileCode":"PRJNAME"}])", "A1", newFileInfo});
  }
  static std::string InWork(const std::string& relative) {
    return (stdfs::path(TheApp().Session().m_strWorkFolder) / relative).string();
  }
  // The watched record of a path; null without one.
  static std::optional<OSSFileInfo> Watched(const std::string& path) {
    // The entry belongs to the list, so it is copied out while `monitored` is still in scope. The
    // lookup key is the same relative path that the handler stores as the watch path.
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    const OSSFileInfo* entry = monitored->Find(RelativePathOf(TheApp(), path));
    return entry ? std::optional<OSSFileInfo>(*entry) : std::nullopt;
  }
};

// For "A" the path holds neither ".dwg" nor ".rvt", so it ends in "A.dwg". For "D" the folder
// "模型.rvt集" already holds ".rvt", so the file stays without an extension.
TEST_F(FileTemplateTest, TheNewFileTakesTheTemplatesExtensionUnlessItsPathNamesADrawing) {
  m_store.Seed("templates/standard.dwg", "template bytes");
  const struct {
    const char* fileName;
    const char* folder;
    const char* zyInfo;
    const char* created;  // below the bucket
    int specialty;
  } cases[] = {
      {"A", "建筑/平面", R"({"DirName":"建筑","SpecialId":2})", "建筑/平面/A.dwg", 2},
      {"B.dwg", "建筑/平面", "", "建筑/平面/B.dwg", -1},
      // The test is case-sensitive, so an upper-case extension gets another.
      {"C.DWG", "建筑/平面", "\"\"", "建筑/平面/C.DWG.dwg", -1},
      {"D", "模型.rvt集", "null", "模型.rvt集/D", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    // Each row expects exactly one request, so those of the row before must go.
    m_taken.clear();
    const std::string path = InWork(std::string(testing::kBucketName) + "/" + c.created);
    EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo(c.fileName, "standard.dwg", kEarly, "标准"),
                                          c.zyInfo, Dir(c.folder))));
    EXPECT_EQ(m_retval.as_string(), "true");
    EXPECT_EQ(ReadFileBytes(path), "template bytes");
    ASSERT_EQ(m_taken.size(), 1u);
    EXPECT_EQ(m_taken[0].code, 104);
    EXPECT_TRUE(m_taken[0].carried);
    EXPECT_EQ(m_taken[0].fields.strRequestUrl, path);
    // The title is the name as the page gave it, "A", while the URL above is the full path with
    // the added extension.
    EXPECT_EQ(m_taken[0].fields.strRequestTitle, c.fileName);
    EXPECT_EQ(m_taken[0].fields.nCurFileId, 0);
    EXPECT_EQ(m_taken[0].fields.nCurDirId, 3);
    EXPECT_EQ(m_taken[0].fields.nCurPrjId, 4);
    const std::optional<OSSFileInfo> watched = Watched(path);
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(watched->m_nFileId, 0);
    EXPECT_EQ(watched->m_nFileVer, 0);
    EXPECT_EQ(watched->m_nDirId, 3);
    EXPECT_EQ(watched->m_nPrjId, 4);
    EXPECT_EQ(watched->m_nSpecialtyId, c.specialty);
    // An empty text, a quoted empty text and "null" all count as no specialty and leave the
    // defaults, "" and -1.
    EXPECT_EQ(watched->m_strSpecialtyName, c.specialty < 0 ? "" : "建筑");
    // The copy's own place in the folder it was made in.
    EXPECT_EQ(watched->m_strRemotePath, "/prj/建筑/" + stdfs::path(path).filename().string());
    EXPECT_EQ(watched->m_strEngineService, m_platform->url(testing::kEngine));
    EXPECT_EQ(watched->m_bModified, 0);
    EXPECT_EQ(watched->m_bRegisterOnServer, 1);
    EXPECT_EQ(watched->m_nServerPort, m_store.m_peer->port);
    // The texts decoded, as the archive stores them.
    EXPECT_EQ(watched->m_strServer, ServerText::Plain("127.0.0.1"));
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileTemplateTest, TheLocalTemplateIsFetchedOnlyWhenMissingOrOlderThanTheServers) {
  m_store.Seed("templates/standard.dwg", "first");
  const std::string cached = InWork("模板库/标准/standard.dwg");
  const std::string folder = std::string(testing::kBucketName) + "/建筑/平面/";
  // No local copy exists yet, so the template is downloaded and its file takes the server's time,
  // which the later calls are measured against.
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("one", "standard.dwg", kEarly, "标准"))));
  EXPECT_EQ(ReadFileBytes(cached), "first");
  EXPECT_EQ(GetFileModifyTime(cached), "2024-05-01 10:00:00");

  // The store's bytes change but the announced time does not. Equal times are not later, so "two"
  // is still made from the old copy; only `kLater` brings the new bytes.
  m_store.Seed("templates/standard.dwg", "second");
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("two", "standard.dwg", kEarly, "标准"))));
  EXPECT_EQ(ReadFileBytes(InWork(folder + "two.dwg")), "first");
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("three", "standard.dwg", kLater, "标准"))));
  EXPECT_EQ(ReadFileBytes(InWork(folder + "three.dwg")), "second");
  EXPECT_EQ(GetFileModifyTime(cached), "2024-06-01 08:30:00");

  // A template without a folder lives in the temporary product folder.
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("four", "standard.dwg", kEarly, ""))));
  // The early time does not matter here: this folder is a separate cache, and a template missing
  // from it is fetched whatever its time.
  EXPECT_EQ(ReadFileBytes(platform::fs::temp_folder() / kViewFolderName / "standard.dwg"),
            "second");
  EXPECT_EQ(ReadFileBytes(InWork(folder + "four.dwg")), "second");
  EXPECT_TRUE(BoxTexts().empty());
}

// The record is the one the pending run takes once the user has saved: it logs on to the
// project's store with the page's texts, uploads the file into the folder it was made in
// and registers it there as new.
TEST_F(FileTemplateTest, TheSavedNewFileGoesUpWithThePendingRun) {
  RegisterSyncResources();
  m_store.Seed("templates/standard.dwg", "template bytes");
  // Only "prj" is seeded, not "prj/建筑", so the upload has to cope with a target folder that is not
  // there yet.
  m_store.Seed("prj/.keep", "");
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("A", "standard.dwg", kEarly, "标准"))));
  {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    ASSERT_EQ(monitored->size(), 1u);
    // NewFile leaves the record unmodified, and this stands for the user's save. The block ends
    // before the service is asked for its count, so the list is no longer held then.
    monitored->front()->m_bModified = 1;
  }
  ASSERT_TRUE(TheApp().m_MonitoredFiles.GetModifiedFileCount());
  // The condition holds once the uploaded file is in the store. With the error code, a "prj"
  // folder that cannot be opened gives an empty walk instead of an exception.
  upload::testing::CSyncDialogCloser closer(m_user, [&](int) {
    std::error_code ec;
    for (const auto& entry : stdfs::recursive_directory_iterator(m_store.Root() / "prj", ec))
      if (entry.path().filename() == "A-$1$.dwg")
        return true;
    return false;
  });
  EXPECT_TRUE(RunPendingSync());
  EXPECT_EQ(closer.Shown(), 1);
  EXPECT_EQ(ReadFileBytes(m_store.Root() / "prj" / "建筑" / "A-$1$.dwg"), "template bytes");
  std::vector<std::string> registered;
  const auto all = m_platform->requests().value();
  for (const auto& request : all)
    if (request.path == std::string(testing::kEngine) + "/SynFileInfo")
      registered.push_back(request.body);
  ASSERT_EQ(registered.size(), 1u);
  // The platform is told the plain name, while the stored file and its "FTPPath" carry "-$1$"
  // before the extension.
  EXPECT_NE(registered[0].find("\"FileName\":\"A.dwg\""), std::string::npos) << registered[0];
  EXPECT_NE(registered[0].find("\"DirId\":3"), std::string::npos) << registered[0];
  EXPECT_NE(registered[0].find("\"FTPPath\":\"/prj/建筑/A-$1$.dwg\""), std::string::npos)
      << registered[0];
}

TEST_F(FileTemplateTest, ATakenNameOrAFailedDownloadCreatesNothing) {
  m_store.Seed("templates/standard.dwg", "template bytes");
  const std::string taken = LocalCopy("taken.dwg");
  MakeCopy(taken, "the user's work", "2024-05-01 10:00:00");
  const std::string exists = "【" + taken + "】文件已经存在，不能新建！";
  m_user.answer(exists, ui::IDOK);
  // The page's "taken" collides only as "taken.dwg", since the extension is added before the
  // check. The call still returns true: the user has been told, and false is kept for arguments or
  // folders that cannot be used.
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("taken", "standard.dwg", kEarly, "标准"))));
  EXPECT_EQ(m_retval.as_string(), "true");
  EXPECT_EQ(ReadFileBytes(taken), "the user's work");
  EXPECT_FALSE(Watched(taken).has_value());

  // A template the store does not have: the progress dialog tells, nothing is made.
  m_user.answer_containing("missing.dwg", ui::IDOK);
  // The failed download returns before the copy, the view request and the watched record.
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("new", "missing.dwg", kEarly, "标准"))));
  EXPECT_FALSE(FileExists(LocalCopy("new.dwg")));
  EXPECT_TRUE(m_taken.empty());
  // The first box is checked by position because the failed download adds its own after it.
  EXPECT_EQ(BoxTexts().front(), exists);
}

TEST_F(FileTemplateTest, TheViewRequestReachesTheDrawingPalette) {
  m_store.Seed("templates/standard.dwg", "template bytes");
  StartPalette();
  m_bCarryOut = true;
  EXPECT_TRUE(Call("NewFile", Arguments(NewFileInfo("A", "standard.dwg", kEarly, "标准"))));
  ASSERT_EQ(m_palette.size(), 1u);
  EXPECT_EQ(m_palette[0].code, 25);
  // The palette gets the full local path with the template's extension, not the bare "A" of the
  // page.
  EXPECT_EQ(m_palette[0].path, LocalCopy("A.dwg"));
}

// The box labels are the handler's own and do not follow the argument index: index 6 reports
// "NewFile0" and index 8 reports "NewFile6".
TEST_F(FileTemplateTest, ArgumentsThatEndTheCallNameTheirBox) {
  m_store.Seed("templates/standard.dwg", "template bytes");
  const std::string good = NewFileInfo("A", "standard.dwg", kEarly, "标准");
  const struct {
    int index;
    std::string text;
    const char* box;
  } cases[] = {
      {0, "", "NewFile0"},
      {1, "null", "NewFile1"},
      {2, "\"\"", "NewFile2"},
      {3, "", "NewFile3"},
      {5, "{}", "NewFile5"},
      {6, "", "NewFile0"},
      {6, "\"\"", "NewFile0"},
      {8, "{}", "NewFile6"},
      // Names joined to folders must name one entry in them.
      {8, NewFileInfo("../A", "standard.dwg", kEarly, "标准"), "NewFile6"},
      {8, NewFileInfo("A", "../standard.dwg", kEarly, "标准"), "NewFile6"},
      // So must the folders' paths, the new file's and the template's.
      {5, Dir("../外面"), "NewFile5"},
      {5, Dir("建筑/a:b"), "NewFile5"},
      {8, NewFileInfo("A", "standard.dwg", kEarly, "../标准"), "NewFile6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + " " + c.text);
    // Every row starts from a complete valid set with one text replaced, so nothing else can end
    // the call.
    std::vector<web::Value> arguments = Arguments(good);
    arguments[static_cast<size_t>(c.index)] = web::Value::string(c.text);
    std::string box = std::string("获取[") + c.box + "]参数错误，参数信息如下:\r";
    // The box lists all nine arguments, those after the rejected one too, and the replaced text
    // appears in its place.
    for (const web::Value& argument : arguments)
      box += "\r\r【" + argument.as_string() + "】";
    m_user.answer(box, ui::IDOK);
    EXPECT_FALSE(Call("NewFile", arguments));
    EXPECT_EQ(m_retval.as_string(), "false");
    EXPECT_EQ(BoxTexts().back(), box);
  }
  // The last row gets furthest: its names pass and the new file's folder is already made when the
  // template's folder is refused, still ahead of the copy and the request.
  EXPECT_FALSE(FileExists(LocalCopy("A.dwg")));
  EXPECT_TRUE(m_taken.empty());
}

}  // namespace
}  // namespace fileext
