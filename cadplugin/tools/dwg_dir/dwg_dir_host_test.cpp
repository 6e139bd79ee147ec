// The directory command in a cadhost with the real module, the person played from a rules
// file: a CSV of two books imported into the window, the sheets generated from ezdxf
// templates, and the saved drawing read back by ezdxf.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/core/testing/test_plugin_install.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_books.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_test_support.h"
#include "cadplugin/tools/dwg_dir/sheet_generator.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/selection.h"
#include "platform/fs/attributes.h"
#include "platform/fs/pending_file.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kGenerationTimeoutMs = 60000;

class DwgDirHostTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The plug-in as the client installs it, with what ships beside it.
    const std::filesystem::path module =
        acorel::testing::InstallPlugin(ACOREL_MODULE_DIR, desktop_.folder() / "plugin");
    plugin_ = module.parent_path();
    add_entries({{"Acorel", module.string(), 2, false}});
    transcript_ = work_ / "user.transcript";
    socket_ = work_ / "cadhost.sock";
    csv_ = work_ / "directory.csv";
    dwg_dir_testing::WriteAnsiFile(csv_,
                                   "分册,项目,序号,图纸名称,图幅,图号,张数\n"
                                   "分册1,建筑,,一层,A1,J-01,1\n分册1,建筑,,二层,A1,J-02,1\n"
                                   "分册1,结构,,基础,A0,G-01,2\n分册1,结构,,梁,A1,G-02,1\n"
                                   "分册1,结构,,柱,A1,G-03,1\n"
                                   "分册2,电气,,照明,A1,D-01,1\n分册2,电气,,动力,A1,D-02,1\n");
  }

  // The person's own templates and settings in place of the shipped ones: small pages on
  // the ezdxf templates of make_dir_templates.py. The links go first, so that the build's
  // files stay as they are.
  void UseOwnTemplates() {
    for (const char* file : {"图纸目录-首页.dwg", "图纸目录-次页.dwg", "TLVantorDwgDir.ini"})
      std::filesystem::remove(plugin_ / file);
    const auto made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/make_dir_templates.py' '" +
        (plugin_ / "图纸目录-首页.dwg").string() + "' '" +
        (plugin_ / "图纸目录-次页.dwg").string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    dwg_dir_testing::WriteAnsiFile(plugin_ / "TLVantorDwgDir.ini",
                                   "[DwgDir]\nPrjName=工程A\nPrjCode=P1\nDRHeadPageNums=3\n"
                                   "DRNextPageNums=4\nDRPageShowCols=2\n");
  }

  // A cadhost as acad.exe starts it, its person playing the window from rules that import
  // the CSV, generate and save to `out`; `more` adds rules. Taking commands on `socket_`.
  std::optional<testkit::ChildProcess> StartHost(const std::filesystem::path& out,
                                                 const std::string& more = "") {
    const auto rules = work_ / "user.rules";
    std::ofstream(rules) << "transcript " << transcript_.string() << "\n"
                         << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n"
                         << "file 打开 => " << csv_.string() << "\n"
                         << "file 另存为 => " << out.string() << "\n"
                         << "dialog #29272 => click 29413|click 1\n"
                         << more;
    ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
    testkit::ChildOptions options;
    options.pipe_output = true;
    options.end = testkit::ChildEnd::kTerminate;
    auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                                {"--user", rules.string()}, options);
    ::unsetenv("CADHOST_CONTROL");
    EXPECT_TRUE(started.ok());
    if (!started.ok())
      return std::nullopt;
    EXPECT_TRUE(
        testkit::WaitFor([&] { return std::filesystem::exists(socket_); }, kHostStartTimeoutMs));
    return std::move(started).value();
  }

  // Reads the host's lines into `output` up to one that holds `text`; false when none
  // came in time.
  static bool ReadLinesUntil(testkit::ChildProcess& host, const std::string& text,
                             std::string& output) {
    for (;;) {
      auto line = host.ReadLine(std::chrono::milliseconds(kGenerationTimeoutMs));
      if (!line.ok())
        return false;
      output += line.value() + "\n";
      if (line.value().find(text) != std::string::npos)
        return true;
    }
  }

  std::filesystem::path plugin_, csv_, transcript_, socket_;
};

