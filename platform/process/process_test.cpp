#include "platform/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/fs/fd_io.h"
#include "platform/fs/test_folder.h"
#include "platform/fs/win_error.h"

namespace platform::process {
namespace {

constexpr std::chrono::milliseconds kChildTimeLimitMs{20000};

// The first line the child writes to `fd` (without its "\n").
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (fs::read_exact(fd, &c, 1).bytes == 1 && c != '\n')
    line += c;
  return line;
}

// Whether `pid` has ended: gone, or a zombie that its new parent has yet to reap.
bool Ended(pid_t pid) {
  FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr)
    return true;
  char state = 0;
  int got = std::fscanf(stat, "%*d %*s %c", &state);
  std::fclose(stat);
  return got == 1 && (state == 'Z' || state == 'X');
}

// Polls Ended for up to the child time limit (a killed process needs a moment to go).
bool EndsSoon(pid_t pid) {
  for (auto waited = std::chrono::milliseconds(0); waited < kChildTimeLimitMs;
       waited += std::chrono::milliseconds(1)) {
    if (Ended(pid))
      return true;
    ::usleep(1000);
  }
  return false;
}

TEST(ProcessTest, AProgramThatCannotRunFailsTheStart) {
  for (bool search_path : {false, true}) {
    ProcessOptions options;
    options.search_path = search_path;
    Result<Process> started = Process::start({"/nonexistent/program"}, options);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().code, fs::ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(start_detached({"no-such-program-here"}, options).ok());
  }
  EXPECT_FALSE(Process::start({}).ok());
}

TEST(ProcessTest, PipesAndPassedDescriptorsReachTheirNumbers) {
  int extra[2];
  ASSERT_EQ(::pipe2(extra, O_CLOEXEC), 0);
  ProcessOptions options;
  options.input = Stream::kPipe;
  options.output = Stream::kPipe;
  options.passed_fds = {{extra[1], 4}};
  Result<Process> started =
      Process::start({"/bin/sh", "-c", "read line; echo \"got $line\"; echo side >&4"}, options);
  ASSERT_TRUE(started.ok()) << started.error().message;
  ::close(extra[1]);
  Process child = std::move(started).value();
  ASSERT_TRUE(child.write_input("one\n").ok());
  EXPECT_EQ(ReadLine(child.output_fd()), "got one");
  EXPECT_EQ(ReadLine(extra[0]), "side");
  ::close(extra[0]);
  std::optional<int> status = child.wait_for(kChildTimeLimitMs);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(exit_code_of(*status), 0);
  // Its input is gone: writing fails instead of raising SIGPIPE.
  EXPECT_FALSE(child.write_input("late\n").ok());
}

// The options' entries replace the starter's values of their names; every other variable
// comes along, with a search of PATH as without.
TEST(ProcessTest, TheChildTakesTheGivenEnvironmentOverTheStarters) {
  ::setenv("ATELION_PROCESS_TEST_KEPT", "kept", 1);
  ::setenv("ATELION_PROCESS_TEST_SET", "old", 1);
  for (bool search_path : {false, true}) {
    ProcessOptions options;
    options.output = Stream::kPipe;
    options.search_path = search_path;
    options.environment = {"ATELION_PROCESS_TEST_SET=new", "ATELION_PROCESS_TEST_ADDED=a=b"};
    Result<Process> started = Process::start(
        {search_path ? "sh" : "/bin/sh", "-c",
         "echo \"$ATELION_PROCESS_TEST_KEPT $ATELION_PROCESS_TEST_SET $ATELION_PROCESS_TEST_ADDED "
         "$(env | grep -c ^ATELION_PROCESS_TEST_SET=)\""},
        options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    Process child = std::move(started).value();
    EXPECT_EQ(ReadLine(child.output_fd()), "kept new a=b 1");
    ASSERT_TRUE(child.wait_for(kChildTimeLimitMs).has_value());
  }
  ::unsetenv("ATELION_PROCESS_TEST_KEPT");
  ::unsetenv("ATELION_PROCESS_TEST_SET");
}

TEST(ProcessTest, AGroupEndsWithItsHolderHelpersIncluded) {
  pid_t leader = -1;
  pid_t helper = -1;
  {
    ProcessOptions options;
    options.output = Stream::kPipe;
    options.own_group = true;
    options.end = EndBy::kTerminate;
    options.end_grace = std::chrono::milliseconds(200);
    // The helper ignores SIGTERM: only the group's SIGKILL ends it.
    Result<Process> started = Process::start(
        {"/bin/sh", "-c", "(trap '' TERM; exec sleep 600) & echo $!; wait"}, options);
    ASSERT_TRUE(started.ok()) << started.error().message;
    leader = started.value().pid();
    EXPECT_EQ(::getpgid(leader), leader);
    helper = std::stoi(ReadLine(started.value().output_fd()));
    EXPECT_FALSE(started.value().wait_for(std::chrono::milliseconds(0)).has_value());
    EXPECT_FALSE(Ended(helper));
  }
  EXPECT_TRUE(Ended(leader));
  EXPECT_TRUE(EndsSoon(helper)) << "the helper outlived its group";
}

TEST(ProcessTest, ADetachedChildRunsOnWithoutAHolder) {
  fs::TestFolder folder;
  const std::filesystem::path done = folder / "done";
  ASSERT_TRUE(start_detached({"/bin/sh", "-c",
                              "echo $PPID > '" + done.string() + ".tmp' && mv '" + done.string() +
                                  ".tmp' '" + done.string() + "'"})
                  .ok());
  for (int i = 0; i < 20000 && !std::filesystem::exists(done); ++i)
    ::usleep(1000);
  // Its parent is not this process: nothing here has to reap it.
  EXPECT_NE(fs::read_test_file(done), std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(std::filesystem::exists(done));
}

}  // namespace
}  // namespace platform::process
