// Protects a text as the current user, as one of several processes that start at
// once on a profile without a key, and writes the blob to a file.
//
// Usage: protect_peer <start-file> <blob-file> <text>
// It waits for <start-file> to appear so that all peers race for the first key.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/protect/protect.h"
#include "testkit/start_file.h"

namespace {

// The peers race for the first key: they look often, so that they begin nearly together.
constexpr auto kStartPollInterval = std::chrono::microseconds(200);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: protect_peer <start-file> <blob-file> <text>\n");
    return 2;
  }
  if (!tests::WaitForStartFile(argv[1], kStartPollInterval))
    return 3;
  const std::string_view text = argv[3];
  platform::Result<std::vector<uint8_t>> blob =
      platform::protect::protect_data({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (!blob.ok()) {
    std::fprintf(stderr, "%s\n", blob.error().message.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(blob.value().data()),
            static_cast<std::streamsize>(blob.value().size()));
  return out.good() ? 0 : 1;
}
