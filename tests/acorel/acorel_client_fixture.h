// What every cross-process test of the plug-in sets up as the client would before it starts
// the host: the plug-in registered with the host, the hand-off folder with the user's work
// path, and the client's main window ("AtelionMainFrame") in the test process, whose
// messages go to OnClientMessage; and the host started through "acad.exe" as the client
// starts it, with the person's rules file and a control socket.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/handoff/codes.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace acorel_tests {

// The box of every start-up of the host here, which has no drawing-library control.
inline constexpr const char* kControlBox = "图库控件没有注册成功，请手动重新注册！";

class AcorelClientFixture : public platform::cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"Acorel", ACOREL_PLUGIN, 2, false}});
    handoff_ = platform::fs::atelion_folder();
    std::filesystem::create_directories(handoff_);
    std::ofstream(handoff_ / "ClientUser.ini")
        << "[Setting]\r\nWorkPath=" << work_.string() << "\r\n";
    platform::win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    frame_ = platform::win::create_window(params, [this](platform::win::Hwnd,
                                                         platform::win::Uint message,
                                                         platform::win::WParam wparam,
                                                         platform::win::LParam) {
               return OnClientMessage(message, wparam);
             }).value();
  }
  void TearDown() override {
    (void)platform::win::destroy_window(frame_);  // cleanup: the checks are done
    HostFixture::TearDown();
  }

  // The client window's answer to a message: each notice of the plug-in is kept in notices_.
  virtual platform::win::LResult OnClientMessage(platform::win::Uint message,
                                                 platform::win::WParam wparam) {
    if (message == WM_PLUGIN_NOTIFY)
      notices_.push_back(static_cast<int>(wparam));
    return 0;
  }

  // Starts the host with the person of `rules` (after the answer to the start-up's box) in
  // `<name>.rules` and the control socket `<name>.sock`, `args` after the person's; none
  // (a failure) when it did not start. `pipe_output` puts its output on a pipe.
  std::optional<testkit::ChildProcess> LaunchHost(const std::string& rules,
                                                  const std::vector<std::string>& args,
                                                  bool pipe_output = false,
                                                  const std::string& name = "user") {
    rules_ = work_ / (name + ".rules");
    std::ofstream(rules_) << "box " << kControlBox << " => IDOK\n" << rules;
    socket_ = work_ / (name + ".sock");
    std::vector<std::string> arguments = {"--user", rules_.string()};
    arguments.insert(arguments.end(), args.begin(), args.end());
    testkit::ChildOptions options;
    options.pipe_output = pipe_output;
    ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
    auto started =
        testkit::ChildProcess::Start((install_ / "acad.exe").string(), arguments, options);
    ::unsetenv("CADHOST_CONTROL");
    if (!started.ok()) {
      ADD_FAILURE() << "the host did not start: " << started.error().message;
      return std::nullopt;
    }
    return std::move(started).value();
  }
  std::string Type(const std::string& lines) {
    return platform::cad::testing::send_control(socket_, lines);
  }

  std::filesystem::path handoff_;
  std::filesystem::path socket_;
  std::filesystem::path rules_;
  platform::win::Hwnd frame_ = platform::win::kNoWindow;
  std::vector<int> notices_;
};

}  // namespace acorel_tests
