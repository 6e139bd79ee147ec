// The plug-in in a cadhost of its own, started through "acad.exe" as the client starts it
// (acorel_client_fixture.h): the client's main window in the test process takes the notices
// and answers the specialty question, records go through the client's CWorkOperate, commands
// are typed through the control socket, the person answers from a rules file, and what
// the host prints is read from its output.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/handoff/cad_windows.h"
#include "client/handoff/plugin_notice_files.h"
#include "common/handoff/codes.h"
#include "platform/cad/test_support.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "tests/acorel/acorel_client_fixture.h"

namespace acorel_tests {

namespace cad = platform::cad;
namespace win = platform::win;

inline constexpr int kHostStartTimeoutMs = 30000;
inline constexpr int kHostExitTimeoutMs = 30000;
inline constexpr int kNoticeTimeoutMs = 30000;

class AcorelHostFixture : public AcorelClientFixture {
 protected:
  win::LResult OnClientMessage(win::Uint message, win::WParam wparam) override {
    if (message != WM_PLUGIN_NOTIFY)
      return 0;
    if (wparam != PLUGIN_NOTIFY_GET_SPECIALTY) {
      notices_.push_back(static_cast<int>(wparam));
      return 0;
    }
    // The client's answer: the drawing is one of specialty 3.
    WriteCurrSpecialtyName("建筑");
    return kDrawingSpecialty;
  }
  std::string Facts(const std::string& code, const std::filesystem::path& file) {
    return cad::testing::command_output(cad::testing::python() + "-c \"" + code + "\" '" +
                                        file.string() + "'");
  }

  // Starts the plug-in's host on `drawing` with the person of `rules`, its output on a pipe;
  // the palette's window once the host has opened the drawing (WaitUntilServing).
  // Without a drawing, the host starts empty.
  win::Hwnd StartHost(const std::string& rules, const std::filesystem::path& drawing) {
    std::vector<std::string> arguments;
    if (!drawing.empty())
      arguments.push_back(drawing.string());
    host_ = LaunchHost(rules, arguments, true);
    if (!host_)
      return win::kNoWindow;
    win::Hwnd palette = win::kNoWindow;
    const bool up = PumpUntil(
        [&] {
          Drain();
          palette = GetCadCommandWindow();
          return palette != win::kNoWindow && std::filesystem::exists(socket_);
        },
        kHostStartTimeoutMs);
    return up && WaitUntilServing() ? palette : win::kNoWindow;
  }
  // The palette and the socket are there while the host still starts: a record sent then
  // runs before the drawings on its command line are open, in a Drawing1 of its own. The
  // host answers a request between commands only, once it has opened them; the empty one
  // runs nothing.
  bool WaitUntilServing() {
    const std::string reply = Type("");
    EXPECT_EQ(reply, "") << "the host does not serve its socket";
    return reply.empty();
  }
  void StopHost() {
    Type(cad::testing::kQuitDiscardingChanges);
    EXPECT_EQ(host_->Wait(kHostExitTimeoutMs), 0);
    EXPECT_EQ(Transcript().find("unexpected"), std::string::npos) << Transcript();
    host_.reset();
    output_.clear();
    seen_ = 0;
  }
  std::string Transcript() const {
    return cad::testing::read_text(rules_.string() + ".transcript");
  }
  // Takes what the host printed so far.
  void Drain() {
    for (;;) {
      platform::Result<std::string> line = host_->ReadLine(std::chrono::milliseconds(0));
      if (!line.ok())
        return;
      output_ += line.value() + "\n";
    }
  }
  // Waits until the host prints `text` after what was waited for before.
  bool WaitForOutput(const std::string& text) {
    const bool found = PumpUntil(
        [&] {
          Drain();
          return output_.find(text, seen_) != std::string::npos;
        },
        kNoticeTimeoutMs);
    if (found)
      seen_ = output_.find(text, seen_) + text.size();
    else
      ADD_FAILURE() << "no " << text << " in:\n" << output_.substr(seen_);
    return found;
  }
  // A record sent from a thread of its own: its receiver runs the command that waits for
  // the control socket's lines, as a person types them while the client waits.
  void SendRecordAndType(const std::function<void()>& send, const std::string& prompt,
                         const std::string& answers) {
    std::atomic<bool> sent{false};
    std::thread sender([&] {
      send();
      sent = true;
    });
    if (WaitForOutput(prompt))
      Type(answers);
    EXPECT_TRUE(PumpUntil([&] { return sent.load(); }, kNoticeTimeoutMs));
    sender.join();
  }
  std::string Facts(const std::filesystem::path& drawing) {
    const cad::testing::ScriptRun run = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/tests/acorel/testdata/drawing_facts.py", {drawing.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.standard_output;
  }

  static constexpr win::LResult kDrawingSpecialty = 3;
  std::optional<testkit::ChildProcess> host_;
  std::string output_;
  size_t seen_ = 0;
};

}  // namespace acorel_tests
