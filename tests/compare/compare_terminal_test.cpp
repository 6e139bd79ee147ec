// The drawing compare's dialogs in a running cadhost as a person meets them: at a terminal
// (a pseudo-terminal here) they are asked there, and with nobody at one and no rules they
// end at once, saying so.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/cad/host/host_test_support.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/terminal_child.h"

namespace cad = platform::cad;
using ::testing::HasSubstr;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
constexpr std::chrono::milliseconds kScreenTimeout{30000};

constexpr char kCommandPrompt[] = "Command: ";
constexpr char kAboutPrompt[] = "[关于软件] (Enter: 确定) > ";
constexpr char kSettingsPrompt[] = "[比图设置] (Enter: 确定(O)) > ";

class CompareTerminalTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    cad::testing::HostFixture::SetUp();
    add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
  }
};

// What the screen showed up to `end`; fails the test when `end` never came.
std::string Screen(testkit::TerminalChild& host, const std::string& end) {
  const std::string shown = host.ReadUntil(end, kScreenTimeout);
  EXPECT_THAT(shown, HasSubstr(end));
  return shown;
}

TEST_F(CompareTerminalTest, AtATerminalTheAboutBoxShowsItsCaptionAndEnterClosesIt) {
  auto started = testkit::TerminalChild::Start(CADHOST, {});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild host = std::move(started).value();
  Screen(host, kCommandPrompt);

  ASSERT_TRUE(host.Type("TLDIFFABOUT\n").ok());
  const std::string about = Screen(host, kAboutPrompt);
  for (const char* line : {"[关于软件] dialog", "  Kelvane 图纸比对工具 1.0 版",
                           "  1041 button www.tessalane.com", "  1 button 确定 (default)"})
    EXPECT_THAT(about, HasSubstr(line));
  ASSERT_TRUE(host.Type("\n").ok());
  Screen(host, kCommandPrompt);

  ASSERT_TRUE(host.Type("QUIT\n").ok());
  EXPECT_EQ(host.Wait(std::chrono::milliseconds(kHostExitTimeoutMs)), 0);
}

// The compare's settings filled at the terminal reach the plug-in: a refused precision is
// told in a box and the dialog stays, a good one and an unticked check box hold for the
// next time; cancel keeps them.
TEST_F(CompareTerminalTest, AtATerminalTheSettingsAreFilledThere) {
  auto started = testkit::TerminalChild::Start(CADHOST, {});
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalChild host = std::move(started).value();
  Screen(host, kCommandPrompt);

  ASSERT_TRUE(host.Type("TLDIFFBTSZ\n").ok());
  const std::string first = Screen(host, kSettingsPrompt);
  EXPECT_THAT(first, HasSubstr("  203 [x] 图层"));
  EXPECT_THAT(first, HasSubstr("  213 edit: "));
  ASSERT_TRUE(host.Type("213 -1\n").ok());
  Screen(host, kSettingsPrompt);
  ASSERT_TRUE(host.Type("\n").ok());
  EXPECT_THAT(Screen(host, "(Enter: ok) > "), HasSubstr("坐标精度必须大于0！"));
  ASSERT_TRUE(host.Type("\n").ok());
  Screen(host, kSettingsPrompt);
  ASSERT_TRUE(host.Type("213 0.05\n").ok());
  Screen(host, kSettingsPrompt);
  ASSERT_TRUE(host.Type("203 0\n").ok());
  Screen(host, kSettingsPrompt);
  ASSERT_TRUE(host.Type("\n").ok());
  Screen(host, kCommandPrompt);

  ASSERT_TRUE(host.Type("TLDIFFBTSZ\n").ok());
  const std::string again = Screen(host, kSettingsPrompt);
  EXPECT_THAT(again, HasSubstr("  213 edit: 0.05\r\n"));
  EXPECT_THAT(again, HasSubstr("  203 [ ] 图层"));
  ASSERT_TRUE(host.Type("213 7\n").ok());
  Screen(host, kSettingsPrompt);
  ASSERT_TRUE(host.Type("cancel\n").ok());
  Screen(host, kCommandPrompt);
  ASSERT_TRUE(host.Type("TLDIFFBTSZ\n").ok());
  EXPECT_THAT(Screen(host, kSettingsPrompt), HasSubstr("  213 edit: 0.05\r\n"));
  ASSERT_TRUE(host.Type("\x04").ok());  // the end of input cancels it too
  Screen(host, kCommandPrompt);

  ASSERT_TRUE(host.Type("QUIT\n").ok());
  EXPECT_EQ(host.Wait(std::chrono::milliseconds(kHostExitTimeoutMs)), 0);
}

// With nobody at a terminal and no rules the About box is cancelled at once: the request
// goes on to its next line, and standard error says how the box ended.
TEST_F(CompareTerminalTest, WithNobodyToAnswerTheAboutBoxEndsAtOnceAndSaysSo) {
  const auto socket_path = work_ / "cadhost.sock";
  const auto errors = work_ / "cadhost.stderr";
  testkit::ChildOptions options;
  options.input = testkit::ChildInput::kNull;
  options.error_file = errors;
  auto started =
      testkit::ChildProcess::Start(CADHOST, {"--control", socket_path.string()}, options);
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess host = std::move(started).value();
  ASSERT_TRUE(
      testkit::WaitFor([&] { return std::filesystem::exists(socket_path); }, kHostStartTimeoutMs));

  const std::string reply = cad::testing::send_control(socket_path, "TLDIFFABOUT\nREGEN\n");
  EXPECT_THAT(reply, HasSubstr("Regenerating model."));
  EXPECT_THAT(reply, ::testing::Not(HasSubstr("<timed out>")));
  const std::string said = testkit::ReadFileBytes(errors);
  EXPECT_THAT(said, HasSubstr("[关于软件] dialog, nobody to answer it => IDCANCEL\n"));

  cad::testing::send_control(socket_path, "QUIT\n");
  EXPECT_EQ(host.Wait(kHostExitTimeoutMs), 0);
}

}  // namespace
