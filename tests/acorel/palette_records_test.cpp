// The palette's records and the commands around them in a cadhost of its own, as the client
// and a person meet them: texts that would type commands into the command line, records
// that come together, a bind that cannot take in every reference, and the insert's prompts.
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "client/handoff/plugin_notice_files.h"
#include "client/handoff/work_operate.h"
#include "client/transfer/oss_file_info.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "common/handoff/work_operate_data.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "tests/acorel/acorel_host_fixture.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

using acorel_tests::kNoticeTimeoutMs;

// The manager's title while the client's settings name none.
constexpr const char* kPlotManagerTitle = "多文件批量转换/打印管理器";

class PaletteRecordsTest : public acorel_tests::AcorelHostFixture {
 protected:
  // A record as the client sends it, with the palette's answer.
  win::LResult SendRecord(win::Hwnd palette, int code, const std::string& path,
                          const std::string& text) {
    auto record = std::make_unique<WorkOperateData>();
    record->nCmd = code;
    EXPECT_TRUE(SetRecordText(record->szPath, path).ok());
    EXPECT_TRUE(SetRecordText(record->szText, text).ok());
    win::CopyDataStruct data;
    data.dwData = static_cast<std::uintptr_t>(code);
    data.cbData = kWorkOperateDataSize;
    data.lpData = record.get();
    return win::send_message(palette, win::WM_COPYDATA, frame_,
                             reinterpret_cast<win::LParam>(&data));
  }
  std::string Python(const std::string& code, const std::filesystem::path& file) {
    return cad::testing::command_output(cad::testing::python() + "-c \"" + code + "\" '" +
                                        file.string() + "'");
  }
};

// Record 13 types its two paths into the command line for the compare, and two commands
// type their arguments into the command lines they hand on: a control character in any of
// them (^C ends the command and starts the text after it as one of its own) is refused
// with a line naming it, and nothing runs: the person's drawing keeps its unsaved edit.
TEST_F(PaletteRecordsTest, TextsWithControlCharactersNeverReachTheCommandLine) {
  const auto own = work_ / "own.dwg";
  cad::testing::make_drawing(own);
  const win::Hwnd palette = StartHost("", own);
  ASSERT_NE(palette, win::kNoWindow);
  Type("LINE\n600,600\n700,650\n\n");
  const std::string lines =
      "import ezdxf,sys; print(len(ezdxf.readfile(sys.argv[1])"
      ".modelspace().query('LINE')))";
  const std::string linesBefore = Python(lines, own);

  struct Record {
    const char* name;
    std::string path, text;
    std::string shown;  // as the refusal shows it
  };
  const Record records[] = {
      {"a cancel and CLOSE in the first path",
       "x\x03"
       "CLOSE",
       "N", "x\\x03CLOSE"},
      {"a cancel and QUIT in the second path", (work_ / "a.dwg").string(), "b\x03QUIT",
       "b\\x03QUIT"},
      {"a tab", "a\tb.dwg", "c.dwg", "a\\x09b.dwg"},
      {"DEL", "a.dwg", "b\x7f.dwg", "b\\x7F.dwg"},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(SendRecord(palette, WORK_CMD_COMPARE_DWG, r.path, r.text), -1);
    EXPECT_TRUE(WaitForOutput("==错误：文本含有控制字符，不予比较：" + r.shown + "\n"));
  }
  struct Typed {
    const char* name;
    std::string lines;
    std::string refusal;
  };
  const Typed typed[] = {
      {"the title-block editor's hand-on", "ACORELFLOWDWGEDIT\nid\x1bQUIT\n",
       "不予编辑图签：id\\x1BQUIT"},
      {"the directory's hand-on", "ACORELCRDWGDIR\na\x01|b\n", "不予生成图纸目录：a\\x01|b"},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.name);
    Type(t.lines);
    EXPECT_TRUE(WaitForOutput("==错误：文本含有控制字符，" + t.refusal + "\n"));
  }

  // Still open with the edit: saved now, the drawing holds the person's line.
  Type("QSAVE\n");
  EXPECT_EQ(Python(lines, own), std::to_string(std::stoi(linesBefore) + 1) + "\n");
  Drain();
  EXPECT_EQ(output_.find("TLDIFFBTT"), std::string::npos) << output_;
  StopHost();
}

