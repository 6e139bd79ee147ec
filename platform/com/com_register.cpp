// The registration program of in-process servers:
//   com_register [/u] [/32] [/s] MODULE
// runs the module's DllRegisterServer (DllUnregisterServer with /u) in the 64-bit
// registry view, or in the 32-bit view with /32 (as the 32-bit program would). Prints
// the outcome unless /s; the exit code is 0 on success, 3 when the module cannot be
// loaded, 4 when the function fails.
#include <cstdio>
#include <string>

#include "platform/com/runtime.h"
#include "platform/registry/views.h"

namespace com = platform::com;

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  std::string module;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/u" || arg == "-u")
      unregister = true;
    else if (arg == "/32" || arg == "-32")
      platform::registry::set_process_bitness(platform::registry::Bitness::k32);
    else if (arg == "/s" || arg == "-s")
      silent = true;
    else
      module = arg;
  }
  if (module.empty()) {
    std::fprintf(stderr, "usage: com_register [/u] [/32] [/s] MODULE\n");
    return 1;
  }
  com::ApartmentScope apartment;
  platform::Result<void> done =
      unregister ? com::unregister_server(module) : com::register_server(module);
  const char* function = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  if (done.ok()) {
    if (!silent)
      std::printf("%s in %s succeeded.\n", function, module.c_str());
    return 0;
  }
  const com::Hresult hr = com::hresult_of(done.error());
  if (!silent)
    std::fprintf(stderr, "%s: %s (%s)\n", function, done.error().message.c_str(),
                 com::hresult_text(hr).c_str());
  const bool not_loaded = hr == com::kCoDllNotFound || hr == com::kCoErrorInDll;
  return not_loaded ? 3 : 4;
}