TEST_F(DwgDirHostTest, SheetsAreGeneratedFromTheTemplatesAndHandedOn) {
  UseOwnTemplates();
  const auto out = work_ / "out" / "图纸目录.dwg";
  std::filesystem::create_directories(out.parent_path());
  std::optional<testkit::ChildProcess> host = StartHost(out);
  ASSERT_TRUE(host);

  // Three parts are refused; two open the window, whose person imports and generates.
  EXPECT_NE(cad::testing::send_control(socket_, "AcorelCrDwgDir\na|b|c\n").find("\n参数错误！\n"),
            std::string::npos);
  (void)cad::testing::send_control(socket_, "AcorelCrDwgDir\na|b\n");  // the host's lines tell
  std::string output;
  int handed_on = 0;
  for (;;) {
    auto line = host->ReadLine(std::chrono::milliseconds(kGenerationTimeoutMs));
    ASSERT_TRUE(line.ok()) << output;
    output += line.value() + "\n";
    if (line.value().find("\"SAVEFILETOREMOTEEX\"") != std::string::npos)
      ++handed_on;
    if (line.value().find("\"A|B\"") != std::string::npos)
      break;
  }
  EXPECT_EQ(handed_on, 1) << output;
  EXPECT_NE(output.find("状态：保存图纸目录文件"), std::string::npos) << output;
  (void)cad::testing::send_control(socket_, "QUIT\n");  // the exit code below tells
  EXPECT_EQ(host->Wait(kHostStartTimeoutMs), 0);

  const auto checked = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/check_directory_drawing.py' '" +
      out.string() + "'");
  EXPECT_EQ(checked.output, "ok\n") << output;
  // The window wrote the directory to the file it was loaded from, as it closed.
  EXPECT_EQ(testkit::ReadFileBytes(csv_).substr(0, 2), std::string("\xb7\xd6", 2));
}

// A fresh installation: the shipped settings and templates make the directory.
TEST_F(DwgDirHostTest, TheShippedTemplatesAndSettingsMakeTheDirectory) {
  const auto out = work_ / "图纸目录.dwg";
  std::optional<testkit::ChildProcess> host = StartHost(out);
  ASSERT_TRUE(host);
  (void)cad::testing::send_control(socket_, "AcorelCrDwgDir\na|b\n");  // the host's lines tell
  std::string output;
  ASSERT_TRUE(ReadLinesUntil(*host, "\"A|B\"", output)) << output;
  EXPECT_EQ(output.find("模板文件不正确"), std::string::npos) << output;
  (void)cad::testing::send_control(socket_, "QUIT\n");  // the exit code below tells
  EXPECT_EQ(host->Wait(kHostStartTimeoutMs), 0);
  const auto checked = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/check_shipped_directory.py' '" +
      out.string() + "'");
  EXPECT_EQ(checked.output, "ok\n") << output;
  EXPECT_EQ(testkit::ReadFileBytes(transcript_).find("unexpected"), std::string::npos)
      << testkit::ReadFileBytes(transcript_);
}

