// The drawing check and the mark-up against pyftpdlib and the in-process palette: only
// stale drawings fetched (an up-to-date copy open elsewhere is neither touched nor
// refused), the three hand-off files byte for byte and as configparser reads them, the
// query and the check record; a hand-off file that cannot be written told, the check run
// on the others; the program of the last drawing asked for; a copy in use or with changes
// not synchronised; the mark-up PDF fetched, opened in the reader with the user as author
// and monitored, its first mark-up's remote path, where the annotated copy then goes
// through the pending upload run; a modified copy opened as it stands, no reader, and
// names that are none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "client/exchange/drawing_exchange.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_call_fixture.h"
#include "client/handoff/handoff_ini.h"
#include "client/upload/testing/sync_closer.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "testkit/file_bytes.h"

namespace fileext {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;
namespace reg = platform::registry;
using testing::CFileCallTest;

// One moment in two forms: the page sends it with a "T" and milliseconds, while a local copy's
// modify time reads back with a space and whole seconds. Copies stamped with kServerTimeText count
// as current in these tests, those with kOlderTime as stale.
constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kServerTimeText = "2024-05-01 10:00:00";
constexpr const char* kOlderTime = "2024-04-01 08:00:00";
// HandleDwgMarkup takes PMId from here into the record's m_nPrjId, and DisplayPath into the local
// folder. The path has to stay equal to the one in LocalPdf, or the tests look for the PDF in the
// wrong place.
constexpr const char* kMarkupDir = R"({"PMId":4,"DisplayPath":"建筑/批阅"})";

web::Value S(const std::string& text) {
  return web::Value::string(text);
}

// The path starts at the source tree given at build time, so the tests find their data whatever
// the working directory is.
stdfs::path Golden(const std::string& name) {
  return stdfs::path(ATELION_SOURCE_DIR) / "client/handoff/testdata" / name;
}

class FileCheckTest : public CFileCallTest {
 public:
  // The base comes first, because the store and the desktop folder used below are its own. The
  // markup fixture in turn builds on what is set here.
  void SetUp() override {
    CFileCallTest::SetUp();
    // A skip or a fatal failure in the base's SetUp returns only from that function. Without this
    // test the lines below would go on with a fixture that is half set up.
    if (IsSkipped() || HasFatalFailure())
      return;
    // These are the page's arguments that belong to the expected hand-off files: changing a value
    // here means changing the matching .ini beside it.
    ASSERT_TRUE(ParseJsonText(testkit::ReadFileBytes(Golden("handoff_pages.json")), m_pages));
    // The text on the server differs from the "local ..." texts of the copies, so reading a copy
    // back tells whether it was downloaded.
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg", "d.rvt"})
      m_store.Seed(std::string("store/") + name, std::string("server ") + name);
    // AutoCAD is configured (the tool sender needs its program file).
    const stdfs::path acad = m_desktop.folder() / "acad.exe";
    nsFTP::testing::WriteFileBytes(acad.string(), "program");
    // The session belongs to the app object and not to the fixture, hence the clearing in
    // TearDown.
    TheApp().UpdateSession(
        [&](SessionValues& session) { session.m_strCurCADPath = acad.string(); });
  }
  // The user name is cleared here as well, although only the derived markup fixture sets it: that
  // one has no TearDown of its own. The app's values go before the base takes down the rest.
  void TearDown() override {
    TheApp().UpdateSession([](SessionValues& session) {
      session.m_strCurCADPath.clear();
      session.m_strUserName.clear();
    });
    CFileCallTest::TearDown();
  }
  // The const access to m_pages gives a null value for a key that is not there and adds nothing,
  // so a mistyped key shows up only through the output of the check.
  std::string Page(const char* key) const {
    std::string text;
    WriteJsonText(m_pages[key], text);
    return text;
  }
  // Builds the array by hand from the elements' texts. The list starts as "[", one character long,
  // so the first element gets no comma and the later ones do: two names give "[A,B]", no names
  // give "[]".
  static std::string List(std::initializer_list<std::string> names) {
    std::string list = "[";
    for (const std::string& name : names) {
      std::string element = FileInfo(name, testing::kUserId, kServerTime);
      element.pop_back();  // the line end
      list += (list.size() > 1 ? "," : "") + element;
    }
    return list + "]";
  }
  // The order is the one HandleDrawVerification reads by index: 0 to 2 are client, server and
  // files, 3 to 7 the print, standard, project, signature and layer settings. A swap here would
  // put settings into the wrong file.
  std::vector<web::Value> CheckArguments(const std::string& files) const {
    return {S(ClientParam()),          S(ServerInfo()),          S(files),
            S(Page("PrintParameter")), S(Page("StandardCheck")), S(Page("PrjInfo")),
            S(Page("SignPara")),       S(Page("LayersInfo"))};
  }
  // Keeps the order in which the records came in, so a comparison checks the sequence of the
  // commands as well as their presence.
  std::vector<int> PaletteCodes() const {
    std::vector<int> codes;
    for (const testing::PaletteRecord& record : m_palette)
      codes.push_back(record.code);
    return codes;
  }
  static bool HandoffExists(const char* name) { return stdfs::exists(GetHandoffFolder() / name); }
  // Puts in an entry as if the user had changed the copy and the change had not gone back yet. The
  // watch path must be made with RelativePathOf, as the handler makes its key, or the entry is not
  // found for the file. The list takes over the ownership.
  void AddFlaggedEntry(const std::string& path) {
    auto entry = std::make_unique<OSSFileInfo>();
    entry->m_strLocalPath = path;
    entry->m_strWatchPath = RelativePathOf(TheApp(), path);
    entry->m_bModified = 1;
    TheApp().m_MonitoredFiles.AddMonitoredFile(std::move(entry));
  }
  std::string Read(const std::string& path) { return nsFTP::testing::ReadFileBytes(path); }
  // What Debian's Python prints for the script with the paths as its arguments.
  std::string PythonOutput(const std::string& script, const std::vector<stdfs::path>& paths) {
    const stdfs::path file = m_desktop.folder() / "read.py";
    const stdfs::path output = m_desktop.folder() / "read.out";
    nsFTP::testing::WriteFileBytes(file.string(), script);
    // getconf gives the system's default search path, so the system's python3 is taken even if
    // another one comes first in the PATH of the test run. The single quotes keep a path with
    // spaces together; a path must not hold a single quote itself.
    std::string command = "PATH=\"$(getconf PATH)\" python3 '" + file.string() + "'";
    for (const stdfs::path& path : paths)
      command += " '" + path.string() + "'";
    // Errors go into the same file as the output, so a Python traceback appears in the failed
    // comparison.
    command += " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // A non-zero status is added to the text. A script that fails without printing a word
    // therefore still cannot equal the expected output.
    return testkit::ReadFileBytes(output) +
           (status == 0 ? "" : "exit status " + std::to_string(status));
  }

