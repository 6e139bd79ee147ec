// What the tests of the windows that host the outside controls share: the stand-ins'
// registration by the registration program, their journal, and a pump of this thread's
// messages. Test-only code; the tests define COM_REGISTER and OUTSIDE_CONTROLS.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/outside_controls/outside_control_ids.h"
#include "platform/win/messages.h"
#include "testkit/child_process.h"

namespace mainframe::testing {

// Handles what is queued for this thread, without waiting; a quit message is dropped.
inline void PumpMessages() {
  platform::win::Msg msg;
  while (platform::win::peek_message(&msg, platform::win::PM_REMOVE))
    if (msg.message != platform::win::WM_QUIT)
      platform::win::dispatch_message(msg);
}

// The journal's lines, in order.
inline std::vector<std::string> JournalLines() {
  std::ifstream in(platform::outside_controls::journal_path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Runs the registration program with `arguments` ("/32", "/u") on `module`.
inline void RunComRegister(const char* program, const char* module,
                           std::vector<std::string> arguments) {
  arguments.push_back("/s");
  arguments.push_back(module);
  auto child = testkit::ChildProcess::Start(program, arguments);
  ASSERT_TRUE(child.ok()) << child.error().message;
  ASSERT_EQ(child.value().Wait(60000), 0);
}

}  // namespace mainframe::testing