TEST_F(DwgDirHostTest, AReadOnlyTargetIsToldAndNothingIsHandedOnOrSavedOverATemplate) {
  UseOwnTemplates();
  const auto out = work_ / "图纸目录.dwg";
  cad::testing::make_drawing(out);
  ASSERT_TRUE(platform::fs::set_read_only(out, true).ok());
  const std::string before = testkit::ReadFileBytes(out);
  const std::string head = testkit::ReadFileBytes(plugin_ / "图纸目录-首页.dwg");
  const std::string next = testkit::ReadFileBytes(plugin_ / "图纸目录-次页.dwg");
  std::optional<testkit::ChildProcess> host =
      StartHost(out, "box-containing 图纸目录保存失败 => IDOK\n");
  ASSERT_TRUE(host);
  (void)cad::testing::send_control(socket_, "AcorelCrDwgDir\na|b\n");  // the transcript tells
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        return testkit::ReadFileBytes(transcript_).find("图纸目录保存失败：" + out.string()) !=
               std::string::npos;
      },
      kGenerationTimeoutMs))
      << testkit::ReadFileBytes(transcript_);
  // What a person types next saves nothing over a template: the files below tell.
  (void)cad::testing::send_control(socket_, "QSAVE\n");
  (void)cad::testing::send_control(socket_, "QUIT\n");
  std::string output;
  for (auto line = host->ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs)); line.ok();
       line = host->ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs)))
    output += line.value() + "\n";
  EXPECT_EQ(host->Wait(kHostStartTimeoutMs), 0);
  EXPECT_EQ(output.find("SAVEFILETOREMOTEEX"), std::string::npos) << output;
  EXPECT_EQ(output.find("A|B"), std::string::npos) << output;
  EXPECT_EQ(testkit::ReadFileBytes(out), before);
  EXPECT_EQ(testkit::ReadFileBytes(plugin_ / "图纸目录-首页.dwg"), head);
  EXPECT_EQ(testkit::ReadFileBytes(plugin_ / "图纸目录-次页.dwg"), next);
}

// The person cancels the generation in its window as the first page is laid out: the
// directory saved before under the chosen name stays as it was and whole, nothing is
// handed on, the new drawing is gone and the directory window is back.
TEST_F(DwgDirHostTest, ACancelledGenerationLeavesTheOldDirectoryWhole) {
  UseOwnTemplates();
  const auto out = work_ / "图纸目录.dwg";
  cad::testing::make_drawing(out);
  const std::string before = testkit::ReadFileBytes(out);
  std::optional<testkit::ChildProcess> host =
      StartHost(out, "dialog 正在生成图纸目录 => click 2\n");
  ASSERT_TRUE(host);
  (void)cad::testing::send_control(socket_, "AcorelCrDwgDir\na|b\n");  // the host's lines tell
  std::string output;
  ASSERT_TRUE(ReadLinesUntil(*host, "图纸目录生成已取消", output)) << output;
  // QUIT ends the host only when no modified drawing is left to ask about: the new
  // directory drawing is gone.
  (void)cad::testing::send_control(socket_, "QUIT\n");  // the exit code below tells
  for (auto line = host->ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs)); line.ok();
       line = host->ReadLine(std::chrono::milliseconds(kHostStartTimeoutMs)))
    output += line.value() + "\n";
  EXPECT_EQ(host->Wait(kHostStartTimeoutMs), 0);
  EXPECT_EQ(output.find("SAVEFILETOREMOTEEX"), std::string::npos) << output;
  EXPECT_EQ(output.find("A|B"), std::string::npos) << output;
  EXPECT_EQ(testkit::ReadFileBytes(out), before);
  for (const auto& entry : std::filesystem::directory_iterator(work_))
    EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
  const std::string transcript = testkit::ReadFileBytes(transcript_);
  EXPECT_NE(transcript.find("dialog|正在生成图纸目录|"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("unexpected"), std::string::npos) << transcript;
}