  Json::Value m_pages;
};

// Three copies cover the three ways: "a" is current, "b" is older than the server's, "c" is
// current but read-only and held open.
TEST_F(FileCheckTest, OnlyStaleDrawingsAreFetchedAndTheCheckGetsItsThreeFiles) {
  StartPalette();
  MakeCopy(LocalCopy("a.dwg"), "local a", kServerTimeText);
  MakeCopy(LocalCopy("b.dwg"), "local b", kOlderTime);
  MakeCopy(LocalCopy("c.dwg"), "local c", kServerTimeText);
  // The read-only mark is a trace: MarkStaleCopies would take it off with MakeWritable before
  // asking whether the file is in use. That it is still there after the call shows that the
  // current copy was skipped before either step.
  ASSERT_TRUE(platform::fs::set_read_only(LocalCopy("c.dwg"), true).ok());
  {
    // The third drawing is open in AutoCAD: current, so neither touched nor refused.
    auto held =
        platform::fs::open_file(LocalCopy("c.dwg"), platform::fs::GENERIC_READ,
                                platform::fs::kShareAll, platform::fs::Disposition::kOpenExisting);
    // The handle has to stay open during the call, and the block closes it before the copies are
    // read back.
    ASSERT_TRUE(held.ok());
    EXPECT_TRUE(Call("DrawVerification", CheckArguments(List({"a.dwg", "b.dwg", "c.dwg"}))));
  }
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(Read(LocalCopy("a.dwg")), "local a");
  EXPECT_EQ(Read(LocalCopy("b.dwg")), "server b.dwg");
  // The download gives the copy the server's time; with its own time of writing it could not be
  // compared with the page's on the next check.
  EXPECT_EQ(GetFileModifyTime(LocalCopy("b.dwg")), kServerTimeText);
  EXPECT_EQ(Read(LocalCopy("c.dwg")), "local c");
  EXPECT_TRUE(platform::fs::is_read_only(LocalCopy("c.dwg")));
  EXPECT_EQ(PaletteCodes(), (std::vector<int>{WORK_CMD_QUERY, WORK_CMD_DWG_CHECK}));

  // Compared as bytes, so that the encoding, the line ends and the order of the keys count too.
  for (const char* name : {"TmpCmdSet.ini", "DwgCheckSet.ini", "TmpLayersInfo.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testkit::ReadFileBytes(GetHandoffFolder() / name),
              testkit::ReadFileBytes(Golden(name)));
  }
  // Read back as the plug-in's side reads them: code page 936.
  const std::string read = PythonOutput(
      "import configparser, sys\n"
      "def read(p):\n"
      "    c = configparser.ConfigParser(interpolation=None, strict=False)\n"
      "    c.optionxform = str\n"
      "    c.read(p, encoding='gbk')\n"
      "    return c\n"
      "s, d, l = (read(sys.argv[i]) for i in (1, 2, 3))\n"
      "print(s['PlotCheck']['DefPdfDriver'], s['PrjInfo']['PMName'], d['SignPara']['SnLabel'],"
      " l['Layers']['Count'])\n",
      {GetHandoffFolder() / "TmpCmdSet.ini", GetHandoffFolder() / "DwgCheckSet.ini",
       GetHandoffFolder() / "TmpLayersInfo.ini"});
  // One word group for each value, in the order of the print: the PDF driver, the project name,
  // the signature labels with their "|" kept, and the layer count. The Chinese texts come out
  // right only if the files really are in the code page they are read with.
  EXPECT_EQ(read, "DWG To PDF.pc3 滨江大厦 设计|校对 2\n");
  // The drawing list the check works on: all three, in order.
  const stdfs::path data = GetHandoffFolder() / "TmpCmdData.ini";
  // The list holds the current drawings too, not just the one fetched. The keys count from 1, so
  // the third of three drawings is LF3.
  EXPECT_EQ(platform::profile::get_string(data, "CmdData", "FileCount", "", 64), "3");
  EXPECT_EQ(platform::profile::get_string(data, "CmdData", "LF3", "", 1024), LocalCopy("c.dwg"));
}

// Only the layers file is blocked. It is the last of the three to be written, and the check
// command still follows its failure.
TEST_F(FileCheckTest, AHandoffFileThatCannotBeWrittenIsToldAndTheCheckRunsOnTheRest) {
  StartPalette();
  MakeCopy(LocalCopy("a.dwg"), "local a", kServerTimeText);
  const stdfs::path layers = GetHandoffFolder() / "TmpLayersInfo.ini";
  // A count of 7 differs from the 2 that the page's layers would give, so a write that got through
  // would be seen in the bytes.
  nsFTP::testing::WriteFileBytes(layers.string(), "[Layers]\r\nCount=7\r\n");
  ASSERT_TRUE(platform::fs::set_read_only(layers, true).ok());
  m_user.answer_containing("TmpLayersInfo.ini", ui::IDOK);
  EXPECT_TRUE(Call("DrawVerification", CheckArguments(List({"a.dwg"}))));
  ASSERT_EQ(BoxTexts().size(), 1u);
  // The box must name the full path, so that the user can tell which file is meant.
  EXPECT_NE(BoxTexts()[0].find(layers.string()), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(testkit::ReadFileBytes(layers), "[Layers]\r\nCount=7\r\n");
  for (const char* name : {"TmpCmdSet.ini", "DwgCheckSet.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testkit::ReadFileBytes(GetHandoffFolder() / name),
              testkit::ReadFileBytes(Golden(name)));
  }
  EXPECT_EQ(PaletteCodes(), (std::vector<int>{WORK_CMD_QUERY, WORK_CMD_DWG_CHECK}));
}

// No palette is started here, so the program question comes up. The same two files in both orders
// show that the last one decides: "a.dwg" then "d.rvt" asks for Revit, the reverse asks for
// AutoCAD.
TEST_F(FileCheckTest, TheLastFilesProgramIsAskedForAndNothingIsDone) {
  struct Case {
    const char* what;
    std::string files;
    const char* question;
  } cases[] = {
      {"a Revit file last", List({"a.dwg", "d.rvt"}), kStartRevitQuestion},
      {"a drawing last", List({"d.rvt", "a.dwg"}), kStartAutoCadQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_user.answer(c.question, ui::IDNO);
    // Answering no is the user's choice and not an argument error, so the call still gives true.
    EXPECT_TRUE(Call("DrawVerification", CheckArguments(c.files)));
    EXPECT_EQ(BoxTexts().back(), c.question);
  }
  // The texts gather over both passes: one question for each case and no other box.
  EXPECT_EQ(BoxTexts().size(), 2u);
  // The question stands before the stale copies are looked for. Moved behind that step, a refusal
  // would leave downloaded drawings behind.
  EXPECT_FALSE(FileExists(LocalCopy("a.dwg")));
  EXPECT_FALSE(FileExists(LocalCopy("d.rvt")));
  EXPECT_FALSE(HandoffExists("TmpCmdSet.ini"));
}

// The first half stops at a copy in use, the second runs through with a copy that must not be
// overwritten.
TEST_F(FileCheckTest, ACopyInUseEndsTheCheckAndUnsynchronisedChangesAreCheckedAsTheyStand) {
  StartPalette();
  MakeCopy(LocalCopy("a.dwg"), "local a", kOlderTime);
  MakeCopy(LocalCopy("b.dwg"), "local b", kOlderTime);
  {
    auto held =
        platform::fs::open_file(LocalCopy("b.dwg"), platform::fs::GENERIC_READ,
                                platform::fs::kShareAll, platform::fs::Disposition::kOpenExisting);
    ASSERT_TRUE(held.ok());
    m_user.answer("【b.dwg】文件被占用，无法下载！", ui::IDOK);
    EXPECT_TRUE(Call("DrawVerification", CheckArguments(List({"a.dwg", "b.dwg"}))));
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"【b.dwg】文件被占用，无法下载！"});
  // "a.dwg" comes first and was marked as stale before "b.dwg" was found in use. It is still the
  // old copy because marking and downloading are separate steps: nothing is fetched until the
  // whole list has passed.
  EXPECT_EQ(Read(LocalCopy("a.dwg")), "local a");
  EXPECT_EQ(Read(LocalCopy("b.dwg")), "local b");
  EXPECT_FALSE(HandoffExists("TmpCmdSet.ini"));
  // The program question was already passed by now, yet no command came in. The query seen in the
  // other tests is therefore sent after the stale-copy step, together with the check.
  EXPECT_TRUE(m_palette.empty());

  // Both stale, the first with changes of the user's not synchronised yet.
  AddFlaggedEntry(LocalCopy("a.dwg"));
  // Nothing holds "b.dwg" any more, so it is fetched. "a.dwg" is just as old, but its flagged
  // entry keeps it from being marked, and the check takes the user's version.
  EXPECT_TRUE(Call("DrawVerification", CheckArguments(List({"a.dwg", "b.dwg"}))));
  EXPECT_EQ(Read(LocalCopy("a.dwg")), "local a");
  EXPECT_EQ(Read(LocalCopy("b.dwg")), "server b.dwg");
  EXPECT_EQ(PaletteCodes(), (std::vector<int>{WORK_CMD_QUERY, WORK_CMD_DWG_CHECK}));
}

// The first two rows fail in ReadServerArgument, the other three in ParseNonEmptyArray, which
// wants an array with at least one element: an empty one, a lone object and null are refused
// alike.
TEST_F(FileCheckTest, ArgumentsWithoutValuesShowTheCheckBox) {
  const std::string files = List({"a.dwg"});
  const std::vector<std::vector<web::Value>> wrong = {
      {S(""), S(ServerInfo()), S(files)},
      {S(ClientParam()), S("null"), S(files)},
      {S(ClientParam()), S(ServerInfo()), S("[]")},
      {S(ClientParam()), S(ServerInfo()), S(R"({"FileName":"a.dwg"})")},
      {S(ClientParam()), S(ServerInfo()), S("null")},
  };
  // Taken by value, because the five settings are added to each row. They are valid, which leaves
  // the first three arguments as the cause of the box.
  for (std::vector<web::Value> arguments : wrong) {
    for (const char* key : {"PrintParameter", "StandardCheck", "PrjInfo", "SignPara", "LayersInfo"})
      arguments.push_back(S(Page(key)));
    m_user.answer_containing("获取[DrawVerification]参数错误", ui::IDOK);
    EXPECT_FALSE(Call("DrawVerification", arguments));
  }
  EXPECT_EQ(BoxTexts().size(), wrong.size());
  // A drawing whose name or folder cannot make a local path shows the box too, as the
  // downloads do for the same names, and nothing is checked.
  for (const char* refused : {R"([{"FileName":"../x.dwg"}])", R"([{"FileName":"a:b.dwg"}])",
                              R"([{"FileName":"a.dwg","DisplayPath":"建筑/../.."}])"}) {
    SCOPED_TRACE(refused);
    // The boxes of the rows above are still in the list, so each name is checked against the count
    // before its own call.
    const size_t before = BoxTexts().size();
    EXPECT_FALSE(Call("DrawVerification", CheckArguments(refused)));
    ASSERT_EQ(BoxTexts().size(), before + 1);
    EXPECT_NE(BoxTexts().back().find("获取[DrawVerification]参数错误"), std::string::npos);
    // The box quotes the argument it refused, which helps to find the faulty call on the page.
    EXPECT_NE(BoxTexts().back().find(refused), std::string::npos) << BoxTexts().back();
  }
  EXPECT_FALSE(HandoffExists("TmpCmdSet.ini"));
  EXPECT_TRUE(m_palette.empty());
}

// DwgMarkup: a reader set up for the user, a PDF on the store.
class FileMarkupTest : public FileCheckTest {
 public:
  // SetAcrobatAnnotAuthor needs the reader's version key under the current user, and the reader's
  // start needs the open command of the PDF class. Without the first, HandleDwgMarkup stops before
  // it reads an argument.
  void SetUp() override {
    FileCheckTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    TheApp().UpdateSession([&](SessionValues& session) { session.m_strUserName = "张三"; });
    ASSERT_TRUE(
        reg::create_key(reg::Hive::kCurrentUser, "SOFTWARE\\Adobe\\Acrobat Reader\\DC").ok());
    m_reader = (m_desktop.folder() / "AcroRd32.exe").string();
    nsFTP::testing::WriteFileBytes(m_reader, "reader");
    auto command =
        reg::create_key(reg::Hive::kClassesRoot, "AcroExch.Document\\Shell\\Open\\Command");
    ASSERT_TRUE(command.ok());
    // The usual form of an open command, program and "%1" each in quotes. The tests expect the
    // start to split it: the program as the file, and the PDF's path in place of "%1" as the
    // parameter.
    ASSERT_TRUE(command.value().set_string("", "\"" + m_reader + "\" \"%1\"").ok());
    m_store.Seed("store/markup/x.pdf", "server pdf");
    m_bCarryOut = true;
  }
  // Only the path and the first-markup flag vary. InsId matters most among the fixed values, as
  // MarkupRecord makes it a folder of the remote path when the flag is set.
  static std::string DwgInfo(const std::string& ftpPath, int firstMarkup) {
    Json::Value info;
    info["FileId"] = 12;
    info["FileVer"] = 3;
    info["DwgId"] = 21;
    info["InsId"] = 7;
    info["IsFirstMarkup"] = firstMarkup;
    info["DrawingName"] = "一层平面";
    info["DrawingCode"] = "JS-01";
    info["PageNum"] = "2";
    info["DrawingVer"] = "A";
    info["FTPPath"] = ftpPath;
    std::string text;
    WriteJsonText(info, text);
    return text;
  }
  std::vector<web::Value> MarkupArguments(const std::string& dwgInfo) const {
    return {S(ClientParam()), S(ServerInfo()), S(kMarkupDir), S(dwgInfo)};
  }
  // The folder repeats the DisplayPath of kMarkupDir, and the name is the part of FTPPath after
  // its last "/".
  std::string LocalPdf() const { return LocalCopy("x.pdf", "建筑/批阅"); }
  std::string PdfKey() const { return RelativePathOf(TheApp(), LocalPdf()); }
  // A copy of the monitored entry of the PDF; false without one.
  static size_t MonitoredCount() {
    // The list is reached through the locked view, which holds the lock until the end of the
    // function.
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    return monitored->size();
  }
  // Hands out a copy, because the pointer from Find belongs to the list and is not to be used once
  // the lock is gone. Without an entry the argument stays as it was.
  bool Entry(OSSFileInfo& copy) {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    const OSSFileInfo* entry = monitored->Find(PdfKey());
    if (entry != nullptr)
      copy = *entry;
    return entry != nullptr;
  }

  std::string m_reader;
  platform::shell::ShellRecorder m_shell;
};

TEST_F(FileMarkupTest, ThePdfIsFetchedOpenedInTheReaderAndMonitoredWithItsRemotePath) {
  // With the flag set, "/store/markup/x.pdf" is split at its last "/" and InsId 7 goes between:
  // "/store/markup/7/x.pdf". Without it the path stays as the page sent it. The download uses the
  // page's path in both cases.
  struct Case {
    int firstMarkup;
    const char* remote;
  } cases[] = {{1, "/store/markup/7/x.pdf"}, {0, "/store/markup/x.pdf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstMarkup);
    // An old copy the list does not know (one it knows, changed since, holds annotations).
    TheApp().m_MonitoredFiles.RemoveMonitoredFile(PdfKey());
    // Stamped with the server's time, so the drawing check would leave such a copy alone; the
    // mark-up fetches it all the same.
    MakeCopy(LocalPdf(), "old copy", kServerTimeText);
    // The handler has to lift the read-only mark before the download can replace the copy.
    ASSERT_TRUE(platform::fs::set_read_only(LocalPdf(), true).ok());
    // The requests are counted for each pass, so those of the pass before have to go. The shell's
    // starts are not cleared, which is why the last one is looked at below.
    m_taken.clear();
    EXPECT_TRUE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/x.pdf", c.firstMarkup))));
    // Always fetched, whatever the copy's age.
    EXPECT_EQ(Read(LocalPdf()), "server pdf");
    ASSERT_EQ(m_taken.size(), 1u);
    EXPECT_EQ(m_taken[0].code, 100);
    EXPECT_TRUE(m_taken[0].carried);
    EXPECT_EQ(m_taken[0].fields.strRequestUrl, LocalPdf());
    EXPECT_EQ(m_taken[0].fields.strRequestTitle, "x.pdf");
    ASSERT_FALSE(m_shell.opens().empty());
    EXPECT_EQ(m_shell.opens().back().file, m_reader);
    EXPECT_EQ(m_shell.opens().back().parameters, "\"" + LocalPdf() + "\"");
    OSSFileInfo entry;
    ASSERT_TRUE(Entry(entry));
    EXPECT_EQ(entry.m_strRemotePath, c.remote);
    EXPECT_EQ(entry.m_nFileKind, 2);
    EXPECT_EQ(entry.m_bRegisterOnServer, 0);
    // A new record starts unmodified; the flag is set later, when the copy changes.
    EXPECT_EQ(entry.m_bModified, 0);
    EXPECT_EQ(entry.m_bFirstMarkup, c.firstMarkup);
    EXPECT_EQ(entry.m_nPrjId, 4);
    EXPECT_EQ(entry.m_nFileId, 12);
    EXPECT_EQ(entry.m_nFileVer, 3);
    EXPECT_EQ(entry.m_nDwgId, 21);
    EXPECT_EQ(entry.m_nInsId, 7);
    EXPECT_EQ(entry.m_strDrawingName, "一层平面");
    EXPECT_EQ(entry.m_strDrawingCode, "JS-01");
    EXPECT_EQ(entry.m_strPageNum, "2");
    EXPECT_EQ(entry.m_strDrawingVer, "A");
    EXPECT_EQ(entry.m_strEngineService, m_platform->url(testing::kEngine));
    EXPECT_EQ(entry.m_strLocalPath, LocalPdf());
    // The server's texts decoded, as the archive stores them.
    EXPECT_EQ(entry.m_strServer, ServerText::Plain("127.0.0.1"));
    EXPECT_EQ(entry.m_strPassword, ServerText::Plain(m_store.m_peer->password));
    EXPECT_EQ(entry.m_nServerPort, m_store.m_peer->port);
    EXPECT_EQ(entry.m_nServerId, 5);
  }
  // One entry for the copy, and the user the author of the annotations (code page 936).
  EXPECT_EQ(MonitoredCount(), 1u);
  auto annot = reg::open_key(reg::Hive::kCurrentUser,
                             "SOFTWARE\\Adobe\\Acrobat Reader\\DC\\Annots\\cAnnots\\cAnnot");
  ASSERT_TRUE(annot.ok());
  auto author = annot.value().query_value("tauthor");
  ASSERT_TRUE(author.ok());
  // Two bytes for each of the two characters. The comparison covers the whole value, so it is
  // stored without an ending zero.
  EXPECT_EQ(std::string(author.value().data.begin(), author.value().data.end()),
            "\xD5\xC5\xC8\xFD");
  EXPECT_TRUE(BoxTexts().empty());
}

// Follows one PDF round: opened as a first mark-up, changed, uploaded to the path with the InsId
// folder and reported to the engine service.
TEST_F(FileMarkupTest, TheMarkedUpCopyGoesBackToItsFirstMarkupPathAndIsRegistered) {
  EXPECT_TRUE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/x.pdf", 1))));
  // The user annotates; the watch flags the entry.
  nsFTP::testing::WriteFileBytes(LocalPdf(), "annotated pdf");
  {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    // Sets by hand what the watch would set. The entry must be there, as the call above added it.
    // The block ends the lock before the calls below use the same list.
    monitored->Find(PdfKey())->m_bModified = 1;
  }
  ASSERT_TRUE(TheApp().m_MonitoredFiles.GetModifiedFileCount());
  // Has to stand before the run, whose dialog it closes once the uploaded file is seen on the
  // store.
  upload::testing::CSyncDialogCloser closer(
      m_user, [&](int) { return m_store.RemoteExists("store/markup/7/x.pdf"); });
  EXPECT_TRUE(RunPendingSync());
  EXPECT_EQ(m_store.Remote("store/markup/7/x.pdf"), "annotated pdf");
  // The drawing's original PDF must survive the first mark-up; without the InsId folder in the
  // path the upload would have replaced it.
  EXPECT_EQ(m_store.Remote("store/markup/x.pdf"), "server pdf");
  std::vector<std::string> bodies;
  const auto requests = m_platform->requests().value();
  for (const auto& request : requests)
    if (request.path == std::string(testing::kEngine) + "/SaveMarkupFile")
      bodies.push_back(request.body);
  ASSERT_EQ(bodies.size(), 1u);
  Json::Value body;
  ASSERT_TRUE(ParseJsonText(bodies[0], body));
  EXPECT_EQ(body["FTPPath"].asString(), "/store/markup/7/x.pdf");
  EXPECT_EQ(body["DwgId"].asInt(), 21);
  EXPECT_EQ(body["InsId"].asInt(), 7);
}

// A download would turn the text into "server pdf", and a new record would set m_bModified back to
// 0. The user's annotations would then be lost, or no longer be taken for the upload.
TEST_F(FileMarkupTest, AModifiedCopyIsOpenedAsItStandsAndKeepsItsEntry) {
  MakeCopy(LocalPdf(), "my annotations", kOlderTime);
  AddFlaggedEntry(LocalPdf());
  EXPECT_TRUE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/x.pdf", 1))));
  EXPECT_EQ(Read(LocalPdf()), "my annotations");
  OSSFileInfo entry;
  ASSERT_TRUE(Entry(entry));
  EXPECT_EQ(entry.m_bModified, 1);
  EXPECT_EQ(MonitoredCount(), 1u);
  // Skipping the download does not skip the opening: the request and the reader's start come as
  // for a fresh copy.
  ASSERT_EQ(m_taken.size(), 1u);
  EXPECT_EQ(m_taken[0].fields.strRequestUrl, LocalPdf());
  ASSERT_EQ(m_shell.opens().size(), 1u);
  EXPECT_EQ(m_shell.opens()[0].parameters, "\"" + LocalPdf() + "\"");
}

TEST_F(FileMarkupTest, NoPdfNamesThatAreNoneAndAFailedDownloadOpenNothing) {
  m_user.answer("当前图纸没有原始PDF批阅文件！", ui::IDOK);
  // The path ends in "/", so the part after it is empty. That means a drawing without a PDF and
  // has its own box, not the argument box.
  EXPECT_FALSE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/", 0))));
  // The names taken from these are "..", "..\..\x.pdf" and, for want of a slash, the whole ".".
  // The second holds backslashes, which NameAfterLastSlash does not split at, so the check of the
  // names has to refuse them.
  for (const char* remote : {"/store/..", "/store/..\\..\\x.pdf", "."}) {
    SCOPED_TRACE(remote);
    m_user.answer_containing("获取[DwgMarkup]参数错误", ui::IDOK);
    EXPECT_FALSE(Call("DwgMarkup", MarkupArguments(DwgInfo(remote, 0))));
  }
  m_user.answer_containing("获取[DwgMarkup]参数错误", ui::IDOK);
  EXPECT_FALSE(Call("DwgMarkup", {S(""), S(ServerInfo()), S(kMarkupDir), S(DwgInfo("/x.pdf", 0))}));
  // One box for the missing PDF, three for the names and one for the client argument without a
  // value.
  EXPECT_EQ(BoxTexts().size(), 5u);
  EXPECT_EQ(BoxTexts()[0], "当前图纸没有原始PDF批阅文件！");

  // The store has no such PDF: the dialog tells; nothing is opened or monitored.
  m_user.answer_containing("", ui::IDOK);
  // A failed download still gives true, since the arguments were in order. The handler returns
  // before the request and before AddMonitoredFile, so no entry points to a PDF that never came.
  EXPECT_TRUE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/gone.pdf", 0))));
  EXPECT_TRUE(m_taken.empty());
  EXPECT_TRUE(m_shell.opens().empty());
  EXPECT_EQ(MonitoredCount(), 0u);
}

TEST_F(FileMarkupTest, WithoutAReaderTheDownloadPageIsOffered) {
  // Opened with full access because the subtree below it is to be deleted.
  auto adobe =
      reg::open_key(reg::Hive::kCurrentUser, "SOFTWARE\\Adobe\\Acrobat Reader", reg::kKeyAllAccess);
  ASSERT_TRUE(adobe.ok());
  ASSERT_TRUE(adobe.value().delete_tree("DC").ok());
  m_user.answer(kPdfReaderPromptText, ui::IDYES);
  EXPECT_FALSE(Call("DwgMarkup", MarkupArguments(DwgInfo("/store/markup/x.pdf", 0))));
  // The open command from SetUp is still registered, so a reader could be started. The one start
  // is the download page's, which shows that the missing version key alone ends the call.
  ASSERT_EQ(m_shell.opens().size(), 1u);
  EXPECT_EQ(m_shell.opens()[0].file, kPdfReaderDownloadUrl);
  EXPECT_FALSE(FileExists(LocalPdf()));
  EXPECT_TRUE(m_taken.empty());
}

}  // namespace
}  // namespace fileext
