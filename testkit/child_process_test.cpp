/*
 * Drives ChildProcess against real programs, /bin/cat and /bin/sh, to pin down its pipes, its ways
 * of ending a child and its error file. Scripts print "ready" where the test must know that the
 * shell is past its set-up before it is stopped. The 20-second time-outs bound a failing run; a
 * passing one does not wait them out.
 */
#include "testkit/child_process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>

#include "platform/fs/test_folder.h"
#include "testkit/file_bytes.h"

namespace testkit {
namespace {

constexpr int kChildTimeoutMs = 20000;
constexpr std::chrono::milliseconds kLineTimeout{20000};

ChildOptions Piped(ChildEnd end = ChildEnd::kKill) {
  ChildOptions options;
  options.input = ChildInput::kPipe;
  options.pipe_output = true;
  options.end = end;
  return options;
}

TEST(ChildProcessTest, AProgramThatCannotRunIsAnError) {
  auto started = ChildProcess::Start("/nonexistent/program", {});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().code, ENOENT);
}

TEST(ChildProcessTest, LinesBothWaysAndTheEndOfItsInput) {
  auto started = ChildProcess::Start("/bin/cat", {}, Piped());
  ASSERT_TRUE(started.ok()) << started.error().message;
  ChildProcess cat = std::move(started).value();
  ASSERT_TRUE(cat.Write("one\ntwo\n").ok());
  EXPECT_EQ(cat.ReadLine(kLineTimeout).value_or("(none)"), "one");
  EXPECT_EQ(cat.ReadLine(kLineTimeout).value_or("(none)"), "two");
  // Both lines were taken with their newlines, so a single look finds nothing and reports the
  // time-out.
  auto nothing = cat.ReadLine(std::chrono::milliseconds(0));
  ASSERT_FALSE(nothing.ok());
  EXPECT_EQ(nothing.error().code, ETIMEDOUT);
  cat.CloseInput();
  EXPECT_FALSE(cat.ReadLine(kLineTimeout).ok()) << "its output ends with its input";
  EXPECT_EQ(cat.Wait(kChildTimeoutMs), 0);
}

TEST(ChildProcessTest, StopEndsTheChildTheWayItsOptionsSay) {
  struct Case {
    const char* name;
    ChildEnd end;
    const char* script;
    bool exited;   // else killed by SIGKILL
    int exitCode;  // when exited
  };
  const Case cases[] = {
      {"input closed: it ends by itself", ChildEnd::kCloseInput, "cat >/dev/null; exit 3", true, 3},
      {"terminated: its handler runs", ChildEnd::kTerminate,
       "trap 'exit 7' TERM; echo ready; while :; do sleep 0.01; done", true, 7},
      {"killed at once", ChildEnd::kKill, "trap '' TERM; echo ready; cat", false, 0},
      {"input closed but ignored: killed after the grace", ChildEnd::kCloseInput,
       "exec 0</dev/null; echo ready; while :; do sleep 0.01; done", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildOptions options = Piped(c.end);
    // A child that should end by itself gets 20 s, so a slow machine does not turn its exit into a
    // kill; one that ignores the closed input gets 200 ms, which keeps the test short.
    options.exit_grace = std::chrono::milliseconds(kChildTimeoutMs);
    if (!c.exited)
      options.exit_grace = std::chrono::milliseconds(200);
    auto started = ChildProcess::Start("/bin/sh", {"-c", c.script}, options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    // Waiting for "ready" ensures the trap or the redirection is in place; a SIGTERM sent earlier
    // would kill the shell instead of letting it exit with 7. The first script prints nothing, so
    // it is not read.
    if (c.end != ChildEnd::kCloseInput || !c.exited) {
      ASSERT_EQ(started.value().ReadLine(kLineTimeout).value_or("(none)"), "ready");
    }
    int status = started.value().Stop();
    EXPECT_EQ(started.value().pid(), -1);
    if (c.exited) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }
  }
}

TEST(ChildProcessTest, StandardErrorIsAppendedToTheErrorFile) {
  platform::fs::TestFolder folder;
  const auto log = folder / "child.log";
  // The temporary stream closes at the end of this statement, so its line is in the file before
  // the child adds to it.
  std::ofstream(log) << "before\n";
  ChildOptions options;
  options.input = ChildInput::kNull;
  options.error_file = log;
  auto started = ChildProcess::Start("/bin/sh", {"-c", "cat; echo oops >&2"}, options);
  ASSERT_TRUE(started.ok()) << started.error().message;
  EXPECT_EQ(started.value().Wait(kChildTimeoutMs), 0) << "its input is empty";
  EXPECT_EQ(ReadFileBytes(log), "before\noops\n");
}

}  // namespace
}  // namespace testkit
