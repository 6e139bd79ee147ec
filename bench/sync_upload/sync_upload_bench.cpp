// Throughput of the sync dialog's uploads: CDlgSync sending a file over FTP to pyftpdlib,
// beside `curl -T` of the same file to the same server in the same run, and over object
// storage to the loopback store. Each round runs all three; the medians are printed, the
// FTP one with the dialog's ratio to curl's rate (the goal: at least 0.8). Only the run
// is timed, not the dialog's timers before it.
// Usage: sync_upload_bench [megabytes, default 200] [rounds, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "client/download/progress_dlg.h"
#include "client/transfer/testing/ftp_test_peers.h"
#include "client/upload/sync_dlg.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"
#include "testpeers/objstore/objstore_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultMegabytes = 200;
constexpr int kDefaultRounds = 5;
constexpr const char* kCurlTimeoutSeconds = "300";
constexpr const char* kBucket = "bench";

// The dialog, timing its run and closing itself after it.
class CTimedSync : public CDlgSync {
 public:
  double m_dSeconds = 0;

 protected:
  void RunSync() override {
    const auto start = Clock::now();
    CDlgSync::RunSync();
    m_dSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The dialog's own window, alive while it runs this sync.
    (void)platform::win::post_message(hwnd(), platform::win::WM_COMMAND,
                                      ui::make_command_wparam(ui::IDCANCEL, ui::BN_CLICKED), 0);
  }
};

// One upload through the dialog; its seconds, or -1 when it failed.
double DialogUpload(int type, const std::string& server, const std::string& bucket,
                    const std::string& user, const std::string& password, int port,
                    const std::string& local, const std::string& remote) {
  CTimedSync dlg;
  dlg.SetServer({.nTransferType = type,
                 .strServer = server,
                 .strBucket = bucket,
                 .strUser = user,
                 .strPassword = password,
                 .nPort = port},
                0, 0);
  if (dlg.Run({local}, {remote}, {0}, {1}, {0}, {""}, 0) != 1)
    return -1;
  return dlg.m_dSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  if (megabytes <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: sync_upload_bench [megabytes] [rounds]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  const stdfs::path root = desktop.folder() / "root";
  const stdfs::path work = desktop.folder() / "work";
  const stdfs::path local = desktop.folder() / "big.dwg";
  stdfs::create_directories(root / "up");
  stdfs::create_directories(work);
  bench::WritePatternFile(local, static_cast<long long>(megabytes) << 20);
  // A person who lets the dialog run (it closes itself after its sync); a box nobody
  // expected takes its default button and is told on failure.
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);

  auto ftp = nsFTP::testing::StartPyftpdlib(root, work);
  if (!ftp) {
    std::fprintf(stderr, "pyftpdlib did not start\n");
    return 1;
  }
  testpeers::objstore::ServerOptions keys;
  testpeers::objstore::ObjstoreServer store(keys);
  if (!store.started()) {
    std::fprintf(stderr, "the object store did not start: %s\n", store.error().c_str());
    return 1;
  }

  std::vector<double> dialogFtp, curlFtp, dialogOss;
  for (int round = 0; round < rounds; ++round) {
    stdfs::remove(root / "up" / "dialog.dwg");
    const double ours = DialogUpload(kTransferFtp, "127.0.0.1", "", ftp->user, ftp->password,
                                     ftp->port, local.string(), "/up/dialog.dwg");
    stdfs::remove(root / "up" / "curl.dwg");
    const auto start = Clock::now();
    const std::string command = std::string("curl -s --max-time ") + kCurlTimeoutSeconds + " -T " +
                                local.string() + " ftp://" + ftp->user + ":" + ftp->password +
                                "@127.0.0.1:" + std::to_string(ftp->port) + "/up/curl.dwg";
    const bool curlOk = std::system(command.c_str()) == 0;
    const double theirs = std::chrono::duration<double>(Clock::now() - start).count();
    const double oss = DialogUpload(kTransferObjectStorage, store.ip_endpoint(), kBucket,
                                    keys.key_id, keys.secret, 0, local.string(), "/up/oss.dwg");
    if (ours < 0 || !curlOk || oss < 0) {
      std::fprintf(stderr, "an upload failed:%s%s%s\n", ours < 0 ? " the dialog's over FTP" : "",
                   curlOk ? "" : " curl's", oss < 0 ? " the dialog's to object storage" : "");
      for (const std::string& box : user.unexpected())
        std::fprintf(stderr, "  unexpected: %s\n", box.c_str());
      return 1;
    }
    dialogFtp.push_back(ours);
    curlFtp.push_back(theirs);
    dialogOss.push_back(oss);
    std::printf("round %d: dialog FTP %.3f s, curl FTP %.3f s, dialog object storage %.3f s\n",
                round + 1, ours, theirs, oss);
  }
  const double ours = bench::Median(dialogFtp), theirs = bench::Median(curlFtp),
               oss = bench::Median(dialogOss);
  std::printf(
      "%d MB, median of %d: FTP dialog %.1f MB/s, curl %.1f MB/s, ratio %.2f; "
      "object storage dialog %.1f MB/s\n",
      megabytes, rounds, megabytes / ours, megabytes / theirs, theirs / ours, megabytes / oss);
  return 0;
}
