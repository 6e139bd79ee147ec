// The folder-change kit watching what another process does: every kind of change in one
// table of notices, and a stop and a destruction while the other process goes on writing.
#include <dirent.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs/test_folder.h"
#include "platform/win/folder_watch.h"
#include "platform/win/messages.h"
#include "platform/win/process_identity.h"
#include "platform/win/test_desktop.h"
#include "platform/win/test_folder_watch.h"
#include "testkit/child_process.h"

namespace win = platform::win;
namespace stdfs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kReplyWait{20000};

using win::testing::NoticeRecorder;
using win::testing::PumpUntil;

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks))
      count += entry->d_name[0] != '.';
    ::closedir(tasks);
  }
  return count;
}

class FolderWatchCrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stdfs::create_directories(tree_);
    stdfs::create_directories(outside_);
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kPipe;
    options.pipe_output = true;
    auto started = testkit::ChildProcess::Start(TREE_CHANGER, {}, options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    changer_.emplace(std::move(started).value());
  }
  // "@W/" and "@O/" stand for the watched tree and a folder outside it.
  std::string Expand(std::string text) const {
    for (auto [mark, folder] : {std::pair{"@W/", &tree_}, std::pair{"@O/", &outside_}}) {
      const std::string with = folder->native() + "/";
      for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += with.size())
        text.replace(at, 3, with);
    }
    return text;
  }
  // Sends the changer its command lines and waits for an answer to each.
  void Change(const std::string& commands) {
    ASSERT_TRUE(changer_->Write(Expand(commands) + "\n").ok());
    for (size_t lines = std::count(commands.begin(), commands.end(), '\n') + 1; lines > 0;
         --lines) {
      auto reply = changer_->ReadLine(kReplyWait);
      ASSERT_TRUE(reply.ok());
      ASSERT_EQ(reply.value(), "ok");
    }
  }

  win::testing::TestDesktop desktop_;
  platform::fs::ScratchFolder scratch_{"atwatchx"};
  stdfs::path tree_ = scratch_ / "tree";
  stdfs::path outside_ = scratch_ / "outside";
  std::optional<testkit::ChildProcess> changer_;
};

TEST_F(FolderWatchCrossProcessTest, EveryKindOfChangeGivesItsNoticesInOrder) {
  std::ofstream(outside_ / "e.txt") << "from outside";
  struct Step {
    const char* commands;
    std::vector<std::string> notices;
  };
  const Step steps[] = {
      {"create @W/a.txt", {"added @W/a.txt"}},
      {"write @W/a.txt hello", {"modified @W/a.txt"}},
      {"rename @W/a.txt @W/b.txt", {"renamed @W/a.txt -> @W/b.txt"}},
      {"create @W/c.txt", {"added @W/c.txt"}},
      // Over an existing file: a name change, no removal of the old one.
      {"rename @W/c.txt @W/b.txt", {"renamed @W/c.txt -> @W/b.txt"}},
      // A file made at once in a new folder, maybe before the folder's watch is set.
      {"mkdir @W/sub\ncreate @W/sub/d.txt", {"added @W/sub", "added @W/sub/d.txt"}},
      {"write @W/sub/d.txt more", {"modified @W/sub/d.txt"}},
      {"rename @O/e.txt @W/sub/e.txt", {"added @W/sub/e.txt"}},
      {"rename @W/b.txt @O/b.txt", {"removed @W/b.txt"}},
      {"chmod @W/sub/d.txt", {"modified @W/sub/d.txt"}},
      {"delete @W/sub/e.txt", {"removed @W/sub/e.txt"}},
      {"rename @W/sub @W/moved", {"renamed @W/sub -> @W/moved"}},
      {"write @W/moved/d.txt last", {"modified @W/moved/d.txt"}},
      // Anything left over from the steps above would come before this.
      {"create @W/end.txt", {"added @W/end.txt"}},
  };
  win::FolderWatcher watcher;
  NoticeRecorder recorder;
  ASSERT_EQ(watcher.watch_folder(tree_, recorder), 0u);
  std::vector<std::string> expected{"started " + tree_.native()};
  ASSERT_TRUE(PumpUntil([&] { return recorder.lines.size() == expected.size(); }));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.commands);
    Change(step.commands);
    for (const std::string& notice : step.notices)
      expected.push_back(Expand(notice));
    ASSERT_TRUE(PumpUntil([&] { return recorder.lines.size() >= expected.size(); }))
        << "got " << recorder.lines.size() << ", last " << recorder.lines.back();
  }
  EXPECT_EQ(recorder.lines, expected);
  EXPECT_TRUE(recorder.all_on_maker);
}

TEST_F(FolderWatchCrossProcessTest, StopAndDestructionWhileAnotherProcessWrites) {
  const int threads_before = ThreadCount();
  Change("churn @W/busy.txt");
  const std::string busy = "modified " + (tree_ / "busy.txt").native();
  {
    win::FolderWatcher watcher;
    NoticeRecorder recorder;
    ASSERT_EQ(watcher.watch_folder(tree_, recorder), 0u);
    ASSERT_TRUE(PumpUntil(
        [&] { return std::count(recorder.lines.begin(), recorder.lines.end(), busy) >= 3; }));
    ASSERT_TRUE(watcher.unwatch_folder(tree_));
    const std::size_t at_stop = recorder.lines.size();

    // A second kit shows when this thread has seen what came after the stop.
    const stdfs::path witness_tree = scratch_ / "witness";
    stdfs::create_directories(witness_tree);
    win::FolderWatcher witness;
    NoticeRecorder witnessed;
    ASSERT_EQ(witness.watch_folder(witness_tree, witnessed), 0u);
    std::ofstream(witness_tree / "mark") << "";
    ASSERT_TRUE(PumpUntil([&] { return witnessed.lines.size() == 2; }));
    EXPECT_EQ(recorder.lines.size(), at_stop);

    // Destroyed in the middle of the writes, with notices on their way.
    auto second = std::make_unique<win::FolderWatcher>();
    NoticeRecorder late;
    ASSERT_EQ(second->watch_folder(tree_, late), 0u);
    ASSERT_TRUE(PumpUntil([&] { return late.lines.size() >= 2; }));
    second.reset();
    const std::size_t at_end = late.lines.size();
    std::ofstream(witness_tree / "mark2") << "";
    ASSERT_TRUE(PumpUntil([&] { return witnessed.lines.size() == 3; }));
    EXPECT_EQ(late.lines.size(), at_end);
  }
  EXPECT_EQ(ThreadCount(), threads_before);
}

}  // namespace