// Two drawings opened by records sent one right after the other: both open, in the order
// sent, each with the ids of its own record.
TEST_F(PaletteRecordsTest, RecordsThatComeTogetherAllRunInTheOrderSent) {
  const auto start = work_ / "start.dwg";
  const auto a = work_ / "a.dwg";
  const auto b = work_ / "b.dwg";
  for (const auto& drawing : {start, a, b})
    cad::testing::make_drawing(drawing);
  const win::Hwnd palette = StartHost("", start);
  ASSERT_NE(palette, win::kNoWindow);
  handoff::CWorkOperate operate(palette, frame_);
  ASSERT_TRUE(operate.OpenDwg(a.string(), 5, 6, 31));
  ASSERT_TRUE(operate.OpenDwg(b.string(), 7, 6, 32));
  ASSERT_TRUE(PumpUntil([&] { return operate.GetDwgDirId() == 32; }, kNoticeTimeoutMs))
      << "the second is the active drawing";
  Type("CLOSE\n");
  EXPECT_EQ(operate.GetDwgDirId(), 31) << "the first is open under it";
  StopHost();
}

// Plot records sent one right after the other, as a client sends a double click and its
// repeats: one plot manager opens, the others bring it forward, and nothing goes wrong.
TEST_F(PaletteRecordsTest, PlotRecordsInARowOpenOnePlotManager) {
  const auto own = work_ / "own.dwg";
  cad::testing::make_drawing(own);
  std::vector<OSSFileInfo> batch(1);
  batch[0].m_strFileName = "own.dwg";
  batch[0].m_strLocalPath = own.string();
  batch[0].m_nFileId = 11;
  batch[0].m_nFileVer = 1;
  ASSERT_TRUE(WriteCmdSetIni(Json::Value(Json::arrayValue), Json::Value(Json::objectValue)).ok());
  ASSERT_TRUE(WriteCmdDataIni(WORK_CMD_BATCH_PLOT, batch).ok());
  const win::Hwnd palette = StartHost("", own);
  ASSERT_NE(palette, win::kNoWindow);

  // The manager windows of this host.
  auto managers = [&] {
    std::vector<win::Hwnd> found;
    for (win::Hwnd top : win::enum_windows()) {
      win::ProcessId owner = 0;
      win::get_window_thread_process_id(top, &owner);
      if (owner != static_cast<win::ProcessId>(host_->pid()))
        continue;
      std::vector<win::Hwnd> windows = win::enum_child_windows(top);
      windows.push_back(top);
      for (win::Hwnd window : windows) {
        if (win::get_window_text(window) == kPlotManagerTitle)
          found.push_back(window);
      }
    }
    return found;
  };
  auto sendFive = [&] {
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(SendRecord(palette, WORK_CMD_BATCH_PLOT, "", ""), 0);
    // The host takes a request once the commands the records typed have run.
    EXPECT_EQ(Type(""), "");
  };
  sendFive();
  const std::vector<win::Hwnd> opened = managers();
  ASSERT_EQ(opened.size(), 1u);
  // More of them while it is open keep that one: it is not made again.
  sendFive();
  EXPECT_EQ(managers(), opened);
  // The palette says the manager is busy, as the client asks before the next batch.
  auto query = std::make_unique<WorkOperateData>();
  query->nCmd = WORK_CMD_QUERY;
  query->nParam = WORK_CMD_BATCH_PLOT;
  win::CopyDataStruct data{static_cast<std::uintptr_t>(WORK_CMD_QUERY), kWorkOperateDataSize,
                           query.get()};
  EXPECT_EQ(
      win::send_message(palette, win::WM_COPYDATA, frame_, reinterpret_cast<win::LParam>(&data)),
      0);
  Drain();
  for (const char* error : {"错误", "无打印文件信息", "Unknown command"})
    EXPECT_EQ(output_.find(error), std::string::npos) << output_;
  StopHost();
}

