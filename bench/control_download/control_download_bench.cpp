// Throughput of the control's download dialog: CProgressDlg fetching a file from the
// loopback test platform into a folder, beside the download loop alone (the dialog's
// transport with a view that does nothing: what the dialog adds per block is the
// difference), curl fetching the same file from the same server, and curl followed by a
// sync of its file (the dialog syncs a download before it takes its name), in the same
// run. Every timed part writes a fresh name and starts after a sync. The medians are
// printed with the dialog's ratio to each.
// Usage: control_download_bench [megabytes, default 50] [rounds, default 5]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bare_download.h"
#include "bench/measure.h"
#include "control/download/progress_dlg.h"
#include "platform/com/runtime.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kDefaultMegabytes = 50;
constexpr int kDefaultRounds = 5;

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

  bench::TimedPart dialog, bare, curl, curlSynced;
  for (int round = 0; round < rounds; ++round) {
    stdfs::remove(local / "big.dwg");
    ::sync();
    const bench::PartTimer timer(RUSAGE_SELF);
    control::CProgressDlg dlg;
    dlg.m_strUrl = url;
    dlg.m_strFolder = local.string();
    const int result = dlg.do_modal();
    // The dialog waits on its timer before it starts: not transfer time.
    timer.End(dialog, control::kTransferDelayMs / 1000.0);
    if (result != platform::ui::IDOK) {
      std::fprintf(stderr, "the dialog's download failed\n");
      return 1;
    }
    if (!bench::TimeComparisonsAndPrintRound(round, url, local, dialog, bare, curl, curlSynced))
      return 1;
  }
  bench::PrintDownloadMedians("HTTP", megabytes, rounds, dialog, bare, curl, curlSynced);
  return 0;
}
