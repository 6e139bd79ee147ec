// The plug-in loaded into an in-process host: start-up and unload, the palette's command
// records (on the virtual clock) and the editor reactor's hand-off files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/core/testing/test_plugin_install.h"
#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/layouts.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "platform/fs/pending_file.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/clock.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

const std::filesystem::path module_ =
    std::filesystem::path(ACOREL_MODULE_DIR) / "Acorel2013-x64.arx";
// The box shown when the browser control cannot be made. Most tests here leave the control
// unregistered, so the scripted user has to answer it.
constexpr const char* kControlBox = "图库控件没有注册成功，请手动重新注册！";

// Loads the real plug-in into an in-process host, with the clock and the user's answers under the
// test's control. A test calls StartHost, sends records through Send, and moves time with Advance
// so that the palette's timers fire at exact milliseconds.
class AcorelPluginTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // Must be on before the host starts, so that the 500 ms and 2 s timers count virtual time and
    // no test has to wait.
    win::use_virtual_clock();
    user_.answer(kControlBox, ui::IDOK);
    // A dialog nobody scripted becomes a test failure with its description.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    handoff_ = platform::fs::atelion_folder();
    // The plug-in in a folder of the test's own, as the client installs it.
    module_ = acorel::testing::InstallPlugin(ACOREL_MODULE_DIR, work_ / "module");
  }
  void TearDown() override {
    // The host goes first, while the virtual clock its timers were started on is still in use.
    host_.reset();
    win::use_real_clock();
    HostFixture::TearDown();
  }

  // Writes no library address, so DwgLib is read as empty.
  void WriteClientUser(const std::string& workPath) {
    std::filesystem::create_directories(handoff_);
    std::ofstream(handoff_ / "ClientUser.ini")
        << "[Setting]\r\nWorkPath=" << workPath << "\r\n[UserInfo]\r\nLoginName=u1\r\n";
  }
  void StartHost() {
    cad::HostOptions options;
    // Nothing but the module loaded below comes into the host, so its commands and windows can be
    // counted.
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    host_->start();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(host_->load_module(module_).ok()) << host_->transcript();
  }
  // Looks the palette up by its set's title each time, so after an unload it answers kNoWindow and
  // not a stale handle.
  win::Hwnd Palette() const {
    cad::PaletteSet* set = host_->palettes().find("Atelion图库（ATELION-STANDARD DRAWING）");
    return set == nullptr || set->palettes().empty() ? win::kNoWindow : set->palettes().front();
  }
  // Sends a record (or `size` bytes of one) to the palette and answers its result.
  win::LResult Send(std::int32_t code, const std::string& path = "", std::int32_t param = -1,
                    std::uint32_t size = kWorkOperateDataSize, const std::string& text = "") {
    WorkOperateData record;
    record.nCmd = code;
    record.nParam = param;
    // A fixed directory id, which a drawing opened by such a record gives back when asked with
    // 54506.
    record.nDirId = 77;
    EXPECT_TRUE(SetRecordText(record.szPath, path).ok());
    EXPECT_TRUE(SetRecordText(record.szText, text).ok());
    win::CopyDataStruct data;
    data.dwData = static_cast<std::uintptr_t>(code);
    // `size` changes only the length that is announced; the record behind it is always whole, so a
    // short one can be sent without a short buffer.
    data.cbData = size;
    data.lpData = &record;
    // The call returns only after the palette has answered, so the record may live on this stack.
    // A deferred record has to keep its own copy, because this one is gone when the queue runs.
    return win::send_message(Palette(), win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data));
  }
  // A timer that comes due posts a command to the palette, so the messages are pumped until none
  // is left; after that, the work still pending in the host is run.
  void Advance(std::uint64_t ms) {
    win::advance_virtual_clock(ms);
    while (host_->pump_one_message()) {
    }
    host_->run_pending();
  }
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = host_->transcript().find(text); at != std::string::npos;
         at = host_->transcript().find(text, at + 1))
      ++n;
    return n;
  }

  ui::ScriptedUser user_;
  // Declared after user_, whose address it takes, and therefore destroyed before it.
  ui::ScopedUser scoped_{&user_};
  // Path of the installed copy; the compare module and the help file are looked for in its folder.
  std::filesystem::path module_;
  std::filesystem::path handoff_;
  std::unique_ptr<cad::CadHost> host_;
};

