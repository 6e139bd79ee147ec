// A third host that finds the client's data port while the page opens a drawing over FTP
// (the download dialog waits in active mode) connects before the server does, with a
// forged drawing of the plan's length: the real `nimbrel` refuses it, tells the user who
// connected, and writes no copy. The server is pyftpdlib, whose test server plays the
// third host from another loopback address.
#include "testkit/file_bytes.h"
#include "tests/road/road_fixture.h"

namespace {

using namespace road_testing;

constexpr const char* kThirdHost = "127.0.0.2";
constexpr const char* kRefusedText =
    "拒绝了来自[127.0.0.2]的数据连接：只有文件服务器[127.0.0.1]可以连接，传输已停止！";

class ThirdHostTest : public RoadFixture {};

TEST_F(ThirdHostTest, ADataConnectionFromAnotherHostIsRefusedAndTold) {
  const fs::path forged = desktop_.folder() / "forged.dwg";
  ASSERT_NO_FATAL_FAILURE(
      StartPeers({"--third-host", kThirdHost, "--third-host-sends", "@" + forged.string()}));
  std::string forged_bytes = plan_bytes_;
  std::fill(forged_bytes.begin(), forged_bytes.begin() + 16, 'X');
  std::ofstream(forged, std::ios::binary) << forged_bytes;
  ASSERT_NO_FATAL_FAILURE(ServeArgs());
  Go("wait");
  WriteSettings();
  ASSERT_NO_FATAL_FAILURE(
      StartClient("nimbrel", std::string("box ") + kRefusedText + " => IDOK\n"));
  ASSERT_TRUE(Step(
      "login", [&] { return Answers("login") == 1; }, "sysMoudle.loginSys answered"));

  Go("openfile");
  ASSERT_TRUE(Step(
      "told",
      [&] {
        return testkit::ReadFileBytes(rules_.string() + ".transcript").find(kRefusedText) !=
               std::string::npos;
      },
      "the box that names the third host"));
  ASSERT_TRUE(Step(
      "answered", [&] { return Answers("openfile") == 1; }, "FileClient.OpenFile answered"));
  EXPECT_FALSE(FileHolding(work_, forged_bytes).has_value()) << "the forged drawing was kept";
  EXPECT_FALSE(FileHolding(work_, plan_bytes_).has_value());
}

}  // namespace
