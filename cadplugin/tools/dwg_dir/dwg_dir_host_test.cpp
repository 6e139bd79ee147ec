// The directory command in a cadhost with the real module, the person played from a rules
// file: a CSV of two books imported into the window, the sheets generated from ezdxf
// templates, and the saved drawing read back by ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cadplugin/core/core_test_fixture.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "cadplugin/tools/dwg_dir/sheet_generator.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "testkit/child_process.h"

namespace cad = platform::cad;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kGenerationTimeoutMs = 60000;

class DwgDirHostTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    plugin_ = desktop_.folder() / "plugin";
    std::filesystem::create_directories(plugin_);
    // The module in a folder of its own: its settings and templates lie beside it.
    for (const char* file : {"Acorel2013-x64.arx", "Corvix2013-x64.arx"})
      std::filesystem::copy_file(std::filesystem::path(ACOREL_MODULE_DIR) / file, plugin_ / file);
    add_entries({{"Acorel", (plugin_ / "Acorel2013-x64.arx").string(), 2, false}});
  }

  std::filesystem::path plugin_;
};

TEST_F(DwgDirHostTest, SheetsAreGeneratedFromTheTemplatesAndHandedOn) {
  const auto made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/make_dir_templates.py' '" +
      (plugin_ / "图纸目录-首页.dwg").string() + "' '" + (plugin_ / "图纸目录-次页.dwg").string() +
      "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  dwg_dir_testing::WriteAnsiFile(plugin_ / "TLVantorDwgDir.ini",
                                 "[DwgDir]\nPrjName=工程A\nPrjCode=P1\nDRHeadPageNums=3\n"
                                 "DRNextPageNums=4\nDRPageShowCols=2\n");
  const auto csv = work_ / "directory.csv";
  dwg_dir_testing::WriteAnsiFile(csv,
                                 "分册,项目,序号,图纸名称,图幅,图号,张数\n"
                                 "分册1,建筑,,一层,A1,J-01,1\n分册1,建筑,,二层,A1,J-02,1\n"
                                 "分册1,结构,,基础,A0,G-01,2\n分册1,结构,,梁,A1,G-02,1\n"
                                 "分册1,结构,,柱,A1,G-03,1\n"
                                 "分册2,电气,,照明,A1,D-01,1\n分册2,电气,,动力,A1,D-02,1\n");
  const auto out = work_ / "out" / "图纸目录.dwg";
  std::filesystem::create_directories(out.parent_path());
  const auto rules = work_ / "user.rules";
  const auto transcript = work_ / "user.transcript";
  std::ofstream(rules) << "transcript " << transcript.string() << "\n"
                       << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n"
                       << "file 打开 => " << csv.string() << "\n"
                       << "file 另存为 => " << out.string() << "\n"
                       << "dialog #29272 => click 29413|click 1\n";
  const auto socket = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket.c_str(), 1);
  testkit::ChildOptions options;
  options.pipe_output = true;
  options.end = testkit::ChildEnd::kTerminate;
  auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                              {"--user", rules.string()}, options);
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket); }, kHostStartTimeoutMs));

  // Three parts are refused; two open the window, whose person imports and generates.
  EXPECT_NE(cad::testing::send_control(socket, "AcorelCrDwgDir\na|b|c\n").find("\n参数错误！\n"),
            std::string::npos);
  (void)cad::testing::send_control(socket, "AcorelCrDwgDir\na|b\n");
  std::string output;
  int handed_on = 0;
  for (;;) {
    auto line = host.ReadLine(std::chrono::milliseconds(kGenerationTimeoutMs));
    ASSERT_TRUE(line.ok()) << output;
    output += line.value() + "\n";
    if (line.value().find("\"SAVEFILETOREMOTEEX\"") != std::string::npos)
      ++handed_on;
    if (line.value().find("\"A|B\"") != std::string::npos)
      break;
  }
  EXPECT_EQ(handed_on, 1) << output;
  EXPECT_NE(output.find("状态：保存图纸目录文件"), std::string::npos) << output;
  (void)cad::testing::send_control(socket, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostStartTimeoutMs), 0);

  const auto checked = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/check_directory_drawing.py' '" +
      out.string() + "'");
  EXPECT_EQ(checked.output, "ok\n") << output;
  // The window wrote the directory to the file it was loaded from, as it closed.
  EXPECT_EQ(dwg_dir_testing::ReadBytes(csv).substr(0, 2), std::string("\xb7\xd6", 2));
}

// Generation that ends before the directory is saved, on an in-process host: the window
// comes back, and no template is overwritten.
class DwgDirGenerationTest : public acorel::testing::CoreHostFixture {};

TEST_F(DwgDirGenerationTest, EndsEarlyWithTheWindowShownAgain) {
  namespace ui = platform::ui;
  const auto plugin = desktop_.folder() / "plugin";
  std::filesystem::create_directories(plugin);
  const auto head = plugin / "head.dwg";
  const auto next = plugin / "next.dwg";
  cad::testing::make_drawing(head);  // no title frame
  cad::testing::make_drawing(next);
  const std::string head_bytes = dwg_dir_testing::ReadBytes(head);
  dwg_dir_testing::WriteAnsiFile(
      plugin / "DwgDir.csv",
      "分册,项目,序号,图纸名称,图幅,图号,张数\n分册1,建筑,,一层,A1,J-01,1\n");
  std::vector<std::string> warnings;
  DwgDirSettings settings = ReadDwgDirSettings(plugin / "none.ini", plugin, {}, &warnings);
  settings.headTemplate = head;
  settings.nextTemplate = next;
  const auto out = work_ / "out.dwg";
  struct Case {
    const char* name;
    std::filesystem::path chosen;
    std::string box;      // the information box, empty for none
    std::string printed;  // on the command line
  };
  const Case cases[] = {
      {"onto the head template", head, "图纸目录不能保存为模板文件：" + head.string(), ""},
      {"onto the following-page template", next, "图纸目录不能保存为模板文件：" + next.string(),
       ""},
      {"a head template without a title frame", out, "",
       "\n错误：图纸目录模板文件不正确，缺少特定标签.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    user.answer_file("另存为", std::vector<std::string>{c.chosen.string()});
    if (!c.box.empty())
      user.answer_containing(c.box, ui::IDOK);
    CDlgDwgDir window(DwgDirContext{plugin, work_, settings, "a", "b"});
    ASSERT_TRUE(window.create_modeless().ok());
    window.set_generate([this](CDlgDwgDir& d) { GenerateSheets(*module_, d); });
    ASSERT_TRUE(window.LoadCsv());
    window.show(true);
    host_->clear_transcript();
    ui::click_item(window.hwnd(), ui::IDOK);
    EXPECT_TRUE(window.visible());
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(dwg_dir_testing::ReadBytes(head), head_bytes);
    if (!c.printed.empty()) {
      EXPECT_NE(host_->transcript().find(c.printed), std::string::npos) << host_->transcript();
    }
    EXPECT_EQ(host_->transcript().find("SaveFileToRemoteEx"), std::string::npos);
  }
}

}  // namespace
