// The download functions against pyftpdlib: the overwrite answers and the folder shown,
// subfolders of the flow download and names that would leave the chosen folder, the bind
// of the last target only, fonts refused while AutoCAD runs and the support path set when
// it does not, a copy in use stopping the whole list, and the argument boxes.
#include <gtest/gtest.h>

#include "client/download/progress_dlg.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/handoff/handoff_ini.h"
#include "common/handoff/file_names.h"
#include "platform/fs/file.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace reg = platform::registry;
namespace win = platform::win;
using testing::CFileCallTest;

// One moment in two spellings: as the server sends it, and as file times are read and set here.
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kServerTimeText = "2024-05-01 10:00:00";

web::Value S(const std::string& text) {
  return web::Value::string(text);
}

// Seeds three drawings whose content names them, so a test can tell a fetched file from a local
// one by its bytes. Also prepares the folder the user is said to pick.
class FileDownloadTest : public CFileCallTest {
 public:
  void SetUp() override {
    CFileCallTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg"})
      m_store.Seed(std::string("store/") + name, std::string("server ") + name);
    // A subfolder of the desktop folder, so a target that climbs out with ".." still lands inside
    // the test's own area and can be looked for.
    m_target = (m_desktop.folder() / "chosen").string();
    stdfs::create_directories(m_target);
  }
  // A list element of FileInfo.
  static std::string Element(const std::string& name, const std::string& dirName = "") {
    // FileInfo ends with a brace and a line end. Both are cut off so that DirName can be added as
    // a last field before closing again. dirName goes in as it is, so a backslash must already be
    // escaped for JSON.
    std::string element = FileInfo(name, testing::kUserId, kServerTime);
    element.pop_back();  // the line end
    element.pop_back();  // the closing brace
    return element + R"(,"DirName":")" + dirName + R"("})";
  }
  // Elements come from Element and have no line end, so they are joined unchanged. The first gets
  // no comma because the list is then just "[".
  static std::string List(std::initializer_list<std::string> elements) {
    std::string list = "[";
    for (const std::string& element : elements)
      list += (list.size() > 1 ? "," : "") + element;
    return list + "]";
  }
  std::string Read(const std::string& path) { return nsFTP::testing::ReadFileBytes(path); }
  std::string Target(const std::string& name) const { return JoinPath(m_target, name); }

  std::string m_target;
  // Keeps what the handlers ask the desktop to open, so tests can check that the folder was shown
  // or that nothing was started.
  platform::shell::ShellRecorder m_shell;
};

TEST_F(FileDownloadTest, OverwriteAnswersDecideEachFileAndTheFolderIsShown) {
  // Two of the three targets exist already. c.dwg has no answer prepared because a target that
  // does not exist is not asked about.
  nsFTP::testing::WriteFileBytes(Target("a.dwg"), "mine a");
  nsFTP::testing::WriteFileBytes(Target("b.dwg"), "mine b");
  m_user.answer_folder(kChooseTargetFolderTitle, m_target);
  m_user.answer(platform::text::format(kOverwriteQuestionFormat, "a.dwg"), ui::IDYES);
  m_user.answer(platform::text::format(kOverwriteQuestionFormat, "b.dwg"), ui::IDNO);
  EXPECT_TRUE(
      Call("DownloadFile", {S(ClientParam()), S(ServerInfo()),
                            S(List({Element("a.dwg"), Element("b.dwg"), Element("c.dwg")}))}));
  EXPECT_EQ(Read(Target("a.dwg")), "server a.dwg");
  // IDNO leaves b.dwg out of the download list, but the handler goes on with the next file.
  // IDCANCEL would end it.
  EXPECT_EQ(Read(Target("b.dwg")), "mine b");
  EXPECT_EQ(Read(Target("c.dwg")), "server c.dwg");
  // The download also sets the file time to the server's release time, not to the time of the
  // fetch.
  EXPECT_EQ(GetFileModifyTime(Target("c.dwg")), kServerTimeText);
  ASSERT_EQ(m_shell.opens().size(), 1u);
  EXPECT_EQ(m_shell.opens()[0].file, m_target);
  // Three queries, although b.dwg was declined: the references of a drawing are collected whether
  // or not the drawing itself is overwritten.
  EXPECT_EQ(Queries("GetFileReference").size(), 3u);
  for (const std::string& query : Queries("GetFileReference"))
    EXPECT_NE(query.find("FuncType=1"), std::string::npos) << query;
}

