// Throughput of the FTP client over loopback against pyftpdlib, beside curl fetching and
// storing the same file from the same server in the same run: the four transfers
// (download and upload, passive and active) run in several rounds, and each median is
// printed with its ratio to curl's. Both write their downloads to a fresh name in the same
// folder: the copy of the round before is removed before each runs, outside its time (the
// client's download goes to a hidden file, synced and renamed onto the name: replacing a
// 200 MB copy would add the freeing of the old file, about 90 ms, to its time alone; for
// curl, truncating it makes the file system write the old data back at close). Each
// download is also timed beside curl followed by a sync of its file, which plain curl does
// not pay, and every timed download starts after a sync, so that none pays for the
// write-back of the file before it. Then the listing parser's rate.
// Usage: ftp_transfer_bench [megabytes, default 200] [rounds, default 5]
//                           [listing lines, default 1,000,000]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "client/transfer/dir_list_parser.h"
#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultMegabytes = 200;
constexpr int kDefaultRounds = 5;
constexpr int kDefaultListingLines = 1'000'000;
constexpr unsigned kBenchReplyTimeoutSeconds = 60;
constexpr const char* kCurlTimeoutSeconds = "120";

// Runs curl with `args`; the seconds it took, or -1 when it failed.
double TimeCurl(const std::string& args) {
  auto start = Clock::now();
  std::string command = std::string("curl -s --max-time ") + kCurlTimeoutSeconds + " " + args;
  int rc = std::system(command.c_str());
  return rc == 0 ? bench::Seconds(start) : -1;
}

// The seconds of each round, the client's and curl's (and, for a download, curl's with its
// file synced), for one transfer.
struct Timings {
  const char* label;
  std::vector<double> client;
  std::vector<double> curl;
  std::vector<double> curlSynced;
};

void PrintMedian(const Timings& t, double megabytes) {
  double ours = bench::Median(t.client), curl = bench::Median(t.curl);
  std::printf("%-18s client %8.1f MB/s   curl %8.1f MB/s   ratio %.2f", t.label, megabytes / ours,
              megabytes / curl, curl / ours);
  if (!t.curlSynced.empty()) {
    double synced = bench::Median(t.curlSynced);
    std::printf("   curl and sync %8.1f MB/s   ratio %.2f", megabytes / synced, synced / ours);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRounds;
  const int listingLines = argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultListingLines;
  const size_t bytes = static_cast<size_t>(megabytes) << 20;
  nsFTP::testing::CTempFolder temp;
  fs::path root = temp.Path() / "root", local = temp.Path() / "local";
  fs::create_directories(root);
  fs::create_directories(local);
  nsFTP::testing::WriteFileBytes(root / "big.bin", nsFTP::testing::PatternBytes(bytes, 7));

  std::optional<nsFTP::testing::CFtpPeer> peer = nsFTP::testing::StartPyftpdlib(root, temp.Path());
  if (!peer) {
    std::fprintf(stderr, "pyftpdlib did not start\n");
    return 1;
  }
  const std::string url = "ftp://tester:s3cret@127.0.0.1:" + std::to_string(peer->port) + "/";
  std::printf("%d MB over loopback, pyftpdlib, blocks of %d bytes, median of %d rounds\n",
              megabytes, nsFTP::kTransferBufferBytes, rounds);

  Timings timings[] = {{"passive download", {}, {}, {}},
                       {"passive upload", {}, {}, {}},
                       {"active download", {}, {}, {}},
                       {"active upload", {}, {}, {}}};
  for (int round = 0; round < rounds; ++round) {
    for (bool passive : {true, false}) {
      Timings& download = timings[passive ? 0 : 2];
      Timings& upload = timings[passive ? 1 : 3];
      nsFTP::CFTPClient client;
      client.SetReplyTimeout(kBenchReplyTimeoutSeconds);
      client.SetResumeMode(false);
      if (!client.Login(peer->Logon())) {
        std::fprintf(stderr, "logon failed\n");
        return 1;
      }
      const nsFTP::CRepresentation image(nsFTP::CRepresentation::tImage);
      fs::remove(local / "big.bin");
      ::sync();
      auto start = Clock::now();
      bool downloaded =
          client.DownloadFile("big.bin", (local / "big.bin").string(), image, passive);
      download.client.push_back(bench::Seconds(start));
      start = Clock::now();
      bool uploaded = client.UploadFile((local / "big.bin").string(), "up.bin", image, passive);
      upload.client.push_back(bench::Seconds(start));
      client.Logout();
      if (!downloaded || !uploaded) {
        std::fprintf(stderr, "transfer failed\n");
        return 1;
      }
      std::string mode = passive ? "" : "--ftp-port 127.0.0.1 --disable-eprt ";
      std::string pasv = passive ? "--disable-epsv " : "";
      const std::string fetch =
          mode + pasv + "-o '" + (local / "curl.bin").string() + "' '" + url + "big.bin'";
      fs::remove(local / "curl.bin");
      ::sync();
      download.curl.push_back(TimeCurl(fetch));
      fs::remove(local / "curl.bin");
      ::sync();
      download.curlSynced.push_back(
          TimeCurl(fetch + " && sync '" + (local / "curl.bin").string() + "'"));
      upload.curl.push_back(TimeCurl(mode + pasv + "-T '" + (local / "big.bin").string() + "' '" +
                                     url + "curl.bin'"));
      if (download.curl.back() < 0 || download.curlSynced.back() < 0 || upload.curl.back() < 0) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
      }
    }
  }
  for (const Timings& t : timings)
    PrintMedian(t, megabytes);

  // The parser on a long Unix listing of the kind both test servers send.
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(listingLines));
  for (int i = 0; i < listingLines; ++i)
    lines.push_back("-rw-r--r--   1 root     root      " + std::to_string(1000 + i) +
                    " Dec 15 22:00 drawing-" + std::to_string(i) + ".dwg");
  nsFTP::CDirListParser parser;
  nsFTP::CFTPFileStatus status;
  size_t parsed = 0;
  auto start = Clock::now();
  for (const std::string& line : lines)
    parsed += parser.Parse(status, line) ? 1 : 0;
  double seconds = bench::Seconds(start);
  std::printf("listing parser     %.0f lines/s (%zu of %d lines parsed)\n", listingLines / seconds,
              parsed, listingLines);
  return 0;
}
