// The batch the client hands over in "TmpCmdData.ini" [CmdData] (FileCount, FN%d, LF%d,
// FD%d, FV%d), and the frames a drawing check listed in "TmpResultData.ini", one section
// "FDwg<file id>" per drawing (FCount, DN%d, DC%d, TF%d, PN%d, BJ%d, ED%d, SB%d; frames
// counted from 0). The client deletes "TmpResultData.ini" once it has read it, so a file
// found here holds a check's results not yet handed back.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/core/base/listed_counts.h"

inline constexpr const char* kCmdDataFileName = "TmpCmdData.ini";
inline constexpr const char* kResultDataFileName = "TmpResultData.ini";
// Values of the hand-off files are read into buffers of this many characters.
inline constexpr size_t kHandoffValueChars = 2048;
// Counts above these are taken as these: a damaged count must not hold the host for hours.
inline constexpr long kMaxBatchDrawings = kMaxListedEntries;
inline constexpr long kMaxCheckFramesPerDrawing = 4096;

struct CBatchEntry {
  std::string name;       // FN: the display name
  std::string localFile;  // LF
  std::string fileId;     // FD: the platform file id, as text
  std::string fileVer;    // FV
};

// FileCount; 0 also for a missing file.
long ReadBatchFileCount(const std::filesystem::path& cmdDataFile);
// The starter's reading without check results: an entry with an empty name is skipped;
// a missing id or version is "0". An entry whose path is too long to be read whole is
// skipped and told (listed_paths.h).
std::vector<CBatchEntry> ReadBatchEntries(const std::filesystem::path& cmdDataFile);
// With check results: only entries whose four values are all given, and whose path is
// read whole.
std::vector<CBatchEntry> ReadCompleteBatchEntries(const std::filesystem::path& cmdDataFile);

struct CCheckFrame {
  std::string drawName;  // DN
  std::string drawCode;  // DC
  std::string sheet;     // TF
  std::string pageNum;   // PN
  std::string layout;    // BJ
  // ED: x1, y1, x2, y2; all 0 for a text of fewer than four fields.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  long scaleDenominator = 0;  // SB
};

// The section of a drawing, by its file id text exactly.
std::string PlotResultSection(const std::string& fileId);
// The frames the check listed for the drawing, in index order.
std::vector<CCheckFrame> ReadCheckFrames(const std::filesystem::path& resultFile,
                                         const std::string& fileId);
