// What the download benchmarks time beside a dialog, for a set of files the test platform
// serves: the dialog from the moment it opens to the last file in place (the person's whole
// wait, the fixed timers of its steps included), the shared download loop alone
// (CDownloadTransport with a view that does nothing: what the dialog adds is the
// difference), and curl fetching the same files with or without a sync of them. Each part
// is timed on the wall clock and by the processor time it used (this process's threads for
// the dialog and the loop, the children's for curl), which a loaded machine disturbs far
// less; beside it, the processor time the test platform's server (a Python process of its
// own) spent serving that part.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Processor seconds, user and system, that another running process has used so far; 0 when
// it cannot be read.
inline double ProcessSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the name, which is in parentheses and may hold blanks: utime and stime
  // are the 12th and 13th of them.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos)
    return 0;
  std::vector<std::string> fields;
  size_t at = name_end + 2;
  while (at < stat.size() && fields.size() < 13) {
    const size_t end = stat.find(' ', at);
    fields.push_back(stat.substr(at, end - at));
    at = end == std::string::npos ? stat.size() : end + 1;
  }
  if (fields.size() < 13)
    return 0;
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) / ticks;
}

// One timed part: its wall seconds and processor seconds, and the server's, in rounds.
struct TimedPart {
  std::vector<double> wall;
  std::vector<double> processor;
  std::vector<double> server;
};

// Starts a timed part; End() adds the round to `part`.
class PartTimer {
 public:
  PartTimer(int who, pid_t server)
      : who_(who),
        server_(server),
        start_(Clock::now()),
        cpu_(ProcessorSeconds(who)),
        server_cpu_(ProcessSeconds(server)) {}
  void End(TimedPart& part) const {
    part.wall.push_back(Seconds(start_));
    part.processor.push_back(ProcessorSeconds(who_) - cpu_);
    part.server.push_back(ProcessSeconds(server_) - server_cpu_);
  }

 private:
  int who_;
  pid_t server_;
  Clock::time_point start_;
  double cpu_;
  double server_cpu_;
};

// `count` files of the same size that the test platform serves from its pages folder.
struct FileSet {
  int count = 0;
  long long bytes_each = 0;
  std::vector<std::string> names;  // "set10-3.dwg"
  std::vector<std::string> urls;
  // Where a part puts its copies: "<folder>/<prefix><name>".
  std::vector<std::filesystem::path> Copies(const std::filesystem::path& folder,
                                            const std::string& prefix) const {
    std::vector<std::filesystem::path> copies;
    for (const std::string& name : names)
      copies.push_back(folder / (prefix + name));
    return copies;
  }
  long long Bytes() const { return bytes_each * count; }
};

// Writes the files of a set of `total_bytes` in all into `pages`, served at `origin`.
inline FileSet MakeFileSet(const std::filesystem::path& pages, const std::string& origin, int count,
                           long long total_bytes) {
  FileSet set;
  set.count = count;
  set.bytes_each = std::max(1LL, total_bytes / count);
  for (int i = 0; i < count; ++i) {
    set.names.push_back("set" + std::to_string(count) + "-" + std::to_string(i) + ".dwg");
    WritePatternFile(pages / set.names.back(), set.bytes_each);
    set.urls.push_back(origin + "/" + set.names.back());
  }
  return set;
}

// Removes the set's files and every part's copies of them (`dialog_prefix` the dialog's).
inline void RemoveFileSet(const FileSet& set, const std::filesystem::path& pages,
                          const std::filesystem::path& folder, const std::string& dialog_prefix) {
  for (const std::string& name : set.names) {
    std::filesystem::remove(pages / name);
    for (const std::string& prefix : {dialog_prefix, std::string("bare-"), std::string("curl-")})
      std::filesystem::remove(folder / (prefix + name));
  }
}

// Removes the copies of the round before and writes back what is cached, so that the part
// pays for neither.
inline void ClearCopies(const std::vector<std::filesystem::path>& copies) {
  for (const auto& copy : copies)
    std::filesystem::remove(copy);
  ::sync();
}

// A view that shows nothing and never stops.
class BareDownloadView : public CDownloadView {
 public:
  void OnBlockWritten(std::int64_t) override {}
  bool IsStopped() const override { return false; }
};

// The loop fetching the set, one file after the other; false when one failed.
inline bool TimeBareDownloads(const FileSet& set, const std::filesystem::path& folder, pid_t server,
                              TimedPart& part) {
  const std::vector<std::filesystem::path> copies = set.Copies(folder, "bare-");
  ClearCopies(copies);
  const PartTimer timer(RUSAGE_SELF, server);
  for (int i = 0; i < set.count; ++i) {
    CDownloadTransport transport("bench");
    BareDownloadView view;
    if (!transport.Open(set.urls[i]) ||
        transport.ReceiveInto(copies[i], view) != EDownloadEnd::kComplete)
      return false;
  }
  timer.End(part);
  return true;
}

// One curl fetching the set (one connection for all), then syncing the files when
// `synced`; false when it failed.
inline bool TimeCurlDownloads(const FileSet& set, const std::filesystem::path& folder, bool synced,
                              pid_t server, TimedPart& part) {
  const std::vector<std::filesystem::path> copies = set.Copies(folder, "curl-");
  ClearCopies(copies);
  std::string command = "curl -s --noproxy '*' --max-time 300";
  std::string files;
  for (int i = 0; i < set.count; ++i) {
    command += " -o '" + copies[i].string() + "' " + set.urls[i];
    files += " '" + copies[i].string() + "'";
  }
  if (synced)
    command += " && sync" + files;  // coreutils' sync of files: an fsync each
  const PartTimer timer(RUSAGE_CHILDREN, server);
  if (std::system(command.c_str()) != 0)
    return false;
  timer.End(part);
  return true;
}

// The parts a round times after the dialog's.
struct Comparisons {
  TimedPart bare;
  TimedPart curl;
  TimedPart curlSynced;
};

// One round's comparisons after the dialog's, then the round's line with the dialog's
// time; false (said on stderr) when one of them failed.
inline bool TimeComparisonsAndPrintRound(int round, const FileSet& set,
                                         const std::filesystem::path& folder, pid_t server,
                                         const TimedPart& dialog, Comparisons& parts) {
  if (!TimeBareDownloads(set, folder, server, parts.bare) ||
      !TimeCurlDownloads(set, folder, false, server, parts.curl) ||
      !TimeCurlDownloads(set, folder, true, server, parts.curlSynced)) {
    std::fprintf(stderr, "the loop alone or curl failed\n");
    return false;
  }
  std::printf(
      "round %d (wall / processor s): dialog %.3f / %.3f, loop alone %.3f / %.3f, curl %.3f / "
      "%.3f, curl and sync %.3f / %.3f\n",
      round + 1, dialog.wall.back(), dialog.processor.back(), parts.bare.wall.back(),
      parts.bare.processor.back(), parts.curl.wall.back(), parts.curl.processor.back(),
      parts.curlSynced.wall.back(), parts.curlSynced.processor.back());
  return true;
}

}  // namespace bench
