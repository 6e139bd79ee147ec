// VantorPlotMsgPing.exe "<saved file>": tells the waiting plug-in that PDFCreator has
// saved its file, with one message on "\\.\Mailslot\mailslot_pdfcreator" that carries
// the saved file's path. Exit code 0 when the message went out, 1 when nobody waits.
#include <cstdio>
#include <string>

#include "platform/win/mailslot.h"

namespace {
constexpr const char* kPdfCreatorMailslot = "\\\\.\\Mailslot\\mailslot_pdfcreator";
}

int main(int argc, char** argv) {
  std::string saved = argc > 1 ? argv[1] : "";
  platform::Result<void> sent = platform::win::write_mailslot(kPdfCreatorMailslot, saved);
  if (!sent.ok()) {
    std::fprintf(stderr, "VantorPlotMsgPing: %s\n", sent.error().message.c_str());
    return 1;
  }
  return 0;
}
