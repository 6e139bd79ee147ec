// Opening and hand-off against real stores: a drawing downloaded from pyftpdlib with its
// time and its references' query, handed to the main window with the fields of its own
// call, the copy read-only or editable and monitored, the palette's record byte for byte;
// the table of owners, write requests and local copies; an attribute or layer file that
// cannot be set told; names refused; a copy in use and a failed download leave everything
// as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "client/app/shell_open.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/handoff/handoff_ini.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/file_info.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/text/format.h"
#include "testkit/no_opener.h"
#include "testpeers/objstore/objstore_server.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
using testing::CFileCallTest;
using testing::PaletteRecord;
using testing::TakenRequest;

constexpr const char* kDrawing = "平面图.dwg";
// The same moment as kServerTimeText below. This spelling goes into the page's file info; the
// other is how GetFileModifyTime reports the copy's time and how MakeCopy is given one.
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kServerTimeText = "2024-05-01 10:00:00";
// The owner id decides what an OpenFile write request gets: with "7" the copy is writable and
// monitored, with "8" the same request gives a read-only copy that is not monitored.
constexpr const char* kOwner = "7";
constexpr const char* kOther = "8";

// Adds to the shared fixture one drawing on the server and helpers that read a copy's bytes and
// look up or plant its monitored entry. The tests compare three things after a call: the copy on
// disk, the requests the main window took, and the monitored list.
class FileOpenTest : public CFileCallTest {
 public:
  // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
  // checked here before m_store is used.
  void SetUp() override {
    CFileCallTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The seed path has no leading slash, while the file info names the same file as "/store/...".
    // The tests that want another remote path replace exactly that part.
    m_store.Seed(std::string("store/") + kDrawing, "server copy");
  }
  std::string Read(const std::string& path) { return nsFTP::testing::ReadFileBytes(path); }
  // Writes to modified only when an entry is found, so a caller must initialise its variable
  // first; without an entry it keeps the value it had.
  bool Monitored(const std::string& key, bool* modified = nullptr) {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    const OSSFileInfo* entry = monitored->Find(key);
    if (entry != nullptr && modified != nullptr)
      *modified = entry->m_bModified != 0;
    return entry != nullptr;
  }
  // Monitored entries are found by bucket name, display folder and file name, not by local path.
  // With the default name the key ends in "/建筑/平面/平面图.dwg".
  static std::string Key(const std::string& name = kDrawing) {
    return std::string(testing::kBucketName) + "/建筑/平面/" + name;
  }
  // Plants an entry as if the user had already edited the copy. The watch path is that of kDrawing
  // whatever path is passed, so it suits only cases that open that drawing. The list takes
  // ownership of the entry.
  void AddFlaggedEntry(const std::string& path) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = path;
    entry->m_strWatchPath = Key();
    entry->m_bModified = 1;
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
};

web::Value S(const std::string& text) {
  return web::Value::string(text);
}
web::Value N(int number) {
  return web::Value::integer(number);
}