TEST_F(FileDownloadTest, CancelledQuestionsAndAFolderNotChosenFetchNothing) {
  nsFTP::testing::WriteFileBytes(Target("b.dwg"), "mine b");
  // The question is about the second file. By then a.dwg is on the list, but downloading starts
  // after the loop, so cancelling must leave a.dwg unfetched too.
  m_user.answer(platform::text::format(kOverwriteQuestionFormat, "b.dwg"), ui::IDCANCEL);
  m_user.answer_folder(kChooseTargetFolderTitle, m_target);
  EXPECT_FALSE(Call("DownloadFile", {S(ClientParam()), S(ServerInfo()),
                                     S(List({Element("a.dwg"), Element("b.dwg")}))}));
  EXPECT_FALSE(FileExists(Target("a.dwg")));
  EXPECT_EQ(Read(Target("b.dwg")), "mine b");
  // Cancelling returns before the folder would be shown.
  EXPECT_TRUE(m_shell.opens().empty());
}

TEST_F(FileDownloadTest, TheFlowDownloadMakesSubfoldersThatStayInsideTheChosenFolder) {
  m_user.answer_folder(kChooseTargetFolderTitle, m_target);
  EXPECT_TRUE(Call("DownloadFileInFlow",
                   {S(ClientParam()), S(ServerInfo()),
                    S(List({Element("a.dwg", "图纸/一层"), Element("b.dwg", "文档")}))}));
  // Each level of DirName becomes a folder below the chosen one, and levels that do not exist yet
  // are created.
  EXPECT_EQ(Read(Target("图纸/一层/a.dwg")), "server a.dwg");
  EXPECT_EQ(Read(Target("文档/b.dwg")), "server b.dwg");
  // Levels as Windows writes them, "\"-separated, are levels here too.
  EXPECT_TRUE(Call("DownloadFileInFlow", {S(ClientParam()), S(ServerInfo()),
                                          S(List({Element("c.dwg", "图纸\\\\二层")}))}));
  // The C++ literal holds two backslashes, which JSON reads as one. The handler turns it into "/",
  // so the file lands in 图纸/二层 and not in one folder with a backslash in its name.
  EXPECT_EQ(Read(Target("图纸/二层/c.dwg")), "server c.dwg");

  // Three ways out of the chosen folder: a leading "..", an absolute path, and a path that goes
  // down one level and up two.
  for (const char* dirName : {"../out", "/abs", "a/../../out"}) {
    SCOPED_TRACE(dirName);
    // c.dwg is usable and comes first. It must stay unfetched all the same, because the refused
    // second element ends the handler before any download.
    const std::vector<web::Value> arguments = {
        S(ClientParam()), S(ServerInfo()), S(List({Element("c.dwg"), Element("a.dwg", dirName)}))};
    // The box names DownSomeFiles, not the function called: the download functions share one
    // handler and one error name.
    m_user.answer_containing("获取[DownSomeFiles]参数错误", ui::IDOK);
    EXPECT_FALSE(Call("DownloadFileInFlow", arguments));
  }
  EXPECT_FALSE(FileExists(Target("c.dwg")));
  // From the chosen folder, both "../out" and "a/../../out" would lead to this place beside it.
  EXPECT_FALSE(FileExists((m_desktop.folder() / "out" / "a.dwg").string()));
}

TEST_F(FileDownloadTest, OnlyTheLastTargetIsBound) {
  // The bind variant looks for AutoCAD's window before anything else and would ask to start it if
  // there were none.
  StartPalette();
  m_user.answer_folder(kChooseTargetFolderTitle, m_target);
  EXPECT_TRUE(
      Call("BindDownloadFile", {S(ClientParam()), S(ServerInfo()),
                                S(List({Element("a.dwg"), Element("b.dwg"), Element("c.dwg")}))}));
  // One bind for three drawings. The handler overwrites its last target on each pass, so c.dwg
  // remains, while a.dwg and b.dwg are merely downloaded.
  ASSERT_EQ(m_palette.size(), 1u);
  EXPECT_EQ(m_palette[0].code, 47);
  EXPECT_EQ(m_palette[0].path, Target("c.dwg"));
  EXPECT_EQ(Read(Target("a.dwg")), "server a.dwg");
}

