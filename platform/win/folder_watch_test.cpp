// The folder-change kit in one process: its refusals, delivery on the making thread (also
// in a modal loop), the end of a watched folder, and a stop that drops queued notices.
// The changes of another process are in tests/win.
#include "platform/win/folder_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"
#include "platform/win/errors.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"
#include "platform/win/test_desktop.h"
#include "platform/win/test_folder_watch.h"

namespace platform::win {
namespace {

namespace stdfs = std::filesystem;

using testing::NoticeRecorder;
using testing::PumpUntil;

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(tree_);
    stdfs::create_directories(witness_tree_);
  }
  // Shows that the reader has come past what was done so far: a file made in a second
  // watched folder, whose notice comes after theirs.
  void Settle(FolderWatcher& watcher) {
    if (!watcher.is_watched(witness_tree_)) {
      ASSERT_EQ(watcher.watch_folder(witness_tree_, witness_), 0u);
    }
    const std::string mark = (witness_tree_ / std::to_string(++marks_)).native();
    std::ofstream(mark) << "";
    ASSERT_TRUE(PumpUntil([&] { return Contains(witness_.lines, "added " + mark); }));
  }

  testing::TestDesktop desktop_;
  fs::ScratchFolder scratch_{"atwatch"};
  stdfs::path tree_ = scratch_ / "tree";
  stdfs::path witness_tree_ = scratch_ / "witness";
  NoticeRecorder witness_;
  int marks_ = 0;
};

TEST_F(FolderWatchTest, RefusedFoldersAreNotWatched) {
  std::ofstream(scratch_ / "plain.txt") << "x";
  struct Case {
    const char* name;
    stdfs::path folder;
    Uint code;
  } cases[] = {
      {"missing", scratch_ / "missing", fs::ERROR_PATH_NOT_FOUND},
      {"a file", scratch_ / "plain.txt", fs::ERROR_DIRECTORY},
  };
  FolderWatcher watcher;
  NoticeRecorder recorder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(watcher.watch_folder(c.folder, recorder), c.code);
    EXPECT_FALSE(watcher.is_watched(c.folder));
    EXPECT_FALSE(watcher.unwatch_folder(c.folder));
  }
}

TEST_F(FolderWatchTest, NoticesComeOnTheMakingThreadAlsoInAModalLoop) {
  FolderWatcher watcher;
  NoticeRecorder recorder;
  // Set up from another thread, as the renderer thread does.
  std::thread([&] { EXPECT_EQ(watcher.watch_folder(tree_.native() + "/", recorder), 0u); }).join();
  EXPECT_TRUE(watcher.is_watched(tree_));
  EXPECT_TRUE(watcher.is_watched(tree_.native() + "/"));

  ModalLoop loop;
  recorder.on_notice = [&] {
    if (recorder.lines.size() == 2)
      loop.end(IDOK);
  };
  std::ofstream(tree_ / "a.dwg") << "";
  EXPECT_EQ(loop.run(), IDOK);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"started " + tree_.native(),
                                                      "added " + (tree_ / "a.dwg").native()}));
  EXPECT_TRUE(recorder.all_on_maker);
}

