// The title-block attribute editor's two commands in the real plug-in: on an in-process
// host (a table of configurations, copy down, Yes and No, each in one host) and in a
// cadhost of its own driven through its control socket, the person played by a rules file.
// ezdxf makes the drawing (frames in model and paper space) and reads the saved one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/core/testing/test_plugin_install.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/text/encoding.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/grid.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/clock.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr int kEditorTemplate = 29277;
constexpr int kGridId = 191;
constexpr int kCopyDownId = 40046;
constexpr const char* kConfirm = "确定要将所有更改内容更新到图纸中吗？";
constexpr const char* kControlBox = "图库控件没有注册成功，请手动重新注册！";
constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;

std::string TestData(const char* name) {
  return std::string(ATELION_SOURCE_DIR) + "/cadplugin/tools/testdata/" + name;
}

// Lines as a person writes them: code page 936, CRLF.
void WriteAnsiLines(const std::filesystem::path& file, const std::string& utf8_lines) {
  std::string crlf;
  for (char c : utf8_lines)
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::ofstream(file, std::ios::binary) << platform::text::utf8_to_ansi(crlf).text;
}

// The plug-in installed in a folder of the test's own as the client installs it, and the
// project's frame block name in the hand-off folder.
class DwgEditCommandFixture : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    module_folder_ =
        acorel::testing::InstallPluginForProgram(std::filesystem::path(ACOREL_PLUGIN).parent_path())
            .parent_path();
    const std::filesystem::path handoff = platform::fs::atelion_folder();
    std::filesystem::create_directories(handoff);
    WriteAnsiLines(handoff / "CurPrjInfo.ini", "[PrjInfo]\nT0_BlockName=TK_A3\n");
    drawing_ = work_ / "frames.dwg";
    auto made =
        cad::testing::run_python_script(TestData("make_title_frames.py"), {drawing_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  // The person's own columns in place of the shipped ones (the link goes, the build's
  // file stays); null keeps what ships.
  void WriteConfig(const char* lines) {
    if (lines == nullptr)
      return;
    std::filesystem::remove(module_folder_ / "TLVantorPlotSet.ini");
    WriteAnsiLines(module_folder_ / "TLVantorPlotSet.ini", std::string("[DwgEdit]\n") + lines);
  }
  std::string ReadBack(const std::filesystem::path& saved) {
    auto read = cad::testing::run_python_script(TestData("read_title_frames.py"), {saved.string()});
    EXPECT_EQ(read.exit_code, 0) << read.output;
    return read.output;
  }

  std::filesystem::path module_folder_;
  std::filesystem::path drawing_;
};

// The grid of the editor that is up.
ui::Grid& GridOf(const ui::DialogShown& shown) {
  auto* grid = dynamic_cast<ui::Grid*>(ui::get_dlg_item(shown.hwnd, kGridId));
  EXPECT_NE(grid, nullptr);
  return *grid;
}

std::string Cell(const ui::Grid& grid, int row, int column) {
  return grid.row(row)->item(column)->text();
}

class DwgEditInProcessTest : public DwgEditCommandFixture {
 protected:
  void SetUp() override {
    DwgEditCommandFixture::SetUp();
    win::use_virtual_clock();
    user_.answer(kControlBox, ui::IDOK);
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    user_.on_dialog(kEditorTemplate, [this](const ui::DialogShown& shown) { script_(shown); });
    cad::HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    host_->start();
    ASSERT_TRUE(host_->load_module(module_folder_ / "Acorel2013-x64.arx").ok())
        << host_->transcript();
    ASSERT_TRUE(host_->documents().open(drawing_).ok());
  }
  void TearDown() override {
    host_.reset();
    win::use_real_clock();
    DwgEditCommandFixture::TearDown();
  }
  // Types `command` with the person at the editor doing `script`.
  void Run(const std::string& command, std::function<void(const ui::DialogShown&)> script) {
    script_ = std::move(script);
    host_->clear_transcript();
    host_->type(command);
    host_->run_pending();
  }
  std::string SaveAndRead() {
    const auto saved = work_ / "saved.dxf";
    EXPECT_TRUE(host_->documents().current()->database().save_as(saved).ok());
    return ReadBack(saved);
  }

  ui::ScriptedUser user_;
  ui::ScopedUser scoped_{&user_};
  std::unique_ptr<cad::CadHost> host_;
  std::function<void(const ui::DialogShown&)> script_;
};

TEST_F(DwgEditInProcessTest, TheConfigurationMakesTheColumns) {
  struct Case {
    const char* name;
    const char* config;
    std::vector<int> widths;
    std::vector<bool> hidden;
    // The two frames' cells, row by row, "|" between the columns.
    std::vector<std::string> rows;
  } cases[] = {
      {"the shipped columns",
       nullptr,
       {300, 160, 240, 80, 100},
       {false, false, false, false, false},
       {"平面|A-01|||", "立面|A-02|||"}},
      {"width 0 gives 100, show 0 hides, the hidden column is read",
       "ArName=图号,图名\nArWidth=80,0\nArMark=TH,TM\nArShow=1,0\n",
       {80, 100},
       {false, true},
       {"A-01|平面", "A-02|立面"}},
      {"a lower-case tag never matches",
       "ArName=图号,图名\nArWidth=80,90\nArMark=th,TM\nArShow=1,1\n",
       {80, 90},
       {false, false},
       {"|平面", "|立面"}},
      {"the later of two columns of one tag shows it",
       "ArName=甲,乙\nArWidth=50,60\nArMark=TH,TH\nArShow=1,1\n",
       {50, 60},
       {false, false},
       {"|A-01", "|A-02"}},
      {"counts that differ give no columns",
       "ArName=a,b,c\nArWidth=1,2\nArMark=TH,TM\nArShow=1,1,1\n",
       {},
       {},
       {}},
  };
  user_.answer("配置发生错误:\r名称：3   宽度：2   标签：2   显示：3", ui::IDOK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.config);
    bool shown = false;
    Run("ACORELDWGEDIT\n", [&](const ui::DialogShown& up) {
      shown = true;
      ui::Grid& grid = GridOf(up);
      std::vector<int> widths;
      std::vector<bool> hidden;
      for (int i = 0; i < grid.column_count(); ++i) {
        widths.push_back(grid.column(i).width_px);
        hidden.push_back(grid.column(i).hidden);
      }
      EXPECT_EQ(widths, c.widths);
      EXPECT_EQ(hidden, c.hidden);
      std::vector<std::string> rows;
      for (int r = 0; grid.column_count() > 0 && r < grid.row_count(); ++r) {
        std::string line;
        for (int i = 0; i < grid.column_count(); ++i)
          line += (i ? "|" : "") + Cell(grid, r, i);
        rows.push_back(line);
      }
      EXPECT_EQ(rows, c.rows);
      ui::click_item(up.hwnd, ui::IDCANCEL);
    });
    EXPECT_TRUE(shown);
  }
  // The last case's message was shown once.
  const auto lines = user_.message_lines();
  EXPECT_EQ(std::count_if(
                lines.begin(), lines.end(),
                [](const std::string& l) { return l.find("配置发生错误") != std::string::npos; }),
            1);
}

