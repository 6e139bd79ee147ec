#include "cadplugin/tools/batch_plot/batch/batch_input.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "cadplugin/core/base/listed_paths.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "platform/profile/profile.h"
#include "platform/text/trim.h"

namespace fs = std::filesystem;

namespace {

std::string ReadCmdValue(const fs::path& file, const std::string& key, const char* fallback) {
  return platform::profile::get_string(file, kCmdDataSection, key, fallback, kHandoffValueChars);
}

std::string Numbered(const char* prefix, long n) {
  return prefix + std::to_string(n);
}

// LF%d; nothing for a path too long to be read whole (told on the command line).
std::optional<std::string> ReadLocalFile(const fs::path& cmdDataFile, long n) {
  return ReadListedPath(cmdDataFile, kCmdDataSection, Numbered("LF", n), "不予打印");
}

// A coordinate of a frame's window in the check's results: a field that is not wholly a
// number is no number (NaN), so that the window is refused when plotted rather than read
// as zeros.
double CoordinateOf(const std::string& field) {
  const std::string number(platform::text::trim(field, platform::text::kAsciiWhiteSpace));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (number.empty() || end != number.c_str() + number.size())
    return std::numeric_limits<double>::quiet_NaN();
  return value;
}

}  // namespace

long ReadBatchFileCount(const fs::path& cmdDataFile) {
  return std::min(LeadingInteger(ReadCmdValue(cmdDataFile, "FileCount", "0")), kMaxBatchDrawings);
}

std::vector<CBatchEntry> ReadBatchEntries(const fs::path& cmdDataFile) {
  std::vector<CBatchEntry> entries;
  const long count = ReadBatchFileCount(cmdDataFile);
  for (long n = 1; n <= count; ++n) {
    CBatchEntry entry;
    entry.name = ReadCmdValue(cmdDataFile, Numbered("FN", n), "");
    if (entry.name.empty())
      continue;
    std::optional<std::string> localFile = ReadLocalFile(cmdDataFile, n);
    if (!localFile)
      continue;
    entry.localFile = std::move(*localFile);
    entry.fileId = ReadCmdValue(cmdDataFile, Numbered("FD", n), "0");
    entry.fileVer = ReadCmdValue(cmdDataFile, Numbered("FV", n), "0");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<CBatchEntry> ReadCompleteBatchEntries(const fs::path& cmdDataFile) {
  std::vector<CBatchEntry> entries;
  const long count = ReadBatchFileCount(cmdDataFile);
  for (long n = 1; n <= count; ++n) {
    CBatchEntry entry;
    std::optional<std::string> localFile = ReadLocalFile(cmdDataFile, n);
    if (!localFile)
      continue;
    entry.localFile = std::move(*localFile);
    entry.name = ReadCmdValue(cmdDataFile, Numbered("FN", n), "");
    entry.fileId = ReadCmdValue(cmdDataFile, Numbered("FD", n), "");
    entry.fileVer = ReadCmdValue(cmdDataFile, Numbered("FV", n), "");
    if (!entry.localFile.empty() && !entry.name.empty() && !entry.fileId.empty() &&
        !entry.fileVer.empty())
      entries.push_back(std::move(entry));
  }
  return entries;
}

std::string PlotResultSection(const std::string& fileId) {
  return "FDwg" + fileId;
}

std::vector<CCheckFrame> ReadCheckFrames(const fs::path& resultFile, const std::string& fileId) {
  const std::string section = PlotResultSection(fileId);
  auto read = [&](const char* prefix, long k, const char* fallback) {
    return platform::profile::get_string(resultFile, section, Numbered(prefix, k), fallback,
                                         kHandoffValueChars);
  };
  std::vector<CCheckFrame> frames;
  long count = LeadingInteger(
      platform::profile::get_string(resultFile, section, "FCount", "", kHandoffValueChars));
  count = std::min(count, kMaxCheckFramesPerDrawing);
  for (long k = 0; k < count; ++k) {
    CCheckFrame frame;
    frame.drawName = read("DN", k, "");
    frame.drawCode = read("DC", k, "");
    frame.sheet = read("TF", k, "");
    frame.pageNum = read("PN", k, "");
    frame.layout = read("BJ", k, "");
    const std::string extents = read("ED", k, "");
    if (!extents.empty()) {
      const std::vector<std::string> f = SplitString(extents, ",");
      if (f.size() >= 4) {
        frame.x1 = CoordinateOf(f[0]);
        frame.y1 = CoordinateOf(f[1]);
        frame.x2 = CoordinateOf(f[2]);
        frame.y2 = CoordinateOf(f[3]);
      }
    }
    frame.scaleDenominator = LeadingInteger(read("SB", k, "0"));
    frames.push_back(std::move(frame));
  }
  return frames;
}
