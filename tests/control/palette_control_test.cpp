// The browser control in the CAD host: a palette plug-in makes it and opens a page;
// quitting the host closes it and unloads its module.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/cad/host/host_test_support.h"
#include "platform/com/runtime.h"

namespace {

namespace cad = platform::cad;
namespace com = platform::com;

// The host with the palette plug-in registered, quitting at once.
class PaletteControlTest : public cad::testing::HostFixture {
 protected:
  cad::testing::CommandRun run_host(bool with_compare_plugin = false) {
    if (with_compare_plugin)
      add_entries({{"CorvixCompare", COMPARE_PLUGIN, 2, false}});
    add_entries({{"VistrelPalette", PALETTE_PLUGIN, 2, false}});
    const auto script = work_ / "quit.scr";
    std::ofstream(script) << "QUIT\n";
    return cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "' </dev/null");
  }
};

TEST_F(PaletteControlTest, ThePalettesControlOpensThePageAndLeavesWithTheHost) {
  {
    com::ApartmentScope apartment;
    platform::Result<void> registered = com::register_server(VISTREL_OCX);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
  }
  cad::testing::CommandRun run = run_host();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[palette] control made, OpenFile 1, modules 1"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("[palette] unloaded, modules 0"), std::string::npos) << run.output;
}

// The control's resources share the host's one table with the plug-ins': loaded after the
// compare plug-in, it leaves that plug-in's dialogs as they were, and its own are found.
TEST_F(PaletteControlTest, TheControlsResourcesClashWithNoneOfAPlugInsBesideIt) {
  {
    com::ApartmentScope apartment;
    platform::Result<void> registered = com::register_server(VISTREL_OCX);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
  }
  cad::testing::CommandRun run = run_host(/*with_compare_plugin=*/true);
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[palette] control made, OpenFile 1"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[palette] dialogs 200=开始图形比较 201=比图设置 202=同步浏览设置 "
                            "203=关于软件 3200=常规 3210=关于 VistrelX"),
            std::string::npos)
      << run.output;
}

TEST_F(PaletteControlTest, WithoutTheRegisteredControlThePaletteStaysEmpty) {
  cad::testing::CommandRun run = run_host();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[palette] control missing, OpenFile 0, modules 0"), std::string::npos)
      << run.output;
}

}  // namespace
