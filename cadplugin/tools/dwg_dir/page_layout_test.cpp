/*
 * Checks how directory rows are cut into pages, named, placed and drawn, with 16 rows allowed on
 * the head page and 19 on each following one. The table test compares page numbers, row ranges and
 * grid places. The second test checks sheet names and turns a grid place into corner coordinates.
 * The last one feeds grouped rows to the drawing plan and compares its lines and texts in the
 * order they come out, so a change of that order alone fails it.
 */
#include "cadplugin/tools/dwg_dir/page_layout.h"

#include <gtest/gtest.h>

namespace {

namespace cad = platform::cad;

// The book placeholder takes the page's book label, which is empty while there is one book, so the
// name then reads 图纸目录-第1页; with two books, the second book's first page becomes 图纸目录B-第1页.
constexpr const char* kSheetName = "图纸目录{BookName}-第{PageNum}页";

// Each book is given as name, first row and row count, so {"B", 10, 19} covers rows 10 to 28 and
// its page ends at 29.
struct PageCase {
  const char* name;
  std::vector<DirectoryBook> books;
  int pagesPerLine;
  // Per page: book, number, count, first row, end row, column, line.
  std::vector<std::array<int, 7>> pages;
};

TEST(PageLayoutTest, Table) {
  const PageCase cases[] = {
      {"16 rows fill the head page", {{"图纸目录", 0, 16}}, 3, {{0, 1, 1, 0, 16, 0, 0}}},
      {"35 rows: a head page and one of 19",
       {{"图纸目录", 0, 35}},
       3,
       {{0, 1, 2, 0, 16, 0, 0}, {0, 2, 2, 16, 35, 1, 0}}},
      {"36 rows: the third page holds one",
       {{"图纸目录", 0, 36}},
       3,
       {{0, 1, 3, 0, 16, 0, 0}, {0, 2, 3, 16, 35, 1, 0}, {0, 3, 3, 35, 36, 2, 0}}},
      {"books of 10 and 19: the second is numbered from 1",
       {{"A", 0, 10}, {"B", 10, 19}},
       3,
       {{0, 1, 1, 0, 10, 0, 0}, {1, 1, 1, 10, 29, 1, 0}}},
      {"the fourth page starts a new line; an empty later book has no page",
       {{"A", 0, 54}, {"B", 54, 0}, {"C", 54, 1}},
       3,
       {{0, 1, 3, 0, 16, 0, 0},
        {0, 2, 3, 16, 35, 1, 0},
        {0, 3, 3, 35, 54, 2, 0},
        {2, 1, 1, 54, 55, 0, 1}}},
      {"below one page a line, all pages on one line",
       {{"A", 0, 36}},
       0,
       {{0, 1, 3, 0, 16, 0, 0}, {0, 2, 3, 16, 35, 1, 0}, {0, 3, 3, 35, 36, 2, 0}}},
      {"an empty first book still gets its head page",
       {{"图纸目录", 0, 0}},
       3,
       {{0, 1, 1, 0, 0, 0, 0}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DirectoryPage> pages = LayoutPages(c.books, 16, 19, c.pagesPerLine, kSheetName);
    // Stops this test on a mismatch, because the loop below indexes the expected pages by the same
    // i.
    ASSERT_EQ(pages.size(), c.pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const DirectoryPage& p = pages[i];
      // The outer parentheses keep the commas of the braced list from splitting the macro's
      // arguments, and the cast avoids a narrowing error inside the braces.
      EXPECT_EQ((std::array<int, 7>{static_cast<int>(p.book), p.pageNumber, p.pageCount, p.firstRow,
                                    p.endRow, p.column, p.line}),
                c.pages[i])
          << "page " << i;
      EXPECT_EQ(p.head, i == 0);
    }
  }
}

TEST(PageLayoutTest, SheetNamesAndPlaces) {
  std::vector<DirectoryPage> one = LayoutPages({{"图纸目录", 0, 3}}, 16, 19, 3, kSheetName);
  EXPECT_EQ(one[0].bookLabel, "");
  EXPECT_EQ(one[0].sheetName, "图纸目录-第1页");
  std::vector<DirectoryPage> two =
      LayoutPages({{"A", 0, 10}, {"B", 10, 19}}, 16, 19, 3, kSheetName);
  EXPECT_EQ(two[1].bookLabel, "B");
  EXPECT_EQ(two[1].sheetName, "图纸目录B-第1页");
  PageRect second = PlacePage(two[1], cad::Point3d{10, 20, 0}, 100, 50);
  EXPECT_DOUBLE_EQ(second.lowerLeft.x, 10 + 110);
  EXPECT_DOUBLE_EQ(second.lowerLeft.y, 20);
  EXPECT_DOUBLE_EQ(second.upperRight.x, 10 + 110 + 100);
  EXPECT_DOUBLE_EQ(second.upperRight.y, 70);
  DirectoryPage below;
  // Column stays 0, so just y moves: 1.1 times the height of 50 is 55 down, from 20 to -35.
  below.line = 1;
  EXPECT_DOUBLE_EQ(PlacePage(below, cad::Point3d{10, 20, 0}, 100, 50).lowerLeft.y, 20 - 55);
}

TEST(PageLayoutTest, RowsGroupByProjectItem) {
  DirectoryTable table;
  // A row holds one cell per shown item in this same order, so "DR_XH" draws the third cell ("Ax")
  // and "XM" groups by the second.
  table.shownItems = {{"BOOK", "分册", true, true, 0},
                      {"XM", "项目", true, true, 120},
                      {"DR_XH", "序号", true, false, 60}};
  for (const char* item : {"A", "A", "B", "C", "C", "C"})
    table.rows.push_back({"b", item, std::string(item) + "x"});
  // Six divides evenly by 3 and by 2, so the offsets h / 3 = 2 and h / 2 = 3 are exact and the
  // vectors below can be compared with plain equality.
  const double h = 6;
  // This is the lower-left corner of the first row's cell; row i, counted from 0, has its bottom
  // at 200 - 6i.
  const cad::Point3d cell{100, 200, 0};
  PageDrawing drawing = PlanPageRows(table, 0, 6, {{"DR_XH", {150, 202, 0}}}, cell, 40, h);
  std::vector<double> lines;
  for (const RowLine& line : drawing.lines) {
    EXPECT_DOUBLE_EQ(line.from.x, 100);
    EXPECT_DOUBLE_EQ(line.to.x, 140);
    lines.push_back(line.from.y);
  }
  // The tops of the third and fourth rows and the bottom of the sixth.
  EXPECT_EQ(lines, (std::vector<double>{200 - 2 * h + h, 200 - 3 * h + h, 200 - 5 * h}));
  std::vector<std::tuple<int, std::string, double, double>> texts;
  for (const RowText& text : drawing.texts)
    texts.emplace_back(text.kind, text.text, text.at.x, text.at.y);
  using T = std::tuple<int, std::string, double, double>;
  const int plain = RowText::kText, vertical = RowText::kVerticalText;
  // A group's label follows the texts of its last row. Its height comes from the group's first
  // row: "C" starts at row index 3, so y is 200 - 18 + 2 = 184. The vertical labels lie h / 2
  // further right, at x = 105 against 102 for the single-row "B".
  EXPECT_EQ(texts, (std::vector<T>{
                       {plain, "Ax", 150, 202},
                       {plain, "Ax", 150, 202 - h},
                       {vertical, "A", 100 + h / 3 + h / 2, 200 + h / 3},
                       {plain, "Bx", 150, 202 - 2 * h},
                       {plain, "B", 100 + h / 3, 200 - 2 * h + h / 3},
                       {plain, "Cx", 150, 202 - 3 * h},
                       {plain, "Cx", 150, 202 - 4 * h},
                       {plain, "Cx", 150, 202 - 5 * h},
                       {vertical, "C", 100 + h / 3 + h / 2, 200 - 3 * h + h / 3},
                   }));
  // Rows past the table's end are not drawn.
  EXPECT_EQ(PlanPageRows(table, 5, 20, {{"DR_XH", {0, 0, 0}}}, cell, 40, h).lines.size(), 1u);
}

}  // namespace
