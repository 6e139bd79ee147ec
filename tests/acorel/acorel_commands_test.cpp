// The plug-in's drawing work in a cadhost of its own, driven as the client drives it:
// records through the client's CWorkOperate, typed commands through the control socket,
// the drawings checked with ezdxf.
#include <gtest/gtest.h>

#include <json/json.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cadplugin/core/drawing/xref_info.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "client/handoff/plugin_notice_files.h"
#include "client/handoff/work_operate.h"
#include "client/transfer/oss_file_info.h"
#include "common/handoff/codes.h"
#include "control/frame/work_operate.h"
#include "platform/cad/db/database.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/acorel/acorel_host_fixture.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

using acorel_tests::kHostExitTimeoutMs;
using acorel_tests::kHostStartTimeoutMs;
using acorel_tests::kNoticeTimeoutMs;
constexpr const char* kAskInsertionPoint = "1、请指定插入点，按ESC键取消退出:";

// Writes the project's settings, key and value, as the client writes them.
platform::Result<void> WriteProject(
    const std::vector<std::pair<const char*, const char*>>& settings) {
  Json::Value project;
  for (const auto& [key, value] : settings)
    project[key] = value;
  return WriteCurPrjInfoIni(project);
}

class AcorelCommandsTest : public acorel_tests::AcorelHostFixture {};

TEST_F(AcorelCommandsTest, BindingThroughTheRecordKeepsNestedContent) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
      {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // host.dwg references walls.dxf, which references pipe.dxf.
  const auto host_file = work_ / "host.dwg";
  {
    cad::Database db;
    ASSERT_TRUE(db.read_dxf_file(work_ / "host.dxf").ok());
    ASSERT_TRUE(cad::attach_xref(db, host_file, "./walls.dxf", "walls", false, {}).ok());
    ASSERT_TRUE(db.save_as(host_file).ok());
  }
  const auto first = work_ / "first.dwg";
  cad::testing::make_drawing(first);
  const auto rules = work_ / "user.rules";
  std::ofstream(rules) << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n";
  socket_ = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                              {"--user", rules.string(), first.string()});
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  win::Hwnd palette = win::kNoWindow;
  ASSERT_TRUE(PumpUntil(
      [&] {
        palette = GetCadCommandWindow();
        return palette != win::kNoWindow && std::filesystem::exists(socket_);
      },
      kHostStartTimeoutMs));
  ASSERT_TRUE(WaitUntilServing());
  handoff::CWorkOperate operate(palette, frame_);

  // Code 47 after the client's download of the drawing and both references: no reference
  // left, all the content kept, the downloaded copies gone.
  ASSERT_TRUE(
      WriteDwgBindIni(host_file.string(), {host_file.string(), (work_ / "walls.dxf").string(),
                                           (work_ / "pipe.dxf").string()})
          .ok());
  ASSERT_TRUE(operate.BindXrefs(host_file.string()));
  EXPECT_FALSE(std::filesystem::exists(work_ / "walls.dxf"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "pipe.dxf"));
  EXPECT_EQ(Facts("import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                  "print(sum(1 for b in d.blocks if b.block_record.is_xref)); "
                  "print(sorted(e.dxftype() for b in d.blocks if not b.name.startswith('*') "
                  "for e in b if e.dxftype() != 'INSERT'))",
                  host_file),
            "0\n['CIRCLE', 'LINE']\n");

  Type("QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(cad::testing::read_text(rules.string() + ".transcript").find("unexpected"),
            std::string::npos);
}

