// Opening documents where no CAD program is running: the prompts word for word (Yes
// sends the options command at once), the shell's opens as recorded, a hand-off file that
// cannot be written told, and the downloads of the viewer and of a page's file link from
// the test platform.
#include "client/exchange/document_opening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/page_request.h"
#include "client/download/testing/progress_fixture.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "client/sysutil/system_utils.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/text/base64.h"
#include "platform/text/format.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using platform::shell::ShellOpen;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

constexpr int kOptionsCommand = 32880;
constexpr int kOpenCurrentFile = 101;

class DocumentOpeningTest : public download::testing::CProgressTest {
 public:
  void SetUp() override {
    CProgressTest::SetUp();
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    m_frame = win::create_window(params,
                                 [this](win::Hwnd, win::Uint message, win::WParam wparam,
                                        win::LParam lparam) -> win::LResult {
                                   // The main frame's door.
                                   if (CarriesPageRequest(message))
                                     // The tests read the request's fields, not the lParam.
                                     (void)TakePageRequest(TheApp(), lparam);
                                   if (message == win::WM_COMMAND)
                                     m_commands.push_back(static_cast<int>(wparam));
                                   else if (message == WM_CLIENT_COMMAND)
                                     m_clientCommands.push_back(static_cast<int>(wparam));
                                   return 0;
                                 })
                  .value();
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = m_frame;
    app.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = L(""); });
  }
  void TearDown() override {
    CAtelionApp& app = TheApp();
    app.m_hMainWnd = win::kNoWindow;
    app.UpdateSession([](SessionValues& session) {
      session.m_strCurCADPath.clear();
      session.m_strCurRevitPath.clear();
    });
    app.m_strRequestUrl->clear();
    app.m_strRequestTitle->clear();
    app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
    app.m_strFtpInfo->clear();
    app.m_nViewFileType = 0;
  }
  void Pump() {
    win::Msg msg;
    while (win::peek_message(&msg, win::PM_REMOVE))
      win::dispatch_message(msg);
  }
  std::string File(const std::string& name) {
    std::ofstream(L(name)) << "content";
    return L(name);
  }

  win::Hwnd m_frame = win::kNoWindow;
  std::vector<int> m_commands;
  std::vector<int> m_clientCommands;
  platform::shell::ShellRecorder m_shell;
};

TEST_F(DocumentOpeningTest, MissingProgramsAreAskedForAndYesOpensTheOptionsAtOnce) {
  const std::string pdfPrompt =
      "本机没有安装Acrobat Reader DC或者Adobe Reader XI 11.\n提醒：\r"
      "您的计算机必须安装这些软件才能进行PDF浏览或批注，是否现在下载安装？";
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string prompt;
    bool optionsOnYes;
  } cases[] = {
      {"drawing without AutoCAD",
       [&] {
         TheApp().m_strRequestUrl = L("a.dwg");
         return OpenCurrentFile(0);
       },
       "尚未设定默认的AutoCAD，是否立即设定？", true},
      {"model without Revit", [&] { return OpenFileInCad(L("m.rvt"), 1, 2, 3); },
       "尚未设定默认的Autodesk Revit，是否立即设定？", true},
      {"AutoCAD named but missing",
       [&] {
         TheApp().UpdateSession(
             [&](SessionValues& session) { session.m_strCurCADPath = L("gone/acad.exe"); });
         return OpenApplication("AUTOCAD");
       },
       "尚未设定默认的AutoCAD，是否立即设定？", true},
      {"design window without a work folder",
       [&] {
         TheApp().UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
         return OpenApplication("SynDesign");
       },
       "尚未设定工作文件夹，是否现在设定？", true},
      {"PDF without a reader", [&] { return OpenWithPdfReader(); }, pdfPrompt, false},
  };
  for (const Case& c : cases) {
    for (int answer : {ui::IDNO, ui::IDYES}) {
      SCOPED_TRACE(std::string(c.name) + (answer == ui::IDYES ? " Yes" : " No"));
      m_commands.clear();
      ui::ScriptedUser user;
      user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
      user.answer(c.prompt, answer);
      ui::ScopedUser installed(&user);
      const size_t opens = m_shell.opens().size();
      EXPECT_FALSE(c.call());
      ASSERT_EQ(user.transcript().size(), 1u);
      EXPECT_EQ(user.transcript()[0].text, c.prompt);
      const bool options = answer == ui::IDYES && c.optionsOnYes;
      EXPECT_EQ(m_commands, options ? std::vector<int>{kOptionsCommand} : std::vector<int>{});
      const bool download = answer == ui::IDYES && !c.optionsOnYes;
      ASSERT_EQ(m_shell.opens().size(), opens + (download ? 1 : 0));
      if (download) {
        EXPECT_EQ(m_shell.opens().back(),
                  (ShellOpen{"open", kPdfReaderDownloadUrl, "", "", win::SW_SHOW}));
      }
    }
  }
}

