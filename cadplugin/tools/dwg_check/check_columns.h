// The drawing check's column set ("DwgCheckSet.ini", written by the client): the frame
// grid's configured columns, each an attribute tag with its labels, width, visibility and
// required flag, the columns coded as drawing name, number and page, and the signature
// tags with their role codes.
// Thread: any.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The first configured column's position in the frame grid: after file, sheet, layout.
inline constexpr int kFirstCheckColumn = 3;

struct CheckColumn {
  std::string key;   // header text and attribute tag
  std::string mark;  // the tag, or several tags joined by ","
  bool required = false;
  int widthPx = 100;
  bool shown = true;
  int position = kFirstCheckColumn;
};

struct CheckColumns {
  std::vector<CheckColumn> columns;
  std::string drawNameKey, drawCodeKey, pageNumKey;
  std::map<std::string, std::string> signCodes;  // signature tag -> role code

  const CheckColumn* Find(const std::string& key) const;
};

// Reads [DwgCheck] and [SignPara]. A set whose counts disagree gives no columns and, in
// `*message`, the text to show with the counts of names, widths, labels and shows.
CheckColumns ReadCheckColumns(const std::filesystem::path& file, std::string* message);
