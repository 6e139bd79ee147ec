// The client's start: from starting the program to the test platform's start page shown,
// beside a bare Chromium started with the same flags on the same page in the same run.
// "Shown" is the page's load event, which the page reports to the server; both runs are
// timed by that same request. Prints each run, the medians and their ratio. The client's
// first round is a first start: its cache holds older pages than the server's and goes.
// Usage: client_start_bench [rounds, default 5]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "client/app/atelion_app.h"
#include "client/mainframe/main_frame.h"
#include "platform/profile/profile.h"
#include "platform/web/engine.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int kDefaultRounds = 5;
constexpr auto kShownTimeout = seconds(60);
constexpr auto kEndTimeout = seconds(30);
constexpr auto kPoll = milliseconds(10);

// A child in a process group of its own, ended with the whole group.
class Group {
 public:
  explicit Group(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The browser's own chatter (it finds no system bus here) is not the benchmark's.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, args[0], &files, &attr, args.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
  }
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;
  ~Group() { end(); }
  pid_t pid() const { return pid_; }
  // Waits for the child to end by itself; true when it did.
  bool wait(steady_clock::duration timeout) {
    const auto deadline = steady_clock::now() + timeout;
    while (pid_ > 0 && steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ::kill(-pid_, SIGKILL);
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(kPoll);
    }
    return false;
  }
  void end() {
    if (pid_ <= 0)
      return;
    ::kill(-pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

bool PageShown(testpeers::test_platform::PlatformServer& server) {
  return server.saw_request("/__page_shown");
}

// Milliseconds until the start page reports itself; negative when it never did.
double TimeToShown(testpeers::test_platform::PlatformServer& server,
                   steady_clock::time_point start) {
  while (steady_clock::now() - start < kShownTimeout) {
    if (PageShown(server))
      return duration<double, std::milli>(steady_clock::now() - start).count();
    std::this_thread::sleep_for(kPoll);
  }
  return -1;
}

double BareChromium(testpeers::test_platform::PlatformServer& server, const fs::path& profile) {
  platform::web::EngineSettings settings;
  settings.cache_path = profile;
  settings.containment = true;
  std::vector<std::string> argv;
  for (const auto& a : platform::web::Engine::command_line(settings))
    if (a != "--remote-debugging-pipe")
      argv.push_back(a);
  argv.back() = server.url("/");
  // Only the figures matter here, not the requests' record.
  (void)server.clear_requests();
  const auto start = steady_clock::now();
  Group chromium(argv);
  return chromium.pid() > 0 ? TimeToShown(server, start) : -1;
}

double Client(testpeers::test_platform::PlatformServer& server) {
  // Only the figures matter here, not the requests' record.
  (void)server.clear_requests();
  const auto start = steady_clock::now();
  Group client({NIMBREL_PATH});
  double shown = client.pid() > 0 ? TimeToShown(server, start) : -1;
  // A clean end: the main window is asked to close.
  platform::win::Hwnd main =
      platform::win::find_window(std::string(kMainFrameClassName), std::nullopt);
  if (main != platform::win::kNoWindow)
    // A client that ended already needs no closing.
    (void)platform::win::post_message(main, platform::win::WM_CLOSE, 0, 0);
  if (!client.wait(kEndTimeout))
    std::printf("  (the client did not end by itself)\n");
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
  if (rounds <= 0) {
    std::fprintf(stderr, "usage: client_start_bench [rounds]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
  testpeers::test_platform::ServerOptions options;
  options.pages = BENCH_PAGES_DIR;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  if (!server.ok()) {
    std::fprintf(stderr, "test platform: %s\n", server.error().message.c_str());
    return 1;
  }
  CAtelionApp app;
  std::string folder;
  app.GetAppDataFolder(folder);
  // Without its home page the client would be timed on a start that never reaches it.
  platform::Result<void> home = platform::profile::write_string(
      folder + kClientUserIniName, "Setting", "HomeUrl", server.value().url("/"));
  if (!home.ok()) {
    std::fprintf(stderr, "home page setting: %s\n", home.error().message.c_str());
    return 1;
  }

  std::vector<double> bare;
  std::vector<double> client;
  for (int round = 0; round < rounds; ++round) {
    // A fresh profile each time for the bare browser; the client keeps its cache, as a
    // client started again does.
    bare.push_back(
        BareChromium(server.value(), desktop.folder() / ("bare" + std::to_string(round))));
    client.push_back(Client(server.value()));
    std::printf("round %d: bare Chromium %.0f ms, client %.0f ms\n", round + 1, bare.back(),
                client.back());
  }
  const double bare_median = bench::Median(bare);
  const double client_median = bench::Median(client);
  std::printf("start page shown, median of %d: bare Chromium %.0f ms, client %.0f ms (%.2fx)\n",
              rounds, bare_median, client_median, client_median / bare_median);
  return 0;
}