TEST_F(FileOpenTest, ADrawingIsDownloadedWithItsTimeHandedOverAndMonitored) {
  StartPalette();
  m_bCarryOut = true;
  const std::string local = LocalCopy(kDrawing);
  // The view JSON comes before the write flag. It reaches the palette as one text with the layout
  // first, although Extent stands first in the JSON: "布局1" and "0,0,841,594" become
  // "布局1,0,0,841,594".
  EXPECT_TRUE(Call("OpenDWG",
                   {S(ClientParam()), S(ServerInfo()), S(FileInfo(kDrawing, kOwner, kServerTime)),
                    S(R"({"Extent":"0,0,841,594","Layout":"布局1"})"), N(1)}));
  EXPECT_EQ(Read(local), "server copy");
  EXPECT_EQ(GetFileModifyTime(local), kServerTimeText);
  EXPECT_FALSE(platform::fs::is_read_only(local));
  // Exactly one reference query goes out per opening, carrying the id and version from the file
  // info. FuncType is 2 here; the table in the next test shows when it is 1.
  ASSERT_EQ(Queries("GetFileReference").size(), 1u);
  EXPECT_NE(Queries("GetFileReference")[0].find("FileId=12&FileVer=3&FuncType=2"),
            std::string::npos)
      << Queries("GetFileReference")[0];

  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].code, 101);
  EXPECT_TRUE(m_taken[0].carried);
  const testing::CurrentDocument& fields = m_taken[0].fields;
  // The window must receive the path of the local copy, not the server's path, along with the ids
  // of this call.
  EXPECT_EQ(fields.strRequestUrl, local);
  EXPECT_EQ(fields.strRequestTitle, kDrawing);
  EXPECT_EQ(fields.nCurFileId, 12);
  EXPECT_EQ(fields.nCurDirId, 3);
  EXPECT_EQ(fields.nCurPrjId, 4);
  EXPECT_EQ(fields.nCurSpecialId, 2);
  ASSERT_EQ(m_palette.size(), 1u);
  EXPECT_EQ(m_palette[0].code, 1);
  EXPECT_EQ(m_palette[0].path, local);
  EXPECT_EQ(m_palette[0].text, "布局1,0,0,841,594");
  EXPECT_EQ(m_palette[0].fileId, 12);

  // The locked list stays in scope to the end of the test because entry points into it.
  CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
  const OSSFileInfo* entry = monitored->Find(Key());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_strLocalPath, local);
  EXPECT_EQ(entry->m_strRemotePath, std::string("/store/") + kDrawing);
  EXPECT_EQ(entry->m_nFileId, 12);
  EXPECT_EQ(entry->m_nFileVer, 3);
  EXPECT_EQ(entry->m_nSpecialtyId, 2);
  EXPECT_EQ(entry->m_strSpecialtyName, "建筑");
  EXPECT_EQ(entry->m_nServerId, 5);
  EXPECT_EQ(entry->m_bRegisterOnServer, 1);
  EXPECT_EQ(entry->m_strEngineService, m_platform->url(testing::kEngine));
  // Decoded, as the archive stores them.
  EXPECT_EQ(entry->m_strUserId, ServerText::Plain(m_store.m_peer->user));
}

