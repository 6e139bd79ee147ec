// The client's registration and the host's start-up meet in the registry: the client (a
// 32-bit process) finds the installed host, writes its load entries, and the cadhost
// program then loads the plug-in from the keys so written, and the plug-in loads Kelvane
// from beside itself.
#include <fstream>

#include <gtest/gtest.h>

#include "client/handoff/acad_apps.h"
#include "client/handoff/acad_install_list.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/registry/registry.h"

namespace cad = platform::cad;
namespace reg = platform::registry;

namespace {

class RegisteredPluginTest : public cad::testing::HostFixture {
 protected:
  void TearDown() override {
    reg::set_process_bitness(reg::Bitness::k64);
    HostFixture::TearDown();
  }
};

TEST_F(RegisteredPluginTest, CadhostLoadsThePluginTheClientRegistered) {
  reg::set_system_bitness(reg::Bitness::k64);
  reg::set_process_bitness(reg::Bitness::k32);
  AcadInstallList list;
  ASSERT_EQ(list.Enumerate(), 1);
  ASSERT_EQ(list.m_nCount, 1);
  EXPECT_EQ(list.m_arrRelease[0], "R19.1");
  EXPECT_EQ(std::filesystem::path(list.m_arrLocation[0]), install_);
  ASSERT_EQ(RegisterAcadApps(list), 1);
  reg::set_process_bitness(reg::Bitness::k64);

  const std::filesystem::path plugin =
      std::filesystem::path(GetProgramFolder()) / "Acorel2013-x64.arx";
  ASSERT_TRUE(std::filesystem::exists(plugin)) << plugin;

  const auto script = work_ / "show.scr";
  std::ofstream(script) << "ARX\n?\nCADSHOWDC\nQUIT\n";
  cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "' </dev/null");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(cad::testing::in_order(
      run.output, {"Acorel2013-x64.arx\n", "Corvix2013-x64.arx\n", "Command: CADSHOWDC"}));
  EXPECT_EQ(run.output.find("Unknown command \"CADSHOWDC\""), std::string::npos) << run.output;
  // The add-in entry the client wrote beside it is managed code: reported, not loaded.
  EXPECT_NE(run.output.find("Managed application AcadSolvane"), std::string::npos) << run.output;
  // Unloaded at the end, the plug-in leaves nothing for the host to take away.
  EXPECT_EQ(run.output.find(" left "), std::string::npos) << run.output;

  // Once the client takes its entries away, the host starts without the plug-in.
  ASSERT_TRUE(UnregisterAcadApps());
  run = cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "' </dev/null");
  EXPECT_NE(run.output.find("Unknown command \"CADSHOWDC\""), std::string::npos) << run.output;
}

}  // namespace
