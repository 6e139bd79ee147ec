// Throughput of the FTP client over loopback against pyftpdlib, printed beside curl
// fetching and storing the same file from the same server in the same run, and the
// listing parser's rate. Usage: ftp_transfer_bench [megabytes, default 200]
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/transfer/dir_list_parser.h"
#include "client/transfer/ftp_client.h"
#include "client/transfer/testing/ftp_test_peers.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultMegabytes = 200;
constexpr int kListingLines = 1'000'000;
constexpr unsigned kBenchReplyTimeoutSeconds = 60;
constexpr const char* kCurlTimeoutSeconds = "120";

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs curl with `args`; the seconds it took, or -1 when it failed.
double TimeCurl(const std::string& args) {
  auto start = Clock::now();
  std::string command = std::string("curl -s --max-time ") + kCurlTimeoutSeconds + " " + args;
  int rc = std::system(command.c_str());
  return rc == 0 ? Seconds(start) : -1;
}

void PrintRate(const char* what, double megabytes, double ours, double curl) {
  std::printf("%-22s client %8.1f MB/s   curl %8.1f MB/s   ratio %.2f\n", what, megabytes / ours,
              curl > 0 ? megabytes / curl : 0.0, curl > 0 ? curl / ours : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int megabytes = argc > 1 ? std::atoi(argv[1]) : kDefaultMegabytes;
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
  std::printf("%d MB over loopback, pyftpdlib, blocks of %d bytes\n", megabytes,
              nsFTP::kTransferBufferBytes);

  for (bool passive : {true, false}) {
    nsFTP::CFTPClient client;
    client.SetReplyTimeout(kBenchReplyTimeoutSeconds);
    client.SetResumeMode(false);
    if (!client.Login(peer->Logon())) {
      std::fprintf(stderr, "logon failed\n");
      return 1;
    }
    const nsFTP::CRepresentation image(nsFTP::CRepresentation::tImage);
    auto start = Clock::now();
    bool downloaded = client.DownloadFile("big.bin", (local / "big.bin").string(), image, passive);
    double download = Seconds(start);
    start = Clock::now();
    bool uploaded = client.UploadFile((local / "big.bin").string(), "up.bin", image, passive);
    double upload = Seconds(start);
    client.Logout();
    if (!downloaded || !uploaded) {
      std::fprintf(stderr, "transfer failed\n");
      return 1;
    }
    std::string mode = passive ? "" : "--ftp-port 127.0.0.1 --disable-eprt ";
    std::string pasv = passive ? "--disable-epsv " : "";
    double curlDownload = TimeCurl(mode + pasv + "-o /dev/null '" + url + "big.bin'");
    double curlUpload =
        TimeCurl(mode + pasv + "-T '" + (local / "big.bin").string() + "' '" + url + "curl.bin'");
    std::string label = passive ? "passive" : "active";
    PrintRate((label + " download").c_str(), megabytes, download, curlDownload);
    PrintRate((label + " upload").c_str(), megabytes, upload, curlUpload);
  }

  // The parser on a long Unix listing of the kind both test servers send.
  std::vector<std::string> lines;
  lines.reserve(kListingLines);
  for (int i = 0; i < kListingLines; ++i)
    lines.push_back("-rw-r--r--   1 root     root      " + std::to_string(1000 + i) +
                    " Dec 15 22:00 drawing-" + std::to_string(i) + ".dwg");
  nsFTP::CDirListParser parser;
  nsFTP::CFTPFileStatus status;
  size_t parsed = 0;
  auto start = Clock::now();
  for (const std::string& line : lines)
    parsed += parser.Parse(status, line) ? 1 : 0;
  double seconds = Seconds(start);
  std::printf("listing parser        %.0f lines/s (%zu of %d lines parsed)\n",
              kListingLines / seconds, parsed, kListingLines);
  return 0;
}
