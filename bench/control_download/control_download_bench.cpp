// The control's download dialog as a person waits for it: CProgressDlg fetching a set of
// files from the loopback test platform into a folder, one dialog per file as a page asks
// for them, from the first dialog's opening to the last file in place, beside the download
// loop alone (the dialog's transport with a view that does nothing: what the dialog adds per
// block is the difference), curl fetching the same files from the same server, and curl
// followed by a sync of its files (the dialog syncs a download before it takes its name), in
// the same run. Each dialog starts its transfer on a timer, kTransferDelayMs after it is up:
// the person's wait holds those timers, the dialog's transfer rate leaves them out. Every
// timed part writes fresh names and starts after a sync. The total is the same for each set:
// one file of all of it, 10 files of a tenth, and so on.
// Usage: control_download_bench [megabytes, default 50] [rounds, default 5]
//                               [file counts..., default 1 10 100]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bare_download.h"
#include "bench/download_figures.h"
#include "control/download/progress_dlg.h"
#include "platform/com/runtime.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kDefaultMegabytes = 50;
constexpr int kDefaultRounds = 5;
const std::vector<int> kDefaultFileCounts = {1, 10, 100};

// A dialog for each file of the set, into `folder`; false when one failed.
bool DownloadWithDialogs(const bench::FileSet& set, const stdfs::path& folder) {
  for (const std::string& url : set.urls) {
    control::CProgressDlg dlg;
    dlg.m_strUrl = url;
    dlg.m_strFolder = folder.string();
    if (dlg.do_modal() != platform::ui::IDOK)
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  std::vector<int> counts;
  for (int i = 3; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty())
    counts = kDefaultFileCounts;
  if (megabytes <= 0 || rounds <= 0 ||
      std::any_of(counts.begin(), counts.end(), [](int n) { return n <= 0; })) {
    std::fprintf(stderr, "usage: control_download_bench [megabytes] [rounds] [file counts...]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  const stdfs::path pages = desktop.folder() / "pages";
  const stdfs::path local = desktop.folder() / "local";
  const stdfs::path dialogs = desktop.folder() / "dialogs";  // the dialog names its copies
  for (const stdfs::path& folder : {pages, local, dialogs})
    stdfs::create_directories(folder);
  testpeers::test_platform::ServerOptions options;
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  if (!server.ok()) {
    std::fprintf(stderr, "the test platform did not start: %s\n", server.error().message.c_str());
    return 1;
  }
  const pid_t serverPid = server.value().pid();
  platform::com::ApartmentScope apartment;
  platform::ui::DefaultUser user;  // a failure's box takes its default button
  platform::ui::ScopedUser installed(&user);

  return bench::RunDownloadRounds(pages, server.value().origin(), serverPid, counts, megabytes,
                                  rounds, control::kTransferDelayMs, local, dialogs, "",
                                  [&](const bench::FileSet& set, const std::vector<stdfs::path>&) {
                                    return DownloadWithDialogs(set, dialogs);
                                  });
}