TEST_F(DwgEditInProcessTest, NoWritesNothingAndYesWritesTheCopiedColumnIntoBothSpaces) {
  WriteConfig("ArName=图号,图名\nArWidth=80,120\nArMark=TH,TM\nArShow=1,1\n");
  const std::string before = SaveAndRead();
  // No: the dialog stays open, the person closes it; nothing changed, nothing sent.
  user_.answer(kConfirm, ui::IDNO);
  Run("ACORELFLOWDWGEDIT\nN1\n", [&](const ui::DialogShown& up) {
    ui::Grid& grid = GridOf(up);
    grid.select(grid.row(0), 0);
    ui::click_item(up.hwnd, kCopyDownId);
    ui::click_item(up.hwnd, ui::IDOK);
    EXPECT_NE(ui::Dialog::from_hwnd(up.hwnd), nullptr);
    ui::click_item(up.hwnd, ui::IDCANCEL);
  });
  EXPECT_EQ(host_->transcript().find("UploadEditDwgFile"), std::string::npos)
      << host_->transcript();
  EXPECT_EQ(SaveAndRead(), before);

  // Yes: the model-space name copied down; the paper-space name lies on a locked layer
  // and keeps its text. The upload line follows the save.
  ui::ScriptedUser yes;
  yes.answer(kConfirm, ui::IDYES);
  yes.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  yes.on_dialog(kEditorTemplate, [&](const ui::DialogShown& up) {
    ui::Grid& grid = GridOf(up);
    ASSERT_EQ(grid.row_count(), 2);
    grid.select(grid.row(0), 1);
    ui::click_item(up.hwnd, kCopyDownId);
    EXPECT_EQ(Cell(grid, 1, 1), "平面");
    ui::click_item(up.hwnd, ui::IDOK);
  });
  ui::ScopedUser scoped(&yes);
  host_->clear_transcript();
  host_->type("ACORELFLOWDWGEDIT\nY1\n");
  host_->run_pending();
  EXPECT_TRUE(cad::testing::in_order(host_->transcript(), {"UploadEditDwgFile", "Y1"}))
      << host_->transcript();
  EXPECT_FALSE(host_->documents().current()->is_locked_for_write());
  EXPECT_EQ(SaveAndRead(),
            "Model|TK_A3_FRAME|TH=A-01;TM=平面\n"
            "Model|NOTE|TH=X;TM=Y\n"
            "Layout1|TK_A3_FRAME|TH=A-02;TM=立面\n");
}

