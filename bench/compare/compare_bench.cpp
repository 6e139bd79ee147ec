// Reads and compares two drawings several times and prints the times of each round beside
// the time the ezdxf comparer (compare/engine/testdata/compare_ref.py) takes on the same
// pair, plus a digest of the three result lists (the same digest means the same lists, in
// the same order). A last round compares with the CAD host's message pump (one look at the
// thread's queue per visit), as the plug-in does inside cadhost.
//
// Usage: compare_bench [COUNT]            two generated drawings of COUNT entities each
//                                         (default 100000)
//        compare_bench DRAWING1 DRAWING2  a given pair
// Environment: COMPARE_BENCH_ROUNDS (default 3) rounds of read and compare;
//              COMPARE_BENCH_NO_EZDXF=1 leaves the ezdxf comparer out (for profiling);
//              COMPARE_BENCH_OFFSET=D compares with the drawing-2 offset (D, D) turned on. A
//              tiny offset (1e-9) lists the same, but makes every pair of entities go through
//              the property comparers, as changed entities do.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compare/engine/compare_engine.h"
#include "compare/engine/compare_host.h"
#include "platform/fs/test_folder.h"
#include "platform/win/messages.h"

namespace {

constexpr int kDefaultEntityCount = 100000;
constexpr int kDefaultRounds = 3;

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

// The pump of the CAD host: one waiting message of the thread taken and dispatched per call
// (platform/win), as the compare plug-in does between visits.
class PumpingHost : public CCompareHost {
 public:
  void PumpPendingMessages() override {
    platform::win::Msg msg;
    if (platform::win::peek_message(&msg, platform::win::PM_REMOVE)) {
      platform::win::translate_message(msg);
      platform::win::dispatch_message(msg);
    }
  }
};

// FNV-1a over the three lists in order, each handle ended by a line break.
std::uint64_t ListsDigest(const CCompareEngine& engine) {
  std::uint64_t digest = 14695981039346656037ull;
  auto add = [&digest](char c) {
    digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  for (const auto* list : {&engine.m_onlyIn2, &engine.m_changed, &engine.m_onlyIn1}) {
    for (const std::string& handle : *list) {
      for (char c : handle)
        add(c);
      add('\n');
    }
    add('|');
  }
  return digest;
}

struct Round {
  double readSeconds = 0;
  double compareSeconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool givenPair = argc > 2;
  const int count = !givenPair && argc > 1 ? std::atoi(argv[1]) : kDefaultEntityCount;
  const char* roundsText = std::getenv("COMPARE_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText ? std::atoi(roundsText) : kDefaultRounds);
  const bool withEzdxf = std::getenv("COMPARE_BENCH_NO_EZDXF") == nullptr;
  const char* offsetText = std::getenv("COMPARE_BENCH_OFFSET");

  platform::fs::ScratchFolder scratch("compare-bench");
  const std::filesystem::path folder = scratch.path();
  const std::string path1 = givenPair ? argv[1] : (folder / "one.dwg").string();
  const std::string path2 = givenPair ? argv[2] : (folder / "two.dwg").string();
  const std::string python = "PATH=\"$(getconf PATH)\" python3 ";
  const std::string source = ATELION_SOURCE_DIR;

  if (!givenPair) {
    std::printf("generating two drawings of %d entities with ezdxf...\n", count);
    if (Run(python + source + "/bench/compare/make_bench.py " + path1 + " " + path2 + " " +
            std::to_string(count)) != 0) {
      std::fprintf(stderr, "make_bench.py failed\n");
      std::filesystem::remove_all(folder);
      return 1;
    }
  }

  QuietHost host;
  CCompareEngine engine(host);
  if (offsetText != nullptr) {
    engine.m_settings.m_bUseOffset = 1;
    engine.m_settings.m_dOffsetX = std::atof(offsetText);
    engine.m_settings.m_dOffsetY = std::atof(offsetText);
    std::printf("offset (%g, %g) on\n", engine.m_settings.m_dOffsetX, engine.m_settings.m_dOffsetY);
  }
  std::vector<Round> times;
  size_t filed = 0;
  size_t listed[3] = {0, 0, 0};
  std::uint64_t digest = 0;
  for (int r = 0; r < rounds; ++r) {
    engine.Reset();
    engine.m_strPath1 = path1;
    engine.m_strPath2 = path2;
    Round round;
    Clock::time_point start = Clock::now();
    if (!engine.ReadDrawings()) {
      std::fprintf(stderr, "reading failed\n");
      std::filesystem::remove_all(folder);
      return 1;
    }
    round.readSeconds = SecondsSince(start);
    filed = 0;
    for (const EntityTypeBucket& bucket : engine.m_buckets)
      filed += bucket.m_records1.size() + bucket.m_records2.size();
    start = Clock::now();
    engine.CompareAll();
    round.compareSeconds = SecondsSince(start);
    times.push_back(round);
    listed[0] = engine.m_onlyIn2.size();
    listed[1] = engine.m_changed.size();
    listed[2] = engine.m_onlyIn1.size();
    digest = ListsDigest(engine);
  }
  engine.Reset();

  // One more round with the host's message pump; its windows and queues live on a desktop of
  // the bench's own.
  const std::filesystem::path desktop = folder / "desktop";
  std::filesystem::create_directories(desktop);
  ::setenv("ATELION_DESKTOP", desktop.c_str(), 1);
  PumpingHost pumpingHost;
  CCompareEngine pumped(pumpingHost);
  pumped.m_settings = engine.m_settings;
  pumped.m_strPath1 = path1;
  pumped.m_strPath2 = path2;
  double pumpedSeconds = 0;
  if (pumped.ReadDrawings()) {
    Clock::time_point start = Clock::now();
    pumped.CompareAll();
    pumpedSeconds = SecondsSince(start);
  }
  const bool pumpedSame = ListsDigest(pumped) == digest;
  pumped.Reset();

  double ezdxfSeconds = 0;
  int refStatus = 0;
  if (withEzdxf) {
    Clock::time_point start = Clock::now();
    refStatus =
        Run(python + source + "/compare/engine/testdata/compare_ref.py " + path1 + " " + path2);
    ezdxfSeconds = SecondsSince(start);
  }

  std::printf("entities filed (both drawings): %zu\n", filed);
  std::printf("differences listed:             %zu (only in 2 %zu, changed %zu, only in 1 %zu)\n",
              listed[0] + listed[1] + listed[2], listed[0], listed[1], listed[2]);
  std::printf("lists digest:                   %016llx\n", static_cast<unsigned long long>(digest));
  for (size_t r = 0; r < times.size(); ++r) {
    std::printf(
        "round %zu: read both drawings %.3f s (%.0f entities/s), compare (CompareAll) "
        "%.3f s (%.0f entities/s)\n",
        r + 1, times[r].readSeconds, filed / times[r].readSeconds, times[r].compareSeconds,
        filed / times[r].compareSeconds);
  }
  auto best = std::min_element(times.begin(), times.end(), [](const Round& a, const Round& b) {
    return a.compareSeconds < b.compareSeconds;
  });
  // The first round is the one a user waits for: nothing of either drawing is cached yet.
  std::printf("first compare:                  %.3f s  (%.0f entities/s)\n",
              times[0].compareSeconds, filed / times[0].compareSeconds);
  std::printf("best compare:                   %.3f s  (%.0f entities/s)\n", best->compareSeconds,
              filed / best->compareSeconds);
  std::printf("compare with the host's pump:   %.3f s  (%.0f entities/s)%s\n", pumpedSeconds,
              filed / pumpedSeconds, pumpedSame ? "" : "  (other lists!)");
  std::printf("engine end to end (round 1):    %.3f s  (%.2fx its read of both drawings)\n",
              times[0].readSeconds + times[0].compareSeconds,
              (times[0].readSeconds + times[0].compareSeconds) / times[0].readSeconds);
  if (withEzdxf) {
    std::printf("ezdxf comparer end to end:      %.3f s%s\n", ezdxfSeconds,
                refStatus == 0 ? "" : "  (failed)");
  }
  std::filesystem::remove_all(folder);
  return 0;
}
