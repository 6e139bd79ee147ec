// The directory sheets' layout: which rows each page takes, its number and the page count of
// its book, its sheet name, where it lies, and what is drawn on it for its rows.
// Thread: any.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/directory_table.h"
#include "platform/cad/db/geometry.h"

struct DirectoryPage {
  std::size_t book = 0;   // index into the book list
  std::string bookLabel;  // the book's name, empty while there is one book
  int pageNumber = 1;     // within its book
  int pageCount = 1;      // of its book
  int firstRow = 0;       // the page's rows: firstRow up to endRow - 1
  int endRow = 0;
  bool head = false;  // the head page (the head template), the first page of the first book
  int column = 0;     // place in the sheet layout
  int line = 0;
  std::string sheetName;
  bool operator==(const DirectoryPage&) const = default;
};

// The pages of the books in book-list order: the first book's head page holds
// `head_rows`, every other page `next_rows` (at least 1); a later book without rows gets no
// page. Pages run `pages_per_line` to a line (all on one line below 1).
std::vector<DirectoryPage> LayoutPages(const std::vector<DirectoryBook>& books, int head_rows,
                                       int next_rows, int pages_per_line,
                                       const std::string& sheet_name_template);

// A page's corners: its place times 1.1 frame widths right and 1.1 frame heights down from
// the head frame's lower-left corner.
struct PageRect {
  platform::cad::Point3d lowerLeft, upperRight;
};
PageRect PlacePage(const DirectoryPage& page, const platform::cad::Point3d& origin, double width,
                   double height);

// What is drawn for a page's rows.
struct RowText {
  enum Kind { kText, kVerticalText } kind = kText;
  std::string text;
  platform::cad::Point3d at;
};
struct RowLine {
  platform::cad::Point3d from, to;
};
struct PageDrawing {
  std::vector<RowText> texts;
  std::vector<RowLine> lines;
};

// Anchor of each drawn column item ("DR_XH" ... "DR_BZ") found on the page.
struct ColumnAnchor {
  std::string item;
  platform::cad::Point3d at;
};

// The drawing of rows first..end-1 of `table` into a page whose row cell's lower-left corner
// is `cell` (width `cell_width`, row height `row_height`): each anchored item's text at its
// anchor, one row height lower per row; for "XM", consecutive rows of one project item form a
// group, with a line across the cell above each new group and below the last row, and the
// group's label as text (one row) or as vertical text (more rows).
PageDrawing PlanPageRows(const DirectoryTable& table, int first, int end,
                         const std::vector<ColumnAnchor>& anchors,
                         const platform::cad::Point3d& cell, double cell_width, double row_height);
