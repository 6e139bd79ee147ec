// nimbrel: the desktop client. The whole command line after the program's name is one
// text, as the Windows program takes it.
//
//   nimbrel [--user FILE] [COMMAND LINE]
//   --user FILE answers the client's boxes and dialogs from a rules file
//   (platform/ui/dialogs/user_rules.h) and writes what they were to its transcript, as
//   cadhost --user does; it is taken off before the client sees its command line.
#include <cstdio>
#include <memory>
#include <string>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/session_end.h"
#include "platform/ui/dialogs/user_rules.h"
#include "platform/ui/users/user.h"

namespace ui = platform::ui;

int main(int argc, char** argv) {
  int first = 1;
  std::unique_ptr<ui::RulesUser> user;
  if (argc > 2 && std::string(argv[1]) == "--user") {
    platform::Result<std::unique_ptr<ui::RulesUser>> loaded = ui::RulesUser::load(argv[2]);
    if (!loaded.ok()) {
      std::fprintf(stderr, "nimbrel: %s\n", loaded.error().message.c_str());
      return 1;
    }
    user = std::move(loaded.value());
    first = 3;
  }
  ui::ScopedUser scopedUser(user.get());
  std::string line;
  for (int i = first; i < argc; ++i) {
    if (i > first)
      line += ' ';
    line += argv[i];
  }
  CSessionEndWatcher sessionEnd(TheApp());
  return RunClient(TheApp(), line);
}
