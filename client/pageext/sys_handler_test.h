// The system extension's tests without a browser: the handler runs on the test thread, and
// the main window is a window of this thread that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/page_request.h"
#include "client/pageext/sys_moudle.h"
#include "platform/shell/shell.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace pageext::testing {

// A command (WM_COMMAND) or a code (WM_CLIENT_COMMAND) that reached the main window.
struct Received {
  bool command = false;
  int id = 0;
  platform::win::LParam lparam = 0;
  bool operator==(const Received&) const = default;
};

class SysHandlerTest : public ::testing::Test {
 protected:
  using Value = platform::web::Value;

  void SetUp() override {
    namespace win = platform::win;
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    auto record = [this](win::Hwnd, win::Uint message, win::WParam wparam,
                         win::LParam lparam) -> win::LResult {
      // The main frame's door: what it takes, this window takes.
      if (CarriesPageRequest(message))
        lparam = TakePageRequest(app_, lparam);
      if (message == win::WM_COMMAND || message == WM_CLIENT_COMMAND) {
        received_.push_back({message == win::WM_COMMAND, static_cast<int>(wparam), lparam});
        // What the main window reads when it acts.
        local_files_.push_back(app_.m_strViewerLocalFile);
      }
      return 0;
    };
    app_.m_hMainWnd = win::create_window(params, record).value();
  }
  void TearDown() override {
    app_.m_MonitoredFiles.StopFolderWatch();
    (void)platform::win::destroy_window(app_.m_hMainWnd);  // a test may have closed it
  }

  // The call as a page of `frame_url` makes it; the main window has handled what was
  // posted by the time it returns.
  bool Call(const std::string& name, std::vector<Value> arguments, Value* retval = nullptr,
            std::string frame_url = "http://platform.example:8080/index.html") {
    Value ignored;
    std::string exception;
    platform::web::CallContext context;
    context.frame_url = std::move(frame_url);
    const bool handled =
        handler_.execute(name, arguments, retval ? retval : &ignored, &exception, context);
    EXPECT_TRUE(exception.empty()) << name;
    platform::win::Msg msg;
    while (platform::win::peek_message(&msg, platform::win::PM_REMOVE))
      platform::win::dispatch_message(msg);
    return handled;
  }
  // The codes of WM_CLIENT_COMMAND in order.
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Received& r : received_)
      if (!r.command)
        codes.push_back(r.id);
    return codes;
  }
  static Value S(const std::string& text) { return Value::string(text); }

  platform::win::testing::TestDesktop desktop_;
  platform::ui::ScriptedUser user_;
  platform::ui::ScopedUser installed_{&user_};
  platform::shell::ShellRecorder shell_;
  CAtelionApp app_;
  SYSV8Handler handler_{app_};
  std::vector<Received> received_;
  std::vector<std::string> local_files_;  // m_strViewerLocalFile at each of them
};

}  // namespace pageext::testing