// Download and bind into a folder that holds the user's own, newer copy of a reference:
// the drawing and the other reference are fetched, the user's copy is not, and the list the
// plug-in may delete from names only the two fetched. What the plug-in left unbound comes
// back through the same file and is named in a box; the file is gone after.
TEST_F(FileDownloadTest, TheBindMayDeleteOnlyWhatThisDownloadWroteAndNamesWhatStayedUnbound) {
  m_store.Seed("refs/walls.dwg", "server walls");
  m_store.Seed("refs/kept.dwg", "server kept");
  // The server's answer to the reference query for a.dwg. Both references are in the store, so
  // kept.dwg stays unfetched because of the local copy and not because the server lacks it.
  Answer("GetFileReference",
         R"({"Result":1,"ReferenceFileCol":[)"
         R"({"Id":31,"NewVer":1,"FileName":"walls.dwg","FTPPath":"/refs/walls.dwg",)"
         R"("FileVerReleaseTime":"2024-05-01T10:00:00"},)"
         R"({"Id":32,"NewVer":1,"FileName":"kept.dwg","FTPPath":"/refs/kept.dwg",)"
         R"("FileVerReleaseTime":"2024-05-01T10:00:00"}]})");
  // One day later than the release time given for kept.dwg, so this copy counts as newer than the
  // server's.
  MakeCopy(Target("kept.dwg"), "the user's edit", "2024-05-02 09:00:00");
  const stdfs::path handoff = GetHandoffFolder() / kTmpDwgBindDataIni;
  std::vector<std::string> listed;
  // Plays the plug-in's part when the bind command arrives. The list must be read here, since the
  // file that holds it no longer exists once the call has returned. Set before StartPalette so
  // that no record is missed.
  m_onRecord = [&](const testing::PaletteRecord& record) {
    if (record.code != 47)
      return;
    namespace profile = platform::profile;
    // The entries are numbered from 1: a FileCount of 2 means LF1 and LF2.
    const int count = profile::get_int(handoff, "CmdData", "FileCount", 0);
    for (int i = 1; i <= count; ++i)
      listed.push_back(profile::get_string(handoff, "CmdData", "LF" + std::to_string(i), "", 2048));
    // As the plug-in answers: the references it could not bind.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"UnboundCount", "1"},
                                                          {"UnboundName1", "missing"},
                                                          {"UnboundFile1", Target("missing.dwg")}})
      EXPECT_TRUE(profile::write_string(handoff, "CmdData", key, value).ok());
  };
  StartPalette();
  m_user.answer_folder(kChooseTargetFolderTitle, m_target);
  m_user.answer_containing("以下参照未能绑定", ui::IDOK);
  EXPECT_TRUE(
      Call("BindDownloadFile", {S(ClientParam()), S(ServerInfo()), S(List({Element("a.dwg")}))}));
  ASSERT_EQ(m_palette.size(), 1u);
  EXPECT_EQ(m_palette[0].path, Target("a.dwg"));
  // a.dwg comes first because the handler lists a drawing before its references. The absence of
  // kept.dwg is what protects the user's copy from being deleted after the bind.
  EXPECT_EQ(listed, (std::vector<std::string>{Target("a.dwg"), Target("walls.dwg")}));
  EXPECT_EQ(Read(Target("kept.dwg")), "the user's edit");
  EXPECT_EQ(Read(Target("walls.dwg")), "server walls");
  // The box is built from the answer written above: each unbound name with its file in brackets.
  EXPECT_EQ(BoxTexts().back(),
            "以下参照未能绑定，图纸中仍为外部参照：\nmissing（" + Target("missing.dwg") + "）");
  EXPECT_FALSE(stdfs::exists(handoff));
}

