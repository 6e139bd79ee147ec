// The compare and the title-block update against pyftpdlib and the in-process palette:
// two versions fetched into fresh "-3.dwg" and "-5.dwg" files sent first to second, the
// working copy untouched; the update's download rule over owners and copies (changes not
// synchronised are never fetched over), the list handed on whole; AutoCAD asked for
// before anything is read; the boxes of both.
#include <gtest/gtest.h>

#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/handoff/handoff_ini.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
using testing::CFileCallTest;

// The moment the server names for a file in these tests. kServerTimeText is the same moment as a
// copy's file time is written, so a copy made with it counts as current. The other two lie a month
// before and after it.
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kServerTimeText = "2024-05-01 10:00:00";
constexpr const char* kOlderTime = "2024-04-01 08:00:00";
constexpr const char* kNewerTime = "2024-06-01 08:00:00";
// An owner other than testing::kUserId. The owner decides what happens to a newer copy: the user's
// own is kept, another user's is fetched over.
constexpr const char* kOther = "8";

web::Value S(const std::string& text) {
  return web::Value::string(text);
}

// Adds to the base fixture a program path in the session and builders for the arguments. Tests
// that want to get past the question for AutoCAD call StartPalette first.
class FileCompareTest : public CFileCallTest {
 public:
  void SetUp() override {
    CFileCallTest::SetUp();
    // The base may have skipped or failed, and then m_desktop may not be usable. The test body
    // will not run either, so nothing more is set up.
    if (IsSkipped() || HasFatalFailure())
      return;
    // A plain file under the program's name is enough here, since no test starts it. It lies in
    // the test's own desktop folder.
    const stdfs::path acad = m_desktop.folder() / "acad.exe";
    nsFTP::testing::WriteFileBytes(acad.string(), "program");
    TheApp().UpdateSession(
        [&](SessionValues& session) { session.m_strCurCADPath = acad.string(); });
  }
  void TearDown() override {
    // The session belongs to the application object, not to the fixture. The path is cleared so
    // that a later test does not inherit one into this test's folder.
    TheApp().UpdateSession([](SessionValues& session) { session.m_strCurCADPath.clear(); });
    CFileCallTest::TearDown();
  }
  // A version of 平面图.dwg at its own remote path.
  static std::string Version(int version) {
    // Starts from the usual FileInfo text and replaces two fields, so two versions share name,
    // owner and time. Version(3) gets "/store/v3.dwg", which is where the compare test seeds
    // "store/v3.dwg".
    Json::Value info;
    Json::Reader reader;
    reader.parse(FileInfo("平面图.dwg", testing::kUserId, kServerTime), info);
    info["NewVer"] = version;
    info["FTPPath"] = "/store/v" + std::to_string(version) + ".dwg";
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  // Joins FileInfo texts into a JSON array. Elements are copied because each loses its last
  // character, so none may be empty. The comma depends on the length: "[" alone has size 1, so the
  // first element gets none, and no elements at all give "[]".
  static std::string List(const std::vector<std::string>& elements) {
    std::string list = "[";
    for (std::string element : elements) {
      element.pop_back();  // the line end
      list += (list.size() > 1 ? "," : "") + element;
    }
    return list + "]";
  }
  // The codes in the order they arrived, so a test can compare the whole sequence and notice an
  // extra command too.
  std::vector<int> PaletteCodes() const {
    std::vector<int> codes;
    for (const testing::PaletteRecord& record : m_palette)
      codes.push_back(record.code);
    return codes;
  }
  std::string Read(const std::string& path) { return nsFTP::testing::ReadFileBytes(path); }
};

TEST_F(FileCompareTest, TwoVersionsGoToFreshTemporaryFilesAndAreComparedInOrder) {
  StartPalette();
  m_store.Seed("store/v3.dwg", "version 3");
  m_store.Seed("store/v5.dwg", "version 5");
  const stdfs::path folder = platform::fs::temp_folder() / "Atelion";
  std::vector<std::string> seen;
  // The second round repeats the same call. It would reuse the first round's files if the
  // temporary names depended on the version alone.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(
        Call("FileCompare", {S(ClientParam()), S(ServerInfo()), S(Version(3)), S(Version(5))}));
    // One command per round. The assertion is fatal because back() below needs a record.
    ASSERT_EQ(m_palette.size(), static_cast<size_t>(round + 1));
    const testing::PaletteRecord& record = m_palette.back();
    EXPECT_EQ(record.code, WORK_CMD_COMPARE_DWG);
    // The record carries the first drawing in path and the second in text. The endings show that
    // the argument order 3, 5 is kept on the way to AutoCAD.
    EXPECT_TRUE(record.path.ends_with("-3.dwg")) << record.path;
    EXPECT_TRUE(record.text.ends_with("-5.dwg")) << record.text;
    EXPECT_EQ(stdfs::path(record.path).parent_path(), folder);
    EXPECT_EQ(stdfs::path(record.text).parent_path(), folder);
    EXPECT_EQ(Read(record.path), "version 3");
    EXPECT_EQ(Read(record.text), "version 5");
    seen.push_back(record.path);
    seen.push_back(record.text);
  }
  // std::unique compares neighbours only, so the four paths are sorted first. It returns the end
  // exactly when no path occurs twice.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  // The working copy in the work folder is not touched.
  EXPECT_FALSE(FileExists(LocalCopy("平面图.dwg")));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileCompareTest, WithoutAutoCadBothAskBeforeReadingAnything) {
  for (const char* name : {"FileCompare", "EditDwgTQ"}) {
    SCOPED_TRACE(name);
    // With IDNO the handler returns true at once. The empty arguments would bring up the argument
    // box if they were read, so the question being the last box shows that reading was not
    // reached.
    m_user.answer(kStartAutoCadQuestion, ui::IDNO);
    // The handlers index their arguments directly: FileCompare up to arguments[3], EditDwgTQ up to
    // arguments[2].
    const size_t count = std::string(name) == "FileCompare" ? 4 : 3;
    EXPECT_TRUE(Call(name, std::vector<web::Value>(count, S(""))));
    EXPECT_EQ(BoxTexts().back(), kStartAutoCadQuestion);
  }
  EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(FileCompareTest, TheUpdateFetchesMissingAndStaleCopiesAndHandsOnTheWholeList) {
  // State of the local copy before the call, relative to kServerTime. kOlderModified is an older
  // copy whose monitored entry is also flagged as changed.
  enum class Copy { kNone, kSameTime, kOlder, kNewer, kOlderModified };
  struct Drawing {
    const char* name;
    const char* owner;
    Copy copy;
    // Whether the server's bytes are expected in the copy afterwards. Otherwise it must still read
    // "local".
    bool fetched;
  };
  struct Case {
    const char* what;
    std::vector<Drawing> drawings;
  } cases[] = {
      {"one without a copy",
       {{"a.dwg", testing::kUserId, Copy::kSameTime, false},
        {"b.dwg", testing::kUserId, Copy::kNone, true},
        {"c.dwg", testing::kUserId, Copy::kSameTime, false}}},
      {"every copy current",
       {{"a.dwg", testing::kUserId, Copy::kSameTime, false},
        {"b.dwg", kOther, Copy::kSameTime, false}}},
      {"an older copy", {{"a.dwg", testing::kUserId, Copy::kOlder, true}}},
      {"another user's newer copy", {{"a.dwg", kOther, Copy::kNewer, true}}},
      {"the owner's newer copy", {{"a.dwg", testing::kUserId, Copy::kNewer, false}}},
      {"an older copy with changes not synchronised",
       {{"a.dwg", testing::kUserId, Copy::kOlderModified, false},
        {"b.dwg", testing::kUserId, Copy::kOlder, true}}},
  };
  StartPalette();
  for (const char* name : {"a.dwg", "b.dwg", "c.dwg"})
    m_store.Seed(std::string("store/") + name, std::string("server ") + name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse the same names. A record or flagged entry left from the case before would
    // change the codes seen or keep a stale copy from being fetched.
    m_palette.clear();
    TheApp().m_MonitoredFiles.ClearMonitoredFiles();
    std::vector<std::string> elements;
    for (const Drawing& d : c.drawings) {
      std::error_code ec;
      // The error code overload is used because the copy may not exist yet, as in the first case.
      stdfs::remove(LocalCopy(d.name), ec);
      if (d.copy == Copy::kSameTime)
        MakeCopy(LocalCopy(d.name), "local", kServerTimeText);
      else if (d.copy == Copy::kOlder || d.copy == Copy::kOlderModified)
        MakeCopy(LocalCopy(d.name), "local", kOlderTime);
      if (d.copy == Copy::kOlderModified) {
        // The entry is what marks the changes as not synchronised; the file time alone would make
        // this copy stale. It is looked up by the path relative to the work folder, so
        // m_strWatchPath must be set that way.
        auto entry = std::make_unique<OSSFileInfo>();
        entry->m_strLocalPath = LocalCopy(d.name);
        entry->m_strWatchPath = RelativePathOf(TheApp(), LocalCopy(d.name));
        entry->m_bModified = 1;
        TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
      } else if (d.copy == Copy::kNewer)
        MakeCopy(LocalCopy(d.name), "local", kNewerTime);
      elements.push_back(FileInfo(d.name, d.owner, kServerTime));
    }
    EXPECT_TRUE(Call("EditDwgTQ", {S(ClientParam()), S(ServerInfo()), S(List(elements))}));
    for (const Drawing& d : c.drawings)
      EXPECT_EQ(Read(LocalCopy(d.name)), d.fetched ? "server " + std::string(d.name) : "local")
          << d.name;
    // A query comes before the command itself. Comparing the full list also rules out a second
    // hand-over.
    EXPECT_EQ(PaletteCodes(), (std::vector<int>{WORK_CMD_QUERY, WORK_CMD_EDIT_TQ}));
    const stdfs::path data = GetHandoffFolder() / "TmpCmdData.ini";
    // The count covers current copies too: the first case fetches b.dwg alone but must still
    // report 3.
    EXPECT_EQ(platform::profile::get_string(data, "CmdData", "FileCount", "", 64),
              std::to_string(c.drawings.size()));
    EXPECT_EQ(platform::profile::get_string(data, "CmdData", "CmdType", "", 64), "45");
  }
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(FileCompareTest, AnUnusableElementEndsTheUpdateWithTheArgumentBoxAndAnEmptyListIsTold) {
  StartPalette();
  m_store.Seed("store/a.dwg", "server a.dwg");
  // Names the downloads and FileCompare refuse with the argument box.
  for (const char* name : {"../a.dwg", "a:b.dwg"}) {
    SCOPED_TRACE(name);
    // The bad element follows a good one that has no copy and would be fetched. The handler fills
    // every record before it downloads, so the bad one must stop a.dwg as well.
    std::string bad = FileInfo(name, testing::kUserId, kServerTime);
    m_user.answer_containing("获取[EditDwgTQ]参数错误", ui::IDOK);
    EXPECT_FALSE(
        Call("EditDwgTQ", {S(ClientParam()), S(ServerInfo()),
                           S(List({FileInfo("a.dwg", testing::kUserId, kServerTime), bad}))}));
    ASSERT_FALSE(BoxTexts().empty());
    EXPECT_NE(BoxTexts().back().find("获取[EditDwgTQ]参数错误"), std::string::npos);
  }
  EXPECT_EQ(BoxTexts().size(), 2u);
  EXPECT_FALSE(FileExists(LocalCopy("a.dwg")));
  EXPECT_TRUE(m_palette.empty());

  // "[]" is a valid argument, unlike a missing one: the loop runs zero times and the handler
  // reports an empty list but still returns true.
  m_user.answer(kNothingToDownloadText, ui::IDOK);
  EXPECT_TRUE(Call("EditDwgTQ", {S(ClientParam()), S(ServerInfo()), S("[]")}));
  EXPECT_EQ(BoxTexts().back(), kNothingToDownloadText);
  EXPECT_TRUE(m_palette.empty());
}

TEST_F(FileCompareTest, MissingArgumentsAndUnusableFilesShowTheirBoxes) {
  // Without the palette both handlers would stop at the question for AutoCAD and not reach their
  // arguments.
  StartPalette();
  const std::string file = Version(3);
  const std::string bad = FileInfo("../平面图.dwg", testing::kUserId, kServerTime);
  // Covers each server argument missing as empty text, "null" or a pair of quotes, then a refused
  // file name and a missing list. The bad file stands second, so the first one being usable must
  // not be enough.
  struct Case {
    const char* function;
    std::vector<std::string> arguments;
  } cases[] = {
      {"FileCompare", {"", ServerInfo(), file, file}},
      {"FileCompare", {ClientParam(), "null", file, file}},
      {"FileCompare", {ClientParam(), ServerInfo(), file, bad}},
      {"EditDwgTQ", {R"("")", ServerInfo(), "[]"}},
      {"EditDwgTQ", {ClientParam(), "", "[]"}},
      {"EditDwgTQ", {ClientParam(), ServerInfo(), "null"}},
  };
  for (const Case& c : cases) {
    // Prints the first three arguments, so each case needs at least three.
    SCOPED_TRACE(std::string(c.function) + " " + c.arguments[0] + c.arguments[1] + c.arguments[2]);
    std::vector<web::Value> arguments;
    for (const std::string& text : c.arguments)
      arguments.push_back(S(text));
    m_user.answer_containing(std::string("获取[") + c.function + "]参数错误", ui::IDOK);
    EXPECT_FALSE(Call(c.function, arguments));
  }
  // One box per case: a handler must stop at its first unusable argument and not report again.
  EXPECT_EQ(BoxTexts().size(), std::size(cases));
  EXPECT_TRUE(m_palette.empty());
}

}  // namespace
}  // namespace fileext
