// The browser control in the CAD host: a palette plug-in makes it and opens a page;
// quitting the host closes it and unloads its module.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

#include "platform/cad/host/host_test_support.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/process_list.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace cad = platform::cad;
namespace com = platform::com;

// The host with the palette plug-in registered, quitting at once.
class PaletteControlTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    // The control's browser engine keeps every request on loopback.
    ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  }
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

namespace library {

namespace stdfs = std::filesystem;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

// How long the page's calls may take on a loaded machine (a browser start, two downloads).
constexpr auto kPageTimeout = std::chrono::seconds(180);

// The host with the palette plug-in, its control on the test platform's library page.
class PaletteLibraryTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    {
      com::ApartmentScope apartment;
      platform::Result<void> registered = com::register_server(VISTREL_OCX);
      ASSERT_TRUE(registered.ok()) << registered.error().message;
    }
    add_entries({{"VistrelPalette", PALETTE_PLUGIN, 2, false}});
    testpeers::test_platform::ServerOptions options;
    options.pages = stdfs::path(ATELION_SOURCE_DIR) / "tests/control/pages";
    auto server = PlatformServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    Reply door;
    door.body = std::string(5000, 'D');
    ASSERT_TRUE(server_->set_reply("GET", "/lib/Door.DWG", door).ok());
    Reply done;
    done.body = "ok";
    ASSERT_TRUE(server_->set_reply("GET", "/__done", done).ok());
  }

  std::optional<PlatformServer> server_;
};

TEST_F(PaletteLibraryTest, ThePageHandsTheHostItsDrawingsAndAtlasEntryThroughTheControl) {
  const stdfs::path socket = work_ / "cadhost.sock";
  ::setenv("VISTREL_START_ADDRESS", server_->url("/library.html").c_str(), 1);
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  testkit::ChildOptions options;
  options.pipe_output = true;
  options.input = testkit::ChildInput::kNull;
  auto host = testkit::ChildProcess::Start(CADHOST, {"--control", socket.string()}, options);
  ::unsetenv("VISTREL_START_ADDRESS");
  ::unsetenv("ATELION_BROWSER_CONTAINMENT");
  ASSERT_TRUE(host.ok()) << host.error().message;

  // The page's calls: four records and the argument box, in the host's output.
  std::string output;
  int records = 0;
  bool box = false;
  const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
  while ((records < 4 || !box) && std::chrono::steady_clock::now() < deadline) {
    auto line = host.value().ReadLine(std::chrono::milliseconds(1000));
    if (!line.ok())
      continue;
    output += line.value() + "\n";
    records += line.value().rfind("[palette] record ", 0) == 0;
    box = box || line.value().find("InsertBlock参数信息") != std::string::npos;
  }
  EXPECT_TRUE(server_->saw_request("/__done") || records == 4) << output;
  cad::testing::send_control(socket, "QUIT\n");
  while (true) {
    auto line = host.value().ReadLine(std::chrono::milliseconds(30000));
    if (!line.ok())
      break;
    output += line.value() + "\n";
  }
  EXPECT_EQ(host.value().Wait(30000), 0) << output;

  const std::string door = (platform::fs::temp_folder() / "door.dwg").string();
  EXPECT_TRUE(cad::testing::in_order(
      output, {"[palette] control made, OpenFile 1",
               "[palette] record 46 path=" + door + " text= param=-1 ids=-1,-1,-1",
               "[palette] record 1 path=" + door + " text= param=-1 ids=-1,-1,-1",
               "[palette] record 40 path= text=A1 param=103 ids=0,0,0",
               "[palette] record 1 path=" + door + " text= param=-1 ids=-1,-1,-1"}));
  EXPECT_NE(output.find("[palette] box VistrelX64|InsertBlock参数信息:\\r\\r\\ra\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("[palette] unloaded, modules 0"), std::string::npos) << output;
  EXPECT_EQ(testkit::ReadFileBytes(door), std::string(5000, 'D'));
  // Every call returned undefined to the page; the downloads went to the server.
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  int downloads = 0;
  std::string results;
  for (const auto& request : requests.value()) {
    downloads += request.path == "/lib/Door.DWG";
    if (request.path == "/__done")
      results = request.query;
  }
  EXPECT_EQ(downloads, 3);
  EXPECT_EQ(results, "results=undefined%2Cundefined%2Cundefined%2Cundefined%2Cundefined");
  // Closing the control ended its engine: no Chromium of this machine root is left.
  EXPECT_TRUE(testkit::ProcessesNaming({"chromium", desktop_.folder().string()}).empty());
}

}  // namespace library

}  // namespace