// The rules of one opening: who owns the file, what the page asks for, what copy there
// is and whether its monitored entry is flagged modified.
TEST_F(FileOpenTest, OwnersWriteRequestsAndLocalCopiesDecideTheCopyAndItsRequest) {
  // Ages are relative to the server's time, 2024-05-01 10:00:00: kOlder is a copy from April,
  // kNewer one from June, and kNone means there is no file at all.
  enum class Copy { kNone, kSameTime, kOlder, kNewer };
  // One opening and its expected outcome. The fields up to flagged set the scene, flagged meaning
  // that a modified entry exists beforehand; those from downloaded on are what must hold after the
  // call.
  struct Case {
    const char* what;
    const char* function;
    const char* owner;
    int write;
    Copy copy;
    bool flagged;
    bool downloaded;
    bool readOnly;
    bool monitored;
    // For OpenFile this follows the right to write: 2 when the owner asks to write, otherwise 1.
    // OpenDWG sends 2 even when it opens read-only.
    const char* funcType;  // in the reference query
    // The code posted to the main window: 101 opens and 102 inserts; a reference, tested
    // separately, posts 103.
    int request;
  } cases[] = {
      {"owner asks to write", "OpenFile", kOwner, 1, Copy::kNone, false, true, false, true, "2",
       101},
      {"owner asks to read", "OpenFile", kOwner, 0, Copy::kNone, false, true, true, false, "1",
       101},
      {"another user asks to write", "OpenFile", kOther, 1, Copy::kNone, false, true, true, false,
       "1", 101},
      {"OpenDWG read-only by the owner", "OpenDWG", kOwner, 0, Copy::kNone, false, true, true,
       false, "2", 101},
      {"an up-to-date copy", "OpenFile", kOwner, 1, Copy::kSameTime, false, false, false, true, "2",
       101},
      {"an up-to-date flagged copy", "OpenFile", kOwner, 1, Copy::kSameTime, true, false, false,
       true, "2", 101},
      {"a flagged copy though the server's is newer", "OpenFile", kOwner, 1, Copy::kOlder, true,
       false, false, true, "2", 101},
      // Its changes went with the copy: the entry follows the fresh one.
      {"a flagged copy that is gone", "OpenFile", kOwner, 1, Copy::kNone, true, true, false, true,
       "2", 101},
      {"a flagged copy that is gone, opened read-only", "OpenFile", kOwner, 0, Copy::kNone, true,
       true, true, false, "1", 101},
      {"an older copy", "OpenFile", kOwner, 1, Copy::kOlder, false, true, false, true, "2", 101},
      {"another user's newer copy", "OpenFile", kOther, 1, Copy::kNewer, false, true, true, false,
       "1", 101},
      {"the owner's newer copy", "OpenFile", kOwner, 1, Copy::kNewer, false, false, false, true,
       "2", 101},
      {"a PDF inserted", "InsertDWG", kOwner, 1, Copy::kNone, false, true, false, false, "2", 102},
  };
  // All cases share one fixture, so each round first removes the local copy and clears the
  // monitored entries, the taken requests and the server's request log. Without that the counts of
  // one below would include earlier rounds.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name =
        std::string(c.function) == "InsertDWG" ? std::string("说明.pdf") : std::string(kDrawing);
    m_store.Seed("store/" + name, "server copy");
    const std::string local = LocalCopy(name);
    std::error_code ec;
    // The error_code overload keeps a missing file, as in the first round, from throwing.
    stdfs::remove(local, ec);
    TheApp().m_MonitoredFiles.ClearMonitoredFiles();
    m_taken.clear();
    ASSERT_TRUE(m_platform->clear_requests().ok());
    if (c.copy == Copy::kSameTime)
      MakeCopy(local, "local copy", kServerTimeText);
    else if (c.copy == Copy::kOlder)
      MakeCopy(local, "local copy", "2024-04-01 08:00:00");
    else if (c.copy == Copy::kNewer)
      MakeCopy(local, "local copy", "2024-06-01 08:00:00");
    if (c.flagged && c.copy == Copy::kNone) {
      // The page's DeleteFile took the copy and left its entry.
      MakeCopy(local, "local copy", kServerTimeText);
      AddFlaggedEntry(local);
      stdfs::remove(local);
      // Makes sure the entry outlived its file; otherwise the case would be no different from one
      // with no copy and no flag.
      ASSERT_TRUE(Monitored(Key(name)));
    } else if (c.flagged) {
      AddFlaggedEntry(local);
    }

    // The functions differ in their tails: InsertDWG takes just these three arguments, OpenFile
    // adds the write flag, and OpenDWG adds the view and then the flag. The write column is
    // therefore not sent for InsertDWG.
    std::vector<web::Value> arguments = {S(ClientParam()), S(ServerInfo()),
                                         S(FileInfo(name, c.owner, kServerTime))};
    if (std::string(c.function) == "OpenFile")
      arguments.push_back(N(c.write));
    if (std::string(c.function) == "OpenDWG") {
      arguments.push_back(S(R"({"Extent":"1,2,3,4","Layout":"模型"})"));
      arguments.push_back(N(c.write));
    }
    EXPECT_TRUE(Call(c.function, arguments));
    // The two texts tell a kept copy from a fetched one. In the table a copy is kept only for the
    // owner asking to write, when it is as new as the server's, newer, or flagged modified;
    // another user's newer copy is overwritten.
    EXPECT_EQ(Read(local), c.downloaded ? "server copy" : "local copy");
    // Read-only and monitored are checked apart because one is not the opposite of the other: the
    // inserted PDF is writable and still not monitored.
    EXPECT_EQ(platform::fs::is_read_only(local), c.readOnly);
    bool modified = false;
    EXPECT_EQ(Monitored(Key(name), &modified), c.monitored);
    // The flag lasts only as long as the changes it stands for. A flagged older copy that is kept
    // gives true && !false, so still modified; a flagged copy that was gone is downloaded, giving
    // true && !true, so the flag must be clear.
    EXPECT_EQ(modified, c.flagged && !c.downloaded);
    ASSERT_EQ(Queries("GetFileReference").size(), 1u);
    EXPECT_NE(Queries("GetFileReference")[0].find(std::string("FuncType=") + c.funcType),
              std::string::npos);
    ASSERT_EQ(m_taken.size(), 1u);
    EXPECT_EQ(m_taken[0].code, c.request);
    EXPECT_TRUE(m_taken[0].carried);
    EXPECT_EQ(m_taken[0].fields.strRequestUrl, local);
    const bool withView = std::string(c.function) == "OpenDWG";
    // Only OpenDWG brings a view. The OpenFile rows that follow it expect empty fields, which
    // shows that the layout and extent of an earlier opening do not leak into the next request.
    EXPECT_EQ(m_taken[0].fields.strCurLayout, withView ? "模型" : "");
    EXPECT_EQ(m_taken[0].fields.strCurExtent, withView ? "1,2,3,4" : "");
    // The next case downloads over the copy.
    ASSERT_TRUE(platform::fs::set_read_only(local, false).ok());
  }
  // No case may raise a message box, not even those that overwrite a copy or turn a write request
  // into a read-only one.
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileOpenTest, AReferenceWithThreeArgumentsTakesNoLayersAndStaysWritable) {
  StartPalette();
  // The owner is another user, yet the copy must stay writable: with the layers and the flag left
  // out, a reference does not apply the owner rule that OpenFile does.
  EXPECT_TRUE(Call("ReferenceDWG", {S(ClientParam()), S(ServerInfo()),
                                    S(FileInfo(kDrawing, kOther, kServerTime))}));
  const std::string local = LocalCopy(kDrawing);
  EXPECT_EQ(Read(local), "server copy");
  EXPECT_FALSE(platform::fs::is_read_only(local));
  const auto ini = GetHandoffFolder() / kRefRelationIniName;
  // The fallback "?" keeps a missing key apart from a written zero, so this proves the layer file
  // was written with no layers.
  EXPECT_EQ(platform::profile::get_string(ini, "Layers", "Count", "?", 16), "0");
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].code, 103);
  EXPECT_EQ(m_taken[0].fields.nCurFileVer, 3);
  EXPECT_EQ(m_taken[0].fields.nCurRefParam, 0);
  EXPECT_EQ(m_taken[0].fields.nCurSpecialId, 0);  // kept from before

  // Read-only when asked, with the page's layers.
  m_taken.clear();
  // The second call meets the copy and the layer file left by the first. One layer in the list
  // must turn Count from 0 to 1, and the trailing 0 must make the copy read-only.
  EXPECT_TRUE(Call("ReferenceDWG",
                   {S(ClientParam()), S(ServerInfo()), S(FileInfo(kDrawing, kOther, kServerTime)),
                    S(R"([{"RefSpecialtyID":2,"LayerName":"墙","Color":1,"IsOpen":1}])"), N(0)}));
  EXPECT_TRUE(platform::fs::is_read_only(local));
  EXPECT_EQ(platform::profile::get_string(ini, "Layers", "Count", "?", 16), "1");
  (void)platform::fs::set_read_only(local, false);  // clean-up: the fixture's folder goes
}

