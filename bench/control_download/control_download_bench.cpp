// Throughput of the control's download dialog: CProgressDlg fetching a file from the
// loopback test platform into a folder, beside curl fetching the same file from the same
// server, in the same run. Each round runs both; the medians are printed with the
// dialog's ratio to curl's rate (the goal: at least 0.5).
// Usage: control_download_bench [megabytes, default 50] [rounds, default 5]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "control/progress_dlg.h"
#include "platform/com/runtime.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
using bench::Clock;

constexpr int kDefaultMegabytes = 50;
constexpr int kDefaultRounds = 5;
constexpr const char* kCurlTimeoutSeconds = "300";

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  if (megabytes <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: control_download_bench [megabytes] [rounds]\n");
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
  platform::com::ApartmentScope apartment;
  platform::ui::DefaultUser user;  // a failure's box takes its default button
  platform::ui::ScopedUser installed(&user);

  std::vector<double> dialog_seconds, curl_seconds;
  for (int round = 0; round < rounds; ++round) {
    stdfs::remove(local / "big.dwg");
    auto start = Clock::now();
    control::CProgressDlg dialog;
    dialog.m_strUrl = url;
    dialog.m_strFolder = local.string();
    const int result = dialog.do_modal();
    // The dialog waits on its timer before it starts: not transfer time.
    const double seconds = bench::Seconds(start) - control::kTransferDelayMs / 1000.0;
    if (result != platform::ui::IDOK) {
      std::fprintf(stderr, "the dialog's download failed\n");
      return 1;
    }
    dialog_seconds.push_back(seconds);

    stdfs::remove(local / "curl.dwg");
    start = Clock::now();
    const std::string command = std::string("curl -s --noproxy '*' --max-time ") +
                                kCurlTimeoutSeconds + " -o '" + (local / "curl.dwg").string() +
                                "' " + url;
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    curl_seconds.push_back(bench::Seconds(start));
    std::printf("round %d: dialog %.3f s, curl %.3f s\n", round + 1, dialog_seconds.back(),
                curl_seconds.back());
  }
  const double ours = bench::Median(dialog_seconds), theirs = bench::Median(curl_seconds);
  std::printf("%d MB over HTTP, median of %d: dialog %.1f MB/s, curl %.1f MB/s, ratio %.2f\n",
              megabytes, rounds, megabytes / ours, megabytes / theirs, theirs / ours);
  return 0;
}