// Generation on an in-process host from the test templates (the head one read-only, as
// an installation may leave it), the save dialog answered with each case's target.
class DwgDirGenerationTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    plugin_ = desktop_.folder() / "plugin";
    std::filesystem::create_directories(plugin_);
    head_ = plugin_ / "head.dwg";
    next_ = plugin_ / "next.dwg";
    const auto made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_dir/testdata/make_dir_templates.py' '" +
        head_.string() + "' '" + next_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_TRUE(platform::fs::set_read_only(head_, true).ok());
    dwg_dir_testing::WriteAnsiFile(plugin_ / "DwgDir.csv",
                                   "分册,项目,序号,图纸名称,图幅,图号,张数\n"
                                   "分册1,建筑,,一层,A1,J-01,1\n分册1,建筑,,二层,A1,J-02,1\n"
                                   "分册1,结构,,基础,A0,G-01,2\n");
    std::vector<std::string> warnings;
    settings_ = ReadDwgDirSettings(plugin_ / "none.ini", plugin_, {}, &warnings);
    settings_.headTemplate = head_;
    settings_.nextTemplate = next_;
    settings_.headPageRows = 1;  // three pages
    settings_.nextPageRows = 1;
    templates_ = {testkit::ReadFileBytes(head_), testkit::ReadFileBytes(next_)};
  }

  // Generates into `chosen`; the window is left to the caller.
  std::unique_ptr<CDlgDwgDir> Generate(platform::ui::ScriptedUser& user,
                                       const std::filesystem::path& chosen) {
    user.answer_file("另存为", std::vector<std::string>{chosen.string()});
    auto window = std::make_unique<CDlgDwgDir>(DwgDirContext{plugin_, work_, settings_, "a", "b"});
    EXPECT_TRUE(window->create_modeless().ok());
    window->set_generate([this](CDlgDwgDir& d) { GenerateSheets(*module_, d); });
    EXPECT_TRUE(window->LoadCsv());
    window->show(true);
    host_->clear_transcript();
    platform::ui::click_item(window->hwnd(), platform::ui::IDOK);
    host_->run_pending();
    return window;
  }

  void ExpectTemplatesUntouched() {
    EXPECT_EQ(testkit::ReadFileBytes(head_), templates_[0]);
    EXPECT_EQ(testkit::ReadFileBytes(next_), templates_[1]);
    EXPECT_TRUE(platform::fs::is_read_only(head_)) << "the head template was made writable";
    for (const auto& document : host_->documents().documents())
      EXPECT_NE(document->file_name(), head_) << "open under the template's name";
  }

  std::filesystem::path plugin_, head_, next_;
  DwgDirSettings settings_;
  std::vector<std::string> templates_;
};

// What the saves onto a file held: for each, whether it already held a text.
std::vector<bool>& SavesHolding() {
  static std::vector<bool> saves;
  return saves;
}
std::filesystem::path& WatchedTarget() {
  static std::filesystem::path target;
  return target;
}
void RecordSave(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (target == WatchedTarget())
    SavesHolding().push_back(testkit::ReadFileBytes(temp).find("G-01") != std::string::npos);
}