TEST_F(FileOpenTest, AnAttributeOrLayerFileThatCannotBeSetIsToldAndTheReferenceGoesOn) {
  StartPalette();
  // A folder in the copy's place takes no read-only attribute.
  const std::string local = LocalCopy(kDrawing);
  stdfs::create_directories(local);
  const auto ini = GetHandoffFolder() / kRefRelationIniName;
  // Count=5 is a marker: the call below brings one layer, so a successful write would leave 1.
  // Finding 5 afterwards proves the read-only file was not touched.
  nsFTP::testing::WriteFileBytes(ini.string(), "[Layers]\r\nCount=5\r\n");
  ASSERT_TRUE(platform::fs::set_read_only(ini, true).ok());
  const std::string attributeBox = platform::text::format(kSetAttributeFailedFormat, local.c_str());
  m_user.answer(attributeBox, ui::IDOK);
  m_user.answer_containing(kRefRelationIniName, ui::IDOK);
  EXPECT_TRUE(Call("ReferenceDWG",
                   {S(ClientParam()), S(ServerInfo()), S(FileInfo(kDrawing, kOwner, kServerTime)),
                    S(R"([{"RefSpecialtyID":2,"LayerName":"墙","Color":1,"IsOpen":1}])"), N(0)}));
  // Both failures are told, the attribute first and then the layer file. Neither stops the
  // reference, which is still posted as request 103 with the copy's path.
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], attributeBox);
  EXPECT_NE(BoxTexts()[1].find(ini.string()), std::string::npos) << BoxTexts()[1];
  EXPECT_EQ(platform::profile::get_string(ini, "Layers", "Count", "?", 16), "5");
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].code, 103);
  EXPECT_EQ(m_taken[0].fields.strRequestUrl, local);
}

TEST_F(FileOpenTest, InsertingADrawingWithoutAutoCadAsksAndFetchesNothing) {
  // StartPalette is not called here, and both questions are answered No. The extension picks the
  // question: the .dwg asks for AutoCAD, the .rvt for Revit.
  m_user.answer(kStartAutoCadQuestion, ui::IDNO);
  m_user.answer(kStartRevitQuestion, ui::IDNO);
  // Declining is not a failure: the call still returns true, but there must be no download, no
  // reference query and no request to the window.
  EXPECT_TRUE(Call("InsertDWG", {S(ClientParam()), S(ServerInfo()),
                                 S(FileInfo(kDrawing, kOwner, kServerTime))}));
  EXPECT_TRUE(Call("ReferenceDWG", {S(ClientParam()), S(ServerInfo()),
                                    S(FileInfo("模型.rvt", kOwner, kServerTime))}));
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kStartAutoCadQuestion, kStartRevitQuestion}));
  EXPECT_FALSE(FileExists(LocalCopy(kDrawing)));
  EXPECT_TRUE(m_taken.empty());
  EXPECT_TRUE(Queries("GetFileReference").empty());
}

