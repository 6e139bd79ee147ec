// Runs the monitored-file archive fuzz entry over deterministic damage of a small archive
// (truncations, flipped and replaced bytes, cut and repeated spans) so that the ordinary
// build covers what the fuzzer covers at random; under the sanitizers a fault aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "client/app/monitor/fuzz/monitored_archive_check.h"
#include "platform/fs/test_folder.h"
#include "testkit/file_bytes.h"

namespace {

// How many damaged copies the test feeds in; enough to reach every field of the seed.
constexpr int kMutationCount = 6000;

std::string Seed() {
  OSSFileInfo first;
  first.m_bModified = 1;
  first.m_strWatchPath = "图纸/plan.dwg";
  first.m_strLocalPath = "/srv/drawings/zhang/图纸/plan.dwg";
  first.m_nSpecialtyId = 5;
  first.m_strSpecialtyName = "建筑";
  OSSFileInfo second = first;
  second.m_strWatchPath = "b.dwg";
  second.m_strXrefInfo = "x";
  return WriteMonitoredFileArchive({&first, &second});
}

std::string Damaged(const std::string& seed, std::mt19937& random, int round) {
  std::string bytes = seed;
  auto at = [&](size_t limit) { return static_cast<size_t>(random() % (limit + 1)); };
  switch (round % 5) {
    case 0:
      bytes.resize(at(bytes.size()));
      break;
    case 1:
      for (int i = 0; i < 3; ++i)
        bytes[at(bytes.size() - 1)] ^= static_cast<char>(1 << (random() % 8));
      break;
    case 2:
      bytes[at(bytes.size() - 1)] = "\xff\xfe\x00\x01\x80\x7f"[random() % 6];
      break;
    case 3: {
      size_t from = at(bytes.size() - 1);
      bytes.erase(from, 1 + random() % 16);
      break;
    }
    default: {
      size_t from = at(bytes.size() - 1);
      bytes.insert(at(bytes.size()), bytes.substr(from, 1 + random() % 40));
      break;
    }
  }
  return bytes;
}

TEST(MonitoredArchiveFuzzReplayTest, DamagedArchivesGiveRecordsOrErrorsThatRoundTrip) {
  platform::fs::TestFolder root;  // the user's key for stored passwords
  const std::string seed = Seed();
  ASSERT_EQ(monitored_archive_fuzz::CheckMonitoredArchiveInput(seed), "");
  std::mt19937 random(20261216);
  for (int round = 0; round < kMutationCount; ++round) {
    std::string bytes = Damaged(seed, random, round);
    ASSERT_EQ(monitored_archive_fuzz::CheckMonitoredArchiveInput(bytes), "") << "round " << round;
  }
}

// The corpus holds the seed and every input the fuzzer once found a fault with.
TEST(MonitoredArchiveFuzzReplayTest, CorpusInputsStayMended) {
  platform::fs::TestFolder root;
  const std::filesystem::path corpus =
      std::filesystem::path(ATELION_SOURCE_DIR) / "client/app/monitor/fuzz/corpus";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    EXPECT_EQ(
        monitored_archive_fuzz::CheckMonitoredArchiveInput(testkit::ReadFileBytes(entry.path())),
        "")
        << entry.path();
    ++count;
  }
  EXPECT_GE(count, 1);
}

}  // namespace