TEST_F(DwgDirGenerationTest, TheBooksDialogRunsWithThePluginsResourcesCurrent) {
  namespace ui = platform::ui;
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  std::vector<std::string> whileShown;
  user.on_dialog(IDD_DWG_BOOKS, [&](const ui::DialogShown& shown) {
    whileShown = host_->resource_log();
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  CDlgDwgDir window(DwgDirContext{plugin_, work_, settings_, "a", "b", host_.get()});
  ASSERT_TRUE(window.create_modeless().ok());
  const std::vector<std::string> before = host_->resource_log();
  ui::click_item(window.hwnd(), IDC_DWG_DIR_BOOKS);
  std::vector<std::string> pushed = before;
  pushed.push_back(std::string("push ") + kAcorelModuleName);
  EXPECT_EQ(whileShown, pushed);
  pushed.push_back("pop");
  EXPECT_EQ(host_->resource_log(), pushed);
}

TEST_F(DwgDirGenerationTest, TheDirectoryIsSavedOnceWithItsRowsAndHandedOn) {
  namespace ui = platform::ui;
  const auto out = work_ / "out.dwg";
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  WatchedTarget() = out;
  SavesHolding().clear();
  platform::fs::set_commit_hook_for_testing(&RecordSave);
  auto window = Generate(user, out);
  platform::fs::set_commit_hook_for_testing(nullptr);

  EXPECT_EQ(SavesHolding(), std::vector<bool>{true}) << "one save, the rows in it";
  EXPECT_EQ(window->hwnd(), ui::kNoWindow) << "closed";
  EXPECT_NE(host_->transcript().find("\"A|B\""), std::string::npos) << host_->transcript();
  // The meter went through the three pages twice (frames, then rows) and is gone.
  EXPECT_EQ(host_->progress_labels(), std::vector<std::string>{"生成图纸目录"});
  EXPECT_EQ(host_->progress_positions(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(host_->progress_meter().shown);
  cad::Document* directory = host_->documents().find(out);
  ASSERT_NE(directory, nullptr);
  EXPECT_FALSE(directory->is_modified());
  ExpectTemplatesUntouched();
}

// The person activates another drawing while the generation's window is up: the pages and
// rows still go into the directory, and the other drawing gets none of them.
TEST_F(DwgDirGenerationTest, TheRowsGoIntoTheDirectoryWhateverDrawingIsActivated) {
  namespace ui = platform::ui;
  const auto other = work_ / "other.dwg";
  cad::testing::make_drawing(other);
  auto opened = host_->documents().open(other);
  ASSERT_TRUE(opened.ok());
  cad::Document* person = opened.value();
  const size_t entities = person->database().model_space()->entities().size();
  const auto out = work_ / "out.dwg";
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  user.on_dialog("正在生成图纸目录",
                 [&](const ui::DialogShown&) { host_->documents().activate(person); });
  auto window = Generate(user, out);
  EXPECT_NE(host_->transcript().find("\"A|B\""), std::string::npos) << host_->transcript();
  const std::string saved = testkit::ReadFileBytes(out);
  for (const char* row : {"J-01", "J-02", "G-01"})
    EXPECT_NE(saved.find(row), std::string::npos) << row;
  EXPECT_EQ(person->database().model_space()->entities().size(), entities);
  EXPECT_FALSE(person->is_modified());
}

TEST_F(DwgDirGenerationTest, EndsEarlyWithTheWindowShownAgainAndNothingHandedOn) {
  namespace ui = platform::ui;
  const auto out = work_ / "out.dwg";
  const auto read_only = work_ / "read-only.dwg";
  cad::testing::make_drawing(read_only);
  ASSERT_TRUE(platform::fs::set_read_only(read_only, true).ok());
  const auto open_elsewhere = work_ / "open.dwg";
  cad::testing::make_drawing(open_elsewhere);
  ASSERT_TRUE(host_->documents().open(open_elsewhere).ok());
  const auto frameless = plugin_ / "frameless.dwg";
  cad::testing::make_drawing(frameless);
  const auto link = work_ / "link.dwg";
  std::filesystem::create_symlink(next_, link);
  struct Case {
    const char* name;
    std::filesystem::path chosen;
    std::string box;      // the information box, empty for none
    std::string printed;  // on the command line
    bool frameless = false;
  };
  const Case cases[] = {
      {"onto the head template", head_, "图纸目录不能保存为模板文件：" + head_.string(), ""},
      {"onto the following-page template", next_, "图纸目录不能保存为模板文件：" + next_.string(),
       ""},
      {"a head template without a title frame", out, "",
       "\n错误：图纸目录模板文件不正确，缺少特定标签.\n", true},
      {"a read-only target", read_only, "图纸目录保存失败：" + read_only.string(), ""},
      {"a target open in another window", open_elsewhere,
       "图纸目录保存失败：" + open_elsewhere.string(), ""},
      {"a link to the following-page template", link,
       "图纸目录不能保存为模板文件：" + link.string(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_.headTemplate = c.frameless ? frameless : head_;
    const std::string target_bytes =
        std::filesystem::exists(c.chosen) ? testkit::ReadFileBytes(c.chosen) : "";
    const size_t documents = host_->documents().documents().size();
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
    if (!c.box.empty())
      user.answer_containing(c.box, ui::IDOK);
    auto window = Generate(user, c.chosen);
    EXPECT_TRUE(window->visible());
    EXPECT_EQ(user.message_lines().size(), c.box.empty() ? 0u : 1u);
    if (!c.printed.empty()) {
      EXPECT_NE(host_->transcript().find(c.printed), std::string::npos) << host_->transcript();
    }
    EXPECT_EQ(host_->transcript().find("A|B"), std::string::npos) << "handed on";
    EXPECT_EQ(host_->transcript().find("SaveFileToRemoteEx"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
    if (!target_bytes.empty()) {
      EXPECT_EQ(testkit::ReadFileBytes(c.chosen), target_bytes);
    }
    EXPECT_EQ(host_->documents().documents().size(), documents) << "the directory stays open";
    // What a person types next saves nothing over a template.
    host_->send_string_to_execute(nullptr, "QSAVE\n", true, false, true);
    host_->run_pending();
    ExpectTemplatesUntouched();
  }
}

TEST_F(DwgDirGenerationTest, PageMarksAreWhatACrossingSelectionOfEachPageFinds) {
  auto made = host_->documents().new_document_without_template();
  ASSERT_TRUE(made.ok());
  host_->documents().activate(made.value());
  cad::Database& db = made.value()->database();
  const std::vector<DirectoryPage> pages =
      LayoutPages({DirectoryBook{"b", 0, 7}}, 1, 1, 3, "{PageNum}");
  std::vector<PageRect> rects;
  for (const DirectoryPage& page : pages)
    rects.push_back(PlacePage(page, {}, 420, 297));
  // Texts inside pages, on their edges and corners, in the gaps between them and far off;
  // one on another layer.
  std::vector<cad::Point3d> points;
  for (const PageRect& r : rects) {
    const cad::Point3d& a = r.lowerLeft;
    const cad::Point3d& b = r.upperRight;
    for (const cad::Point3d& p : std::vector<cad::Point3d>{{a.x + 10, a.y + 10, 0},
                                                           a,
                                                           b,
                                                           {a.x, (a.y + b.y) / 2, 0},
                                                           {b.x + 20, a.y, 0},
                                                           {(a.x + b.x) / 2, a.y - 10, 0},
                                                           {b.x + 1e-9, b.y, 0}})
      points.push_back(p);
  }
  points.push_back({-1e300, 5, 0});
  points.push_back({1e7, -1e7, 0});
  for (const cad::Point3d& p : points)
    ASSERT_TRUE(AddText(*host_, "{DR_XH}", p, 0, 3, 1, {}));
  ASSERT_TRUE(AddText(*host_, "{DR_TM}", rects[1].lowerLeft, 0, 3, 1, {}));
  for (cad::ObjectId id : db.model_space()->live_entities()) {
    auto* text = db.object_as<cad::Entity>(id);
    if (text->object_id() != db.model_space()->live_entities().back())
      text->set_layer("TLTUQIAN");
  }
  const std::vector<PageMarks> marks = FindPageMarks(db, rects);
  ASSERT_EQ(marks.size(), rects.size());
  for (size_t p = 0; p < rects.size(); ++p) {
    SCOPED_TRACE(p);
    const cad::Point3d& a = rects[p].lowerLeft;
    const cad::Point3d& b = rects[p].upperRight;
    const std::vector<cad::Point3d> polygon = {a, {b.x, a.y, 0}, b, {a.x, b.y, 0}, a};
    EXPECT_EQ(marks[p].texts, cad::select_entities(db, cad::SelectMode::kCrossingPolygon, polygon,
                                                   {{0, "TEXT"}, {8, "TLTUQIAN"}}));
    EXPECT_GE(marks[p].texts.size(), 1u);
    EXPECT_TRUE(marks[p].references.empty());
  }
}

}  // namespace