TEST_F(FileOpenTest, NamesWindowsCouldNotHoldAreRefused) {
  // The name and the display folder are varied separately, since both become part of the local
  // path and either one must be enough to have the call refused.
  struct Case {
    const char* name;
    const char* folder;
  } cases[] = {
      {"../平面图.dwg", "建筑"},
      {"..\\平面图.dwg", "建筑"},
      {"a/b.dwg", "建筑"},
      {".", "建筑"},
      {"..", "建筑"},
      // Would have reached AutoCAD as the options "--script x.scr".
      {"a\" \"--script\" \"x.scr\" \".dwg", "建筑"},
      {"a|b.dwg", "建筑"},
      {"a.dwg", "建筑/../../.."},
      {"a.dwg", "建筑/\"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " in " + c.folder);
    const std::vector<web::Value> arguments = {S(ClientParam()), S(ServerInfo()),
                                               S(FileInfo(c.name, kOwner, kServerTime, c.folder)),
                                               N(1)};
    // The box lists each argument after the function's name, so the expected text is built from
    // the same vector that is passed to the call.
    std::string box = platform::text::format(kArgumentErrorFormat, "OpenFile");
    for (const web::Value& argument : arguments)
      box += "\r\r【" + argument.as_string() + "】";
    m_user.answer(box, ui::IDOK);
    // A refused name fails the call itself, unlike a failed download, after which OpenFile still
    // returns true.
    EXPECT_FALSE(Call("OpenFile", arguments));
    EXPECT_EQ(BoxTexts().back(), box);
  }
  // OpenLocalFile gets the name as an argument of its own instead of inside the file info, so it
  // needs its own check. This one answer serves both calls below.
  m_user.answer_containing("获取[OpenLocalFile]参数错误", ui::IDOK);
  EXPECT_FALSE(
      Call("OpenLocalFile", {S(ServerInfo()), S(R"({"DisplayPath":"建筑"})"), S("..\\..\\x.dwg")}));
  EXPECT_FALSE(
      Call("OpenLocalFile", {S(ServerInfo()), S(R"({"DisplayPath":"建筑"})"), S("a\"b.dwg")}));
  EXPECT_TRUE(m_taken.empty());
  EXPECT_TRUE(Queries("GetFileReference").empty());
  EXPECT_FALSE(FileExists(
      (stdfs::path(TheApp().Session().m_strWorkFolder) / testing::kBucketName / "建筑/平面.dwg")
          .string()));
}

TEST_F(FileOpenTest, ACopyInUseOrAFailedDownloadLeavesEverythingAsItWas) {
  const std::string local = LocalCopy(kDrawing);
  // The April copy is older than the server's file and not flagged, so each opening in this test
  // has a reason to download over it.
  MakeCopy(local, "local copy", "2024-04-01 08:00:00");
  {
    // Even a handle that shares everything must count as in use. The block closes it before the
    // next step, which would otherwise stop at the same message and never reach the server.
    auto held = platform::fs::open_file(local, platform::fs::GENERIC_READ, platform::fs::kShareAll,
                                        platform::fs::Disposition::kOpenExisting);
    ASSERT_TRUE(held.ok());
    m_user.answer("【平面图.dwg】文件被占用，无法下载！", ui::IDOK);
    EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(ServerInfo()),
                                  S(FileInfo(kDrawing, kOwner, kServerTime)), N(1)}));
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"【平面图.dwg】文件被占用，无法下载！"});
  EXPECT_EQ(Read(local), "local copy");

  // The server has no such file: the dialog tells, and the copy stays as it was.
  m_user.answer_containing("", ui::IDOK);
  // Only the remote folder changes. The name and display folder stay the same, so the failing
  // download is aimed at the existing local copy.
  std::string missing = FileInfo(kDrawing, kOwner, kServerTime);
  missing.replace(missing.find("/store/"), 7, "/gone/");
  EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(ServerInfo()), S(missing), N(1)}));
  EXPECT_EQ(Read(local), "local copy");
  EXPECT_EQ(GetFileModifyTime(local), "2024-04-01 08:00:00");
  EXPECT_TRUE(m_taken.empty());

  // A server of a kind no transport takes: the dialog ends at once and says so.
  std::string unknown = ServerInfo();
  // Turns the first '1' after the FTPType key into 9, leaving the rest of the descriptor valid, so
  // the transfer kind alone can be the reason for the failure.
  const size_t type = unknown.find("\"FTPType\"");
  ASSERT_NE(type, std::string::npos);
  unknown.replace(unknown.find('1', type), 1, "9");
  const std::string reason = platform::text::format(kUnknownTransferFormat, 9);
  m_user.answer(reason, ui::IDOK);
  EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(unknown),
                                S(FileInfo(kDrawing, kOwner, kServerTime)), N(1)}));
  EXPECT_EQ(BoxTexts().back(), reason);
  EXPECT_EQ(Read(local), "local copy");
  EXPECT_TRUE(m_taken.empty());
  // Checked once for all three attempts: with no usable download there is no entry, no reference
  // query and no request to the window.
  EXPECT_FALSE(Monitored(Key()));
  EXPECT_TRUE(Queries("GetFileReference").empty());
}