TEST_F(FolderWatchTest, WatchedFolderThatGoesAwayStopsItsWatch) {
  struct Case {
    const char* name;
    std::function<void(const stdfs::path&)> end;
  } cases[] = {
      {"deleted", [](const stdfs::path& folder) { stdfs::remove_all(folder); }},
      {"renamed away",
       [](const stdfs::path& folder) { stdfs::rename(folder, folder.native() + "-moved"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const stdfs::path folder = tree_ / c.name;
    stdfs::create_directories(folder / "sub");
    FolderWatcher watcher;
    NoticeRecorder recorder;
    ASSERT_EQ(watcher.watch_folder(folder, recorder), 0u);
    c.end(folder);
    ASSERT_TRUE(PumpUntil([&] { return Contains(recorder.lines, "stopped " + folder.native()); }));
    EXPECT_FALSE(watcher.is_watched(folder));
    // The folder's new place, or a new folder of the old name, is not watched.
    stdfs::create_directories(folder);
    std::ofstream(folder / "late.txt") << "late";
    if (stdfs::exists(folder.native() + "-moved"))
      std::ofstream(folder.native() + "-moved/late.txt") << "late";
    const std::size_t seen = recorder.lines.size();
    Settle(watcher);
    EXPECT_EQ(recorder.lines.size(), seen) << recorder.lines.back();
  }
}

TEST_F(FolderWatchTest, StopDropsNoticesAlreadyQueued) {
  FolderWatcher watcher;
  NoticeRecorder recorder;
  ASSERT_EQ(watcher.watch_folder(tree_, recorder), 0u);
  ASSERT_TRUE(PumpUntil([&] { return recorder.lines.size() == 1; }));
  std::ofstream(tree_ / "a.txt") << "a";
  // The reader has queued the notice once its message is in this thread's queue.
  Msg waiting;
  const auto deadline = std::chrono::steady_clock::now() + testing::kNoticeWait;
  while (!peek_message(&waiting, PM_NOREMOVE) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(watcher.unwatch_folder(tree_));
  EXPECT_FALSE(watcher.is_watched(tree_));
  EXPECT_FALSE(watcher.unwatch_folder(tree_));
  std::ofstream(tree_ / "b.txt") << "b";
  Settle(watcher);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"started " + tree_.native()}));
}

TEST_F(FolderWatchTest, WatchingAgainHandsTheFolderToTheNewHandler) {
  FolderWatcher watcher;
  NoticeRecorder first;
  NoticeRecorder second;
  ASSERT_EQ(watcher.watch_folder(tree_, first), 0u);
  ASSERT_EQ(watcher.watch_folder(tree_, second), 0u);
  std::ofstream(tree_ / "a.txt") << "";
  ASSERT_TRUE(PumpUntil([&] { return second.lines.size() == 2; }));
  EXPECT_EQ(second.lines.back(), "added " + (tree_ / "a.txt").native());
  // The first watch ended before its start was delivered.
  EXPECT_TRUE(first.lines.empty());
}

// More folders than the user's watches: the watch starts with the folders that fit, says
// what it could not cover, and says it again for a folder made later that does not fit.
TEST_F(FolderWatchTest, FoldersBeyondTheWatchLimitAreToldAndTheRestIsWatched) {
  for (const char* folder : {"a", "b", "c"})
    stdfs::create_directories(tree_ / folder);
  set_folder_watch_cap_for_testing(2);
  EXPECT_EQ(folder_watch_limit(), 2u);
  FolderWatcher watcher;
  NoticeRecorder recorder;
  ASSERT_EQ(watcher.watch_folder(tree_, recorder), 0u);
  const std::string limit =
      "read error " + tree_.native() + " " + std::to_string(kErrorNotEnoughQuota);
  std::ofstream(tree_ / "root.dwg") << "";
  ASSERT_TRUE(PumpUntil(
      [&] { return Contains(recorder.lines, "added " + (tree_ / "root.dwg").native()); }));
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"started " + tree_.native(), limit,
                                                      "added " + (tree_ / "root.dwg").native()}));
  stdfs::create_directories(tree_ / "d");
  ASSERT_TRUE(PumpUntil([&] { return recorder.lines.size() == 5; }));
  EXPECT_EQ(recorder.lines[3], "added " + (tree_ / "d").native());
  EXPECT_EQ(recorder.lines[4], limit);
  // With no watch left even for the folder itself, nothing is watched.
  set_folder_watch_cap_for_testing(0);
  EXPECT_EQ(watcher.watch_folder(witness_tree_, witness_), kErrorNotEnoughQuota);
  set_folder_watch_cap_for_testing(-1);
  EXPECT_GT(folder_watch_limit(), 0u);
}

// A kit made on one desktop and used on the next (an application object that outlives a
// test's desktop) makes its hidden window again, so notices still arrive.
TEST(FolderWatchDesktopTest, AKitMadeOnAnEndedDesktopStillDelivers) {
  std::optional<testing::TestDesktop> first(std::in_place);
  FolderWatcher watcher;
  first.reset();
  testing::TestDesktop second;
  fs::ScratchFolder scratch{"atwatch"};
  NoticeRecorder recorder;
  ASSERT_EQ(watcher.watch_folder(scratch.path(), recorder), 0u);
  std::ofstream(scratch / "a.dwg") << "";
  EXPECT_TRUE(
      PumpUntil([&] { return Contains(recorder.lines, "added " + (scratch / "a.dwg").native()); }));
}

}  // namespace
}  // namespace platform::win