TEST_F(AcorelPluginTest, StartUpRegistersEveryRowLoadsKelvaneAndUnloadLeavesNothing) {
  // Starts without a workspace, so the module makes its own and must also remove it; one found at
  // start-up would be kept.
  ui::reset_kit_managers();
  const ui::SharedFonts fontsBefore = ui::shared_fonts();
  // Neither the light grey the module sets nor plain white, so the check after the unload can only
  // pass if the earlier skin was restored.
  ui::visual_manager().set_skin(ui::Skin::kDarkGrey);
  StartHost();
  EXPECT_EQ(ui::shared_fonts().bold.face, "Arial");
  EXPECT_TRUE(ui::workspace().has_value());
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kLightGrey) << "the 2013 look, variant 1";
  // Without "ClientUser.ini" the plug-in says so and runs on.
  EXPECT_NE(host_->transcript().find("\n错误：没有找到登录信息！\n"), std::string::npos);
  std::vector<std::pair<std::string, int>> rows;
  // Reads names and flags in the order the host lists the group, so the comparison also fails on a
  // row that is added, lost or moved.
  for (const cad::Command* command : host_->commands().group("Acorel"))
    rows.emplace_back(command->global_name, command->flags);
  const std::vector<std::pair<std::string, int>> expected = {
      {"CADOpenDwgFile", 0},    {"AcorelVantorPlot", 1},
      {"AcorelPlotDriver", 1},  {"AcorelGetDwgDir", 1},
      {"AcorelCrDwgDir", 1},    {"AcorelDwgEdit", 1},
      {"AcorelFlowDwgEdit", 1}, {"CommandDwgCheck", 1},
      {"CADInsertDwgBlock", 0}, {"CADInsertDwgLibBlock", 0},
      {"CADRefDwgFile", 0},     {"CADInsertTK", 0},
      {"CADShowDC", 0},         {"CADShowAbout", 0},
      {"CADShowHelp", 1},       {"CADOffLayer", 1},
      {"CADGrayRef", 1},        {"CADGrayLayer", 1},
      {"CADGlostEnt", 1},       {"CADGlostLayerEnts", 1},
      {"CADMakeEntity", 1},     {"CADInitLayer", 0}};
  EXPECT_EQ(rows, expected);
  // This command comes from the compare module, so finding it shows that start-up loaded that
  // module too.
  EXPECT_NE(host_->commands().find("TLDIFFBTT"), nullptr) << "Kelvane beside the plug-in";
  ASSERT_NE(Palette(), win::kNoWindow);
  EXPECT_EQ(win::get_window_text(Palette()), "(RIROVOZOZU)");
  // Counts the menus by name instead of finding one, so that a second copy after the reload would
  // be noticed.
  auto menus = [&] {
    size_t n = 0;
    for (const auto& menu : host_->application()->menu_groups().item(0)->menus())
      n += menu->name() == "Atelion(&A)" ? 1 : 0;
    return n;
  };
  ASSERT_EQ(menus(), 1u);
  const auto& items =
      host_->application()->menu_groups().item(0)->find_menu("Atelion(&A)")->items();
  ASSERT_EQ(items.size(), 11u);
  // The blank at the end of the macro enters the command, as a space does on the command line.
  EXPECT_EQ(items[3].macro, "TLDIFFBT ");
  EXPECT_TRUE(items[8].separator);

  host_->clear_transcript();
  ASSERT_TRUE(host_->modules().unload(module_));
  EXPECT_EQ(host_->transcript().find("left"), std::string::npos) << host_->transcript();
  EXPECT_TRUE(host_->commands().group("Acorel").empty());
  EXPECT_EQ(host_->palettes().sets().size(), 0u);
  EXPECT_EQ(host_->classes().find("ArxDbgEditorReactor2"), nullptr);
  // The kit's clean-up: its fonts as they were, no workspace or managers of the module's.
  EXPECT_EQ(ui::shared_fonts().bold.face, fontsBefore.bold.face);
  // With the typeface, the height is compared as well, because the module's font could share one
  // of them with the earlier font.
  EXPECT_EQ(ui::shared_fonts().thin.height_px, fontsBefore.thin.height_px);
  EXPECT_FALSE(ui::workspace().has_value());
  EXPECT_EQ(ui::context_menu_manager(), nullptr);
  EXPECT_EQ(ui::tooltip_manager(), nullptr);
  EXPECT_EQ(ui::visual_manager().skin(), ui::Skin::kDarkGrey);
  // The skin is shared by the process; this replaces the test's dark grey, and it is what the
  // reload will find and later put back.
  ui::visual_manager().set_skin(ui::Skin::kWhite);
  // Loading again works only because the unload ended the module's state: InitPlugin returns at
  // once while a state exists.
  ASSERT_TRUE(host_->load_module(module_).ok());
  EXPECT_EQ(menus(), 1u) << "a reload adds no second menu";
  EXPECT_EQ(host_->commands().group("Acorel").size(), expected.size());

  // The help file beside the plug-in is opened; a missing one is told.
  platform::shell::ShellRecorder shell;
  // Matched by a part of the text, because the box goes on with the path of the test's own folder.
  user_.answer_containing("使用帮助文件未安装：", ui::IDOK);
  host_->type("CADSHOWHELP\n");
  EXPECT_EQ(shell.opens().size(), 0u);
  ASSERT_FALSE(user_.message_lines().empty());
  EXPECT_NE(user_.message_lines().back().find("|使用帮助文件未安装：" +
                                              (module_.parent_path() / "Help.chm").string() + "|"),
            std::string::npos)
      << user_.message_lines().back();
  // Only now does the file exist; the same command then opens it in place of the box.
  std::ofstream(module_.parent_path() / "Help.chm") << "help";
  host_->type("CADSHOWHELP\n");
  // Exactly one, so the first call, without the file, opened nothing.
  ASSERT_EQ(shell.opens().size(), 1u);
  EXPECT_EQ(shell.opens()[0].verb, "open");
  EXPECT_EQ(shell.opens()[0].file, (module_.parent_path() / "Help.chm").string());
}