// Record 45 over a drawing and a read-only one, then records 6 and 46 with their prompts
// answered through the control socket, in one host.
TEST_F(AcorelCommandsTest, TitleBlocksAndInsertsThroughTheRecords) {
  const auto first = work_ / "first.dwg";
  cad::testing::make_drawing(first);
  const auto a = work_ / "a.dwg";
  const auto b = work_ / "b.dwg";
  const auto library = work_ / "lib.dxf";
  for (const auto& [script, outputs] :
       std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"make_title_drawings.py", {a.string(), b.string()}},
           {"make_library_drawing.py", {library.string()}}}) {
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/commands/testdata/" + script, outputs);
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  std::filesystem::permissions(b, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  // Written as the client writes them.
  ASSERT_TRUE(WriteProject({{"PMName", "滨江新区"},
                            {"PMCode", "P-12"},
                            {"ConstructionUnit", "建设方"},
                            {"T0_BlockName", "TK"},
                            {"LBPMName", "XMMC1"},
                            {"LBPMName2", "XMMC2"},
                            {"LBPMCode", "XMCODE"},
                            {"LBConstructionUnit", "JSDW1"},
                            {"LBConstructionUnit2", "JSDW2"}})
                  .ok());
  std::vector<OSSFileInfo> listed(2);
  listed[0].m_strLocalPath = a.string();
  listed[1].m_strLocalPath = b.string();
  ASSERT_TRUE(WriteCmdDataIni(WORK_CMD_EDIT_TQ, listed).ok());

  const win::Hwnd palette = StartHost(
      "dialog #39413 => click IDOK\n"
      "box-containing 以下图纸更新图签后保存失败 => IDOK\n"
      "box 更新图签完成！ => IDOK\n",
      first);
  ASSERT_NE(palette, win::kNoWindow);
  handoff::CWorkOperate operate(palette, frame_);

  // Code 45: the first drawing rewritten by the rules, the read-only one told not saved
  // and left open with its changes.
  ASSERT_TRUE(operate.EditTitleBlocks());
  ASSERT_TRUE(PumpUntil(
      [&] { return std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_TQ_UPDATED) > 0; },
      kNoticeTimeoutMs));
  EXPECT_TRUE(WaitForOutput("==错误：保存[" + b.string() + "]失败"));
  EXPECT_EQ(Facts(a),
            "attribs TK_A3 XMMC1=滨江新区 XMMC2= CODE=P-12 JSDW1=建设方 JSDW2= NOTE=old\n");
  EXPECT_EQ(Facts(b), "attribs TK_A3 XMMC1=old XMMC2=old CODE=old JSDW1=old JSDW2=old NOTE=old\n");

  // Code 6: point, 90 and 2.0, then N leave one reference; Enter explodes the next, turned
  // 90 degrees, with its layers and the dimension's picture where it now stands.
  SendRecordAndType([&] { EXPECT_TRUE(operate.InsertBlock(library.string())); }, kAskInsertionPoint,
                    "100,50\n90\n2.0\nN\n");
  SendRecordAndType([&] { EXPECT_TRUE(operate.InsertBlock(library.string())); }, kAskInsertionPoint,
                    "200,0\n90\n\n\n");
  // Code 46: a downloaded copy goes also after a cancel; a drawing elsewhere stays.
  control::CWorkOperate page(palette, frame_);
  const auto downloaded = platform::fs::temp_folder() / "lib46.dxf";
  std::filesystem::create_directories(downloaded.parent_path());
  std::filesystem::copy_file(library, downloaded,
                             std::filesystem::copy_options::overwrite_existing);
  SendRecordAndType([&] { EXPECT_TRUE(page.InsertLibBlock(downloaded.string())); },
                    kAskInsertionPoint, "\x03");
  EXPECT_FALSE(std::filesystem::exists(downloaded));
  SendRecordAndType([&] { EXPECT_TRUE(page.InsertLibBlock(library.string())); }, kAskInsertionPoint,
                    "300,0\n\n\n");
  EXPECT_TRUE(std::filesystem::exists(library));

  Type("QSAVE\n");
  EXPECT_EQ(Facts(first),
            "insert lib 100.00 50.00 90.00 2.00\n"
            "layer WALL 3 0\n"
            "layer EQUIP 4 0\n"
            "layer DIM 1 0\n"
            "line WALL 200.00 0.00 200.00 40.00\n"
            "circle EQUIP 200.00 40.00 5.00\n"
            "dimension DIM 189.33 0.00 200.00 40.00\n"
            "line WALL 300.00 0.00 340.00 0.00\n"
            "circle EQUIP 340.00 0.00 5.00\n"
            "dimension DIM 300.00 0.00 340.00 10.67\n");

  StopHost();
  EXPECT_EQ(std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_TQ_UPDATED), 1);
}

