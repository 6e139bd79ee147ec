// Throughput of the download dialog over HTTP: CProgressDlg::DownloadFile fetching a
// file from the loopback test platform into a local file, beside curl fetching the same
// file from the same server into a file, in the same run. Each round runs the dialog,
// curl, and curl followed by a sync of its file: the dialog syncs a download before it
// takes the target's name (a crash never leaves a half-written copy where the user's
// was), which plain curl does not pay. Every timed part starts after a sync, so that none
// pays for the write-back of the file before it. The medians are printed with the
// dialog's ratio to each curl rate (the goal: at least 0.8 of plain curl's).
// Usage: progress_download_bench [megabytes, default 200] [rounds, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/measure.h"
#include "client/download/progress_dlg.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultMegabytes = 200;
constexpr int kDefaultRounds = 5;
constexpr const char* kCurlTimeoutSeconds = "300";

// Seconds curl takes to fetch `url` into `file`, then to sync it when `synced`; -1 when it
// failed.
double TimeCurl(const std::string& url, const stdfs::path& file, bool synced) {
  stdfs::remove(file);
  ::sync();
  std::string command = std::string("curl -s --noproxy '*' --max-time ") + kCurlTimeoutSeconds +
                        " -o " + file.string() + " " + url;
  if (synced)
    command += " && sync " + file.string();  // coreutils' sync of one file: fsync
  const auto start = bench::Clock::now();
  if (std::system(command.c_str()) != 0)
    return -1;
  return bench::Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  if (megabytes <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: progress_download_bench [megabytes] [rounds]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  const stdfs::path pages = desktop.folder() / "pages";
  const stdfs::path local = desktop.folder() / "local";
  stdfs::create_directories(pages);
  stdfs::create_directories(local);
  bench::WritePatternFile(pages / "big.dwg", static_cast<long long>(megabytes) << 20);

  testpeers::test_platform::ServerOptions options;
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  if (!server.ok()) {
    std::fprintf(stderr, "the test platform did not start: %s\n", server.error().message.c_str());
    return 1;
  }
  const std::string url = server.value().url("/big.dwg");
  platform::ui::DefaultUser user;  // a failure's box takes its default button
  platform::ui::ScopedUser installed(&user);

  std::vector<double> dialog, curl, curlSynced;
  for (int round = 0; round < rounds; ++round) {
    stdfs::remove(local / "dialog.dwg");
    ::sync();
    auto start = Clock::now();
    CProgressDlg dlg;
    dlg.SetServer(HttpAddressServer());
    int result = dlg.DownloadFile(url, (local / "dialog.dwg").string(), "");
    // The dialog waits 500 ms on its first timer before it starts: not transfer time.
    double seconds = bench::Seconds(start) - kStepDelayMs / 1000.0;
    if (result != 1) {
      std::fprintf(stderr, "the dialog's download failed\n");
      return 1;
    }
    dialog.push_back(seconds);
    curl.push_back(TimeCurl(url, local / "curl.dwg", false));
    curlSynced.push_back(TimeCurl(url, local / "curl.dwg", true));
    if (curl.back() < 0 || curlSynced.back() < 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    std::printf("round %d: dialog %.3f s, curl %.3f s, curl and sync %.3f s\n", round + 1,
                dialog.back(), curl.back(), curlSynced.back());
  }
  const double ours = bench::Median(dialog), theirs = bench::Median(curl),
               synced = bench::Median(curlSynced);
  std::printf(
      "%d MB over HTTP, median of %d: dialog %.1f MB/s, curl %.1f MB/s (ratio %.2f), "
      "curl and sync %.1f MB/s (ratio %.2f)\n",
      megabytes, rounds, megabytes / ours, megabytes / theirs, theirs / ours, megabytes / synced,
      synced / ours);
  return 0;
}
