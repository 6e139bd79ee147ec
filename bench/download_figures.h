// The figures of a download benchmark: the medians of its rounds for one set of files, the
// person's whole wait beside the transfer's own rate, the loop alone and curl.
#pragma once

#include <algorithm>
#include <cstdio>

#include "bench/bare_download.h"
#include "bench/measure.h"

namespace bench {

// Rates on the wall clock (ratios above 1: the dialog is faster); the dialog's transfer is
// its wait less `timers` seconds of fixed step timers. The dialog's own work is its
// processor time beyond the loop's, as a share of its own; the server's is apart from both.
inline void PrintDownloadMedians(const char* over, const FileSet& set, int rounds, double timers,
                                 const TimedPart& dialog, const Comparisons& parts) {
  const double megabytes = static_cast<double>(set.Bytes()) / (1 << 20);
  const double wait = Median(dialog.wall), transfer = wait - timers;
  const double loop = Median(parts.bare.wall), theirs = Median(parts.curl.wall),
               synced = Median(parts.curlSynced.wall);
  const double oursCpu = Median(dialog.processor), loopCpu = Median(parts.bare.processor);
  // The least of the rounds is the one the machine's other work disturbed least.
  const double oursLeast = *std::min_element(dialog.processor.begin(), dialog.processor.end());
  const double loopLeast =
      *std::min_element(parts.bare.processor.begin(), parts.bare.processor.end());
  std::printf("%d file%s of %.2f MB (%.1f MB in all) over %s, median of %d rounds:\n", set.count,
              set.count == 1 ? "" : "s", static_cast<double>(set.bytes_each) / (1 << 20), megabytes,
              over, rounds);
  std::printf(
      "  the person's wait %7.3f s (%.3f s of it the steps' timers); curl's %.3f s, with the "
      "sync %.3f s\n",
      wait, timers, theirs, synced);
  std::printf("  dialog          %8.1f MB/s   processor %.3f s (least %.3f s)   server %.3f s\n",
              megabytes / transfer, oursCpu, oursLeast, Median(dialog.server));
  std::printf(
      "  loop alone      %8.1f MB/s   processor %.3f s (least %.3f s)   server %.3f s   the "
      "dialog's own work: %.1f%% of its processor time (%.1f%% of the least)\n",
      megabytes / loop, loopCpu, loopLeast, Median(parts.bare.server),
      (oursCpu - loopCpu) / oursCpu * 100, (oursLeast - loopLeast) / oursLeast * 100);
  std::printf("  curl            %8.1f MB/s   processor %.3f s   server %.3f s   ratio %.2f\n",
              megabytes / theirs, Median(parts.curl.processor), Median(parts.curl.server),
              theirs / transfer);
  std::printf("  curl and sync   %8.1f MB/s   processor %.3f s   server %.3f s   ratio %.2f\n",
              megabytes / synced, Median(parts.curlSynced.processor),
              Median(parts.curlSynced.server), synced / transfer);
  std::fflush(stdout);
}

}  // namespace bench
