// The directory as the window holds it: rows of texts, one per shown item in item order
// (the grid's columns), and the books in tab order, each with its own first row and row
// count. The rows of one book lie together; a book whose rows come in two runs is listed
// once per run, each entry with its own rows.
// Thread: any.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"

// Page records keep row positions in 16 bits, so a directory holds at most this many rows.
inline constexpr int kMaxDirectoryRows = 65535;

struct DirectoryBook {
  std::string name;
  int firstRow = 0;
  int rowCount = 0;
  bool operator==(const DirectoryBook&) const = default;
};

// The named fields of a row, as the CSV and the extraction give them.
struct DirectoryEntry {
  std::string book, projectItem, sequence, drawingName, drawingNumber, sheetSize, sheetCount,
      remark;
};

struct DirectoryTable {
  std::vector<DwgDirItem> shownItems;
  std::vector<std::vector<std::string>> rows;
  std::vector<DirectoryBook> books;
  // What a load left out of `rows`, so that the window can say so: records that are no
  // row (neither 7 nor 8 fields), and rows past kMaxDirectoryRows.
  std::size_t recordsSkipped = 0;
  std::size_t rowsPastLimit = 0;
};

// The shown items of `items`, in item order.
std::vector<DwgDirItem> ShownItems(const std::vector<DwgDirItem>& items);

// A row of the shown items' cells: "BOOK" the book, "XM" the project item, "DR_XH" the
// sequence number, "DR_TM" the drawing name, "DR_TF" the sheet size, "DR_TH" the drawing
// number, "DR_ZS" the sheet count, "DR_BZ" the remark; other items stay empty.
std::vector<std::string> MakeDirectoryRow(const std::vector<DwgDirItem>& shown,
                                          const DirectoryEntry& entry);

// The CSV file's lines: the shown titles, then every row.
std::string FormatDirectoryCsv(const DirectoryTable& table);

// The table of a CSV file's records: the first record is the title line and is skipped;
// every other must have 7 or 8 fields (book, project item, sequence number, drawing name,
// sheet size, drawing number, sheet count, remark), else it is skipped and counted in
// recordsSkipped; rows past kMaxDirectoryRows are counted in rowsPastLimit. An empty sequence
// number is the row's running number in its book. Each change of the book name starts a
// book; no row at all gives the one book "图纸目录" without rows.
DirectoryTable LoadDirectoryRecords(const std::vector<DwgDirItem>& shown,
                                    const std::vector<std::vector<std::string>>& records);

// Numbers the rows: the third column counts 1, 2, ... and restarts whenever the first
// column's text changes (the book and sequence columns of the default items).
void NumberRowsPerBook(DirectoryTable* table);

// Whether a tab of `book` shows the row: its cell in `column` is that name exactly; a row
// without that cell, and an empty name, show every row.
bool RowShownInBook(const std::vector<std::string>& row, int column, const std::string& book);