// Record 45 over a drawing the user has open with an edit not saved, a path too long to be
// read whole (cut to 2,047 characters it names a drawing that exists) and a drawing that is
// not open: the user's drawing is updated and stays open and modified, its file as it was;
// the long path is refused and the drawing it would have named is not touched; only the
// third is saved and closed, and only it is told to the client.
TEST_F(AcorelCommandsTest, TitleBlocksLeaveTheUsersOpenDrawingOpenAndRefuseACutPath) {
  const auto own = work_ / "own.dwg";
  const auto other = work_ / "other.dwg";
  std::filesystem::path deep = work_;
  while (deep.string().size() + 1 + 200 + 1 + 7 < 2047)
    deep /= std::string(200, 'd');
  deep /= std::string(2047 - deep.string().size() - 1 - 7 - 1, 'e');
  const auto cut = deep / "cut.dwg";
  ASSERT_EQ(cut.string().size(), 2047u);
  std::filesystem::create_directories(deep);
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_title_drawings.py",
      {own.string(), other.string(), cut.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  ASSERT_TRUE(WriteProject({{"PMName", "滨江新区"},
                            {"PMCode", "P-12"},
                            {"ConstructionUnit", "建设方"},
                            {"T0_BlockName", "TK"},
                            {"LBPMName", "XMMC1"},
                            {"LBPMCode", "XMCODE"},
                            {"LBConstructionUnit", "JSDW1"}})
                  .ok());
  const std::string listed = cut.string() + "/" + std::string(3000 - 2048, 'x');
  std::vector<OSSFileInfo> files(3);
  files[0].m_strLocalPath = own.string();
  files[1].m_strLocalPath = listed;
  files[2].m_strLocalPath = other.string();
  ASSERT_TRUE(WriteCmdDataIni(WORK_CMD_EDIT_TQ, files).ok());
  const std::string lineAndName =
      "import ezdxf,sys; m=ezdxf.readfile(sys.argv[1]).modelspace(); "
      "print(len(m.query('LINE')), m.query('INSERT')[0].get_attrib_text('XMMC1'))";

  const win::Hwnd palette = StartHost(
      "dialog #39413 => click IDOK\n"
      "box-containing 以下图纸已经打开，图签已更新 => IDOK\n"
      "box 更新图签完成！ => IDOK\n",
      own);
  ASSERT_NE(palette, win::kNoWindow);
  Type("LINE\n600,600\n700,650\n\n");  // the user's own edit, not saved
  const std::string ownBefore = cad::testing::read_text(own);
  const std::string cutBefore = cad::testing::read_text(cut);
  handoff::CWorkOperate operate(palette, frame_);
  ASSERT_TRUE(operate.EditTitleBlocks());
  ASSERT_TRUE(PumpUntil(
      [&] { return std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_TQ_UPDATED) > 0; },
      kNoticeTimeoutMs))
      << Transcript();
  EXPECT_TRUE(WaitForOutput("\n==错误：图纸路径超过2047个字符，不予更新：" + listed + "\n"));
  EXPECT_EQ(cad::testing::read_text(own), ownBefore);
  EXPECT_EQ(cad::testing::read_text(cut), cutBefore);
  EXPECT_EQ(Facts(lineAndName, other), "0 滨江新区\n");
  EXPECT_NE(
      Transcript().find("以下图纸已经打开，图签已更新，图纸保持打开，尚未保存，请检查后自行保存："
                        "\\n" +
                        own.string()),
      std::string::npos)
      << Transcript();
  // Still open, and the user's: saving it keeps the update and the user's line together.
  Type("QSAVE\n");
  EXPECT_EQ(Facts(lineAndName, own), "1 滨江新区\n");

  StopHost();
  EXPECT_EQ(std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_TQ_UPDATED), 1);
}

