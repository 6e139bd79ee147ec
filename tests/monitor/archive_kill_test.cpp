// A client killed while it saves the monitored-file archive leaves an archive that loads
// whole: the list of the last save that finished, or the one before, never a cut one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "client/app/monitor/monitored_file_archive.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKillRounds = 30;
// Kill moments are spread over this long after the first save.
constexpr int kLongestKillDelayUs = 40000;
constexpr std::chrono::milliseconds kStartWait{60000};
// The saver's two lists (archive_saver.cpp).
constexpr size_t kShortListRecords = 300;
constexpr size_t kLongListRecords = 500;

TEST(MonitoredArchiveKillTest, KilledSaverLeavesTheOldListOrTheNew) {
  platform::win::testing::TestDesktop desktop;
  const fs::path archive = platform::fs::atelion_folder() / "MonitorFiles_zhang.ini";
  std::mt19937 random(20261216);
  for (int round = 0; round < kKillRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    testkit::ChildOptions options;
    options.pipe_output = true;
    auto started = testkit::ChildProcess::Start(ARCHIVE_SAVER, {"zhang"}, options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    testkit::ChildProcess saver = std::move(started).value();
    auto line = saver.ReadLine(kStartWait);
    ASSERT_TRUE(line.ok() && line.value() == "saved");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % kLongestKillDelayUs));
    saver.Kill();

    auto bytes = platform::fs::read_test_file(archive);
    MonitoredFileArchiveRead read = ReadMonitoredFileArchive(bytes);
    ASSERT_TRUE(read.status.ok()) << read.status.error().message;
    ASSERT_FALSE(read.records.empty());
    const std::string list = read.records.front()->m_strWatchPath.substr(0, 1);
    const size_t length = list == "a" ? kShortListRecords : kLongListRecords;
    ASSERT_EQ(read.records.size(), length);
    for (size_t i = 0; i < read.records.size(); ++i)
      ASSERT_EQ(read.records[i]->m_strWatchPath, list + "-" + std::to_string(i));
  }
}

}  // namespace
