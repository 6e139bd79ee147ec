// Writes `count` values (and a subkey for every tenth) into one shared key, as one of
// several processes at once. Each write is read back at once: a lost write shows as
// a failure here or as a missing value in the test that started the writers.
//
// Usage: registry_writer <start-file> <name-prefix> <count>
// It waits for <start-file> to appear so that all writers begin together.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "testkit/start_file.h"

namespace {

constexpr auto kStartPollInterval = std::chrono::milliseconds(1);
constexpr int kSubkeyEvery = 10;

}  // namespace

int main(int argc, char** argv) {
  using namespace platform::registry;
  using platform::Result;
  if (argc != 4) {
    std::fprintf(stderr, "usage: registry_writer <start-file> <name-prefix> <count>\n");
    return 2;
  }
  const std::filesystem::path start_file = argv[1];
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  if (!tests::WaitForStartFile(start_file, kStartPollInterval))
    return 3;
  Result<Key> key = create_key(Hive::kLocalMachine, "Software\\Halcyra\\Shared");
  if (!key.ok()) {
    std::fprintf(stderr, "%s\n", key.error().message.c_str());
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + "-" + std::to_string(i);
    Result<void> set = key.value().set_dword(name, static_cast<uint32_t>(i));
    if (!set.ok()) {
      std::fprintf(stderr, "set %s: %s\n", name.c_str(), set.error().message.c_str());
      return 1;
    }
    if (i % kSubkeyEvery == 0) {
      Result<Key> sub = key.value().create(name);
      if (!sub.ok()) {
        std::fprintf(stderr, "create %s: %s\n", name.c_str(), sub.error().message.c_str());
        return 1;
      }
    }
    Result<uint32_t> back = key.value().query_dword(name);
    if (!back.ok() || back.value() != static_cast<uint32_t>(i)) {
      std::fprintf(stderr, "%s did not read back\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
