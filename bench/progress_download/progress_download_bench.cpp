// Throughput of the download dialog over HTTP: CProgressDlg::DownloadFile fetching a
// file from the loopback test platform into a local file, beside curl fetching the same
// file from the same server into a file, in the same run. Each round runs the dialog, the
// download loop alone (the dialog's transport with a view that does nothing: what the
// dialog adds per block is the difference), curl, and curl followed by a sync of its file:
// the dialog syncs a download before it takes the target's name (a crash never leaves a
// half-written copy where the user's was), which plain curl does not pay. Every timed part
// writes a fresh name and starts after a sync, so that none pays for the write-back of the
// file before it. The medians are printed with the dialog's ratio to each.
// Usage: progress_download_bench [megabytes, default 200] [rounds, default 5]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bare_download.h"
#include "bench/measure.h"
#include "client/download/progress_dlg.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kDefaultMegabytes = 200;
constexpr int kDefaultRounds = 5;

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

  bench::TimedPart dialog, bare, curl, curlSynced;
  for (int round = 0; round < rounds; ++round) {
    stdfs::remove(local / "dialog.dwg");
    ::sync();
    const bench::PartTimer timer(RUSAGE_SELF);
    CProgressDlg dlg;
    dlg.SetServer(HttpAddressServer());
    const int result = dlg.DownloadFile(url, (local / "dialog.dwg").string(), "");
    // The dialog waits 500 ms on its first timer before it starts: not transfer time.
    timer.End(dialog, kStepDelayMs / 1000.0);
    if (result != 1) {
      std::fprintf(stderr, "the dialog's download failed\n");
      return 1;
    }
    if (!bench::TimeComparisonsAndPrintRound(round, url, local, dialog, bare, curl, curlSynced))
      return 1;
  }
  bench::PrintDownloadMedians("HTTP", megabytes, rounds, dialog, bare, curl, curlSynced);
  return 0;
}
