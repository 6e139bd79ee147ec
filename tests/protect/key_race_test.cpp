// Several processes of one user protect data at the same moment on a profile that
// has no key yet: they must end up with one key, so every blob opens afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/test_folder.h"
#include "platform/protect/protect.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace platform::protect {
namespace {

// How long a peer may take; it is killed after that and the test fails.
constexpr int kPeerTimeLimitMs = 120000;
constexpr int kPeers = 6;
constexpr int kRounds = 3;

std::vector<uint8_t> read_file(const std::filesystem::path& file) {
  const std::string bytes = testkit::ReadFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

TEST(ProtectKeyRaceTest, ProcessesMakingTheFirstKeyAtOnceEndWithOneKey) {
  platform::fs::ScratchFolder folder("protect-race");
  const std::filesystem::path root = folder.path();
  setenv("ATELION_ROOT", root.c_str(), 1);
  // Each round is a new user, so each round races for a first key.
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    setenv("ATELION_USER", ("racer" + std::to_string(round)).c_str(), 1);
    const std::filesystem::path start_file = root / ("start" + std::to_string(round));
    std::vector<testkit::ChildProcess> peers;
    for (int p = 0; p < kPeers; ++p) {
      auto started = testkit::ChildProcess::Start(
          PROTECT_PEER, {start_file.string(), (root / ("blob" + std::to_string(p))).string(),
                         "secret " + std::to_string(p)});
      ASSERT_TRUE(started.ok()) << started.error().message;
      peers.push_back(std::move(started.value()));
    }
    std::ofstream(start_file).put('1');
    for (auto& peer : peers)
      EXPECT_EQ(peer.Wait(kPeerTimeLimitMs), 0);

    for (int p = 0; p < kPeers; ++p) {
      Result<std::vector<uint8_t>> plain =
          unprotect_data(read_file(root / ("blob" + std::to_string(p))));
      ASSERT_TRUE(plain.ok()) << "peer " << p << ": " << plain.error().message;
      const std::string expected = "secret " + std::to_string(p);
      EXPECT_EQ(plain.value(), std::vector<uint8_t>(expected.begin(), expected.end()));
    }
    // No temporary key file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
  }
  unsetenv("ATELION_ROOT");
  unsetenv("ATELION_USER");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform::protect