// Record 47 over a drawing with four references beside it: the copy the client's download
// wrote, a copy that was there before (the user's), a missing file and an R2018 drawing.
// The two that stay references are named on the command line and in the hand-off file the
// client reads; the saved drawing holds the other two, and of their copies only the
// downloaded one is gone.
TEST_F(PaletteRecordsTest, ABindNamesWhatItLeftUnboundAndDeletesOnlyItsDownloadsCopies) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/tests/acorel/testdata/make_bind_set.py", {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto drawing = work_ / "host.dwg";
  const auto start = work_ / "start.dwg";
  cad::testing::make_drawing(start);
  const std::string kept = cad::testing::read_text(work_ / "kept.dxf");
  const win::Hwnd palette = StartHost("", start);
  ASSERT_NE(palette, win::kNoWindow);

  ASSERT_TRUE(
      WriteDwgBindIni(drawing.string(), {drawing.string(), (work_ / "walls.dxf").string()}).ok());
  ASSERT_TRUE(handoff::CWorkOperate(palette, frame_).BindXrefs(drawing.string()));
  const std::vector<UnboundXrefEntry> unbound = TakeUnboundXrefs();
  ASSERT_EQ(unbound.size(), 2u);
  EXPECT_EQ(unbound[0].strName, "missing");
  EXPECT_EQ(unbound[0].strFile, (work_ / "missing.dxf").string());
  EXPECT_EQ(unbound[1].strName, "new");
  EXPECT_FALSE(std::filesystem::exists(platform::fs::atelion_folder() / kTmpDwgBindDataIni));
  EXPECT_TRUE(WaitForOutput("==错误：参照[missing]未能绑定：" + (work_ / "missing.dxf").string()));
  EXPECT_TRUE(WaitForOutput("==错误：参照[new]未能绑定：" + (work_ / "new.dxf").string()));
  EXPECT_TRUE(WaitForOutput("==保存图纸文件[" + drawing.string() + "]."));
  EXPECT_TRUE(WaitForOutput("==图纸文件参照绑定结束=="));

  EXPECT_FALSE(std::filesystem::exists(work_ / "walls.dxf"));
  EXPECT_EQ(cad::testing::read_text(work_ / "kept.dxf"), kept);
  EXPECT_TRUE(std::filesystem::exists(work_ / "new.dxf"));
  EXPECT_EQ(Python("import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                   "print(sorted(b.name for b in d.blocks if b.block_record.is_xref)); "
                   "print(sorted(e.dxftype() for b in d.blocks if not b.name.startswith('*') "
                   "for e in b if e.dxftype() != 'INSERT'))",
                   drawing),
            "['missing', 'new']\n['CIRCLE', 'LINE']\n");
  StopHost();
}

// The scale of an insert (record 6, at its prompt) and of a reference (record 5, in its
// dialog) takes no 0 and none that would take the drawing's coordinates beyond finite
// numbers: asked again each time, a mirroring -1 is taken, and the saved drawing holds it.
TEST_F(PaletteRecordsTest, InsertsAndReferencesAskAgainForAScaleTheirDrawingCannotTake) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
      {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto first = work_ / "first.dwg";
  cad::testing::make_drawing(first);
  const auto library = work_ / "lib.dxf";
  const cad::testing::ScriptRun drawn = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/cadplugin/commands/testdata/make_library_drawing.py",
      {library.string()});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.output;

  struct Refused {
    const char* typed;
    const char* prompt_says;  // the command line's line for record 6
    const char* box_says;     // the dialog's box for record 5
  };
  const Refused refused[] = {
      {"0", "Value must be nonzero.", "比例因子不能为0."},
      {"-0", "Value must be nonzero.", "比例因子不能为0."},
      {"-1e308", "比例因子过大：图形的坐标将超出数值范围.",
       "比例因子过大：图形的坐标将超出数值范围."},
      {"1e307", "比例因子过大：图形的坐标将超出数值范围.",
       "比例因子过大：图形的坐标将超出数值范围."},
  };
  // The reference dialog: its point from the edits (0,0,0), each refused scale applied.
  std::string rules = "dialog #29281 => click 41058";
  std::string answers = "100,50\n0\n";
  for (const Refused& r : refused) {
    rules += std::string(" | text 41051 ") + r.typed + " | click 40047";
    answers += std::string(r.typed) + "\n";
  }
  rules += " | text 41051 -1 | click 40047\n";
  answers += "-1\nN\n";
  for (const char* box : {"比例因子不能为0.", "比例因子过大：图形的坐标将超出数值范围."})
    rules += std::string("box ") + box + " => IDOK\n";
  const win::Hwnd palette = StartHost(rules, first);
  ASSERT_NE(palette, win::kNoWindow);
  handoff::CWorkOperate operate(palette, frame_);

  SendRecordAndType([&] { EXPECT_TRUE(operate.InsertBlock(library.string())); },
                    "1、请指定插入点，按ESC键取消退出:", answers);
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.typed);
    EXPECT_TRUE(WaitForOutput(r.prompt_says));
  }
  EXPECT_TRUE(operate.RefDwg((work_ / "walls.dxf").string(), 6, 7, 21, 4, 1));
  EXPECT_TRUE(WaitForOutput("引用操作成功"));
  const std::string transcript = Transcript();
  size_t at = 0;
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.typed);
    at = transcript.find(r.box_says, at);
    ASSERT_NE(at, std::string::npos) << transcript;
    ++at;
  }

  Type("QSAVE\n");
  EXPECT_NE(Facts(first).find("insert lib 100.00 50.00 0.00 -1.00\n"), std::string::npos)
      << Facts(first);
  EXPECT_EQ(Python("import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                   "print([(e.dxf.name, e.dxf.xscale) for e in d.modelspace().query('INSERT') "
                   "if e.dxf.name == 'walls'])",
                   first),
            "[('walls', -1.0)]\n");
  StopHost();
}

}  // namespace
