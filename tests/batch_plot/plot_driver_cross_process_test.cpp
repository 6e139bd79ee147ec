// The plot-setting editor of the command AcorelPlotDriver in a cadhost of its own with the
// real plug-in: the person adds a set and saves, and Python reads the user copy back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;
namespace fs = std::filesystem;

namespace {

// Longest wait, in milliseconds, for the host's control socket to appear; the exit has its own
// limit below.
constexpr int kDriverHostStartMs = 30000;
constexpr int kDriverHostExitMs = 30000;

class PlotDriverCrossProcessTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"Acorel", ACOREL_PLUGIN, 2, false}});
    folder_ = platform::fs::atelion_folder();
    fs::create_directories(folder_);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before a test starts the host.
    std::ofstream(folder_ / "ClientUser.ini")
        << "[Setting]\r\nWorkPath=" << work_.string() << "\r\n";
  }
  // Holds both ClientUser.ini and the user's copy of the plot sets, which the test plants before
  // the host starts and reads back after it exits.
  fs::path folder_;
};

TEST_F(PlotDriverCrossProcessTest, ANewSetIsSavedOverAnOlderUserCopy) {
  // The shipped module copy has PlotSetVer 1: this older user copy gives way to it.
  const fs::path user = folder_ / "VantorPlotSet.ini";
  // Version 0 is below the shipped 1, which is what makes this copy the older one; its single set
  // has a name the final checks can miss.
  ASSERT_TRUE(platform::profile::write_string(user, "PlotSet", "PlotSetVer", "0").ok());
  ASSERT_TRUE(platform::profile::write_string(user, "PlotSet", "SetCount", "1").ok());
  ASSERT_TRUE(
      platform::profile::write_string(
          user, "PlotSet", "Set1",
          "用户的|||||横向|acad.ctb|0|毫米|自定义|1.000|100.000|0|0|0.000|0.000|0|1|1|0|0|0|1")
          .ok());
  const fs::path rules = work_ / "user.rules";
  std::ofstream(rules) << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n"
                          "box 保持打印设置成功. => IDOK\n"
                          "dialog #39111 => click 39267 | click 39240 | click 2\n";
  const fs::path socket = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket.c_str(), 1);
  // The child inherits the environment as it stands at Start. The variable is cleared before the
  // result is checked, so a failed start doesn't leave it set for later tests.
  auto started =
      testkit::ChildProcess::Start((install_ / "acad.exe").string(), {"--user", rules.string()});
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  // Nothing can be sent until the socket exists.
  ASSERT_TRUE(PumpUntil([&] { return fs::exists(socket); }, kDriverHostStartMs));

  cad::testing::send_control(socket, "AcorelPlotDriver\n");
  cad::testing::send_control(socket, cad::testing::kQuitDiscardingChanges);
  // Waiting for the exit comes before both reads, so the transcript and the saved sets are final
  // by then.
  EXPECT_EQ(host.Wait(kDriverHostExitMs), 0);
  const std::string transcript = testkit::ReadFileBytes(rules.string() + ".transcript");
  EXPECT_NE(transcript.find("保持打印设置成功."), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find("unexpected"), std::string::npos) << transcript;

  // Without interpolation a percent sign in a value is read as it stands. A number missing between
  // Set1 and SetCount raises KeyError, so a gap shows up as a nonzero exit code.
  const cad::testing::CommandRun read = cad::testing::run_command(
      cad::testing::python() +
      " -c \"import configparser,sys; c=configparser.ConfigParser(interpolation=None); "
      "c.optionxform=str; c.read(sys.argv[1], encoding='gbk'); p=c['PlotSet']; "
      "print(p['PlotSetVer'], p['SetCount']); "
      "print('\\n'.join(p['Set%d' % n] for n in range(1, int(p['SetCount']) + 1)))\" '" +
      user.string() + "'");
  ASSERT_EQ(read.exit_code, 0) << read.output;
  // Version 1 comes from the shipped copy; the count of 4 includes the added set.
  EXPECT_EQ(read.output.substr(0, 4), "1 4\n") << read.output;
  EXPECT_EQ(read.output.find("用户的"), std::string::npos) << read.output;
  // The leading line break ties the match to the start of a set's line, so the name must be its
  // first field.
  EXPECT_NE(read.output.find("\nPDF打印设置|PDF出图|Tovra PDF.pc3|"), std::string::npos)
      << read.output;
  // The first free number; the new set's values with three decimals.
  const size_t added = read.output.find("\n打印设置1||");
  ASSERT_NE(added, std::string::npos) << read.output;
  EXPECT_NE(read.output.find("|无|无|纵向|", added), std::string::npos) << read.output;
  // The closing line break makes 0.000 the set's last field.
  EXPECT_NE(read.output.find("|1.100|100.200|0|1|0.000|0.000|0|1|1|0|0|0|1||||||0|0.000|0.000\n"),
            std::string::npos)
      << read.output;
}

}  // namespace
