// The fixture of the cross-process hand-off tests: a desktop of its own, the sender's
// frame window in this process, and the test palette (palette_peer) in another.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/handoff/codes.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace handoff::testing {

// How long a peer may take to make its windows, and to end when asked.
inline constexpr int kPeerStartTimeoutMs = 20000;
inline constexpr int kPeerExitTimeoutMs = 20000;
// How long posted notices may take to arrive.
inline constexpr int kNoticeTimeoutMs = 20000;
// Posted to the palette: ask the client's frame a question (54506) right away.
inline constexpr platform::win::Uint WM_TEST_ASK_CLIENT = platform::win::WM_USER + 1;
// Posted to the palette: give the client the notice wParam (54506 sent, others posted).
inline constexpr platform::win::Uint WM_TEST_NOTIFY = platform::win::WM_USER + 2;

class PaletteFixture : public ::testing::Test {
 protected:
  // The frame of this process: "AtelionMainFrame" for the client.
  void MakeFrame(const std::string& class_name) {
    platform::win::CreateParams params;
    params.class_name = class_name;
    params.title = "Nimbrel";
    frame_ = platform::win::create_window(params,
                                          [this](platform::win::Hwnd, platform::win::Uint message,
                                                 platform::win::WParam wparam,
                                                 platform::win::LParam) -> platform::win::LResult {
                                            if (message != WM_PLUGIN_NOTIFY)
                                              return 0;
                                            if (wparam == PLUGIN_NOTIFY_GET_SPECIALTY)
                                              return answer_;
                                            notices_.push_back(static_cast<int>(wparam));
                                            return 0;
                                          })
                 .value();
  }

  testkit::ChildProcess StartPalette(std::vector<std::string> arguments) {
    // Each palette writes a log of its own.
    ++started_;
    arguments.insert(arguments.begin(), {"--log", log_path()});
    auto child = testkit::ChildProcess::Start(PALETTE_PEER, arguments);
    EXPECT_TRUE(child.ok());
    EXPECT_TRUE(testkit::WaitFor([&] { return LogContains("READY"); }, kPeerStartTimeoutMs));
    return std::move(child).value();
  }

  // Asks the palette to end and waits for it; its exit code.
  int ClosePalette(testkit::ChildProcess& palette, platform::win::Hwnd hwnd) {
    // A palette that ended already gives its exit code just the same.
    (void)platform::win::post_message(hwnd, platform::win::WM_CLOSE, 0, 0);
    return palette.Wait(kPeerExitTimeoutMs);
  }

  std::string log_path() const {
    return (desktop_.folder() / ("palette-" + std::to_string(started_) + ".log")).string();
  }
  std::vector<std::string> LogLines(const std::string& prefix = "") const {
    std::ifstream in(log_path());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(line);
    return lines;
  }
  bool LogContains(const std::string& prefix) const { return !LogLines(prefix).empty(); }

  platform::win::testing::TestDesktop desktop_;
  platform::win::Hwnd frame_ = platform::win::kNoWindow;
  platform::win::LResult answer_ = 0;
  std::vector<int> notices_;
  int started_ = 0;
};

}  // namespace handoff::testing