TEST_F(FileDownloadTest, FontsWaitForAutoCadToCloseAndThenSetTheSupportPath) {
  // An installed AutoCAD with one profile.
  const std::string install = (m_desktop.folder() / "acad").string();
  // The installation folder must really exist, with the program in it, to go with the registry
  // entries below.
  stdfs::create_directories(install);
  nsFTP::testing::WriteFileBytes(install + "/acad.exe", "MZ");
  // Written to the 64-bit view of the registry. The key names the product, and AcadLocation leads
  // to the folder made above.
  auto product =
      reg::create_key(reg::Hive::kLocalMachine, "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804",
                      reg::kKeyAllAccess | reg::kKeyWow64_64Key);
  ASSERT_TRUE(product.ok());
  ASSERT_TRUE(product.value().set_string("AcadLocation", install).ok());
  ASSERT_TRUE(product.value().set_string("ProductName", "AutoCAD 2014").ok());
  // CurVer under the current user picks the product. Its value must match the last part of the
  // product key.
  ASSERT_TRUE(reg::create_key(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R19.1")
                  .value()
                  .set_string("CurVer", "ACAD-D001:804")
                  .ok());
  const std::string general =
      "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Profiles\\Default\\General";
  // The support path before the call. It must survive as the tail of the new value.
  ASSERT_TRUE(reg::create_key(reg::Hive::kCurrentUser, general)
                  .value()
                  .set_string("ACAD", "C:\\support")
                  .ok());

  const std::string list = List({Element("a.dwg")});
  // While the palette runs, the font variant stops at its first check, before it reads the list,
  // and still returns true.
  StartPalette();
  m_user.answer(kCloseAutoCadText, ui::IDOK);
  EXPECT_TRUE(Call("GetFileNewVerForDownLoadFont", {S(ClientParam()), S(ServerInfo()), S(list)}));
  EXPECT_FALSE(FileExists(LocalCopy("a.dwg")));
  // The rest runs without AutoCAD.
  for (win::Hwnd window : m_paletteWindows)
    ASSERT_TRUE(win::destroy_window(window).ok());
  m_paletteWindows.clear();

  // Up to date: nothing to fetch, and the support path takes the folder all the same.
  MakeCopy(LocalCopy("a.dwg"), "local a", kServerTimeText);
  // The copy has the server's time, so nothing is stale. The profile path is set before the
  // handler tests for an empty list, which is why this box and a changed path go together.
  m_user.answer(kNothingToDownloadText, ui::IDOK);
  EXPECT_TRUE(Call("GetFileNewVerForDownLoadFont", {S(ClientParam()), S(ServerInfo()), S(list)}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kCloseAutoCadText, kNothingToDownloadText}));
  const std::string support = reg::open_key(reg::Hive::kCurrentUser, general)
                                  .value()
                                  .query_string("ACAD", 4096)
                                  .value_or("?");
  // rfind with position 0 tests for a prefix: the copy's folder must come first in the support
  // path, ahead of the old entry checked next.
  EXPECT_EQ(support.rfind(stdfs::path(LocalCopy("a.dwg")).parent_path().string(), 0), 0u)
      << support;
  EXPECT_NE(support.find(";C:\\support"), std::string::npos) << support;
  // The copy has its own text, so this shows that an up-to-date file was not fetched again.
  EXPECT_EQ(Read(LocalCopy("a.dwg")), "local a");
}