// A file server descriptor that does not read names no transfer kind: the download
// dialog ends at once and says why (a person who waited would press Stop once it said it
// connects; it never does), and the page's call comes back with nothing fetched or opened.
TEST_F(FileOpenTest, ADescriptorThatDoesNotReadEndsTheDownloadAtOnceAndSaysWhy) {
  // Swaps the digits of the port for 1e400, which is beyond the range of a double, so the reader
  // refuses the text. The digits are taken to start right after the colon and end at the first
  // character that is not a digit.
  std::string hugePort = ServerInfo();
  const size_t port = hugePort.find("\"FileServerPort\":");
  ASSERT_NE(port, std::string::npos);
  const size_t digits = port + std::string("\"FileServerPort\":").size();
  hugePort.replace(digits, hugePort.find_first_not_of("0123456789", digits) - digits, "1e400");
  const struct {
    const char* name;
    std::string serverInfo;
  } cases[] = {
      {"a descriptor that is no JSON", "FTPType=1;FileServer=127.0.0.1"},
      {"a port the JSON reader refuses", hugePort},
      {"a descriptor that is a list", "[" + ServerInfo() + "]"},
  };
  // All three cases must report kind 0, even the first, whose text contains "FTPType=1": nothing
  // is picked out of a descriptor that does not read as a whole.
  const std::string reason = platform::text::format(kUnknownTransferFormat, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_taken.clear();
    // This person presses Stop as soon as the dialog shows that it connects. Clicked() staying
    // false therefore proves that the dialog closed by itself.
    download::testing::CStoppingUser person(ui::IDYES,
                                            [] { return download::testing::ShowsConnecting(); });
    person.m_user.answer(reason, ui::IDOK);
    EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(c.serverInfo),
                                  S(FileInfo(kDrawing, kOwner, kServerTime)), N(1)}));
    EXPECT_FALSE(person.m_stopper.Clicked());
    ASSERT_EQ(person.m_user.message_lines().size(), 1u);
    EXPECT_NE(person.m_user.message_lines()[0].find(reason), std::string::npos);
    EXPECT_TRUE(m_taken.empty());
    const stdfs::path work = TheApp().Session().m_strWorkFolder;
    // An unread descriptor yields no bucket name, so a stray file could also land directly under
    // the work folder. Both that path and the usual one with the bucket are checked.
    EXPECT_FALSE(FileExists((work / "建筑/平面" / kDrawing).string()));
    EXPECT_FALSE(FileExists(LocalCopy(kDrawing)));
    EXPECT_FALSE(Monitored(Key()));
  }
}

TEST_F(FileOpenTest, AStaleCopyThatIsALinkIsReplacedAndWhatItLeadsToStays) {
  const std::string outside = (m_desktop.folder() / "outside.dwg").string();
  nsFTP::testing::WriteFileBytes(outside, "outside");
  // Older than the server's time, so the link's target makes the copy look stale and a download is
  // due.
  ASSERT_TRUE(platform::fs::set_last_write_time_text(outside, "2024-04-01 08:00:00").ok());
  // Read-only on purpose: making the copy writable through the link would change these
  // permissions, which the check after the call would notice.
  stdfs::permissions(outside, stdfs::perms(0444));
  const std::string local = LocalCopy(kDrawing);
  stdfs::create_directories(stdfs::path(local).parent_path());
  stdfs::create_symlink(outside, local);
  EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(ServerInfo()),
                                S(FileInfo(kDrawing, kOwner, kServerTime)), N(1)}));
  // The link itself must be replaced by a plain file. Writing through it would put "server copy"
  // into the outside file instead.
  EXPECT_FALSE(stdfs::is_symlink(local));
  EXPECT_EQ(Read(local), "server copy");
  EXPECT_EQ(Read(outside), "outside");
  EXPECT_EQ(stdfs::status(outside).permissions(), stdfs::perms(0444));
  stdfs::permissions(outside, stdfs::perms(0644));
}

