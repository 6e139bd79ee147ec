// Several processes write into one registry key at the same time; every write must
// survive and the hive must stay readable throughout.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "testkit/child_process.h"

namespace platform::registry {
namespace {

// How long a peer may take; it is killed after that and the test fails.
constexpr int kPeerTimeLimitMs = 120000;
constexpr int kWriters = 2;
constexpr int kValuesPerWriter = 80;

// Gives the test its own registry root in a fresh temporary folder. ATELION_ROOT is set before a
// writer starts, since a child can inherit only what the environment holds by then.
class ConcurrentWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern must be a writable string, and root_ is
    // taken from it only afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "registry-writers-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("ATELION_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ATELION_ROOT");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

TEST_F(ConcurrentWritersTest, WritersInSeveralProcessesLoseNothing) {
  const std::filesystem::path start_file = root_ / "start";
  std::vector<tests::ChildProcess> writers;
  for (int w = 0; w < kWriters; ++w) {
    auto started = tests::ChildProcess::Start(
        REGISTRY_WRITER,
        {start_file.string(), "w" + std::to_string(w), std::to_string(kValuesPerWriter)});
    ASSERT_TRUE(started.ok()) << started.error().message;
    writers.push_back(std::move(started.value()));
  }
  // Created only once both writers are started: they poll for this file and touch the key after it
  // appears.
  std::ofstream(start_file).put('1');
  for (auto& writer : writers)
    EXPECT_EQ(writer.Wait(kPeerTimeLimitMs), 0);

  Result<Key> key = open_key(Hive::kLocalMachine, "Software\\Halcyra\\Shared");
  ASSERT_TRUE(key.ok()) << key.error().message;
  std::set<std::string> values;
  // Indexes run up from 0 until the first error, whatever its cause, so an enumeration that breaks
  // off early shows up below as missing names.
  for (uint32_t i = 0;; ++i) {
    Result<NamedValue> named = key.value().enum_value(i);
    if (!named.ok())
      break;
    values.insert(named.value().name);
  }
  std::set<std::string> subkeys;
  for (uint32_t i = 0;; ++i) {
    Result<std::string> name = key.value().enum_key(i);
    if (!name.ok())
      break;
    subkeys.insert(name.value());
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::string name = "w" + std::to_string(w) + "-" + std::to_string(i);
      EXPECT_TRUE(values.count(name)) << name;
      // Must match kSubkeyEvery in registry_writer.cpp: with 80 values, i = 0, 10, ... 70 gives 8
      // subkeys per writer.
      if (i % 10 == 0) {
        EXPECT_TRUE(subkeys.count(name)) << name;
      }
      // UINT32_MAX lies outside 0..79, so a failed query cannot pass for a stored value.
      EXPECT_EQ(key.value().query_dword(name).value_or(UINT32_MAX), static_cast<uint32_t>(i));
    }
  }
  // 2 * 80 = 160 distinct names; a larger set would mean the key holds a name no writer gave it.
  EXPECT_EQ(values.size(), static_cast<size_t>(kWriters * kValuesPerWriter));
}

}  // namespace
}  // namespace platform::registry
