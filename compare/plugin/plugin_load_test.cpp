// Loading and unloading the compare plug-in: its commands, reactor class, hook and toolbar,
// as the module folder's "ClientUser.ini" and "res" folder say.
#include <gtest/gtest.h>

#include "compare/plugin/plugin_test_fixture.h"
#include "platform/cad/host/automation.h"

namespace cad = platform::cad;
namespace automation = platform::cad::automation;

namespace {

class PluginLoadTest : public compare::testing::PluginFixture {
 protected:
  const automation::Toolbar* Toolbar() const {
    automation::MenuGroup* acad = host_->application()->menu_groups().find("ACAD");
    return acad != nullptr ? acad->find_toolbar("比图工具") : nullptr;
  }
  size_t ToolbarCount() const {
    size_t n = 0;
    for (const auto& toolbar : host_->application()->menu_groups().find("ACAD")->toolbars())
      n += toolbar->name() == "比图工具" ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(PluginLoadTest, NineCommandsInTheirOrderWithFlagsThree) {
  StartHost();
  const std::vector<std::string> names = {"TLDIFFBTT",  "TLDIFFBT",   "TLDIFFHD",
                                          "TLDIFFCD",   "TLDIFFNEXT", "TLDIFFUPNEXT",
                                          "TLDIFFBTSZ", "TLDIFFTBLL", "TLDIFFABOUT"};
  std::vector<std::string> found;
  for (const cad::Command* command : host_->commands().group("CADDIFF")) {
    found.push_back(command->global_name);
    EXPECT_EQ(command->local_name, command->global_name);
    EXPECT_EQ(command->flags, 3);
  }
  EXPECT_EQ(found, names);
  const cad::RxClass* reactor = host_->classes().find("ArxDbgEditorReactor1");
  ASSERT_NE(reactor, nullptr);
  EXPECT_TRUE(host_->classes().is_kind_of("ArxDbgEditorReactor1", "AcEditorReactor"));

  // Before a comparison the result commands do nothing and say nothing.
  host_->clear_transcript();
  host_->type("TLDIFFNEXT\nTLDIFFUPNEXT\nTLDIFFHD\nTLDIFFCD\n");
  EXPECT_EQ(host_->transcript(),
            "Command: TLDIFFNEXT\nCommand: TLDIFFUPNEXT\nCommand: TLDIFFHD\nCommand: TLDIFFCD\n");

  // Unloading takes everything away but the toolbar; nothing is left for the host to clean.
  ASSERT_TRUE(host_->modules().unload(module_));
  EXPECT_TRUE(host_->commands().group("CADDIFF").empty());
  EXPECT_EQ(host_->classes().find("ArxDbgEditorReactor1"), nullptr);
  EXPECT_EQ(host_->transcript().find("left"), std::string::npos) << host_->transcript();
  EXPECT_NE(Toolbar(), nullptr);
  // Loaded again: everything afresh, still one toolbar.
  ASSERT_TRUE(host_->load_module(module_).ok());
  EXPECT_EQ(host_->commands().group("CADDIFF").size(), 9u);
  EXPECT_EQ(ToolbarCount(), 1u);
}

TEST_F(PluginLoadTest, TheToolbarFollowsTheLeadingIntegerOfShowToolbarDiff) {
  const struct {
    const char* ini;  // nullptr: no file
    bool toolbar;
  } cases[] = {
      {nullptr, true},
      {"[CADToolBar]\r\nShowToolbarDiff=0\r\n", false},
      {"[CADToolBar]\r\nShowToolbarDiff=abc\r\n", false},
      {"[CADToolBar]\r\nShowToolbarDiff=1\r\n", true},
      {"[CADToolBar]\r\nShowToolbarDiff=2x\r\n", true},
      {"[Other]\r\nShowToolbarDiff=0\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "no file");
    std::filesystem::remove(module_folder_ / "ClientUser.ini");
    if (c.ini != nullptr)
      WriteIni(c.ini);
    StartHost();
    EXPECT_EQ(Toolbar() != nullptr, c.toolbar);
    host_.reset();
  }
}

TEST_F(PluginLoadTest, ButtonsGetTheirBitmapsOnlyWhereTheFilesAre) {
  // No "res" folder: five buttons with the host's default images.
  StartHost();
  const automation::Toolbar* toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  ASSERT_EQ(toolbar->buttons().size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"比图", "TLDIFFBT "},
      {"同步浏览设置", "TLDIFFTBLL "},
      {"比图设置", "TLDIFFBTSZ "},
      {"下一不同点", "TLDIFFNEXT "},
      {"上一不同点", "TLDIFFUPNEXT "}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(toolbar->buttons()[i].name, expected[i].first);
    EXPECT_EQ(toolbar->buttons()[i].macro, expected[i].second);
    EXPECT_EQ(toolbar->buttons()[i].small_bitmap, "");
  }
  EXPECT_EQ(toolbar->buttons()[3].help, "定位到下一不同点");
  EXPECT_EQ(toolbar->dock_side(), automation::kToolbarDockTop);
  host_.reset();

  // Two of the five files.
  std::filesystem::create_directories(module_folder_ / "res");
  std::ofstream(module_folder_ / "res" / "DiffSee.bmp") << "BM";
  std::ofstream(module_folder_ / "res" / "PrvDiff.bmp") << "BM";
  StartHost();
  toolbar = Toolbar();
  ASSERT_NE(toolbar, nullptr);
  const std::string see = (module_folder_ / "res" / "DiffSee.bmp").string();
  EXPECT_EQ(toolbar->buttons()[0].small_bitmap, see);
  EXPECT_EQ(toolbar->buttons()[0].large_bitmap, see);
  EXPECT_EQ(toolbar->buttons()[1].small_bitmap, "");
  EXPECT_EQ(toolbar->buttons()[4].large_bitmap, (module_folder_ / "res" / "PrvDiff.bmp").string());
}

// Another class under the reactor's name: the host aborts with "Class mismatch" (in a
// child process).
TEST_F(PluginLoadTest, AClassOfTheReactorsNameAbortsTheLoad) {
  EXPECT_DEATH(
      {
        cad::HostOptions options;
        options.load_registered = false;
        cad::CadHost host(options);
        host.classes().register_class("ArxDbgEditorReactor1", "AcDbObject", "other.arx");
        (void)host.load_module(module_);  // the load itself must abort
      },
      "Class mismatch");
}
