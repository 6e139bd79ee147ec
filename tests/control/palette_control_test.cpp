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
  cad::testing::CommandRun run_host() {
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

TEST_F(PaletteControlTest, WithoutTheRegisteredControlThePaletteStaysEmpty) {
  cad::testing::CommandRun run = run_host();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("[palette] control missing, OpenFile 0, modules 0"), std::string::npos)
      << run.output;
}

}  // namespace