TEST_F(FileOpenTest, NamesHoldingNullArriveIntact) {
  // Both names contain the letters "null", once as the whole stem and once inside a word, so
  // stripping or replacing that text anywhere in the arguments would show up. Each file's content
  // is its own name, which proves that the right one was fetched.
  for (const char* name : {"null.dwg", "annulled.dwg"}) {
    SCOPED_TRACE(name);
    m_store.Seed(std::string("store/") + name, name);
    m_taken.clear();
    EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(ServerInfo()),
                                  S(FileInfo(name, kOwner, kServerTime)), N(1)}));
    EXPECT_EQ(Read(LocalCopy(name)), name);
    ASSERT_EQ(m_taken.size(), 1u);
    EXPECT_EQ(m_taken[0].fields.strRequestTitle, name);
  }
}

// Requests posted back to back each carry their own fields, whatever came in between.
TEST_F(FileOpenTest, RequestsPostedBackToBackEachOpenTheirOwnFile) {
  std::string exception;
  const std::string dir = R"({"DisplayPath":"建筑"})";
  // Runs the handler directly instead of through Call, so the requests wait in the queue until
  // PumpMessages below delivers all three. Fields kept in one shared place would by then hold only
  // the last file's values.
  for (const char* name : {"一.dwg", "二.dwg"})
    EXPECT_TRUE(m_handler.execute("OpenLocalFile", {S(ServerInfo()), S(dir), S(name)}, &m_retval,
                                  &exception, {}));
  EXPECT_TRUE(m_handler.execute(
      "OpenFileForViewInTmpFolder",
      {S(ClientParam()), S(ServerInfo()), S(FileInfo(kDrawing, kOwner, kServerTime))}, &m_retval,
      &exception, {}));
  (void)PumpMessages();  // always 0
  ASSERT_EQ(m_taken.size(), 3u);
  const std::string folder =
      (stdfs::path(TheApp().Session().m_strWorkFolder) / testing::kBucketName / "建筑").string();
  EXPECT_EQ(m_taken[0].fields.strRequestUrl, folder + "/一.dwg");
  EXPECT_EQ(m_taken[1].fields.strRequestUrl, folder + "/二.dwg");
  // The view copy goes to a folder under the system's temporary folder, not to the work folder,
  // and is not monitored.
  const std::string view = (platform::fs::temp_folder() / kViewFolderName / kDrawing).string();
  EXPECT_EQ(m_taken[2].fields.strRequestUrl, view);
  EXPECT_EQ(Read(view), "server copy");
  for (const TakenRequest& taken : m_taken) {
    EXPECT_EQ(taken.code, 101);
    EXPECT_TRUE(taken.carried);
    // Zero for the view as well, although its file info carries an id: neither way of opening
    // passes a file id on.
    EXPECT_EQ(taken.fields.nCurFileId, 0);
  }
  EXPECT_FALSE(Monitored(Key()));
}

// On a machine where xdg-open finds nothing for the document (or the folder), the call
// fails and the user reads why, instead of a page told all is well.
TEST_F(FileOpenTest, ADocumentOrAFolderNothingCanOpenIsToldAndFailsTheCall) {
  // Takes effect for the lifetime of this object, so it has to outlive both calls below.
  testkit::ScopedNoOpener noOpener(m_desktop.folder().string());
  m_bCarryOut = true;
  const std::string dir = R"({"DisplayPath":"建筑/平面"})";
  const std::string notes = LocalCopy("说明.xyz");
  MakeCopy(notes, "notes", "2024-04-01 08:00:00");
  const std::string folder = stdfs::path(notes).parent_path().string();
  m_user.answer_containing("无法打开[", ui::IDOK);

  EXPECT_FALSE(Call("OpenLocalFile", {S(ServerInfo()), S(dir), S("说明.xyz")}));
  EXPECT_FALSE(Call("LocationFolder", {S(ServerInfo()), S(dir)}));
  // Only the document went through the main window; the folder call posts no request, yet it must
  // fail and tell the user in the same way.
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].fields.strRequestUrl, notes);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            platform::text::format(kShellOpenFailedFormat, notes.c_str(),
                                                   platform::shell::kNoAssociationText),
                            platform::text::format(kShellOpenFailedFormat, folder.c_str(),
                                                   platform::shell::kNoAssociationText)}));
}

