// The client's download dialog over HTTP as a person waits for it: CProgressDlg::DownloadFiles
// fetching a set of files from the loopback test platform into a folder, from the dialog's
// opening to the last file in place, beside the download loop alone (the dialog's transport
// with a view that does nothing: what the dialog adds per block is the difference), curl
// fetching the same files from the same server, and curl followed by a sync of its files
// (the dialog syncs a download before it takes the target's name: a crash never leaves a
// half-written copy where the user's was), in the same run. The dialog starts each file on
// a timer, kStepDelayMs after the one before: the person's wait holds those timers, the
// dialog's transfer rate leaves them out. Every timed part writes fresh names and starts
// after a sync, so that none pays for the write-back of the files before it. The total is
// the same for each set: one file of all of it, 10 files of a tenth, and so on.
// Usage: progress_download_bench [megabytes, default 200] [rounds, default 5]
//                                [file counts..., default 1 10 100]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bare_download.h"
#include "bench/download_figures.h"
#include "client/download/progress_dlg.h"
#include "client/transfer/oss_file_info.h"
#include "platform/ui/users/user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int kDefaultMegabytes = 200;
constexpr int kDefaultRounds = 5;
const std::vector<int> kDefaultFileCounts = {1, 10, 100};

// The dialog's list for the set, as a page hands it over: plain addresses, each to its copy.
std::vector<OSSFileInfo> Records(const bench::FileSet& set,
                                 const std::vector<stdfs::path>& copies) {
  std::vector<OSSFileInfo> records(static_cast<size_t>(set.count));
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].m_nTransferType = kTransferHttp;
    records[i].m_bNeedDownload = 1;
    records[i].m_strRemotePath = set.urls[i];
    records[i].m_strLocalPath = copies[i].string();
  }
  return records;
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
    std::fprintf(stderr, "usage: progress_download_bench [megabytes] [rounds] [file counts...]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  const stdfs::path pages = desktop.folder() / "pages";
  const stdfs::path local = desktop.folder() / "local";
  stdfs::create_directories(pages);
  stdfs::create_directories(local);
  testpeers::test_platform::ServerOptions options;
  options.pages = pages;
  auto server = testpeers::test_platform::PlatformServer::start(options);
  if (!server.ok()) {
    std::fprintf(stderr, "the test platform did not start: %s\n", server.error().message.c_str());
    return 1;
  }
  const pid_t serverPid = server.value().pid();
  platform::ui::DefaultUser user;  // a failure's box takes its default button
  platform::ui::ScopedUser installed(&user);

  return bench::RunDownloadRounds(
      pages, server.value().origin(), serverPid, counts, megabytes, rounds, kStepDelayMs, local,
      local, "dialog-", [](const bench::FileSet& set, const std::vector<stdfs::path>& copies) {
        CProgressDlg dlg;
        return dlg.DownloadFiles(Records(set, copies)) == 1;
      });
}
