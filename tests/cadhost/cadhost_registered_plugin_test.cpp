// The client's registration and the host's start-up meet in the registry: the client (a
// 32-bit process) finds the installed host, writes its load entries, and the cadhost
// program then loads the plug-in from the keys so written.
#include <fstream>

#include <gtest/gtest.h>

#include "client/docservices/acad_apps.h"
#include "client/docservices/acad_install_list.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/registry/registry.h"

namespace cad = platform::cad;
namespace reg = platform::registry;

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegisteredPluginTest : public cad::testing::HostFixture {
 protected:
  void TearDown() override {
    reg::set_process_bitness(reg::Bitness::k64);
    ::unsetenv("TEST_PLUGIN_LOG");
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

  const auto log = work_ / "plugin.log";
  ::setenv("TEST_PLUGIN_LOG", log.c_str(), 1);
  const auto script = work_ / "hello.scr";
  std::ofstream(script) << "TESTHELLO\nQUIT\n";
  cad::testing::CommandRun run =
      cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_NE(run.output.find("hello from the plug-in"), std::string::npos) << run.output;
  // The add-in entry the client wrote beside it is managed code: reported, not loaded.
  EXPECT_NE(run.output.find("Managed application AcadSolvane"), std::string::npos) << run.output;
  EXPECT_EQ(read_file(log), "init\nunload\n");

  // Once the client takes its entries away, the host starts without the plug-in.
  ASSERT_TRUE(UnregisterAcadApps());
  std::filesystem::remove(log);
  run = cad::testing::run_command("'" CADHOST "' --script '" + script.string() + "'");
  EXPECT_NE(run.output.find("Unknown command \"TESTHELLO\""), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(log));
}

}  // namespace