TEST_F(DocumentOpeningTest, ThePdfReadersDownloadPageIsASetting) {
  CAtelionApp& app = TheApp();
  const stdfs::path saved = app.m_exeFilePath;
  app.m_exeFilePath = Local() / "program" / "Nimbrel.exe";
  stdfs::create_directories(app.m_exeFilePath.parent_path());
  ASSERT_TRUE(platform::profile::write_string(app.ProgramIniPath(), "Setting", "PdfReaderUrl",
                                              "http://intranet.example/reader/")
                  .ok());
  m_user.answer_containing("PDF浏览或批注", ui::IDYES);
  EXPECT_FALSE(OpenWithPdfReader());
  app.m_exeFilePath = saved;
  ASSERT_EQ(m_shell.opens().size(), 1u);
  EXPECT_EQ(m_shell.opens()[0].file, "http://intranet.example/reader/");
}

TEST_F(DocumentOpeningTest, TheShellOpensProgramsWithTheQuotedDocumentAndOtherTextsAsWritten) {
  CAtelionApp& app = TheApp();
  app.UpdateSession([&](SessionValues& session) { session.m_strCurCADPath = File("acad.exe"); });
  const std::string reader = File("AcroRd32.exe");
  auto command = platform::registry::create_key(platform::registry::Hive::kClassesRoot,
                                                "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(command.ok());
  ASSERT_TRUE(command.value().set_string("", "\"" + reader + "\" \"%1\"").ok());

  app.m_strRequestUrl = File("批注 1.pdf");
  EXPECT_TRUE(OpenWithPdfReader());
  EXPECT_TRUE(OpenApplication("AutoCad"));
  EXPECT_TRUE(OpenApplication("PDFReader"));
  // A path on a file system that tells letter cases apart: as written.
  const std::string mixed = File("Plan.PDF");
  EXPECT_TRUE(OpenApplication(mixed));
  app.m_strRequestUrl = File("说明.docx");
  EXPECT_TRUE(OpenCurrentFile(0));
  // With no palette, a project-centre drawing starts AutoCAD with it.
  const std::string drawing = File("总图.dwg");
  EXPECT_TRUE(OpenProjectCenterFile(drawing));
  EXPECT_EQ(m_shell.opens(),
            (std::vector<ShellOpen>{
                {"open", reader, "\"" + L("批注 1.pdf") + "\"", "", win::SW_SHOW},
                {"open", app.Session().m_strCurCADPath, "", "", win::SW_SHOW},
                {"open", reader, "", "", win::SW_SHOW},
                {"open", mixed, "", "", win::SW_SHOW},
                {"open", L("说明.docx"), "", "", win::SW_SHOW},
                {"open", app.Session().m_strCurCADPath, "\"" + drawing + "\"", "", win::SW_SHOW},
            }));
  EXPECT_TRUE(BoxTexts().empty());
}

// Whatever a document's path holds, its program gets it as its one argument: a path that
// held quotes, as a page's name once could, no longer splits into options of its own.
TEST_F(DocumentOpeningTest, EveryProgramGetsItsDocumentAsOneArgument) {
  CAtelionApp& app = TheApp();
  app.UpdateSession([&](SessionValues& session) {
    session.m_strCurCADPath = File("acad.exe");
    session.m_strCurRevitPath = File("Revit.exe");
  });
  const std::string reader = File("AcroRd32.exe");
  auto command = platform::registry::create_key(platform::registry::Hive::kClassesRoot,
                                                "AcroExch.Document\\Shell\\Open\\Command");
  ASSERT_TRUE(command.ok());
  ASSERT_TRUE(command.value().set_string("", "\"" + reader + "\" \"%1\"").ok());
  for (const char* name : {"平面 图.dwg", "a\" \"--script\" \"x.scr\" \".dwg", "b\\\" c\\.dwg"}) {
    SCOPED_TRACE(name);
    const std::string drawing = L(name);
    const std::string model = drawing + ".rvt";
    const std::string pdf = drawing + ".pdf";
    const size_t before = m_shell.opens().size();
    app.m_strRequestUrl = drawing;
    EXPECT_TRUE(OpenCurrentFile(0));
    EXPECT_TRUE(OpenFileInCad(drawing, 1, 2, 3));
    EXPECT_TRUE(OpenProjectCenterFile(drawing));
    app.m_strRequestUrl = model;
    EXPECT_TRUE(OpenCurrentFile(0));
    app.m_strRequestUrl = pdf;
    EXPECT_TRUE(OpenWithPdfReader());
    const std::vector<ShellOpen> opens = m_shell.opens();
    ASSERT_EQ(opens.size(), before + 5);
    const std::vector<std::string> documents = {drawing, drawing, drawing, model, pdf};
    for (size_t i = 0; i < documents.size(); ++i)
      EXPECT_EQ(platform::shell::split_parameters(opens[before + i].parameters),
                std::vector<std::string>{documents[i]})
          << opens[before + i].parameters;
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// A record that cannot carry its document is not sent, and the user is told which file
// it was: AutoCAD would show nothing.
TEST_F(DocumentOpeningTest, ADocumentNoRecordCanCarryIsNamedInABox) {
  CAtelionApp& app = TheApp();
  app.UpdateSession([&](SessionValues& session) { session.m_strCurCADPath = File("acad.exe"); });
  win::CreateParams set;
  set.title = "ATELION-STANDARD 2013";
  auto frame = win::create_window(
      set, [](win::Hwnd, win::Uint, win::WParam, win::LParam) { return win::LResult{0}; });
  ASSERT_TRUE(frame.ok());
  std::vector<int> records;
  win::CreateParams palette;
  palette.title = kCadCommandWindowTitle;
  palette.style = win::WS_CHILD;
  palette.parent = frame.value();
  ASSERT_TRUE(win::create_window(palette, [&](win::Hwnd, win::Uint message, win::WParam,
                                              win::LParam lparam) {
                if (message == win::WM_COPYDATA && lparam != 0)
                  records.push_back(static_cast<int>(
                      reinterpret_cast<const win::CopyDataStruct*>(lparam)->dwData));
                return win::LResult{1};
              }).ok());
  const std::string emoji = L("\xF0\x9F\x98\x80.dwg");  // code page 936 has no emoji
  const std::string plan = L("平面图.dwg");
  struct Case {
    const char* what;
    std::function<void()> call;
    std::string named;
  } cases[] = {
      {"a name code page 936 cannot hold",
       [&] {
         app.m_strRequestUrl = emoji;
         (void)OpenCurrentFile(0);  // the box below is the outcome
       },
       emoji},
      {"a view text over 2,047 bytes",
       [&] {
         app.m_strRequestUrl = plan;
         app.m_strCurLayout = std::string(2048, 'L');
         (void)OpenCurrentFile(0);  // the box below is the outcome
         app.m_strCurLayout->clear();
       },
       plan},
      {"an insert",
       [&] {
         app.m_strRequestUrl = emoji;
         (void)InsertCurrentFile();  // always 1: the box below is the outcome
       },
       emoji},
      {"a reference",
       [&] {
         app.m_strRequestUrl = emoji;
         (void)RefCurrentFile();  // always 1: the box below is the outcome
       },
       emoji},
      {"a link's download",
       [&] { (void)OpenFileInCad(emoji, -1, -1, -1); },  // the box below is the outcome
       emoji},
      {"a project-centre file",
       [&] { (void)OpenProjectCenterFile(emoji); },  // the box below is the outcome
       emoji},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string box = platform::text::format(kRecordRefusedFormat, c.named.c_str());
    m_user.answer(box, ui::IDOK);
    const size_t boxes = BoxTexts().size();
    c.call();
    ASSERT_EQ(BoxTexts().size(), boxes + 1);
    EXPECT_EQ(BoxTexts().back(), box);
  }
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(m_shell.opens().empty());
  // A document the record can carry goes as before.
  app.m_strRequestUrl = plan;
  EXPECT_TRUE(OpenCurrentFile(0));
  EXPECT_EQ(records, std::vector<int>{WORK_CMD_OPEN_DWG});
  (void)win::destroy_window(frame.value());  // clean-up: the fixture's desktop goes anyway
}

// With no palette the tool's drawings wait in "TmpCmdData.ini" for AutoCAD to start; a
// new check or plot round drops the results an earlier round left unclaimed.
TEST_F(DocumentOpeningTest, AToolWithoutAPaletteStartsAutoCADAndDropsOldResults) {
  CAtelionApp& app = TheApp();
  app.UpdateSession([&](SessionValues& session) { session.m_strCurCADPath = File("acad.exe"); });
  OSSFileInfo drawing;
  drawing.m_strFileName = "总图.DWG";
  drawing.m_strLocalPath = File("总图.DWG");
  const stdfs::path results = GetHandoffFolder() / kTmpResultDataIni;
  struct Case {
    int code;
    bool resultsDropped;
  } cases[] = {{WORK_CMD_EDIT_TQ, false}, {WORK_CMD_BATCH_PLOT, true}, {WORK_CMD_DWG_CHECK, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::ofstream(results) << "[FDwg0]\r\nFCount=1\r\n";
    EXPECT_TRUE(SendToolCommand(c.code, {drawing}));
    EXPECT_EQ(stdfs::exists(results), !c.resultsDropped);
    EXPECT_EQ(platform::profile::get_string(GetHandoffFolder() / kTmpCmdDataIni, "CmdData",
                                            "CmdType", "", 16),
              std::to_string(c.code));
    EXPECT_EQ(m_shell.opens().back(),
              (ShellOpen{"open", app.Session().m_strCurCADPath, "", "", win::SW_SHOW}));
  }
  // Other types need no AutoCAD: nothing happens.
  drawing.m_strFileName = "说明.pdf";
  app.UpdateSession([](SessionValues& session) { session.m_strCurCADPath.clear(); });
  EXPECT_TRUE(SendToolCommand(WORK_CMD_DWG_CHECK, {drawing}));
  EXPECT_EQ(m_shell.opens().size(), std::size(cases));
  EXPECT_TRUE(BoxTexts().empty());
}

// A hand-off file that cannot be written keeps the values of an earlier document or run,
// which the plug-in would take: the user is told which file it was, and AutoCAD starts or
// the command goes to the palette or to Revit as before.
TEST_F(DocumentOpeningTest, AHandOffFileThatCannotBeWrittenIsToldAndNoToolTakesAnEarlierList) {
  CAtelionApp& app = TheApp();
  app.UpdateSession([&](SessionValues& session) { session.m_strCurCADPath = File("acad.exe"); });
  const std::string drawing = File("总图.dwg");
  OSSFileInfo checked;
  checked.m_strFileName = "总图.dwg";
  checked.m_strLocalPath = drawing;
  OSSFileInfo model;
  model.m_strFileName = "模型.rvt";
  model.m_strLocalPath = File("模型.rvt");
  const std::string old = "[CmdData]\r\nCurrDwgFile=earlier.dwg\r\n";
  // Each case's file made read-only with an earlier content; the box must name it.
  const auto Held = [&](const char* name) {
    const stdfs::path held = GetHandoffFolder() / name;
    platform::fs::write_test_file(held, old);
    EXPECT_TRUE(platform::fs::set_read_only(held, true).ok());
    m_user.answer_containing(held.string(), ui::IDOK);
    return held;
  };
  const auto ExpectTold = [&](const stdfs::path& held, size_t boxes) {
    ASSERT_EQ(BoxTexts().size(), boxes + 1);
    EXPECT_NE(BoxTexts().back().find(held.string()), std::string::npos) << BoxTexts().back();
    EXPECT_EQ(platform::fs::read_test_file(held), old);
    EXPECT_TRUE(platform::fs::set_read_only(held, false).ok());
  };

  // Without a palette a tool's AutoCAD does not start, for its plug-in would take the list
  // of the run before.
  {
    const stdfs::path held = Held(kTmpCmdDataIni);
    const size_t boxes = BoxTexts().size();
    const size_t opens = m_shell.opens().size();
    EXPECT_FALSE(SendToolCommand(WORK_CMD_DWG_CHECK, {checked}));
    ExpectTold(held, boxes);
    EXPECT_EQ(m_shell.opens().size(), opens);
  }
  // A drawing the user opens starts AutoCAD all the same.
  struct Case {
    const char* what;
    const char* file;
    std::function<bool()> call;
    std::string parameters;
  } cases[] = {
      {"a link's drawing", kTmpDwgGetMsgDataIni, [&] { return OpenFileInCad(drawing, 1, 2, 3); },
       "\"" + drawing + "\""},
      {"the current drawing", kTmpDwgGetMsgDataIni,
       [&] {
         app.m_strRequestUrl = drawing;
         return OpenCurrentFile(0);
       },
       "\"" + drawing + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const stdfs::path held = Held(c.file);
    const size_t boxes = BoxTexts().size();
    EXPECT_TRUE(c.call());
    ExpectTold(held, boxes);
    EXPECT_EQ(m_shell.opens().back(),
              (ShellOpen{"open", app.Session().m_strCurCADPath, c.parameters, "", win::SW_SHOW}));
  }

  // A free palette and Revit's add-in get no tool command after the box.
  std::vector<int> records;
  const auto Recording = [&](win::CreateParams params) {
    auto made = win::create_window(
        params, [&](win::Hwnd, win::Uint message, win::WParam, win::LParam lparam) {
          if (message == win::WM_COPYDATA && lparam != 0)
            records.push_back(
                static_cast<int>(reinterpret_cast<const win::CopyDataStruct*>(lparam)->dwData));
          return win::LResult{1};
        });
    EXPECT_TRUE(made.ok());
    return made.ok() ? made.value() : win::kNoWindow;
  };
  win::CreateParams top;
  top.title = "ATELION-STANDARD 2013";
  const win::Hwnd cad = Recording(top);
  win::CreateParams child;
  child.style = win::WS_CHILD;
  child.parent = cad;
  child.title = kCadCommandWindowTitle;
  Recording(child);
  top.title = "Autodesk Revit 2020";
  const win::Hwnd revit = Recording(top);
  child.parent = revit;
  child.title = kRevitAddinWindowTitle;
  Recording(child);
  const size_t opens = m_shell.opens().size();
  const struct {
    OSSFileInfo file;
    std::vector<int> records;
  } receivers[] = {{checked, {WORK_CMD_QUERY}}, {model, {}}};
  for (const auto& r : receivers) {
    SCOPED_TRACE(r.file.m_strFileName);
    records.clear();
    const stdfs::path held = Held(kTmpCmdDataIni);
    const size_t boxes = BoxTexts().size();
    EXPECT_FALSE(SendToolCommand(WORK_CMD_DWG_CHECK, {r.file}));
    ExpectTold(held, boxes);
    EXPECT_EQ(records, r.records);
  }
  EXPECT_EQ(m_shell.opens().size(), opens);
  // Clean-up: the windows go with the fixture's desktop all the same.
  (void)win::destroy_window(cad);
  (void)win::destroy_window(revit);
}

TEST_F(DocumentOpeningTest, DownloadsOpenOnlyWhatIsSafeAndStayInTheirFolder) {
  auto server = PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  Reply file;
  file.body = "downloaded";
  for (const char* path : {"/files/plan.pdf", "/files/setup.exe"})
    ASSERT_TRUE(server.value().set_reply("GET", path, file).ok());
  CAtelionApp& app = TheApp();

  // A page's file link: a program is kept where it arrived, a document opens.
  EXPECT_TRUE(DownloadAndOpenUrl(server.value().url("/files/setup.exe?a=1&FileName=setup.exe")));
  Pump();
  EXPECT_TRUE(m_clientCommands.empty());
  EXPECT_TRUE(DownloadAndOpenUrl(server.value().url("/files/plan.pdf?a=1&FileName=plan.pdf")));
  Pump();
  EXPECT_EQ(m_clientCommands, std::vector<int>{kOpenCurrentFile});
  EXPECT_EQ(app.m_strRequestUrl, app.m_strRequestTitle);
  std::error_code ec;
  EXPECT_TRUE(stdfs::is_regular_file(app.m_strRequestUrl.get(), ec)) << app.m_strRequestUrl;

  // The viewer's FTP file: a name that is not a plain name downloads nothing, and an FTP
  // description of five parts neither.
  const stdfs::path viewer = platform::fs::temp_folder() / kViewerTempFolder;
  const size_t opens = m_shell.opens().size();
  app.m_nViewFileType = 2;
  app.m_strRequestUrl = "/remote/x.pdf";
  for (const char* title : {"../escape.pdf", "a/b.pdf", "..", ""}) {
    SCOPED_TRACE(title);
    app.m_strFtpInfo = platform::text::base64_encode("127.0.0.1|21|user|pw");
    app.m_strRequestTitle = title;
    EXPECT_EQ(OpenInFileViewer(), 0);
  }
  app.m_strFtpInfo = "127.0.0.1|21|user|pw|extra";
  EXPECT_FALSE(FtpDownloadFile());
  EXPECT_EQ(m_shell.opens().size(), opens);

  // An address for the viewer goes through HTTP and opens by its type.
  app.m_nViewFileType = 1;
  app.m_strRequestUrl = server.value().url("/files/plan.pdf");
  EXPECT_EQ(OpenInFileViewer(), 0);
  ASSERT_EQ(m_shell.opens().size(), opens + 1);
  EXPECT_EQ(stdfs::path(m_shell.opens().back().file).filename(), "plan.pdf");
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
