// The figures of a download benchmark: the medians of its rounds for one set of files, the
// person's whole wait beside the transfer's own rate, the loop alone and curl.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// A dialog's download of a set into its copies; true when every copy is in place.
using DialogDownload =
    std::function<bool(const FileSet& set, const std::vector<std::filesystem::path>& copies)>;

// For each count of files: a set the server serves from `pages`, `rounds` rounds of the
// dialog's download into copies (in `copies_folder`, named with `copies_prefix`) beside the
// loop alone and curl in `local`, and the medians; `step_timers_ms` is each file's fixed
// timers. 1 (said on stderr) when a download failed, else 0.
inline int RunDownloadRounds(const std::filesystem::path& pages, const std::string& origin,
                             pid_t server, const std::vector<int>& counts, int megabytes,
                             int rounds, int step_timers_ms, const std::filesystem::path& local,
                             const std::filesystem::path& copies_folder,
                             const std::string& copies_prefix, const DialogDownload& download) {
  for (int count : counts) {
    const FileSet set = MakeFileSet(pages, origin, count, static_cast<long long>(megabytes) << 20);
    const std::vector<std::filesystem::path> copies = set.Copies(copies_folder, copies_prefix);
    TimedPart dialog;
    Comparisons parts;
    for (int round = 0; round < rounds; ++round) {
      ClearCopies(copies);
      const PartTimer timer(RUSAGE_SELF, server);
      const bool done = download(set, copies);
      timer.End(dialog);
      if (!done) {
        std::fprintf(stderr, "the dialog's download failed\n");
        return 1;
      }
      if (!TimeComparisonsAndPrintRound(round, set, local, server, dialog, parts))
        return 1;
    }
    PrintDownloadMedians("HTTP", set, rounds, count * step_timers_ms / 1000.0, dialog, parts);
    RemoveFileSet(set, pages, local, "dialog-");
    for (const std::filesystem::path& copy : copies)
      std::filesystem::remove(copy);
  }
  return 0;
}

}  // namespace bench
