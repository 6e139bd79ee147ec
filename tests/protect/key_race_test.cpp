// Several processes of one user protect data at the same moment on a profile that
// has no key yet: they must end up with one key, so every blob opens afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/protect/protect.h"

extern char** environ;

namespace platform::protect {
namespace {

constexpr int kPeers = 6;
constexpr int kRounds = 3;

// A child process, killed and reaped when the holder goes unless it was waited for.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
      pid_ = -1;
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // The exit code, or -1 when it did not exit normally.
  int wait() {
    int status = 0;
    pid_t pid = std::exchange(pid_, -1);
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
      return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
};

std::vector<uint8_t> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string bytes = whole.str();
  return {bytes.begin(), bytes.end()};
}

TEST(ProtectKeyRaceTest, ProcessesMakingTheFirstKeyAtOnceEndWithOneKey) {
  std::string pattern = (std::filesystem::temp_directory_path() / "protect-race-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root = pattern;
  setenv("ATELION_ROOT", root.c_str(), 1);
  // Each round is a new user, so each round races for a first key.
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    setenv("ATELION_USER", ("racer" + std::to_string(round)).c_str(), 1);
    const std::filesystem::path start_file = root / ("start" + std::to_string(round));
    std::vector<std::unique_ptr<ChildProcess>> peers;
    for (int p = 0; p < kPeers; ++p) {
      peers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{
          PROTECT_PEER, start_file.string(), (root / ("blob" + std::to_string(p))).string(),
          "secret " + std::to_string(p)}));
      ASSERT_TRUE(peers.back()->started());
    }
    std::ofstream(start_file).put('1');
    for (auto& peer : peers)
      EXPECT_EQ(peer->wait(), 0);

    for (int p = 0; p < kPeers; ++p) {
      Result<std::vector<uint8_t>> plain =
          unprotect_data(read_file(root / ("blob" + std::to_string(p))));
      ASSERT_TRUE(plain.ok()) << "peer " << p << ": " << plain.error().message;
      const std::string expected = "secret " + std::to_string(p);
      EXPECT_EQ(plain.value(), std::vector<uint8_t>(expected.begin(), expected.end()));
    }
    // No temporary key file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_file().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
  }
  unsetenv("ATELION_ROOT");
  unsetenv("ATELION_USER");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace platform::protect
