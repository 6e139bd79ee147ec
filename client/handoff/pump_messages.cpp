#include "client/handoff/pump_messages.h"

#include "platform/win/messages.h"

namespace win = platform::win;

int PumpMessages() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message == win::WM_QUIT) {
      // Taking the quit would lose it: a quit during a transfer would never end the program.
      win::post_quit_message(static_cast<int>(msg.wparam));
      return 0;
    }
    win::translate_message(msg);
    win::dispatch_message(msg);
  }
  return 0;
}