TEST_F(AcorelPluginTest, AMissingKelvaneIsReportedOnTheCommandLineAndThePluginRunsOn) {
  const std::filesystem::path kelvane = module_.parent_path() / "Corvix2013-x64.arx";
  // Has to happen before StartHost, since the compare module is loaded during the plug-in's
  // start-up.
  std::filesystem::remove(kelvane);
  StartHost();
  EXPECT_NE(host_->transcript().find("Unable to load " + kelvane.string() + ": file not found."),
            std::string::npos)
      << host_->transcript();
  EXPECT_EQ(host_->commands().find("TLDIFFBTT"), nullptr);
  // The plug-in's own command and the palette are there: start-up does not depend on the compare
  // module's load.
  EXPECT_NE(host_->commands().find("CADInsertTK"), nullptr);
  EXPECT_NE(Palette(), win::kNoWindow);
}

// With the browser control registered the palette hosts it over its whole area, follows
// the palette's size, and closes it at unload, when the apartment's end unloads its module.
TEST_F(AcorelPluginTest, StartUpRemovesWhatKilledPlotRunsLeftInTheResultFolder) {
  // Two temporary plot files and one finished result lie in the folder before the host starts.
  // Start-up may remove only the temporary file that has been left for long.
  const std::filesystem::path results = platform::fs::temp_folder() / "VantorPlotResult";
  std::filesystem::create_directories(results);
  // The names come from the same helper that makes temporary names beside a result, so they have
  // the form the clean-up looks for.
  const auto killed = platform::fs::detail::temp_name_beside(results / "S-01 总平面图.pdf");
  const auto writing = platform::fs::detail::temp_name_beside(results / "S-02.pdf");
  for (const auto& temp : {killed, writing})
    std::ofstream(temp) << "part of a plot";
  // Ages one file by an hour, as a run that died leaves it; the other keeps its fresh time, as if
  // a plot were still writing it.
  std::filesystem::last_write_time(
      killed, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  std::ofstream(results / "S-00.pdf") << "a result";
  StartHost();
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_TRUE(std::filesystem::exists(writing));
  EXPECT_TRUE(std::filesystem::exists(results / "S-00.pdf"));
}

TEST_F(AcorelPluginTest, ThePaletteHostsTheControlAndUnloadClosesIt) {
  {
    // Lives only for the registration. It has ended before the host starts, so the module's own
    // apartment is the one the control runs in.
    platform::com::ApartmentScope apartment;
    ASSERT_TRUE(platform::com::register_server(VISTREL_OCX).ok());
  }
  StartHost();
  // The fixture would have answered the box silently, so its absence is checked through the lines
  // the scripted user kept.
  EXPECT_EQ(user_.message_lines().size(), 0u) << "no box of an unregistered control";
  const win::Hwnd palette = Palette();
  ASSERT_NE(palette, win::kNoWindow);
  std::vector<win::Hwnd> children = win::get_children(palette);
  // The control is the palette's only child, which lets the test take the first one without
  // searching by id.
  ASSERT_EQ(children.size(), 1u);
  const win::Hwnd control = children.front();
  EXPECT_EQ(win::get_window_text(control), "CVistrelX");
  const win::Rect area = win::get_window_rect(palette);
  EXPECT_EQ(win::get_window_rect(control).width(), area.width());
  EXPECT_EQ(win::get_window_rect(control).height(), area.height());
  ASSERT_TRUE(win::move_window(palette, {area.left, area.top, area.left + 250, area.top + 400}));
  // WM_SIZE carries the width in the low word and the height in the high word: 250 and 400, the
  // size the window was just given.
  win::send_message(palette, win::WM_SIZE, 0, (400 << 16) | 250);
  EXPECT_EQ(win::get_window_rect(control).width(), 250);
  EXPECT_EQ(win::get_window_rect(control).height(), 400);
  // The control's server is loaded once while the palette lives; after the unload the count must
  // be back at 0.
  EXPECT_EQ(platform::com::loaded_servers().size(), 1u);
  ASSERT_TRUE(host_->modules().unload(module_));
  // The control's window must be gone before its server is unloaded, as its code runs from there.
  EXPECT_FALSE(win::is_window(control));
  EXPECT_EQ(platform::com::loaded_servers().size(), 0u);
}

TEST_F(AcorelPluginTest, RecordsAreAnsweredSentOrKept) {
  StartHost();
  // The typed commands need a drawing to work in. It has no directory id, so the query for one is
  // answered -1 although the record itself carries 77.
  ASSERT_TRUE(host_->documents().new_document().ok());
  // The reference command shows its layer dialog (template 29281): closed at once.
  user_.on_dialog(29281, [](const ui::DialogShown& shown) { ui::click_item(shown.hwnd, 2); });
  // Each row gives the record, the answer the sender gets, and the command expected on the command
  // line. The short record repeats a query that a whole record gets 1 for, so its answer 0 shows
  // the refusal.
  struct Case {
    const char* name;
    std::int32_t code;
    std::int32_t param;
    std::uint32_t size;
    win::LResult answer;
    const char* typed;  // the command line it sends, "" for none
  } cases[] = {
      {"query a check", WORK_CMD_QUERY, WORK_CMD_DWG_CHECK, kWorkOperateDataSize, 1, ""},
      {"query a plot", WORK_CMD_QUERY, WORK_CMD_BATCH_PLOT, kWorkOperateDataSize, 1, ""},
      {"query anything", WORK_CMD_QUERY, 45, kWorkOperateDataSize, 1, ""},
      {"reference", WORK_CMD_REF_DWG, -1, kWorkOperateDataSize, 0, "CADRefDwgFile"},
      {"insert", WORK_CMD_INSERT_BLOCK, -1, kWorkOperateDataSize, 0, "CADInsertDwgBlock"},
      {"batch plot", WORK_CMD_BATCH_PLOT, -1, kWorkOperateDataSize, 0, "AcorelVantorPlot"},
      {"library insert", WORK_CMD_INSERT_LIBBLOCK, -1, kWorkOperateDataSize, 0,
       "CADInsertDwgLibBlock"},
      {"directory id of an unknown drawing", WORK_CMD_GET_DIRID, -1, kWorkOperateDataSize, -1, ""},
      {"standard atlas: kept only", WORK_CMD_STD_ATLAS, -1, kWorkOperateDataSize, 0, ""},
      {"a short record is refused", WORK_CMD_QUERY, 45, kWorkOperateDataSize - 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_->clear_transcript();
    EXPECT_EQ(Send(c.code, "", c.param, c.size), c.answer);
    // The answer comes back before the typed command has run; this lets the host work through its
    // command line before the transcript is read.
    host_->run_pending();
    if (*c.typed != '\0')
      EXPECT_NE(host_->transcript().find(c.typed), std::string::npos) << host_->transcript();
    else
      EXPECT_EQ(host_->transcript(), "");
  }
}

TEST_F(AcorelPluginTest, TwoOpeningsWithinTheDelayBothOpenInTurnAndARefusedRecordChangesNothing) {
  // The first opening comes at 0 ms and the second at 100 ms, which restarts the 500 ms delay. At
  // 599 ms nothing is open yet, and at 600 ms both open. Without the restart the first would
  // already have opened at 500 ms.
  StartHost();
  const auto first = work_ / "first.dwg";
  const auto second = work_ / "second.dwg";
  cad::testing::make_drawing(first);
  cad::testing::make_drawing(second);
  EXPECT_EQ(Send(WORK_CMD_OPEN_DWG, first.string()), 0);
  Advance(100);
  EXPECT_EQ(Send(WORK_CMD_OPEN_DWG, second.string()), 0);
  // A malformed record neither joins the deferred ones nor delays them.
  EXPECT_EQ(Send(WORK_CMD_OPEN_DWG, first.string(), -1, 100), 0);
  Advance(499);
  EXPECT_EQ(host_->documents().count(), 0u);
  Advance(1);
  ASSERT_EQ(host_->documents().count(), 2u);
  EXPECT_EQ(host_->documents().at(0)->file_name(), first);
  // The second drawing is active because it was opened last. Had the malformed record joined the
  // queue, the first drawing would have been activated after it.
  EXPECT_EQ(host_->documents().active()->file_name(), second);
  // Another full delay passes and nothing opens again: the queue was emptied by its run.
  Advance(1000);
  EXPECT_EQ(host_->documents().count(), 2u);
  // The opened drawing's directory id comes back for 54506.
  EXPECT_EQ(Send(WORK_CMD_GET_DIRID), 77);
  // The same path in other letter case only activates it.
  std::string upper = second.string();
  // Replaces the last ten characters, "second.dwg", and leaves the folder part as it is.
  upper.replace(upper.size() - 10, 10, "SECOND.DWG");
  EXPECT_EQ(Send(WORK_CMD_OPEN_DWG, upper), 0);
  Advance(500);
  EXPECT_EQ(host_->documents().count(), 2u);

  // A view text opens the drawing on its layout (named in any case) and window.
  const auto sheets = work_ / "sheets.dwg";
  ASSERT_TRUE(acorel::testing::MakeLayoutDrawing(sheets));
  EXPECT_EQ(
      Send(WORK_CMD_VIEW_DWG, sheets.string(), -1, kWorkOperateDataSize, "layout1,0,0,420,297"), 0);
  Advance(500);
  ASSERT_EQ(host_->documents().count(), 3u);
  cad::Document& opened = *host_->documents().active();
  EXPECT_EQ(opened.file_name(), sheets);
  EXPECT_EQ(host_->layouts().current_layout(opened), "Layout1");
  // TILEMODE 0 means that a paper-space layout is current, not the model tab.
  EXPECT_EQ(host_->get_variable("TILEMODE"), "0");
  // The window from (0, 0) to (420, 297) has its middle at (210, 148.5).
  EXPECT_NEAR(opened.view().center.x, 210, 1e-6);
  EXPECT_NEAR(opened.view().center.y, 148.5, 1e-6);
}

TEST_F(AcorelPluginTest, TheDrawingTheClientStartedWithIsTakenOverAtTheFirstPageTimer) {
  std::filesystem::create_directories(handoff_);
  // The client leaves this file before it starts the host, so it is written ahead of StartHost;
  // the drawing itself is opened afterwards, as the host would do.
  std::ofstream(handoff_ / "TmpDwgGetMsgData.ini")
      << "[CmdData]\r\nCurrDwgFile=" << (work_ / "a.dwg").string() << "\r\nCurrDirId=31\r\n";
  StartHost();
  const auto drawing = work_ / "a.dwg";
  cad::testing::make_drawing(drawing);
  ASSERT_TRUE(host_->documents().open(drawing).ok());
  // One millisecond before the 2 s timer the file must still be there; with the next one it is
  // read and deleted.
  Advance(1999);
  EXPECT_TRUE(std::filesystem::exists(handoff_ / "TmpDwgGetMsgData.ini"));
  Advance(1);
  EXPECT_FALSE(std::filesystem::exists(handoff_ / "TmpDwgGetMsgData.ini"));
  // The id 31 comes from the file. Send puts 77 into every record, so an id taken from a record
  // would show as 77.
  EXPECT_EQ(Send(WORK_CMD_GET_DIRID), 31);
}

TEST_F(AcorelPluginTest, SavesReportTheSynchronisedTableAndOnlyTheLastSavedCloseIsReported) {
  WriteClientUser(work_.string());
  StartHost();
  const auto a = work_ / "a.dwg";
  const auto b = work_ / "b.dwg";
  cad::testing::make_drawing(a);
  cad::testing::make_drawing(b);
  ASSERT_TRUE(host_->documents().open(a).ok());
  cad::Database& db = host_->documents().current()->database();
  // Blocks are made for two of the three references entered below. "Gone" has none, so the save
  // must drop its row from the table.
  ASSERT_TRUE(db.add_block("RefA").ok());
  ASSERT_TRUE(db.add_block("RefBig").ok());
  CXrefInfo info;
  info.Append(12, 3, 0, "RefA");
  // Both numbers are larger than a signed 16-bit value can hold, so an id or version cut to that
  // size would show in the report.
  info.Append(40000, 70000, 1, "RefBig");
  info.Append(5, 1, 0, "Gone");
  ASSERT_EQ(WriteXrefInfo(db, info), 1);

  host_->type("QSAVE\n");
  // The rows are numbered from 1 without a gap, and the count is 2 although three were entered.
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpDwgXrefData.ini"),
            "[CmdData]\r\nDwgFile=" + a.string() +
                "\r\nXrefCount=2\r\nXRI1=12\r\nXRV1=3\r\nXRN1=RefA\r\nXRI2=40000\r\nXRV2=70000\r\n"
                "XRN2=RefBig\r\n");
  // The saved file carries the synchronised table.
  cad::Database saved;
  // Reads the file back from disk into a separate database, so the check does not rest on what the
  // open document holds in memory.
  ASSERT_TRUE(saved.read_dxf_file(a).ok());
  CXrefInfo read;
  ASSERT_EQ(ReadXrefInfo(saved, read), 1);
  EXPECT_EQ(read.names, (std::vector<std::string>{"RefA", "RefBig"}));
  EXPECT_EQ(read.ids, (std::vector<std::int32_t>{12, 40000}));

  // Save A, save B, close A: nothing; then save A, close A: reported.
  ASSERT_TRUE(host_->documents().open(b).ok());
  host_->type("QSAVE\n");
  ASSERT_TRUE(host_->documents().open(a).ok());
  host_->type("CLOSE\n");
  EXPECT_FALSE(std::filesystem::exists(handoff_ / "TmpDwgBackData.ini"));
  ASSERT_TRUE(host_->documents().open(b).ok());
  // Here b is saved and closed with no other save in between, so its path is reported.
  host_->type("QSAVE\nCLOSE\n");
  EXPECT_EQ(testkit::ReadFileBytes(handoff_ / "TmpDwgBackData.ini"),
            "[CmdData]\r\nClosedDwgFile=" + b.string() + "\r\n");
}

}  // namespace
