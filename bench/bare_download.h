// What the download benchmarks time beside a dialog: the shared download loop alone
// (CDownloadTransport with a view that does nothing), so that the dialog's own work per
// block is the difference, and curl with or without a sync of its file. Each is timed on
// the wall clock and by the processor time it used (this process's threads for the dialog
// and the loop, the children's for curl), which a loaded machine disturbs far less.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "common/download/download_transport.h"

namespace bench {

// Processor seconds, user and system, of this process (RUSAGE_SELF) or of its children
// that were waited for (RUSAGE_CHILDREN).
inline double ProcessorSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One timed part: its wall seconds and processor seconds, in rounds.
struct TimedPart {
  std::vector<double> wall;
  std::vector<double> processor;
};

// Starts a timed part; End() adds the round to `part`.
class PartTimer {
 public:
  explicit PartTimer(int who) : who_(who), start_(Clock::now()), cpu_(ProcessorSeconds(who)) {}
  void End(TimedPart& part, double wallOffset = 0) const {
    part.wall.push_back(Seconds(start_) - wallOffset);
    part.processor.push_back(ProcessorSeconds(who_) - cpu_);
  }

 private:
  int who_;
  Clock::time_point start_;
  double cpu_;
};

// A view that shows nothing and never stops.
class BareDownloadView : public CDownloadView {
 public:
  void OnBlockWritten(std::int64_t) override {}
  bool IsStopped() const override { return false; }
};

// The loop fetching `url` into `file` (a fresh name, after a sync, as the dialogs' rounds
// start); false when it failed.
inline bool TimeBareDownload(const std::string& url, const std::filesystem::path& file,
                             TimedPart& part) {
  std::filesystem::remove(file);
  ::sync();
  const PartTimer timer(RUSAGE_SELF);
  CDownloadTransport transport("bench");
  BareDownloadView view;
  if (!transport.Open(url) || transport.ReceiveInto(file, view) != EDownloadEnd::kComplete)
    return false;
  timer.End(part);
  return true;
}

// curl fetching `url` into `file` (a fresh name, after a sync), then syncing it when
// `synced`; false when it failed.
inline bool TimeCurlDownload(const std::string& url, const std::filesystem::path& file, bool synced,
                             TimedPart& part) {
  std::filesystem::remove(file);
  ::sync();
  std::string command = "curl -s --noproxy '*' --max-time 300 -o '" + file.string() + "' " + url;
  if (synced)
    command += " && sync '" + file.string() + "'";  // coreutils' sync of one file: fsync
  const PartTimer timer(RUSAGE_CHILDREN);
  if (std::system(command.c_str()) != 0)
    return false;
  timer.End(part);
  return true;
}

// One round's comparisons after the dialog's: the loop alone and curl without and with a
// sync, each into a fresh file in `folder`, then the round's line with the dialog's time;
// false (said on stderr) when one of them failed.
inline bool TimeComparisonsAndPrintRound(int round, const std::string& url,
                                         const std::filesystem::path& folder,
                                         const TimedPart& dialog, TimedPart& bare, TimedPart& curl,
                                         TimedPart& curlSynced) {
  if (!TimeBareDownload(url, folder / "bare.dwg", bare) ||
      !TimeCurlDownload(url, folder / "curl.dwg", false, curl) ||
      !TimeCurlDownload(url, folder / "curl.dwg", true, curlSynced)) {
    std::fprintf(stderr, "the loop alone or curl failed\n");
    return false;
  }
  std::printf(
      "round %d (wall / processor s): dialog %.3f / %.3f, loop alone %.3f / %.3f, curl %.3f / "
      "%.3f, curl and sync %.3f / %.3f\n",
      round + 1, dialog.wall.back(), dialog.processor.back(), bare.wall.back(),
      bare.processor.back(), curl.wall.back(), curl.processor.back(), curlSynced.wall.back(),
      curlSynced.processor.back());
  return true;
}

// The medians of a dialog's rounds beside the loop alone and curl, with the ratios: rates
// on the wall clock (above 1 is faster) and the dialog's own work, its processor time
// beyond the loop's, as a share of its own.
inline void PrintDownloadMedians(const char* over, int megabytes, int rounds,
                                 const TimedPart& dialog, const TimedPart& bare,
                                 const TimedPart& curl, const TimedPart& curlSynced) {
  const double ours = Median(dialog.wall), loop = Median(bare.wall), theirs = Median(curl.wall),
               synced = Median(curlSynced.wall);
  const double oursCpu = Median(dialog.processor), loopCpu = Median(bare.processor);
  // The least of the rounds is the one the machine's other work disturbed least.
  const double oursLeast = *std::min_element(dialog.processor.begin(), dialog.processor.end());
  const double loopLeast = *std::min_element(bare.processor.begin(), bare.processor.end());
  std::printf("%d MB over %s, median of %d rounds:\n", megabytes, over, rounds);
  std::printf("  dialog          %8.1f MB/s   processor %.3f s (least %.3f s)\n", megabytes / ours,
              oursCpu, oursLeast);
  std::printf(
      "  loop alone      %8.1f MB/s   processor %.3f s (least %.3f s)   the dialog's own work: "
      "%.1f%% of its processor time (%.1f%% of the least)\n",
      megabytes / loop, loopCpu, loopLeast, (oursCpu - loopCpu) / oursCpu * 100,
      (oursLeast - loopLeast) / oursLeast * 100);
  std::printf("  curl            %8.1f MB/s   processor %.3f s   ratio %.2f\n", megabytes / theirs,
              Median(curl.processor), theirs / ours);
  std::printf("  curl and sync   %8.1f MB/s   processor %.3f s   ratio %.2f\n", megabytes / synced,
              Median(curlSynced.processor), synced / ours);
}

}  // namespace bench
