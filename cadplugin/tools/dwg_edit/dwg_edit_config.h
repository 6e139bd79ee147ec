// The columns of the title-block attribute editor, read from [DwgEdit] of
// "TLVantorPlotSet.ini" beside the plug-in: ArName (titles), ArWidth (pixels; 0, empty or
// no number gives 100), ArMark (the attribute tag of each column) and ArShow (non-zero:
// shown), each a ","-separated list in which empty entries count (the core's SplitString).
// Thread: any.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kDwgEditConfigName = "TLVantorPlotSet.ini";
// Each value is read into a buffer of this many characters.
inline constexpr std::size_t kDwgEditValueChars = 780;
inline constexpr int kDwgEditDefaultWidthPx = 100;

struct DwgEditColumn {
  std::string title;
  int width_px = kDwgEditDefaultWidthPx;
  std::string tag;  // as written in ArMark: compared exactly with upper-cased tags
  bool shown = true;
  bool operator==(const DwgEditColumn&) const = default;
};

struct DwgEditConfig {
  std::vector<DwgEditColumn> columns;
  // The text to show when the four lists do not fit together; empty otherwise.
  std::string error;
};

// No columns and no error when a value is missing or empty.
DwgEditConfig ReadDwgEditConfig(const std::filesystem::path& ini_file);
