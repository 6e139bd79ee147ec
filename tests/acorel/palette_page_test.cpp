// The plug-in's palette with the real browser control in a cadhost of its own: the
// control opens the client's drawing-library page (Chromium, the test platform on
// loopback), and the page's command records reach the palette, which types the library
// insert and opens the drawing. Quitting the host closes the control and its browser.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/process_list.h"
#include "testpeers/platform/platform_server.h"

namespace cad = platform::cad;
namespace com = platform::com;
namespace stdfs = std::filesystem;

namespace {

using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

// How long the page's calls may take on a loaded machine (a browser start, downloads).
constexpr auto kPageTimeout = std::chrono::seconds(180);
constexpr int kHostExitTimeoutMs = 30000;
constexpr int kOpenTimeoutMs = 30000;

class AcorelPalettePageTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    {
      com::ApartmentScope apartment;
      platform::Result<void> registered = com::register_server(VISTREL_OCX);
      ASSERT_TRUE(registered.ok()) << registered.error().message;
    }
    add_entries({{"Acorel", ACOREL_PLUGIN, 2, false}});
    testpeers::test_platform::ServerOptions options;
    options.pages = stdfs::path(ATELION_SOURCE_DIR) / "tests/control/pages";
    auto server = PlatformServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    server_.emplace(std::move(server).value());
    // The library's drawing is a drawing the host can open.
    const stdfs::path door = work_ / "door-source.dwg";
    cad::testing::make_drawing(door);
    Reply drawing;
    drawing.body = testkit::ReadFileBytes(door);
    ASSERT_TRUE(server_->set_reply("GET", "/lib/Door.DWG", drawing).ok());
    Reply done;
    done.body = "ok";
    ASSERT_TRUE(server_->set_reply("GET", "/__done", done).ok());
    const stdfs::path handoff = platform::fs::atelion_folder();
    stdfs::create_directories(handoff);
    std::ofstream(handoff / "ClientUser.ini")
        << "[Setting]\r\nWorkPath=" << work_.string()
        << "\r\n[UrlInfo]\r\nDwgLib=" << server_->url("/library.html") << "\r\n";
  }

  std::optional<PlatformServer> server_;
};

TEST_F(AcorelPalettePageTest, TheLibraryPageInThePalettesControlHandsTheHostItsDrawings) {
  const stdfs::path rules = work_ / "user.rules";
  // The page's call with a missing argument shows the control's box. The page opens the
  // library drawing twice: when its first opening has run by the time the second download
  // comes (500 ms after its record, on a slow machine), the host holds the copy and the
  // download over it is refused with the control's box.
  std::ofstream(rules) << "box-containing InsertBlock参数信息 => IDOK\n"
                          "box-containing door.dwg]失败! => IDOK\n";
  const stdfs::path socket = work_ / "cadhost.sock";
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  testkit::ChildOptions options;
  options.pipe_output = true;
  options.input = testkit::ChildInput::kNull;
  auto started = testkit::ChildProcess::Start(
      CADHOST, {"--user", rules.string(), "--control", socket.string()}, options);
  ::unsetenv("ATELION_BROWSER_CONTAINMENT");
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::ChildProcess host = std::move(started).value();

  std::string output;
  auto take_output = [&](std::chrono::milliseconds wait) {
    auto line = host.ReadLine(wait);
    if (line.ok())
      output += line.value() + "\n";
    return line.ok();
  };
  const auto deadline = std::chrono::steady_clock::now() + kPageTimeout;
  bool insert_escaped = false;
  while (!server_->saw_request("/__done") && std::chrono::steady_clock::now() < deadline) {
    take_output(std::chrono::milliseconds(500));
    // The page's library insert waits at its first prompt for the person, who presses Esc.
    if (!insert_escaped && output.find("1、请指定插入点") != std::string::npos) {
      cad::testing::send_control(socket, "\x03");
      insert_escaped = true;
    }
  }
  ASSERT_TRUE(server_->saw_request("/__done")) << output;

  // The page's last opening runs 500 ms after its record: wait for the drawing by asking
  // the host which drawing a save would write.
  const std::string door = (platform::fs::temp_folder() / "door.dwg").string();
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        return cad::testing::send_control(socket, "SAVEAS\n\n\x03").find(door) != std::string::npos;
      },
      kOpenTimeoutMs))
      << output;
  cad::testing::send_control(socket, cad::testing::kQuitDiscardingChanges);
  while (take_output(std::chrono::milliseconds(30000))) {
  }
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0) << output;
  // The library insert was typed for the page's record.
  EXPECT_NE(output.find("Command: CADInsertDwgLibBlock"), std::string::npos) << output;
  const std::string transcript = testkit::ReadFileBytes(rules.string() + ".transcript");
  EXPECT_NE(transcript.find("InsertBlock参数信息"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("unexpected"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("图库控件没有注册成功"), std::string::npos) << transcript;
  // Closing the control ended its browser: no Chromium of this test is left.
  EXPECT_TRUE(testkit::ProcessesNaming({"chromium", desktop_.folder().string()}).empty());
}

}  // namespace
