// A host that starts the engine, writes the browser's process id to a file and waits to
// be killed (the test that no Chromium process outlives its host).
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "platform/web/engine.h"

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  platform::web::EngineSettings settings;
  settings.cache_path = argv[1];
  settings.containment = true;
  auto engine = platform::web::Engine::start(settings);
  if (!engine.ok()) {
    std::fprintf(stderr, "%s\n", engine.error().message.c_str());
    return 1;
  }
  {
    std::ofstream out(std::string(argv[2]) + ".tmp");
    out << engine.value()->process_id() << "\n";
  }
  std::rename((std::string(argv[2]) + ".tmp").c_str(), argv[2]);
  for (;;)
    ::pause();
}
