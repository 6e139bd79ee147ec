// A second (or third) process for the cross-process profile tests.
//
//   profile_peer write <ini> <go-file> <prefix> <count>
//     waits for <go-file>, then writes [Shared] <prefix><i>=值<i> for i < count and
//     [Shared] Last=<prefix><i>, reading each key back at once. Exit 0, or 1 with a
//     message when a key it has just written does not read back.
//   profile_peer watch <ini> <go-file> <stop-file>
//     reads the whole file again and again until <stop-file> appears and checks every
//     snapshot: complete lines only, and never fewer keys than the snapshot before.
//     Exit 0, or 1 with the first bad snapshot.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include "platform/profile/profile.h"

namespace {

namespace profile = platform::profile;

// How long a peer waits for the go file, and a watcher for the stop file.
constexpr std::chrono::seconds kWaitLimitS{60};
constexpr std::chrono::microseconds kPollUs{100};
// The buffer of a read-back, in characters.
constexpr std::size_t kReadChars = 260;

bool wait_for(const std::filesystem::path& file) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimitS;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(kPollUs);
  }
  return true;
}

int write_keys(const std::filesystem::path& ini, const std::string& prefix, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string key = prefix + std::to_string(i);
    const std::string value = "值" + std::to_string(i);
    platform::Result<void> written = profile::write_string(ini, "Shared", key, value);
    if (!written.ok()) {
      std::fprintf(stderr, "write %s failed: %s\n", key.c_str(), written.error().message.c_str());
      return 1;
    }
    std::string read = profile::get_string(ini, "Shared", key, "(missing)", kReadChars);
    if (read != value) {
      std::fprintf(stderr, "%s reads back as \"%s\"\n", key.c_str(), read.c_str());
      return 1;
    }
    if (!profile::write_string(ini, "Shared", "Last", key).ok())
      return 1;
  }
  return 0;
}

// The number of "key=value" lines of a complete snapshot, or -1 when it is not whole.
int count_keys(const std::string& bytes) {
  if (!bytes.starts_with("[Shared]\r\n") || !bytes.ends_with("\r\n"))
    return -1;
  int keys = 0;
  std::string_view rest(bytes);
  rest.remove_prefix(std::string_view("[Shared]\r\n").size());
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    std::string_view line = rest.substr(0, end);
    if (line.find('=') == std::string_view::npos || line.find('\n') != std::string_view::npos)
      return -1;
    ++keys;
    rest.remove_prefix(end + 2);
  }
  return keys;
}

int watch(const std::filesystem::path& ini, const std::filesystem::path& stop) {
  int last_count = 0;
  long snapshots = 0;
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimitS;
  for (bool stopping = false; !stopping;) {
    stopping = std::filesystem::exists(stop);
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "watch: no stop file\n");
      return 1;
    }
    std::ifstream in(ini, std::ios::binary);
    if (!in)
      continue;  // not written yet
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++snapshots;
    int count = count_keys(bytes);
    if (count < last_count) {
      std::fprintf(stderr, "snapshot %ld: %d keys after %d:\n%s\n", snapshots, count, last_count,
                   bytes.c_str());
      return 1;
    }
    last_count = count;
  }
  std::printf("watch: %ld snapshots, %d keys at the end\n", snapshots, last_count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 6) {
    if (!wait_for(argv[3]))
      return 2;
    return write_keys(argv[2], argv[4], std::stoi(argv[5]));
  }
  if (mode == "watch" && argc == 5) {
    if (!wait_for(argv[3]))
      return 2;
    return watch(argv[2], argv[4]);
  }
  std::fprintf(stderr,
               "usage: profile_peer write <ini> <go> <prefix> <count> | "
               "watch <ini> <go> <stop>\n");
  return 2;
}
