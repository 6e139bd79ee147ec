// confidel: the Revit add-in manifest installer. The whole command line after the
// program's name is one text, as the Windows program takes it.
#include <string>

#include "installer/confidel_app.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      line += ' ';
    line += argv[i];
  }
  CConfidelApp app;
  (void)app.InitInstance(line);  // the program ends whatever the answer
  return 0;
}