// Record 5 against the client's layer relations, after a title-block update the person
// cancels, in one host.
TEST_F(AcorelCommandsTest, AReferenceThroughTheRecordAndACancelledTitleBlockUpdate) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
      {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto title = work_ / "a.dwg";
  const cad::testing::ScriptRun titled = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_title_drawings.py", {title.string()});
  ASSERT_EQ(titled.exit_code, 0) << titled.output;
  // walls.dxf came from the platform as file 21 and holds pipe.dxf, file 32 version 1.
  const auto walls = work_ / "walls.dxf";
  {
    cad::Database db;
    ASSERT_TRUE(db.read_dxf_file(walls).ok());
    CXrefInfo table;
    table.Append(32, 1, 0, "pipe");
    ASSERT_EQ(WriteXrefInfo(db, table), 1);
    ASSERT_TRUE(db.save_as(walls).ok());
  }
  const auto drawing = work_ / "host.dwg";
  std::filesystem::copy_file(work_ / "host.dxf", drawing);
  // The relations as the client writes them: drawings of specialty 3 see WALL hidden in
  // colour 4; specialty 5's entry does not apply; the reference is of specialty 4.
  Json::Value relations(Json::arrayValue);
  for (const auto& [specialty, layer, colour, open] :
       std::vector<std::tuple<int, const char*, const char*, const char*>>{
           {3, "WALL", "4", "关闭"}, {5, "WALL", "2", "打开"}}) {
    Json::Value entry;
    entry["RefSpecialtyID"] = specialty;
    entry["LayerName"] = layer;
    entry["Color"] = colour;
    entry["IsOpen"] = open;
    relations.append(entry);
  }
  ASSERT_TRUE(WriteRefRelationIni(relations, 4).ok());
  std::vector<OSSFileInfo> listed(1);
  listed[0].m_strLocalPath = title.string();
  ASSERT_TRUE(WriteCmdDataIni(WORK_CMD_EDIT_TQ, listed).ok());
  Json::Value project;
  project["PMName"] = "新名";
  project["T0_BlockName"] = "TK";
  project["LBPMName"] = "XMMC1";
  ASSERT_TRUE(WriteCurPrjInfoIni(project).ok());

  // The reference dialog: its point from the edits (0,0,0), then applied as it starts.
  const win::Hwnd palette = StartHost(
      "dialog #39413 => click IDCANCEL\n"
      "dialog #29281 => click 41058 | click 40047\n",
      drawing);
  ASSERT_NE(palette, win::kNoWindow);
  handoff::CWorkOperate operate(palette, frame_);

  // Code 45 cancelled: nothing changes and no notice comes.
  ASSERT_TRUE(operate.EditTitleBlocks());
  ASSERT_TRUE(PumpUntil([&] { return Transcript().find("图签统一更新") != std::string::npos; },
                        kNoticeTimeoutMs))
      << Transcript();
  EXPECT_EQ(Facts(title),
            "attribs TK_A3 XMMC1=old XMMC2=old CODE=old JSDW1=old JSDW2=old NOTE=old\n");

  // Code 5: an overlay (specialty 3 references one of 4), its WALL layer hidden in colour 4.
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    EXPECT_TRUE(operate.RefDwg(walls.string(), 6, 7, 21, 4, 1));
    sent = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return sent.load(); }, kNoticeTimeoutMs));
  sender.join();
  // The next save reports the reference with the one it holds.
  EXPECT_TRUE(notices_.empty()) << "no update was reported";
  notices_.clear();
  Type("QSAVE\n");
  ASSERT_TRUE(PumpUntil([&] { return !notices_.empty(); }, kNoticeTimeoutMs));
  EXPECT_EQ(notices_, std::vector<int>{PLUGIN_NOTIFY_XREF_SAVED});
  const XrefSavedData saved = ReadXrefSavedData();
  EXPECT_EQ(saved.strDwgFile, drawing.string());
  EXPECT_EQ(saved.strXrefText,
            "[{\"FileId\":\"21\",\"FileVer\":\"4\"},{\"FileId\":\"32\",\"FileVer\":\"1\"}]\n");
  const std::string facts = Facts(drawing);
  EXPECT_NE(facts.find("layer walls|WALL 4 1\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("xref walls 1\n"), std::string::npos) << facts;

  StopHost();
}

// A host the client starts for an insert, with no drawing open: each insert record, and the
// frame command typed, makes Drawing1 from the template the installation ships and inserts
// into it; the downloaded library drawing goes once it was inserted.
TEST_F(AcorelCommandsTest, EachInsertIntoAHostWithoutADrawingMakesDrawing1) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
      {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto library = work_ / "lib.dxf";
  const auto frame = work_ / "frames" / "A3" / "A3.dwg";
  std::filesystem::create_directories(frame.parent_path());
  for (const auto& [script, output] : std::vector<std::pair<std::string, std::filesystem::path>>{
           {"make_library_drawing.py", library}, {"make_title_drawings.py", frame}}) {
    const cad::testing::ScriptRun drawn = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/commands/testdata/" + script, {output.string()});
    ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
  }
  Json::Value project;
  project["T0_BlockName"] = "TK";
  project["StandTKPath"] = "frames";
  ASSERT_TRUE(WriteCurPrjInfoIni(project).ok());
  const auto downloaded = platform::fs::temp_folder() / "lib46.dxf";

  struct Case {
    const char* name;
    std::function<void(win::Hwnd palette)> insert;
    const char* fact;  // a line of drawing_facts.py the insert leaves
  };
  const Case cases[] = {
      {"record 5",
       [&](win::Hwnd palette) {
         handoff::CWorkOperate operate(palette, frame_);
         std::atomic<bool> sent{false};
         std::thread sender([&] {
           EXPECT_TRUE(operate.RefDwg((work_ / "walls.dxf").string(), 6, 7, 21, 4, 1));
           sent = true;
         });
         EXPECT_TRUE(PumpUntil([&] { return sent.load(); }, kNoticeTimeoutMs));
         sender.join();
       },
       "xref walls "},
      {"record 6",
       [&](win::Hwnd palette) {
         handoff::CWorkOperate operate(palette, frame_);
         SendRecordAndType([&] { EXPECT_TRUE(operate.InsertBlock(library.string())); },
                           kAskInsertionPoint, "100,50\n\n\nN\n");
       },
       "insert lib 100.00 50.00 0.00 1.00\n"},
      {"record 46",
       [&](win::Hwnd palette) {
         std::filesystem::copy_file(library, downloaded);
         control::CWorkOperate page(palette, frame_);
         SendRecordAndType([&] { EXPECT_TRUE(page.InsertLibBlock(downloaded.string())); },
                           kAskInsertionPoint, "300,0\n\n\n");
         EXPECT_FALSE(std::filesystem::exists(downloaded));
       },
       "circle EQUIP 340.00 0.00 5.00\n"},
      {"CADInsertTK",
       [&](win::Hwnd) {
         EXPECT_NE(Type("CADINSERTTK\n0,0\n\n\n\x03").find(kAskInsertionPoint), std::string::npos);
       },
       "attribs TK_A3 XMMC1=old XMMC2=old CODE=old JSDW1=old JSDW2=old NOTE=old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const win::Hwnd palette = StartHost(
        "dialog #29281 => click 41058 | click 40047\n"
        "dialog #29280 => click 1\n",
        {});
    ASSERT_NE(palette, win::kNoWindow);
    c.insert(palette);
    const auto out = work_ / (std::string("inserted-") + std::to_string(&c - cases) + ".dwg");
    const std::string saved = Type("SAVEAS\n\n" + out.string() + "\n");
    EXPECT_NE(saved.find("Drawing1.dwg>"), std::string::npos) << saved;
    const std::string facts = Facts(out);
    Drain();
    EXPECT_NE(facts.find(c.fact), std::string::npos) << facts << "\n" << output_;
    EXPECT_EQ(output_.find("错误"), std::string::npos) << output_;
    StopHost();
  }
}

// An installation whose template is gone: no drawing can be made, so the record's insert is
// told on the command line and never typed, and the downloaded drawing stays.
TEST_F(AcorelCommandsTest, WithoutATemplateTheInsertIsToldAndTheDownloadStays) {
  std::filesystem::remove(install_ / "Template" / "acad.dwt");
  const auto downloaded = platform::fs::temp_folder() / "lib46.dxf";
  const cad::testing::ScriptRun drawn = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_library_drawing.py",
      {downloaded.string()});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
  const win::Hwnd palette = StartHost("", {});
  ASSERT_NE(palette, win::kNoWindow);
  control::CWorkOperate page(palette, frame_);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    EXPECT_TRUE(page.InsertLibBlock(downloaded.string()));
    sent = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return sent.load(); }, kNoticeTimeoutMs));
  sender.join();
  EXPECT_TRUE(WaitForOutput("错误：没有打开的图纸，也无法新建图纸"));
  // What the person types next runs as typed, with no command left waiting before it.
  EXPECT_EQ(Type("TILEMODE\n").find("Unknown command"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(downloaded));
  Drain();
  EXPECT_EQ(output_.find(kAskInsertionPoint), std::string::npos) << output_;
  StopHost();
}

}  // namespace
