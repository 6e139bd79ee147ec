#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/profile_test_support.h"
#include "testkit/child_process.h"

namespace platform::profile {
namespace {

using testing::TempFolder;

// Keys each writer adds: enough that the two writers overlap for many rewrites.
constexpr int kKeysPerWriter = 150;
// How long a peer may run before the test gives up on it.
constexpr int kPeerTimeLimitMs = 120000;

// A child process running profile_peer; killed by its pid when the test ends first.
tests::ChildProcess StartPeer(const std::vector<std::string>& args) {
  auto started = tests::ChildProcess::Start(PROFILE_PEER_PATH, args);
  EXPECT_TRUE(started.ok()) << started.error().message;
  return std::move(started).value();
}

TEST(ProfileCrossProcessTest, TwoWritersAndAReaderLoseNothing) {
  TempFolder folder;
  const std::string ini = (folder / "Shared.ini").string();
  const std::string go = (folder / "go").string();
  const std::string stop = (folder / "stop").string();
  const std::string count = std::to_string(kKeysPerWriter);

  std::vector<tests::ChildProcess> writers;
  writers.push_back(StartPeer({"write", ini, go, "A", count}));
  writers.push_back(StartPeer({"write", ini, go, "B", count}));
  tests::ChildProcess watcher = StartPeer({"watch", ini, go, stop});
  std::ofstream(go).put('1');  // all start together

  for (tests::ChildProcess& writer : writers)
    EXPECT_EQ(writer.Wait(kPeerTimeLimitMs), 0);
  std::ofstream(stop).put('1');
  EXPECT_EQ(watcher.Wait(kPeerTimeLimitMs), 0);

  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kKeysPerWriter; ++i) {
      const std::string key = prefix + std::to_string(i);
      EXPECT_EQ(get_string(ini, "Shared", key, "(lost)", 260), "值" + std::to_string(i)) << key;
    }
  }
  const std::string last = get_string(ini, "Shared", "Last", "", 260);
  EXPECT_TRUE(last == "A" + std::to_string(kKeysPerWriter - 1) ||
              last == "B" + std::to_string(kKeysPerWriter - 1))
      << last;
}

}  // namespace
}  // namespace platform::profile