TEST_F(FileOpenTest, TheActiveDrawingsIdComesFromThePalette) {
  // With no palette to ask, the call still succeeds and returns an empty text.
  EXPECT_TRUE(Call("GetCurrFileSpeal", {}));
  EXPECT_EQ(m_retval.as_string(), "");
  StartPalette();
  // Zero counts as an id and only a negative answer means none: 17 gives "17", 0 gives "0" and -1
  // gives an empty text. The extra argument is ignored.
  for (platform::win::LResult answer : {17, 0, -1}) {
    m_nPaletteAnswer = answer;
    EXPECT_TRUE(Call("GetCurrFileSpeal", {S("extra")}));
    EXPECT_EQ(m_retval.as_string(), answer >= 0 ? std::to_string(answer) : "");
  }
  // Three questions for four calls: the one made before StartPalette reached no palette.
  ASSERT_EQ(m_palette.size(), 3u);
  EXPECT_EQ(m_palette[0].code, 54506);
}

// The object store as the file server; a download stopped by the user keeps the user's
// copy, sends nothing and monitors nothing.
TEST_F(FileOpenTest, AFileFromTheObjectStoreAndAStoppedDownload) {
  testpeers::objstore::ServerOptions keys;
  // The pauses, together with the 1 MiB object below, keep the second download running long enough
  // for Stop to be pressed in the middle of it.
  keys.body_pause_ms = 20;
  testpeers::objstore::ObjstoreServer store(keys);
  ASSERT_TRUE(store.started()) << store.error();
  // Puts an object straight into the folder the server serves, creating its parent folders first,
  // so no upload is needed.
  const auto put = [&](const std::string& key, const std::string& bytes) {
    const stdfs::path path = store.object_path("design-files", key);
    stdfs::create_directories(path.parent_path());
    nsFTP::testing::WriteFileBytes(path, bytes);
  };
  put("项目/剖面图.dwg", "from the store");
  const std::string big = download::testing::Pattern(1024 * 1024);
  put("项目/大图.dwg", big);
  Json::Value info;
  info["FTPType"] = 2;
  info["FileServer"] = download::testing::Base64(store.ip_endpoint());
  // The bucket has two names: this one addresses it on the server, while FileBucketCHName is the
  // one used in local paths and monitored keys.
  info["FileBucket"] = "design-files";
  info["FileBucketCHName"] = testing::kBucketName;
  info["FileUserId"] = download::testing::Base64(keys.key_id);
  info["FileUserPWD"] = download::testing::Base64(keys.secret);
  info["Id"] = 6;
  std::string serverInfo;
  WriteJsonText(info, serverInfo);
  // Only the remote folder is replaced. The display folder stays, so LocalCopy and Key still point
  // to the right places.
  const auto fileInfo = [](const std::string& name) {
    std::string text = FileInfo(name, kOwner, kServerTime);
    text.replace(text.find("/store/"), 7, "/项目/");
    return text;
  };
  EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(serverInfo), S(fileInfo("剖面图.dwg")), N(1)}));
  EXPECT_EQ(Read(LocalCopy("剖面图.dwg")), "from the store");
  EXPECT_EQ(GetFileModifyTime(LocalCopy("剖面图.dwg")), kServerTimeText);
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_TRUE(Monitored(Key("剖面图.dwg")));

  const std::string local = LocalCopy("大图.dwg");
  MakeCopy(local, "the user's copy", "2024-04-01 08:00:00");
  {
    // Stop is pressed only once the pending file has data, so the transfer is truly under way. The
    // bytes gather in that file, not in the user's copy, which is why the copy can survive.
    download::testing::CStoppingUser person(
        ui::IDYES, [local] { return download::testing::PendingFileHasData(local); });
    EXPECT_TRUE(Call("OpenFile", {S(ClientParam()), S(serverInfo), S(fileInfo("大图.dwg")), N(1)}));
    EXPECT_TRUE(person.m_stopper.Clicked());
  }
  EXPECT_EQ(Read(local), "the user's copy");
  // Still the one request from the first file; the stopped download added none.
  EXPECT_EQ(m_taken.size(), 1u);
  EXPECT_FALSE(Monitored(Key("大图.dwg")));
}

}  // namespace
}  // namespace fileext