TEST_F(FileDownloadTest, NewestVersionsComeUnlessACopyIsInUse) {
  const std::string list = List({Element("a.dwg"), Element("b.dwg")});
  MakeCopy(LocalCopy("b.dwg"), "old b", "2020-01-01 00:00:00");
  {
    // An open handle makes b.dwg count as in use even though it shares everything. It closes at
    // the end of this block, so the second call finds the file free.
    auto held =
        platform::fs::open_file(LocalCopy("b.dwg"), platform::fs::GENERIC_READ,
                                platform::fs::kShareAll, platform::fs::Disposition::kOpenExisting);
    ASSERT_TRUE(held.ok());
    m_user.answer("【b.dwg】文件被占用，无法下载！", ui::IDOK);
    EXPECT_TRUE(Call("GetFileNewVerOnFile", {S(ClientParam()), S(ServerInfo()), S(list)}));
    // a.dwg was collected before b.dwg was found in use. The handler gives up the whole list, so
    // a.dwg must not arrive either.
    EXPECT_FALSE(FileExists(LocalCopy("a.dwg")));
  }
  // The same arguments succeed once the handle is closed: a.dwg was missing and b.dwg is older
  // than the server's.
  EXPECT_TRUE(Call("GetFileNewVerOnFile", {S(ClientParam()), S(ServerInfo()), S(list)}));
  EXPECT_EQ(Read(LocalCopy("a.dwg")), "server a.dwg");
  EXPECT_EQ(Read(LocalCopy("b.dwg")), "server b.dwg");

  // A flagged copy keeps its changes; the references' walk follows the same rule.
  MakeCopy(LocalCopy("c.dwg"), "changed c", "2020-01-01 00:00:00");
  auto entry = std::make_unique<OSSFileInfo>();
  entry->m_strLocalPath = LocalCopy("c.dwg");
  entry->m_strWatchPath = RelativePathOf(TheApp(), LocalCopy("c.dwg"));
  // The copy is from 2020 and would be stale by its time. This flag alone keeps it from being
  // fetched over.
  entry->m_bModified = 1;
  TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  EXPECT_TRUE(
      Call("GetXrefFiles", {S(ClientParam()), S(ServerInfo()), S(List({Element("c.dwg")}))}));
  EXPECT_EQ(Read(LocalCopy("c.dwg")), "changed c");

  // Once that copy is gone its changes are gone with it: both functions fetch it again,
  // and its entry follows the fresh copy.
  for (const char* function : {"GetXrefFiles", "GetFileNewVerOnFile"}) {
    SCOPED_TRACE(function);
    {
      // The list is locked within this block and released before the call, because the handler's
      // download updates the same entry.
      CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
      OSSFileInfo* flagged = monitored->Find(RelativePathOf(TheApp(), LocalCopy("c.dwg")));
      ASSERT_NE(flagged, nullptr);
      // The round before has cleared the flag and set the version, so both are put back. Starting
      // from version 1, the 3 expected below can only come from the fetch.
      flagged->m_bModified = 1;
      flagged->m_nFileVer = 1;
    }
    // Without the copy the flag has nothing left to protect, so the handler must fetch although
    // the entry still says modified.
    ASSERT_TRUE(stdfs::remove(LocalCopy("c.dwg")));
    EXPECT_TRUE(Call(function, {S(ClientParam()), S(ServerInfo()), S(List({Element("c.dwg")}))}));
    EXPECT_EQ(Read(LocalCopy("c.dwg")), "server c.dwg");
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    const OSSFileInfo* followed = monitored->Find(RelativePathOf(TheApp(), LocalCopy("c.dwg")));
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(followed->m_bModified, 0);
    EXPECT_EQ(followed->m_nFileVer, 3);
  }
}

// The folder's notices of a fetched copy (its bytes written, its time set) may come after
// the download has ended: they find the copy as its entry knows it and flag nothing, for
// a flagged entry whose copy was gone as for an unflagged one whose copy was stale.
TEST_F(FileDownloadTest, TheDownloadsOwnNoticesFlagNoFetchedCopy) {
  // a.dwg becomes the flagged entry whose copy is gone, b.dwg the unflagged entry whose copy is
  // merely old. Both must be fetched.
  MakeCopy(LocalCopy("a.dwg"), "changed a", "2020-01-01 00:00:00");
  MakeCopy(LocalCopy("b.dwg"), "old b", "2020-01-01 00:00:00");
  for (const char* name : {"a.dwg", "b.dwg"}) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = LocalCopy(name);
    entry->m_strWatchPath = RelativePathOf(TheApp(), LocalCopy(name));
    entry->m_bModified = name == std::string("a.dwg") ? 1 : 0;
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  // Removed before the folder watch starts, so the removal itself causes no notice.
  ASSERT_TRUE(stdfs::remove(LocalCopy("a.dwg")));
  TheApp().m_MonitoredFiles.StartFolderWatch();
  ASSERT_TRUE(
      TheApp().m_MonitoredFiles.m_DirectoryWatcher.is_watched(TheApp().Session().m_strWorkFolder));
  EXPECT_TRUE(Call("GetFileNewVerOnFile", {S(ClientParam()), S(ServerInfo()),
                                           S(List({Element("a.dwg"), Element("b.dwg")}))}));
  ASSERT_EQ(Read(LocalCopy("a.dwg")), "server a.dwg");
  ASSERT_EQ(Read(LocalCopy("b.dwg")), "server b.dwg");
  for (const char* name : {"a.dwg", "b.dwg"}) {
    // Notices are sent by hand, after the download has ended, so the result does not depend on
    // when the watcher delivers its own.
    TheApp().m_DirectoryChangeHandler.on_file_added(LocalCopy(name));
    TheApp().m_DirectoryChangeHandler.on_file_modified(LocalCopy(name));
  }
  for (const char* name : {"a.dwg", "b.dwg"}) {
    SCOPED_TRACE(name);
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    const OSSFileInfo* entry = monitored->Find(RelativePathOf(TheApp(), LocalCopy(name)));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_bModified, 0);
    // The version must have moved on with the fetch, so a clear flag cannot come from an entry the
    // download left alone.
    EXPECT_EQ(entry->m_nFileVer, 3);
  }
  EXPECT_FALSE(TheApp().m_MonitoredFiles.GetModifiedFileCount());

  // A save after the download is the user's change, and counts.
  nsFTP::testing::WriteFileBytes(LocalCopy("b.dwg"), "edited b");
  TheApp().m_DirectoryChangeHandler.on_file_modified(LocalCopy("b.dwg"));
  EXPECT_TRUE(TheApp().m_MonitoredFiles.GetModifiedFileCount());
  TheApp().m_MonitoredFiles.StopFolderWatch();
}

