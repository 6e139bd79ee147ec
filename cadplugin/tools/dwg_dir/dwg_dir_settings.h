// The drawing directory's configuration, [DwgDir] of "TLVantorDwgDir.ini" in the plug-in's
// folder, read at every run of the directory command: the five parallel item lists (names,
// titles, shown flags, cell alignment, grid widths), the page layout numbers, the two
// template drawings, the save folder, the project and the specialty rules.
// Thread: the host's UI thread (the module keeps one copy between runs).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kDwgDirIniName = "TLVantorDwgDir.ini";
inline constexpr const char* kDwgDirSection = "DwgDir";
// Values are read into buffers of these many characters.
inline constexpr std::size_t kDwgDirValueChars = 260;
inline constexpr std::size_t kDwgDirPathChars = 520;
// Rows of the head page and of each following page when the file gives none that fits.
inline constexpr int kDefaultHeadPageRows = 16;
inline constexpr int kDefaultNextPageRows = 19;
inline constexpr int kDefaultPagesPerLine = 3;
// The name of the single book until data give others.
inline constexpr const char* kDefaultBookName = "图纸目录";

// One directory item: a column of a row.
struct DwgDirItem {
  std::string name;   // "BOOK", "XM", "DR_XH", "DR_TM", "DR_TF", "DR_TH", "DR_ZS", "DR_BZ"
  std::string title;  // the column title and the CSV title
  bool shown = false;
  bool left = false;  // cell alignment: left, else centred
  int width_px = 0;   // 0 hides the grid column; the item is still exported and drawn
  bool operator==(const DwgDirItem&) const = default;
};

struct DwgDirSettings {
  // The five lists as read; an empty value in the file keeps the previous run's list.
  std::vector<std::string> itemNames, itemTitles, itemShow, itemDirect, gridWidths;
  int pagesPerLine = kDefaultPagesPerLine;
  int headPageRows = kDefaultHeadPageRows;
  int nextPageRows = kDefaultNextPageRows;
  std::filesystem::path headTemplate, nextTemplate;  // absolute
  std::string sheetNameTemplate;
  std::filesystem::path localPath;  // absolute
  std::string prjName, prjCode;
  std::string zySets, zySetsOut, zyAddPixx;
  std::string zyGetZtWord, zyGetZtItem;  // the two words of ZYGetZT
};

// Reads [DwgDir] of `ini_file`. `previous` is what the last run read (default-constructed
// before the first); relative paths are taken from `plugin_folder`. What cannot be used
// (page counts that make no layout) is replaced by its default, and each replacement is
// told in `warnings` as a command-line line.
DwgDirSettings ReadDwgDirSettings(const std::filesystem::path& ini_file,
                                  const std::filesystem::path& plugin_folder,
                                  const DwgDirSettings& previous,
                                  std::vector<std::string>* warnings);

// The items, when the name, title, shown and direction lists have one length and the width
// list is at least as long; empty otherwise (the window then has no columns).
std::vector<DwgDirItem> DirectoryItems(const DwgDirSettings& settings);

// Whether a specialty is left out of the books: its name occurs anywhere in ZYSetsOut (an
// empty name always does).
bool IsSpecialtyLeftOut(const DwgDirSettings& settings, std::string_view specialty);

// The project item of a row of that specialty: ZYGetZT's second word for its first word,
// else the specialty followed by ZYAddPixx.
std::string ProjectItemOf(const DwgDirSettings& settings, const std::string& specialty);
