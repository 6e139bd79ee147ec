// Reads and compares two generated drawings and prints the times beside the time the ezdxf
// comparer (compare/engine/testdata/compare_ref.py) takes on the same pair.
//
// Usage: compare_bench [COUNT]   (default 100000 entities per drawing)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "compare/engine/compare_engine.h"
#include "compare/engine/compare_host.h"

namespace {

constexpr int kDefaultEntityCount = 100000;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a shell command; its output is dropped. Returns the exit status.
int Run(const std::string& command) {
  int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Meter, pump and question answered at no cost.
class QuietHost : public CCompareHost {};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultEntityCount;
  std::string pattern = (std::filesystem::temp_directory_path() / "compare-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    return 1;
  const std::filesystem::path folder = pattern;
  const std::string path1 = (folder / "one.dwg").string();
  const std::string path2 = (folder / "two.dwg").string();
  const std::string python = "PATH=\"$(getconf PATH)\" python3 ";
  const std::string source = ATELION_SOURCE_DIR;

  std::printf("generating two drawings of %d entities with ezdxf...\n", count);
  if (Run(python + source + "/bench/compare/make_bench.py " + path1 + " " + path2 + " " +
          std::to_string(count)) != 0) {
    std::fprintf(stderr, "make_bench.py failed\n");
    return 1;
  }

  QuietHost host;
  CCompareEngine engine(host);
  engine.m_strPath1 = path1;
  engine.m_strPath2 = path2;
  Clock::time_point start = Clock::now();
  if (!engine.ReadDrawings()) {
    std::fprintf(stderr, "reading failed\n");
    return 1;
  }
  const double readSeconds = SecondsSince(start);
  size_t filed = 0;
  for (const EntityTypeBucket& bucket : engine.m_buckets)
    filed += bucket.m_records1.size() + bucket.m_records2.size();
  start = Clock::now();
  engine.CompareAll();
  const double compareSeconds = SecondsSince(start);
  const size_t differences =
      engine.m_changed.size() + engine.m_onlyIn1.size() + engine.m_onlyIn2.size();
  engine.Reset();

  start = Clock::now();
  int refStatus =
      Run(python + source + "/compare/engine/testdata/compare_ref.py " + path1 + " " + path2);
  const double ezdxfSeconds = SecondsSince(start);

  std::printf("entities filed (both drawings): %zu\n", filed);
  std::printf("differences listed:             %zu\n", differences);
  std::printf("read both drawings:             %.3f s  (%.0f entities/s)\n", readSeconds,
              filed / readSeconds);
  std::printf("compare (CompareAll):           %.3f s  (%.0f entities/s)\n", compareSeconds,
              filed / compareSeconds);
  std::printf("engine end to end:              %.3f s\n", readSeconds + compareSeconds);
  std::printf("ezdxf comparer end to end:      %.3f s%s\n", ezdxfSeconds,
              refStatus == 0 ? "" : "  (failed)");
  std::filesystem::remove_all(folder);
  return 0;
}
