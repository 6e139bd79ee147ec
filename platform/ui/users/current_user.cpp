// Who answers this process's boxes and dialogs: the user a test or a program installed,
// else the person at the terminal (asked while the program is its foreground job), else
// nobody (the DefaultUser).
#include <unistd.h>

#include <atomic>

#include "platform/ui/users/terminal_user.h"
#include "platform/ui/users/user.h"

namespace platform::ui {
namespace {

std::atomic<User*> installed{nullptr};

}  // namespace

TerminalUser* terminal_user() {
  static TerminalUser terminal;
  static const bool interactive = ::isatty(STDIN_FILENO) == 1;
  return interactive ? &terminal : nullptr;
}

User& current_user() {
  if (User* user = installed.load())
    return *user;
  static DefaultUser default_user;
  TerminalUser* terminal = terminal_user();
  return terminal != nullptr ? static_cast<User&>(*terminal) : default_user;
}

User* set_user(User* user) {
  return installed.exchange(user);
}

}  // namespace platform::ui
