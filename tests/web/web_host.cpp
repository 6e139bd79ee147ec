// A host that starts the engine, writes the browser's process id to a file and waits to
// be killed (the test that no Chromium process outlives its host).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/fs/pending_file.h"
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
  // The test reads the file once it has its name: it is never seen half-written.
  platform::Result<void> written =
      platform::fs::rewrite_file(argv[2], std::to_string(engine.value()->process_id()) + "\n");
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.error().message.c_str());
    return 1;
  }
  for (;;)
    ::pause();
}
