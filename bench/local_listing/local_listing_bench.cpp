// The page's listing of a local folder: FileClient.GetLocalFiles over a folder of many
// files (the reply built as the page receives it), beside Python's os.scandir with a
// stat of each file over the same folder in the same run. Prints the medians.
// Usage: local_listing_bench [FILES [ROUNDS]]   (default 20,000 files, 5 rounds)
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
  app.m_strWorkFolder = (desktop.folder() / "work").string();
  const stdfs::path folder = stdfs::path(app.m_strWorkFolder) / "项目库" / "图纸";
  stdfs::create_directories(folder);
  MakeFiles(folder, count);
  // The files' write-back would run beside whichever side comes first.
  ::sync();

  fileext::FileV8Handler handler(app);
  const std::vector<web::Value> arguments = {
      web::Value::string(R"({"DisplayPath":"图纸"})"),
      web::Value::string(R"({"FileBucketCHName":"项目库"})"),
      web::Value::string(R"({"AllowFiles":"所有文件|*.*||"})")};
  std::vector<double> ours;
  size_t replyBytes = 0;
  for (int round = 0; round < rounds; ++round) {
    web::Value reply;
    std::string exception;
    const auto start = bench::Clock::now();
    if (!handler.execute("GetLocalFiles", arguments, &reply, &exception, {})) {
      std::fprintf(stderr, "GetLocalFiles failed\n");
      return 1;
    }
    ours.push_back(bench::Seconds(start));
    replyBytes = reply.as_string().size();
  }

  const std::string output = (desktop.folder() / "scandir.txt").string();
  const std::string command = "PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                              "/bench/local_listing/scandir_listing.py' '" +
                              folder.string() + "' " + std::to_string(rounds) + " > '" + output +
                              "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "the scandir peer failed\n");
    return 1;
  }
  double peer = -1;
  int peerCount = 0;
  if (std::FILE* in = std::fopen(output.c_str(), "r")) {
    if (std::fscanf(in, "%lf %d", &peer, &peerCount) != 2)
      peer = -1;
    std::fclose(in);
  }
  const double median = bench::Median(ours);
  std::printf("GetLocalFiles over %d files (%zu bytes of reply), median of %d: %.1f ms\n", count,
              replyBytes, rounds, median * 1000);
  std::printf("os.scandir with stat (%d files listed), median of %d: %.1f ms\n", peerCount, rounds,
              peer * 1000);
  if (peer > 0)
    std::printf("ratio of our time to the peer's: %.2f\n", median / peer);
  app.m_strWorkFolder.clear();
  return 0;
}
