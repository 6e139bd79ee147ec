// File sharing, the in-use test and atomic rewrites between real processes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/whole_file.h"
#include "platform/fs/win_error.h"
#include "testkit/child_process.h"

namespace platform::fs {
namespace {

// Longest wait for a line or the end of a helper; they answer in milliseconds.
constexpr std::chrono::milliseconds kHelperTimeout{20000};
constexpr int kHelperTimeoutMs = static_cast<int>(kHelperTimeout.count());
// Helpers racing for one exclusive open.
constexpr int kRacingHolderCount = 4;
// Rewrites made by the writer while the test reads.
constexpr int kRewriteCount = 200;

using tests::ChildProcess;

// A helper with its standard input and output on pipes; it ends when its input closes.
ChildProcess helper(const std::vector<std::string>& args) {
  tests::ChildOptions options;
  options.input = tests::ChildInput::kPipe;
  options.pipe_output = true;
  auto started = ChildProcess::Start(FS_HELPER_PATH, args, options);
  // EXPECT rather than ASSERT, because ASSERT_TRUE returns without a value and so only compiles in
  // a function returning void.
  EXPECT_TRUE(started.ok()) << started.error().message;
  return std::move(started).value();
}

// A helper holding `path` open; fails the test when it could not.
ChildProcess holder(const std::filesystem::path& path, const std::string& access,
                    const std::string& share) {
  ChildProcess child = helper({"hold", path.native(), access, share});
  // The helper prints "held" only after its open succeeded, so once this line is read the caller's
  // checks cannot run ahead of the hold. A refused open shows up here as "error <code>".
  EXPECT_EQ(child.ReadLine(kHelperTimeout).value_or("(no answer)"), "held");
  return child;
}

// What a helper's single open of `path` gives: "ok" or "error <code>".
std::string open_in_child(const std::filesystem::path& path, const std::string& access,
                          const std::string& share) {
  ChildProcess child = helper({"open", path.native(), access, share});
  std::string answer = child.ReadLine(kHelperTimeout).value_or("(no answer)");
  // The answer is printed before the helper exits, while a successful open may still be in force.
  // Waiting for the exit keeps that open from disturbing the caller's next check.
  child.Wait(kHelperTimeoutMs);
  return answer;
}

// Gives 0 for a successful open and the error code otherwise, so that a test can compare both
// outcomes as one number.
int open_code(const std::filesystem::path& path, std::uint32_t access, std::uint32_t share) {
  Result<File> opened = open_file(path, access, share, Disposition::kOpenExisting);
  return opened.ok() ? 0 : opened.error().code;
}

int code_of(const Result<void>& result) {
  return result.ok() ? 0 : result.error().code;
}

TEST(FileSharingTest, FileHeldByAnotherProcessIsInUse) {
  TestFolder folder;
  std::filesystem::path path = folder / "drawing.dwg";
  write_test_file(path, "data");
  ChildProcess child = holder(path, "r", "r");

  // Sharing is checked both ways. Here our share of 0 clashes with the holder's read access; on
  // the next line we share everything, but the holder shares only reading, so our write access is
  // refused. Read access with read sharing suits both sides.
  EXPECT_EQ(open_code(path, GENERIC_READ, 0), ERROR_SHARING_VIOLATION) << "the in-use test";
  EXPECT_EQ(open_code(path, GENERIC_WRITE, kShareAll), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(open_code(path, GENERIC_READ, FILE_SHARE_READ), 0);
  EXPECT_EQ(code_of(delete_file(path)), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(code_of(move_file(path, folder / "moved.dwg")), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(code_of(write_whole_file_atomically(path, "new")), ERROR_SHARING_VIOLATION);
  // The refused delete, move and rewrite must also have left the content untouched.
  EXPECT_EQ(read_test_file(path), "data");

  // The end of its input ends the helper's read loop, and it then returns 0.
  child.CloseInput();
  EXPECT_EQ(child.Wait(kHelperTimeoutMs), 0);
  EXPECT_EQ(open_code(path, GENERIC_READ | GENERIC_WRITE, 0), 0) << "free once the holder ends";
}

TEST(FileSharingTest, LocksDieWithAKilledHolder) {
  TestFolder folder;
  std::filesystem::path path = folder / "held.dat";
  write_test_file(path, "data");
  ChildProcess child = holder(path, "rw", "-");
  EXPECT_EQ(open_code(path, GENERIC_READ, kShareAll), ERROR_SHARING_VIOLATION);
  child.Kill();
  // Asks for no sharing at all, so any hold left over from the killed process would make it fail.
  EXPECT_EQ(open_code(path, GENERIC_READ, 0), 0);
}

TEST(FileSharingTest, AnotherProcessSeesOurHoldAndReadOnlyAttribute) {
  TestFolder folder;
  std::filesystem::path held = folder / "held.dat";
  std::filesystem::path read_only = folder / "ro.dat";
  write_test_file(held, "x");
  write_test_file(read_only, "x");
  Result<File> ours = open_file(held, GENERIC_READ, 0, Disposition::kOpenExisting);
  ASSERT_TRUE(ours.ok());
  ASSERT_TRUE(set_read_only(read_only, true).ok());

  // 32 is ERROR_SHARING_VIOLATION: the child shares everything, but our own open shares nothing.
  // The 5 below is ERROR_ACCESS_DENIED, which comes from the read-only attribute, as nobody holds
  // that file.
  EXPECT_EQ(open_in_child(held, "r", "rwd"), "error 32");
  EXPECT_EQ(open_in_child(read_only, "w", "rwd"), "error 5");
  EXPECT_EQ(open_in_child(read_only, "r", "rwd"), "ok");
  ours.value().close();
  EXPECT_EQ(open_in_child(held, "r", "-"), "ok");
}

TEST(FileSharingTest, RacingExclusiveOpensNeverBothWin) {
  TestFolder folder;
  std::filesystem::path path = folder / "race.dat";
  write_test_file(path, "x");
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (int i = 0; i < kRacingHolderCount; ++i) {
    // All helpers are started before any answer is read, so that their opens can overlap. Their
    // inputs stay open until the vector goes, so a winner still holds the file while the others
    // answer.
    children.push_back(std::make_unique<ChildProcess>(helper({"hold", path.native(), "r", "-"})));
  }
  int held = 0;
  for (auto& child : children) {
    std::string answer = child->ReadLine(kHelperTimeout).value_or("(no answer)");
    if (answer == "held") {
      ++held;
    } else {
      EXPECT_EQ(answer, "error 32");
    }
  }
  // One "held" and three "error 32" give 1, and two winners would fail. No winner at all is
  // accepted too.
  EXPECT_LE(held, 1);
}

TEST(FileSharingTest, ReaderNeverSeesAHalfWrittenRewrite) {
  TestFolder folder;
  std::filesystem::path path = folder / "profile.ini";
  // Both strings must equal the two contents in the helper's rewrite command byte for byte, or the
  // comparison in the loop fails on a good read.
  const std::string first(1000, 'a');
  const std::string second(50000, 'b');
  ASSERT_TRUE(write_whole_file_atomically(path, first).ok());
  ChildProcess writer = helper({"rewrite", path.native(), std::to_string(kRewriteCount)});
  int reads = 0;
  bool saw_first = false, saw_second = false;
  auto deadline = std::chrono::steady_clock::now() + kHelperTimeout;
  for (;;) {
    // Bounds the loop in case the writer ends or hangs without printing a line.
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer did not finish";
    Result<std::string> bytes = read_whole_file(path);
    ASSERT_TRUE(bytes.ok()) << bytes.error().message;
    ASSERT_TRUE(bytes.value() == first || bytes.value() == second)
        << "a read of " << bytes.value().size() << " bytes";
    (bytes.value() == first ? saw_first : saw_second) = true;
    ++reads;
    // Only every 20th read looks for the writer's answer, with a zero timeout, so that most of the
    // time goes into reading. An "error <code>" line also leaves the loop, after failing the
    // comparison with "done".
    if (reads % 20 == 0) {
      // The writer says "done" at its end; poll briefly for it now and then.
      Result<std::string> line = writer.ReadLine(std::chrono::milliseconds(0));
      if (line.ok()) {
        EXPECT_EQ(line.value(), "done");
        break;
      }
    }
  }
  EXPECT_EQ(writer.Wait(kHelperTimeoutMs), 0);
  // The file starts as the first content, and the last of the 200 rewrites (i = 199, odd) leaves
  // the second. Reads made only before the writer began or only after it finished would therefore
  // see just one of them.
  EXPECT_TRUE(saw_first && saw_second) << "the reads overlapped the rewrites";
}

}  // namespace
}  // namespace platform::fs