// The commands in a cadhost of its own: Esc at the prompt sends nothing and shows no
// editor; after Yes the upload line is typed, and the saved drawing keeps the frames.
TEST_F(DwgEditCommandFixture, InACadHostTheUploadLineFollowsOnlyASavedEdit) {
  WriteConfig("ArName=图号,图名\nArWidth=80,0\nArMark=TH,TM\nArShow=1,0\n");
  add_entries({{"Acorel", (module_folder_ / "Acorel2013-x64.arx").string(), 2, false}});
  const auto rules = work_ / "user.rules";
  std::ofstream(rules) << "box " << kControlBox << " => IDOK\n"
                       << "box " << kConfirm << " => IDYES\n"
                       << "dialog #" << kEditorTemplate << " => click 1\n";
  const auto socket = work_ / "cadhost.sock";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--user", rules.string(), "--control", socket.string(), drawing_.string()},
      options);
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket); }, kHostStartTimeoutMs));
  auto type = [&](const std::string& lines) { return cad::testing::send_control(socket, lines); };
  const auto transcript = [&] { return testkit::ReadFileBytes(rules.string() + ".transcript"); };

  const std::string escaped = type("ACORELFLOWDWGEDIT\n\x03");
  EXPECT_EQ(escaped.find("UploadEditDwgFile"), std::string::npos) << escaped;
  EXPECT_EQ(transcript().find("dialog|图幅属性管理"), std::string::npos) << transcript();

  const std::string saved = type("ACORELFLOWDWGEDIT\nLOT-7\n");
  // Typed as a person types it: the command, then its argument.
  EXPECT_TRUE(cad::testing::in_order(saved, {"Command: UploadEditDwgFile", "LOT-7"})) << saved;
  EXPECT_NE(transcript().find(kConfirm), std::string::npos) << transcript();
  const auto copy = work_ / "copy.dwg";
  type("SAVEAS\n\n" + copy.string() + "\n");
  EXPECT_EQ(ReadBack(copy),
            "Model|TK_A3_FRAME|TH=A-01;TM=平面\n"
            "Model|NOTE|TH=X;TM=Y\n"
            "Layout1|TK_A3_FRAME|TH=A-02;TM=立面\n");
  type("QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
  EXPECT_EQ(transcript().find("unexpected"), std::string::npos) << transcript();
}

}  // namespace
