// libFuzzer entry for the monitored-file archive reader (scripts/fuzz builds it with clang).
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/app/monitor/fuzz/monitored_archive_check.h"

// Stored passwords are opened with the user's key, kept under the machine root: the
// fuzzer gets a root of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char root[] = "/tmp/monitored-archive-fuzz-XXXXXX";
  if (::mkdtemp(root) != nullptr)
    ::setenv("ATELION_ROOT", root, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string problem = monitored_archive_fuzz::CheckMonitoredArchiveInput(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
