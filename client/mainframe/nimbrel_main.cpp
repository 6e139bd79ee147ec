// nimbrel: the desktop client. The whole command line after the program's name is one
// text, as the Windows program takes it.
#include <string>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/session_end.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      line += ' ';
    line += argv[i];
  }
  CSessionEndWatcher sessionEnd(TheApp());
  return RunClient(TheApp(), line);
}
