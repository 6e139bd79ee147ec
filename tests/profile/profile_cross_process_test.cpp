#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/profile_test_support.h"

extern char** environ;

namespace platform::profile {
namespace {

using testing::TempFolder;

// Keys each writer adds: enough that the two writers overlap for many rewrites.
constexpr int kKeysPerWriter = 150;
// How long a peer may run before the test gives up on it.
constexpr std::chrono::seconds kPeerTimeLimitS{120};
constexpr std::chrono::milliseconds kPeerPollMs{5};

// A child process running profile_peer; killed by its pid when the test ends first.
class PeerProcess {
 public:
  explicit PeerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), PROFILE_PEER_PATH);
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, PROFILE_PEER_PATH, nullptr, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
  }
  ~PeerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PeerProcess(PeerProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  PeerProcess& operator=(PeerProcess&&) = delete;
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // The exit code, or -1 when the process was killed, did not start or overran the limit.
  int wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPeerTimeLimitS;
    while (pid_ > 0) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (std::chrono::steady_clock::now() > deadline)
        return -1;  // the destructor kills it
      std::this_thread::sleep_for(kPeerPollMs);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

TEST(ProfileCrossProcessTest, TwoWritersAndAReaderLoseNothing) {
  TempFolder folder;
  const std::string ini = (folder / "Shared.ini").string();
  const std::string go = (folder / "go").string();
  const std::string stop = (folder / "stop").string();
  const std::string count = std::to_string(kKeysPerWriter);

  std::vector<PeerProcess> writers;
  writers.emplace_back(std::vector<std::string>{"write", ini, go, "A", count});
  writers.emplace_back(std::vector<std::string>{"write", ini, go, "B", count});
  PeerProcess watcher({"watch", ini, go, stop});
  for (const PeerProcess& writer : writers)
    ASSERT_TRUE(writer.started());
  ASSERT_TRUE(watcher.started());
  std::ofstream(go).put('1');  // all start together

  for (PeerProcess& writer : writers)
    EXPECT_EQ(writer.wait(), 0);
  std::ofstream(stop).put('1');
  EXPECT_EQ(watcher.wait(), 0);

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
