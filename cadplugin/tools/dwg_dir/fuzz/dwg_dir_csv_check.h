// What the directory CSV fuzzer checks: any bytes read as a CSV file give records and a
// table without a crash, the table holds only rows of the shown items' width, and a table
// written out reads back as the same rows and books.
// Returns what was broken, empty when nothing was.
#pragma once

#include <string>
#include <string_view>

#include "cadplugin/tools/dwg_dir/directory_table.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"
#include "platform/text/encoding.h"

namespace dwg_dir_fuzz {

inline std::vector<DwgDirItem> FuzzShownItems() {
  return {{"BOOK", "分册", true, true, 0},    {"XM", "项目", true, true, 120},
          {"DR_XH", "序号", true, false, 60}, {"DR_TM", "图纸名称", true, true, 300},
          {"DR_TF", "图幅", true, false, 60}, {"DR_TH", "图号", true, true, 160},
          {"DR_ZS", "张数", true, false, 60}};
}

inline std::string CheckDirectoryCsv(std::string_view bytes) {
  const std::vector<DwgDirItem> shown = FuzzShownItems();
  DirectoryTable table = LoadDirectoryRecords(shown, ParseCsvRecords(bytes));
  if (table.books.empty())
    return "no book";
  std::size_t rows = 0;
  for (const DirectoryBook& book : table.books) {
    if (book.firstRow != static_cast<int>(rows))
      return "a book does not start where the one before ended";
    rows += static_cast<std::size_t>(book.rowCount);
  }
  if (rows != table.rows.size())
    return "the books do not count every row";
  for (const auto& row : table.rows)
    if (row.size() != shown.size())
      return "a row of another width";
  // Text-mode line ends are not kept inside a field, and code page 936 holds only what it
  // holds: compare what a second round gives with the first.
  DirectoryTable again = LoadDirectoryRecords(shown, ParseCsvRecords(FormatDirectoryCsv(table)));
  DirectoryTable third = LoadDirectoryRecords(shown, ParseCsvRecords(FormatDirectoryCsv(again)));
  if (again.rows != third.rows || !(again.books == third.books))
    return "a written table does not read back the same";
  return {};
}

}  // namespace dwg_dir_fuzz