TEST_F(FileDownloadTest, ListsThatAreNoListsShowTheBoxOfTheirFunction) {
  // The function called and the name its box shows. They differ for DownloadFile, whose handler
  // reports as DownSomeFiles.
  struct Case {
    const char* function;
    const char* error;
  } cases[] = {{"GetFileNewVerOnFile", "GetFileNewVerOnFile"},
               {"GetXrefFiles", "GetXrefFiles"},
               {"DownloadFile", "DownSomeFiles"}};
  for (const Case& c : cases)
    for (const char* list : {"[]", "{}", "not json", R"({"Id":1})"}) {
      SCOPED_TRACE(std::string(c.function) + " " + list);
      const std::vector<web::Value> arguments = {S(ClientParam()), S(ServerInfo()), S(list)};
      // The whole text is compared: the error line, then each argument as it was passed, in its
      // own brackets. An object or broken JSON must be shown unchanged.
      std::string box = platform::text::format(kArgumentErrorFormat, c.error);
      for (const web::Value& argument : arguments)
        box += "\r\r【" + argument.as_string() + "】";
      m_user.answer(box, ui::IDOK);
      // No folder answer is prepared: DownloadFile reads its list before it asks for a folder, so
      // the dialog must not appear.
      EXPECT_FALSE(Call(c.function, arguments));
      EXPECT_EQ(BoxTexts().back(), box);
    }
  EXPECT_TRUE(m_shell.opens().empty());
}

TEST_F(FileDownloadTest, AnAddressIsFetchedAndOpenedInAutoCadWithoutIds) {
  StartPalette();
  // The same reply body is served for the drawing and, below, for the types that run code, so the
  // name alone decides whether a file is opened.
  testpeers::test_platform::Reply file;
  file.body = "drawing over HTTP";
  ASSERT_TRUE(m_platform->set_reply("GET", "/files/std.dwg", file).ok());
  EXPECT_TRUE(Call("DownloadHttpFileAndOpen", {S(m_platform->url("/files/std.dwg"))}));
  ASSERT_EQ(m_palette.size(), 1u);
  EXPECT_EQ(m_palette[0].code, 1);
  // A file from an address has no record on the server, so the handler passes -1 for its ids.
  EXPECT_EQ(m_palette[0].fileId, -1);
  EXPECT_EQ(Read(m_palette[0].path), "drawing over HTTP");
  m_user.answer_containing("获取[DownloadHttpFileAndOpen]参数错误", ui::IDOK);
  // A null argument is refused with the box before any download, and the palette count stays as it
  // was.
  EXPECT_FALSE(Call("DownloadHttpFileAndOpen", {web::Value::null()}));
  EXPECT_EQ(m_palette.size(), 1u);

  // A type that runs code is kept where it arrived, never opened by the desktop.
  for (const char* name : {"run.sh", "app.desktop", "tool.jar", "setup.exe"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(m_platform->set_reply("GET", std::string("/files/") + name, file).ok());
    // The handler returns true here as well: not opening such a file is no error, and the page
    // gets no different answer.
    EXPECT_TRUE(
        Call("DownloadHttpFileAndOpen", {S(m_platform->url(std::string("/files/") + name))}));
    // The file must have arrived. Otherwise the empty lists below could just mean that the
    // download had failed.
    EXPECT_TRUE(FileExists(TempProductFolder() + name));
  }
  // Neither way of opening may have been used: nothing through the desktop, and no second record
  // in AutoCAD beside the drawing's.
  EXPECT_TRUE(m_shell.opens().empty());
  EXPECT_EQ(m_palette.size(), 1u);
}

}  // namespace
}  // namespace fileext
