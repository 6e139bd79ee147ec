// The compare plug-in loaded into the CAD host: TLDIFFBTT on two fixture drawings made by
// ezdxf, through the host's command line, meter, boxes and documents.
#include <gtest/gtest.h>

#include <fstream>

#include "compare/engine/test_support.h"
#include "compare/plugin/compare_documents.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/text/case.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/wait_cursor.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

// Which command ran in which document, in order.
class WhereReactor : public cad::EditorReactor {
 public:
  void command_will_start(std::string_view name) override {
    cad::Document* current = host->documents().current();
    runs.push_back(std::string(name) + "@" + (current ? current->name() : "-"));
  }
  cad::CadHost* host = nullptr;
  std::vector<std::string> runs;
};

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++n;
  return n;
}

class ComparePluginTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    a_ = compare::testing::PairFixture("a.dwg");
    b_ = compare::testing::PairFixture("b.dwg");
    for (const compare::testing::FixtureCase& c : compare::testing::ReadCases("cases.txt"))
      differences_ += c.expected != "same" ? 1 : 0;
    cad::HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    host_->start();
    ASSERT_TRUE(host_->load_module(COMPARE_PLUGIN).ok());
    where_.host = host_.get();
    host_->add_reactor(&where_);
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected " << what; });
  }
  void TearDown() override {
    host_->remove_reactor(&where_);
    host_.reset();
    HostFixture::TearDown();
  }
  std::string question() const {
    return "\n文件1与文件2的实体有(" + std::to_string(differences_) +
           ")处不同的地方，是否立即打开对比文件进行浏览？";
  }

  std::string a_, b_;
  int differences_ = 0;
  std::unique_ptr<cad::CadHost> host_;
  WhereReactor where_;
  ui::ScriptedUser user_;
};

TEST_F(ComparePluginTest, AnsweredNoCountsTheDifferencesAndOpensNothing) {
  ui::ScopedUser scoped(&user_);
  user_.answer(question(), ui::IDNO);
  host_->type("tldiffbtt " + a_ + " " + b_ + "\n");
  EXPECT_TRUE(
      cad::testing::in_order(host_->transcript(), {"请输入文件1：" + a_, "请输入文件2：" + b_}));
  ASSERT_EQ(user_.message_lines().size(), 1u);
  EXPECT_EQ(user_.message_lines()[0], "AutoCAD|" + question() + "|0x24|IDNO");
  EXPECT_EQ(host_->documents().count(), 0u);
  // The meter went through reading and comparing and the status bar is back.
  EXPECT_EQ(host_->progress_labels(),
            (std::vector<std::string>{"正在读取文件1", "正在读取文件2", "正在进行实体比较"}));
  EXPECT_FALSE(host_->progress_meter().shown);
  EXPECT_EQ(where_.runs, (std::vector<std::string>{"TLDIFFBTT@-"}));
  EXPECT_EQ(host_->resource_log(), (std::vector<std::string>{"push Corvix2013-x64.arx", "pop"}));
}

TEST_F(ComparePluginTest, AnsweredYesOpensBothAndMarksDrawingTwoFirst) {
  const auto other = work_ / "other.dxf";
  cad::testing::make_drawing(other);
  ASSERT_TRUE(host_->documents().open(other).ok());
  ui::ScopedUser scoped(&user_);
  user_.answer(question(), ui::IDYES);
  host_->clear_transcript();
  host_->type("TLDIFFBTT " + a_ + " " + b_ + "\n");

  ASSERT_EQ(host_->documents().count(), 3u) << host_->transcript();
  const std::string b_name = std::filesystem::path(b_).filename().string();
  const std::string a_name = std::filesystem::path(a_).filename().string();
  // Opening through automation activates; drawing 2 was opened last.
  EXPECT_EQ(host_->documents().active()->name(), b_name);
  EXPECT_EQ(where_.runs,
            (std::vector<std::string>{"TLDIFFBTT@other.dxf", "TLDIFFCD@" + b_name,
                                      "REGEN@" + b_name, "TLDIFFCD@" + a_name, "REGEN@" + a_name}));
  // The strings are not echoed, and their leading cancels cancel nothing.
  const std::string& log = host_->transcript();
  EXPECT_EQ(log.find("Command: TI"), std::string::npos) << log;
  EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;
  EXPECT_EQ(log.find("*Cancel*"), std::string::npos) << log;
  EXPECT_EQ(host_->get_variable("TILEMODE"), "1");

  // Comparing a drawing that is open now is refused, whatever the letter case.
  user_.answer("文件[" + platform::text::to_upper(a_) + "]处于打开状态，请先关闭再重试.", ui::IDOK);
  host_->type("TLDIFFBTT " + platform::text::to_upper(a_) + " " + b_ + "\n");
  EXPECT_EQ(user_.message_lines().size(), 2u);
}

TEST_F(ComparePluginTest, AnUnreadableDrawingIsReportedOnTheCommandLine) {
  ui::ScopedUser scoped(&user_);
  host_->type("TLDIFFBTT " + (work_ / "none.dwg").string() + " " + b_ + "\n");
  EXPECT_TRUE(cad::testing::in_order(host_->transcript(), {"文件[" + (work_ / "none.dwg").string() +
                                                               "]打不开，错误信息：文件不存在.",
                                                           "比较文件打开失败，无法继续图纸比较."}));
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_FALSE(host_->progress_meter().shown);
}

// A blank ends a path at the prompt: the rest of the first path is the second answer, and
// what is left of the line reaches the command line as a command of its own.
TEST_F(ComparePluginTest, APathWithABlankCannotBeGiven) {
  ui::ScopedUser scoped(&user_);
  const std::string first = (work_ / "my").string();
  host_->type("TLDIFFBTT " + first + " plans.dwg " + b_ + "\n");
  EXPECT_TRUE(cad::testing::in_order(
      host_->transcript(),
      {"文件[" + first + "]打不开", "比较文件打开失败，无法继续图纸比较.", "Unknown command"}));
}

TEST_F(ComparePluginTest, UnloadingRemovesTheCommandGroup) {
  ASSERT_TRUE(host_->modules().unload(COMPARE_PLUGIN));
  EXPECT_TRUE(host_->commands().group("CADDIFF").empty());
  EXPECT_EQ(host_->transcript().find("left"), std::string::npos) << host_->transcript();
}

// The cadhost program loads the plug-in from its Applications key and runs a comparison
// from a script; with nobody to ask, the question takes its default button (Yes).
TEST_F(ComparePluginTest, CadhostRunsTheComparisonFromAScript) {
  add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  const auto script = work_ / "compare.scr";
  std::ofstream(script) << "TLDIFFBTT " << a_ << " " << b_ << "\nQUIT\n";
  cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "' </dev/null");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(Count(run.output, "Regenerating model."), 2u) << run.output;
  EXPECT_EQ(run.output.find("比较文件打开失败"), std::string::npos) << run.output;
}

}  // namespace

// Both go through the automation interface, which may take a while: the hourglass shows.
TEST_F(ComparePluginTest, LookingForAndOpeningADrawingShowTheWaitCursor) {
  const std::uint64_t before = ui::wait_cursor_show_count();
  EXPECT_FALSE(IsDrawingOpen(*host_, a_));
  EXPECT_EQ(ui::wait_cursor_show_count(), before + 1);
  EXPECT_TRUE(OpenCompareDrawing(*host_, a_, false));
  EXPECT_EQ(ui::wait_cursor_show_count(), before + 2);
  EXPECT_TRUE(IsDrawingOpen(*host_, a_));
  EXPECT_FALSE(ui::wait_cursor_shown());
}
