// The page's listing of a local folder: FileClient.GetLocalFiles over a folder of many
// files (the reply built as the page receives it), beside Python's os.scandir with a
// stat of each file over the same folder in the same run, round by round. Prints the
// medians of the wall time and of the processor time, which a loaded machine disturbs less.
// Usage: local_listing_bench [FILES [ROUNDS]]   (default 20,000 files, 5 rounds)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "client/app/atelion_app.h"
#include "client/fileext/file_v8_handler.h"
#include "platform/win/test_desktop.h"

namespace {

namespace stdfs = std::filesystem;
namespace web = platform::web;

// The processor seconds, user and system, this thread has used.
double ThreadProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr int kDefaultFiles = 20000;
constexpr int kDefaultRounds = 5;

// Drawings and a few other kinds, as a project folder holds them.
void MakeFiles(const stdfs::path& folder, int count) {
  const char* kinds[] = {".dwg", ".dwg", ".dwg", ".pdf", ".xlsx"};
  for (int i = 0; i < count; ++i) {
    std::ofstream out(folder / ("图纸-" + std::to_string(i) + kinds[i % 5]), std::ios::binary);
    out << "drawing " << i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultFiles;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  if (count <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: local_listing_bench [files] [rounds]\n");
    return 2;
  }
  platform::win::testing::TestDesktop desktop;
  CAtelionApp& app = TheApp();
  app.UpdateSession([&desktop](SessionValues& session) {
    session.m_strWorkFolder = (desktop.folder() / "work").string();
  });
  const stdfs::path folder = stdfs::path(app.Session().m_strWorkFolder) / "项目库" / "图纸";
  stdfs::create_directories(folder);
  MakeFiles(folder, count);
  // The files' write-back would run beside whichever side comes first.
  ::sync();

  fileext::FileV8Handler handler(app);
  const std::vector<web::Value> arguments = {
      web::Value::string(R"({"DisplayPath":"图纸"})"),
      web::Value::string(R"({"FileBucketCHName":"项目库"})"),
      web::Value::string(R"({"AllowFiles":"所有文件|*.*||"})")};
  const std::string output = (desktop.folder() / "scandir.txt").string();
  const std::string peerCommand = "PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                                  "/bench/local_listing/scandir_listing.py' '" +
                                  folder.string() + "' 1 1 > '" + output + "'";
  // The sides take turns, a round each, so that both meet the machine and the kernel's
  // caches alike. Each turn lists twice and times the second listing (the script times its
  // own, not its start).
  std::vector<double> ours, peers, oursProcessor, peersProcessor;
  size_t replyBytes = 0;
  int peerCount = 0;
  for (int round = 0; round < rounds; ++round) {
    web::Value reply;
    std::string exception;
    bench::Clock::time_point start;
    double startProcessor = 0;
    for (int look = 0; look < 2; ++look) {
      start = bench::Clock::now();
      startProcessor = ThreadProcessorSeconds();
      if (!handler.execute("GetLocalFiles", arguments, &reply, &exception, {})) {
        std::fprintf(stderr, "GetLocalFiles failed\n");
        return 1;
      }
    }
    ours.push_back(bench::Seconds(start));
    oursProcessor.push_back(ThreadProcessorSeconds() - startProcessor);
    replyBytes = reply.as_string().size();

    double peer = -1, peerProcessor = -1;
    if (std::system(peerCommand.c_str()) != 0) {
      std::fprintf(stderr, "the scandir peer failed\n");
      return 1;
    }
    if (std::FILE* in = std::fopen(output.c_str(), "r")) {
      if (std::fscanf(in, "%lf %d %lf", &peer, &peerCount, &peerProcessor) != 3)
        peer = -1;
      std::fclose(in);
    }
    if (peer < 0) {
      std::fprintf(stderr, "the scandir peer told no time\n");
      return 1;
    }
    peers.push_back(peer);
    peersProcessor.push_back(peerProcessor);
  }

  const double median = bench::Median(ours);
  const double peer = bench::Median(peers);
  std::printf("GetLocalFiles over %d files (%zu bytes of reply), median of %d: %.1f ms\n", count,
              replyBytes, rounds, median * 1000);
  std::printf("os.scandir with stat (%d files listed), median of %d: %.1f ms\n", peerCount, rounds,
              peer * 1000);
  std::printf("ratio of our time to the peer's: %.2f\n", median / peer);
  const double processor = bench::Median(oursProcessor),
               peerProcessor = bench::Median(peersProcessor);
  std::printf(
      "processor time (user and system), medians: ours %.1f ms, the peer's %.1f ms, ratio "
      "%.2f\n",
      processor * 1000, peerProcessor * 1000, processor / peerProcessor);
  app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  return 0;
}
